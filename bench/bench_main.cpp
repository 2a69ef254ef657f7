/*
** bench_main.cpp: runs every benchmark and then prints the table of ratios: for each
** workload, the median time per operation of the library over that of each thing it
** is compared with, from the same run. The machine may be noisy; the ratios of
** medians are what the goals are set on.
*/
#include "bench.h"

#include "sql_utils.h"

#include <cstdio>
#include <map>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <vector>

void register_text_benchmarks();
void register_merge_benchmarks();
void register_lookup_benchmarks();
void register_cpp_benchmarks();
void register_where_benchmarks();
void register_results_benchmarks();
void register_bridge_benchmarks();

namespace {

/* Keeps, for every benchmark, the median CPU time per operation in nanoseconds (or
** its only measurement when it ran without repetitions). */
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns_per_op;

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.error_occurred) continue;
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !single) continue;
      double ops = 1;
      auto it = run.counters.find("ops");
      if (it != run.counters.end() && it->second.value > 0) ops = it->second.value;
      ns_per_op[run.run_name.function_name] = run.GetAdjustedCPUTime() * 1e9 /
                                              benchmark::GetTimeUnitMultiplier(run.time_unit) /
                                              ops;
    }
  }
};

/* One line of the table: the library's benchmark, what it is compared with, the
** highest ratio the goal allows (0: shown for information, no goal), what the ratio
** compares, in a few words, and whether the goal is strictly below 1 (faster than the
** other) instead. */
struct Ratio {
  std::string library, other;
  double goal;
  const char *compares;
  bool faster = false;
};

std::vector<Ratio> ratio_rows() {
  std::vector<Ratio> rows;
  /* Text assembly: typical statements in a reused buffer, and one huge statement. */
  for (const char *form : {"reused/len", "reused/whole", "huge"}) {
    std::string base = std::string("text/") + form + "/";
    const bool huge = std::string(form) == "huge";
    rows.push_back({base + "library", base + "sqlite3_str", huge ? 1.25 : 0.8,
                    "sql_str over sqlite3_str"});
    rows.push_back({base + "library", base + "PQExpBuffer", huge ? 1.0 : 0.95,
                    "sql_str over PQExpBuffer"});
    rows.push_back({base + "library", base + "std_string", 1.05, "sql_str over std::string"});
    rows.push_back({base + "library", base + "memcpy", 0, "over memcpy into room (limit)"});
    rows.push_back({base + "library", base + "over_services", 0,
                    "over the contract written inline over the services"});
  }
  for (const char *type : {"char", "float", "int", "int_alt"}) {
    std::string fresh = std::string("merge/fresh/") + type + "/";
    std::string room = std::string("merge/room/") + type + "/";
    rows.push_back({fresh + "library", fresh + "malloc_memcpy", 1.05,
                    "1M rows, new buffers: over malloc + memcpy (limit)"});
    rows.push_back({fresh + "library", fresh + "vector", 0, "over std::vector::insert"});
    rows.push_back(
        {room + "library", room + "memcpy", 1.05, "1M rows into room: over memcpy (limit)"});
    rows.push_back({room + "library", room + "vector", 0, "over std::vector::insert"});
  }
  rows.push_back({"merge/fresh/long/library", "merge/fresh/long/strdup", 1.05,
                  "1M long texts: over arrays + a strdup per row"});
  rows.push_back({"merge/batches/library", "merge/batches/realloc_memcpy", 1.05,
                  "1000 batches: over exact realloc + memcpy"});
  rows.push_back(
      {"merge/batches/library", "merge/batches/vector", 0, "over std::vector::insert"});
  rows.push_back({"merge/batches/presized", "merge/batches/realloc_memcpy", 0,
                  "target presized: over exact realloc + memcpy"});
  for (const char *table : {"command", "op"})
    for (const char *set : {"mix", "hits", "misses"}) {
      std::string base = std::string("lookup/") + table + "/" + set + "/";
      rows.push_back({base + "library", base + "ideal", 1.5,
                      "over a first-character dispatch comparing inline (ideal)"});
      /* The index is kept while it pays on the realistic mix. */
      rows.push_back({base + "library", base + "scan", 0,
                      "over a plain scan testing the first character (below 1: the index pays)",
                      std::string(set) == "mix"});
      rows.push_back({base + "library", base + "unordered_map", 0,
                      "over std::unordered_map of the keywords", true});
    }
  /* Result sets built from empty to their release, 10,000 rows. */
  for (const char *set : {"fixed", "long"}) {
    std::string base = std::string("results/") + set + "/";
    rows.push_back({base + "c_builder", base + "by_hand", 0,
                    "the C builder over the same cells filled by hand"});
    rows.push_back({base + "c_builder", base + "by_hand_checked", 0,
                    "the same, the hand refusing zero bytes in texts too"});
    rows.push_back({base + "cpp_builder", base + "c_builder", 1.05,
                    "the C++ layer's results over the C builder"});
  }
  /* 100,000 rows of five typed columns fetched into a result set. */
  rows.push_back({"bridge/sqlite/library", "bridge/sqlite/by_hand", 1.10,
                  "the SQLite bridge over a hand loop of sqlite3_column_* into the same set"});
  rows.push_back({"bridge/libpq/library", "bridge/libpq/by_hand", 1.10,
                  "the libpq bridge over a hand loop of PQgetvalue, atoi and strtod"});
  rows.push_back({"lookup/val_sql_id/library", "lookup/val_sql_id/over_services", 1.1,
                  "over the same rule written over the services"});
  rows.push_back({"lookup/val_sql_id/library", "lookup/val_sql_id/hand_written", 2.0,
                  "over a hand-written check without the services"});
  /* The C++ layer over the C calls it wraps, on the same inputs. */
  for (const char *lookup : {"lookup_command", "lookup_op"})
    for (const char *form : {"mix", "long"}) {
      std::string base = std::string("cpp/") + lookup + "/" + form + "/";
      rows.push_back({base + "library", base + "c_call", 1.05,
                      std::string(form) == "mix"
                          ? "views of every length over the C lookup of the same texts"
                          : "views holding the longest entry, passed as they are"});
    }
  for (const char *form : {"short", "long"}) {
    std::string base = std::string("cpp/append/") + form + "/";
    rows.push_back({base + "library", base + "c_call", 1.10,
                    "str::append over sql__utils_add_str with the length given"});
  }
  /* The renderer against the same clause written by hand. */
  for (const char *conds : {"4", "20"}) {
    std::string base = std::string("where/") + conds + "/";
    rows.push_back({base + "library", base + "over_module", 0.85,
                    "over a renderer by hand, a module call per piece"});
    rows.push_back(
        {base + "library", base + "std_string", 1.0, "over a renderer by hand on std::string"});
  }
  return rows;
}

std::string show_time(double ns) {
  char buf[32];
  if (ns >= 1e6)
    std::snprintf(buf, sizeof buf, "%.2f ms", ns / 1e6);
  else if (ns >= 1e3)
    std::snprintf(buf, sizeof buf, "%.2f us", ns / 1e3);
  else
    std::snprintf(buf, sizeof buf, "%.2f ns", ns);
  return buf;
}

/* Returns the number of goals missed. */
int print_table(const std::map<std::string, double> &ns) {
  std::printf(
      "\n| workload | library per op | compared with | its time per op | ratio | goal | "
      "the ratio is |\n");
  std::printf("|---|---:|---|---:|---:|---|---|\n");
  int missed = 0;
  for (const Ratio &r : ratio_rows()) {
    auto a = ns.find(r.library), b = ns.find(r.other);
    if (a == ns.end() || b == ns.end() || b->second <= 0) continue;
    /* The workload: the library's benchmark without "/library" (the presized batches
    ** keep their own last part). */
    const size_t slash = r.library.rfind('/');
    std::string workload =
        r.library.substr(slash + 1) == "library" ? r.library.substr(0, slash) : r.library;
    std::string other = r.other.substr(r.other.rfind('/') + 1);
    double ratio = a->second / b->second;
    char goal[48] = "-";
    if (r.faster || r.goal > 0) {
      const bool met = r.faster ? ratio < 1 : ratio <= r.goal;
      missed += !met;
      if (r.faster)
        std::snprintf(goal, sizeof goal, "< 1 %s", met ? "met" : "MISSED");
      else
        std::snprintf(goal, sizeof goal, "<= %.2f %s", r.goal, met ? "met" : "MISSED");
    }
    std::printf("| %s | %s | %s | %s | %.3f | %s | %s |\n", workload.c_str(),
                show_time(a->second).c_str(), other.c_str(), show_time(b->second).c_str(),
                ratio, goal, r.compares);
  }
  return missed;
}

}  // namespace

int main(int argc, char **argv) {
#if defined(__GLIBC__)
  /* Fixed thresholds: every large block is mapped afresh and given back when freed,
  ** whatever ran before, so that each workload meets the same allocator on every
  ** repetition (by default the thresholds follow the sizes freed so far). */
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024);
#endif
  sql__utils_init();
  register_text_benchmarks();
  register_merge_benchmarks();
  register_lookup_benchmarks();
  register_cpp_benchmarks();
  register_where_benchmarks();
  register_results_benchmarks();
  register_bridge_benchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  int missed = print_table(reporter.ns_per_op);
  std::printf("\n%d goal(s) missed\n", missed);
  benchmark::Shutdown();
  return 0;
}

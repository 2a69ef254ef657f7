/*
** sql_events.cpp: readers of what the recording double recorded since a mark (see
** sql_support.h).
*/
#include "sql_support.h"

namespace support {

// Both count_since and log_since build on this scan. The result holds the pointers gdbl_event_at
// gave, not copies, and is empty when nothing was recorded after mark.
std::vector<const gdbl_event *> events_since(int mark, int what) {
  std::vector<const gdbl_event *> out;
  for (int i = mark; i < gdbl_event_count(); i++)
    if (gdbl_event_at(i)->what == what) out.push_back(gdbl_event_at(i));
  return out;
}

int count_since(int mark, int what) { return (int)events_since(mark, what).size(); }

std::vector<LogLine> log_since(int mark) {
  std::vector<LogLine> out;
  for (const gdbl_event *e : events_since(mark, GDBL_LOG)) out.push_back({e->kind, e->text});
  return out;
}

bool is_internal_report(const LogLine &line, const std::string &check) {
  const std::string head = "(" + check + ") at code/sql/sql_utils.cpp ";
  // Something must stand between the head and the final newline: head plus "7\n" passes, head plus
  // "\n" alone does not.
  return line.kind == "INTERNAL" && line.text.compare(0, head.size(), head) == 0 &&
         line.text.size() > head.size() + 1 && line.text.back() == '\n';
}

int nth_memory_kind(int mark, unsigned kinds, int nth) {
  for (int i = mark; i < gdbl_event_count(); i++) {
    const int what = gdbl_event_at(i)->what;
    // Bit n of the mask selects event code n, so codes must stay below the width of unsigned. nth
    // counts from 1 and drops only on a match: 2 becomes 1, then 0 at the second.
    if ((kinds & (1u << what)) && --nth == 0) return what;
  }
  return -1;
}

}  // namespace support

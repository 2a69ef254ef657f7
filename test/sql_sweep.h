/*
** sql_sweep.h: runs a scenario once per failure point of the memory services.
**
** Run n fails the nth allocation, reallocation or duplicate (of the chosen kinds)
** made after the scenario arms the point, through the recording double, with a
** chosen value. The sweep goes n = 1, 2, ... until a run completes without reaching
** its failure point, so every memory call the scenario makes has been failed once.
** A run that reaches its point must have checked what the failing step documents,
** its status and its one report (FailurePoint::checked). After each run the sweep
** requires that no block is live and the double saw no misuse: the scenario must
** have released what it built, whatever failed. How many points there are is the
** scenario's allocation plan, not a contract, so it is not asserted.
*/
#ifndef SQL_SWEEP_H
#define SQL_SWEEP_H

#include "sql_test.h"

#include <string>

class FailurePoint {
 public:
  FailurePoint(unsigned kinds, int nth, ullong value)
      : kinds_(kinds), nth_(nth), value_(value) {}

  /* Starts counting memory calls from here; what the scenario builds by hand before
  ** arming is never failed. */
  void arm() {
    base_ = gdbl_memory_calls(kinds_);
    first_event_ = gdbl_event_count();
    gdbl_fail_nth(kinds_, nth_, value_);
  }
  /* True once the injected failure has happened: the nth memory call since arming
  ** has been made (it is failed only once; later calls succeed). */
  bool hit() const { return was_armed() && gdbl_memory_calls(kinds_) - base_ >= nth_; }
  bool was_armed() const { return base_ >= 0; }
  /* What kind of call the injected failure hit (GDBL_MALLOC, GDBL_REALLOC or
  ** GDBL_DUP), or -1 before it has happened. */
  int failed_kind() const { return support::nth_memory_kind(first_event_, kinds_, nth_); }
  /* Said by the scenario once it has checked the failing step's status and report. */
  void checked() { checked_ = true; }
  bool was_checked() const { return checked_; }

 private:
  unsigned kinds_;
  int nth_;
  ullong value_;
  int base_ = -1, first_event_ = 0; /* base_ is -1 until armed */
  bool checked_ = false;
};

/* Sweeps scenario(FailurePoint &) over every failure point: every one is reached,
** each reached one checked by the scenario, and at least one exists. */
template <class Scenario>
void sweep_failures(unsigned kinds, ullong value, Scenario &&scenario) {
  const int limit = 100000; /* a scenario that never completes is a fault of its own */
  for (int nth = 1; nth <= limit; nth++) {
    SCOPED_TRACE("failure point " + std::to_string(nth) + ", value " + std::to_string(value));
    gdbl_reset();
    FailurePoint point(kinds, nth, value);
    scenario(point);
    EXPECT_TRUE(point.was_armed()) << "the scenario never armed its failure point";
    const bool reached = point.hit();
    if (reached) {
      EXPECT_TRUE(point.was_checked()) << "a failure reached but not checked";
    }
    gdbl_fail_nth(0, 0, 0);
    expect_clean_double("this run");
    if (::testing::Test::HasFatalFailure() || !point.was_armed()) return;
    if (!reached) {
      EXPECT_GT(nth, 1) << "the scenario makes no memory call to fail";
      return;
    }
  }
  ADD_FAILURE() << "no run completed within " << limit << " failure points";
}

#endif /* SQL_SWEEP_H */

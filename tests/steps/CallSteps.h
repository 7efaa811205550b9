#ifndef JAROKONV_TESTS_CALL_STEPS_H
#define JAROKONV_TESTS_CALL_STEPS_H

// Every entry of the system call table wrapped, so that a test can see each step a run makes and stop it
// at any one of them: fail that call, let another program act right after it, or end the run there as
// kill -9 would. Built from the table itself: an entry added to it is counted and stopped with no change here.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

enum class StepMode {
    Count,  // every call made as asked: to learn a run's calls
    Fail,   // the call at `at` does nothing and fails with a representative error
    Race,   // the call at `at` is made, then `act` plays another program, then the run goes on
    Kill,   // from the call at `at` on every call fails without effect, except those that only release a
            // handle, which the system still does for a killed process
};

struct StepPlan {
    StepMode mode = StepMode::Count;
    std::size_t at = 0;
    std::function<void()> act;
    // A failure made before the case's own, at this call: to reach what a run does after failing late
    // (its undo), and to stop each of those steps in turn.
    std::size_t failFirstAt = static_cast<std::size_t>(-1);
};

// The entries called while the wrapped table is in use, in order.
struct StepLog {
    std::vector<const char*> calls;
    // Whether the plan's step was reached (a case past the end of a run reaches none).
    bool reached = false;
};

// Puts the wrapped table in place with `plan` for the calls to come; the log starts empty.
void WrapSystemCalls(const StepPlan& plan);
// Puts the system's own table back; gives what the wrapped one saw.
StepLog UnwrapSystemCalls();

// Whether the entry of that name only releases a handle.
bool ReleasesOnly(const std::string& entry);

#endif

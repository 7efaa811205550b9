#include "CallSteps.h"

#include "platform/SystemCalls.h"

#include <cerrno>

namespace {

StepPlan plan;
StepLog log;

// The error a failed call leaves for its caller to read, and kept across another program's act.
#ifdef _WIN32
void SetRepresentativeError() { SetLastError(ERROR_WRITE_FAULT); }
DWORD SavedError() { return GetLastError(); }
void RestoreError(DWORD error) { SetLastError(error); }
#else
void SetRepresentativeError() { errno = EIO; }
int SavedError() { return errno; }
void RestoreError(int error) { errno = error; }
#endif

// What each entry is, as a type: its name, its failure result, whether it only releases, its real function.
#define JAROKONV_STEP_ENTRY(name, result, parameters, failure, releases)  \
    struct name##Entry {                                                   \
        static constexpr const char* Name = #name;                        \
        static constexpr bool Releases = releases;                        \
        static result Failure() { return failure; }                        \
        static auto Real() { return RealSystemCalls().name; }              \
    };
JAROKONV_SYSTEM_CALLS(JAROKONV_STEP_ENTRY)
#undef JAROKONV_STEP_ENTRY

// A failed call: nothing done, except that a release is still done (the system frees a handle whose close
// reports an error), so that a failing case leaks nothing into the next.
template <class Entry, class R, class... A>
R Failed(A... arguments)
{
    if (Entry::Releases)
        Entry::Real()(arguments...);
    SetRepresentativeError();
    return Entry::Failure();
}

template <class Entry, class R, class... A>
R Wrapped(A... arguments)
{
    const std::size_t step = log.calls.size();
    log.calls.push_back(Entry::Name);
    if (step == plan.failFirstAt)
        return Failed<Entry, R>(arguments...);
    if (plan.mode != StepMode::Count && step == plan.at)
        log.reached = true;
    if (plan.mode == StepMode::Kill && step >= plan.at)
        return Entry::Releases ? Entry::Real()(arguments...) : Failed<Entry, R>(arguments...);
    if (plan.mode == StepMode::Fail && step == plan.at)
        return Failed<Entry, R>(arguments...);
    const R result = Entry::Real()(arguments...);
    if (plan.mode == StepMode::Race && step == plan.at) {
        const auto error = SavedError();
        plan.act();
        RestoreError(error);
    }
    return result;
}

template <class Entry, class R, class... A>
auto WrapperFor(R (*)(A...)) -> R (*)(A...)
{
    return &Wrapped<Entry, R, A...>;
}

}  // namespace

void WrapSystemCalls(const StepPlan& newPlan)
{
    plan = newPlan;
    log = StepLog();
    SystemCalls wrapped = RealSystemCalls();
#define JAROKONV_WRAP_ENTRY(name, result, parameters, failure, releases) \
    wrapped.name = WrapperFor<name##Entry>(wrapped.name);
    JAROKONV_SYSTEM_CALLS(JAROKONV_WRAP_ENTRY)
#undef JAROKONV_WRAP_ENTRY
    SystemCall() = wrapped;
}

StepLog UnwrapSystemCalls()
{
    SystemCall() = RealSystemCalls();
    plan = StepPlan();
    return std::move(log);
}

bool ReleasesOnly(const std::string& entry)
{
#define JAROKONV_RELEASES_ENTRY(name, result, parameters, failure, releases) \
    if (entry == #name)                                                       \
        return releases;
    JAROKONV_SYSTEM_CALLS(JAROKONV_RELEASES_ENTRY)
#undef JAROKONV_RELEASES_ENTRY
    return false;
}

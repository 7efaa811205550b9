#include "platform/SystemCalls.h"

namespace {

// Each entry calls the system function of its name; a function the system declares with more parameters
// (openat's mode, fcntl's argument) is called with those the entry has.
const SystemCalls real = {
#define JAROKONV_REAL_ENTRY(name, result, parameters, failure, releases) \
    [](auto... arguments) -> result { return ::name(arguments...); },
    JAROKONV_SYSTEM_CALLS(JAROKONV_REAL_ENTRY)
#undef JAROKONV_REAL_ENTRY
};

SystemCalls inUse = real;

}  // namespace

SystemCalls& SystemCall() { return inUse; }

const SystemCalls& RealSystemCalls() { return real; }

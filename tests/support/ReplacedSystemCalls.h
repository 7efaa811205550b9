#ifndef JAROKONV_TESTS_REPLACED_SYSTEM_CALLS_H
#define JAROKONV_TESTS_REPLACED_SYSTEM_CALLS_H

#include "platform/SystemCalls.h"

// Lets a test replace entries of the system-call table and puts the system's own functions back when it
// goes out of scope, so a failed assertion or an exception never leaves a replaced call to the next test:
//
//     ReplacedSystemCalls calls;
//     calls->fsync = FailingFsync;
//
// An entry is a plain function pointer: a replacement keeps what it needs in statics of the test and
// reaches the system through RealSystemCalls().
class ReplacedSystemCalls {
public:
    ReplacedSystemCalls() { SystemCall() = RealSystemCalls(); }
    ~ReplacedSystemCalls() { SystemCall() = RealSystemCalls(); }
    ReplacedSystemCalls(const ReplacedSystemCalls&) = delete;
    ReplacedSystemCalls& operator=(const ReplacedSystemCalls&) = delete;

    SystemCalls* operator->() const { return &SystemCall(); }
    SystemCalls& operator*() const { return SystemCall(); }
};

#endif

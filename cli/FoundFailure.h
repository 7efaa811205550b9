#ifndef JAROKONV_FOUND_FAILURE_H
#define JAROKONV_FOUND_FAILURE_H

#include "base/NativeString.h"

#include <stdexcept>

// A failure amconv finds itself, before a file operation fails: what() is its text in the language in use,
// which says what to do; Code() is the code the system gives the same case (for --json), and StateKey() the
// name --json gives the state ("backup_state"), or nullptr.
class FoundFailure : public std::runtime_error {
public:
    FoundFailure(const NativeString& text, int code, const char* stateKey = nullptr)
        : std::runtime_error(ToUtf8(text)), code_(code), stateKey_(stateKey)
    {
    }
    int Code() const { return code_; }
    const char* StateKey() const { return stateKey_; }

private:
    int code_;
    const char* stateKey_;
};

#endif

#ifndef JAROKONV_FAILURE_MESSAGES_H
#define JAROKONV_FAILURE_MESSAGES_H

#include "base/NativeString.h"

#include <exception>

// How a failure reads to its user, the same in the window's error box and in amconv's line: a file error
// speaks with its code's message ("File access denied", "I/O error 183"). The window's other words are its
// own, amconv's are in its catalogue.

// Any failure as the user reads it: a file error's message, "Out of memory", another exception's own
// description, or "Unknown failure"; without the closing period.
NativeString FailureMessage(const std::exception_ptr& failure);

// The message, then "." unless it is empty or already ends in a character whose code is 0x2E or lower
// (a period, a hyphen, a comma, a closing parenthesis, a blank, ...): how an error box shows a message.
NativeString WithClosingPeriod(const NativeString& message);

#endif

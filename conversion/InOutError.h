#ifndef JAROKONV_IN_OUT_ERROR_H
#define JAROKONV_IN_OUT_ERROR_H

#include "NativeString.h"

#include <stdexcept>

// Codes of the file layer's own, beside the operating system's error codes.
enum FileLayerCode : int {
    PathTooLongCode = 3,        // also the system's "path not found"
    FileWrongStateCode = 102,
    FileNotOpenCode = 103,
    UnknownHandleTypeCode = 105,
};

// The failure of one file operation: its numeric code and the message text the code selects.
class EInOutError : public std::runtime_error {
public:
    // path: the file concerned; only the message for code 3 shows it.
    EInOutError(int code, const NativeString& path = NativeString());

    int Code() const { return code_; }
    const NativeString& Message() const { return message_; }

private:
    int code_;
    NativeString message_;
};

// The message text for an error code, e.g. "File access denied" for 5, "I/O error 183" for 183.
NativeString InOutErrorMessage(int code, const NativeString& path);

// The text of an error box for a failure's message: the message, then "." unless it is empty or already
// ends in a character whose code is 0x2E or lower.
NativeString ErrorBoxText(const NativeString& message);

#endif

#ifndef JAROKONV_IN_OUT_ERROR_H
#define JAROKONV_IN_OUT_ERROR_H

#include "base/ErrorCodes.h"
#include "base/NativeString.h"

#include <stdexcept>
#include <string>

// Where a report's original is after a run that failed: made once, where the run knows it, and carried
// up whole (see EInOutError's accessors below for each part).
struct OriginalWhereabouts {
    NativeString keptAs;
    NativeString backAs;
    int undoFailureCode = 0;
    NativeString incompleteLeftAs;
    NativeString convertedLeftAs;
    bool forOwnerAlone = false;
};

// The failure of one file operation: its numeric code (see ErrorCodes.h) and the message text the code
// selects, e.g. "File access denied" for 5, "I/O error 183" for 183.
class EInOutError : public std::runtime_error {
public:
    // path: the file concerned; only the message for code 3 shows it.
    EInOutError(int code, const NativeString& path = NativeString());

    int Code() const { return code_; }
    const NativeString& Message() const { return message_; }

    // Where the report's original bytes are when a run failed after moving them to the backup name; empty
    // when the failure came before that, or when it is not known.
    const NativeString& OriginalKeptAs() const { return where_.keptAs; }
    void SetOriginalKeptAs(const NativeString& path) { where_.keptAs = path; }

    // A run that failed after moving the original to the backup name undoes itself: the report's name
    // again holds the original (OriginalBackAs, the report's path) and nothing else remains. When that
    // could not be done, OriginalKeptAs says where the original is, UndoFailureCode why it stayed there,
    // and IncompleteLeftAs names the partly written converted file that could not be removed.
    const NativeString& OriginalBackAs() const { return where_.backAs; }
    int UndoFailureCode() const { return where_.undoFailureCode; }
    const NativeString& IncompleteLeftAs() const { return where_.incompleteLeftAs; }
    void SetOriginalBackAs(const NativeString& path) { where_.backAs = path; }
    void SetUndoFailure(int code, const NativeString& incompleteLeftAs)
    {
        where_.undoFailureCode = code;
        where_.incompleteLeftAs = incompleteLeftAs;
    }

    // A restore that could not finish nor put everything back: the converted file is under this temporary
    // name in the report's folder.
    const NativeString& ConvertedLeftAs() const { return where_.convertedLeftAs; }
    void SetConvertedLeftAs(const NativeString& path) { where_.convertedLeftAs = path; }

    // The original, written back from an open file, could not be given its access list or attributes, and
    // only its owner has rights to it (OriginalKeptAs names it).
    bool OriginalForOwnerAlone() const { return where_.forOwnerAlone; }
    void SetOriginalForOwnerAlone() { where_.forOwnerAlone = true; }

    // All of the above, as one record.
    const OriginalWhereabouts& Whereabouts() const { return where_; }

    // What the code alone would not tell, for a hint beside the message (the message stays the window's).
    enum class Cause {
        Unstated,
        IsFolder,               // the name is a folder: "File access denied", or a name that is taken
        OneFileUnderBothNames,  // the report and its backup are one file under two names (hard links)
        NoRenameWithoutReplace,  // the file system can neither rename without replacing nor make a hard link
    };
    Cause TheCause() const { return cause_; }
    EInOutError& WithCause(Cause cause)
    {
        cause_ = cause;
        return *this;
    }

    // The system's own words for an error that has no Windows code of its own (raised as GeneralFailureCode),
    // e.g. "Stale file handle"; empty otherwise.
    const std::string& SystemText() const { return systemText_; }
    void SetSystemText(const std::string& text) { systemText_ = text; }

private:
    // The message, made once from the code and the path, serves both what() and Message().
    struct MadeMessage {};
    EInOutError(int code, NativeString message, MadeMessage);

    int code_;
    NativeString message_;
    OriginalWhereabouts where_;
    std::string systemText_;
    Cause cause_ = Cause::Unstated;
};

#endif

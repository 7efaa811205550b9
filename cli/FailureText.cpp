#include "FailureText.h"

#include "NativeCharacters.h"
#include "base/ErrorCodes.h"
#include "base/InOutError.h"
#include "run/UserMessages.h"

#include <cstdio>
#include <string>

namespace {

// A hint for the codes a user is likely to meet, in the words of what to check; empty for the others.
NativeString HintFor(int code)
{
    switch (code) {
    case InvalidHandleCode:
        return NATIVE_TEXT("The file was lost during the run: its disk or network drive may have gone away.");
    case WriteProtectCode:
        return NATIVE_TEXT("The disk or folder is read-only.");
    case SharingViolationCode:
        return NATIVE_TEXT(
            "Another program has the file open for writing, or changed it: wait until it is "
            "closed.");
    case NotSupportedCode:
        return NATIVE_TEXT("The file system does not offer what this needs.");
    case FileExistsCode:
        return NATIVE_TEXT("A file of that name exists already.");
    case DiskFullCode:
        return NATIVE_TEXT("The disk is full.");
    case InvalidNameCode:
        return NATIVE_TEXT(
            "The name is not valid: Windows drops dots and blanks at the end of a name, and some "
            "characters cannot stand in one; or it names no drive.");
    case AlreadyExistsCode:
        return NATIVE_TEXT("The backup exists already: the file was probably converted before.");
    case IoDeviceCode:
        return NATIVE_TEXT(
            "The disk or drive could not be read or written: check it, or copy the files to "
            "another disk.");
    case CannotResolveFileNameCode:
        return NATIVE_TEXT("The name leads through links that never reach a file (a loop of links).");
    case InvalidOwnerCode:
        return NATIVE_TEXT(
            "The file belongs to another user, who could lose access to it: convert it as its "
            "owner or as root, or use --allow-chown.");
    default:
        return NativeString();
    }
}

NativeString EscapedCode(unsigned code, bool asUnicode)
{
    switch (code) {
    case '\n':
        return NATIVE_TEXT("\\n");
    case '\r':
        return NATIVE_TEXT("\\r");
    case '\t':
        return NATIVE_TEXT("\\t");
    default:
        break;
    }
    char text[8];
    std::snprintf(text, sizeof text, asUnicode ? "\\u%04x" : "\\x%02x", code);
    return FromUtf8(text);
}

// Bidirectional embeddings, overrides and isolates are escaped too: they would show a name's characters in
// another order than they have.
bool IsControl(unsigned code)
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

NativeString CodeText(int code) { return FromUtf8("I/O error " + std::to_string(code)); }

}  // namespace

NativeString WhereTheOriginalIs(const FileFailure& failure)
{
    if (!failure.convertedLeftAs.empty()) {
        NativeString text = NATIVE_TEXT(" The converted file is left as ") + PrintableName(failure.convertedLeftAs);
        if (!failure.originalKeptAs.empty())
            text += NATIVE_TEXT(", the original is under ") + PrintableName(failure.originalKeptAs);
        return text + NATIVE_TEXT(".");
    }
    if (!failure.originalBackAs.empty())
        return NATIVE_TEXT(" The original is back as ") + PrintableName(failure.originalBackAs) + NATIVE_TEXT(".");
    if (failure.originalKeptAs.empty())
        return NativeString();
    NativeString text = NATIVE_TEXT(" The original is kept as ") + PrintableName(failure.originalKeptAs);
    if (!failure.incompleteLeftAs.empty())
        return text + NATIVE_TEXT(": the incomplete conversion ") + PrintableName(failure.incompleteLeftAs) +
               NATIVE_TEXT(" could not be removed; run `amconv --restore ") + PrintableName(failure.incompleteLeftAs) +
               NATIVE_TEXT("`.");
    if (failure.undoFailureCode != 0)
        return text + NATIVE_TEXT(": putting it back failed (") + CodeText(failure.undoFailureCode) + NATIVE_TEXT(").");
    return text + NATIVE_TEXT(".");
}

std::optional<FileFailure> FailureOf(const std::function<void()>& work)
{
    try {
        work();
        return std::nullopt;
    } catch (const EInOutError& error) {
        return FileFailure{error.Message(),         error.Code(),
                           error.OriginalKeptAs(),  error.OriginalBackAs(),
                           error.UndoFailureCode(), error.IncompleteLeftAs(),
                           error.ConvertedLeftAs()};
    } catch (...) {
        FileFailure failure;
        failure.message = FailureMessage(std::current_exception());
        return failure;
    }
}

NativeString FailureLine(const NativeString& path, const FileFailure& failure)
{
    NativeString line = NATIVE_TEXT("amconv: ") + PrintableName(path) + NATIVE_TEXT(": ") +
                        PrintableName(WithClosingPeriod(failure.message));
    const NativeString hint = HintFor(failure.code);
    if (!hint.empty())
        line += NATIVE_TEXT(" ") + hint;
    return line + WhereTheOriginalIs(failure);
}

NativeString PrintableName(const NativeString& name)
{
    NativeString printable;
    for (std::size_t at = 0; at < name.size();) {
        unsigned code = 0;
        const std::size_t length = CharacterAt(name, at, code);
        if (length == 0) {
            printable += EscapedCode(static_cast<unsigned char>(name[at]), false);
            ++at;
        } else {
            printable += IsControl(code) ? EscapedCode(code, code >= 0x80) : name.substr(at, length);
            at += length;
        }
    }
    return printable;
}

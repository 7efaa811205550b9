#include "FailureText.h"

#include "Messages.h"
#include "NativeCharacters.h"
#include "base/ErrorCodes.h"
#include "base/InOutError.h"
#include "run/UserMessages.h"

#include <cstdio>

namespace {

// The hint for the codes a user is likely to meet, in the words of what to check.
std::optional<MessageId> HintFor(int code)
{
    switch (code) {
    case InvalidHandleCode:
        return MessageId::HintInvalidHandle;
    case WriteProtectCode:
        return MessageId::HintWriteProtect;
    case SharingViolationCode:
        return MessageId::HintSharingViolation;
    case NotSupportedCode:
        return MessageId::HintNotSupported;
    case FileExistsCode:
        return MessageId::HintFileExists;
    case DiskFullCode:
        return MessageId::HintDiskFull;
    case InvalidNameCode:
        return MessageId::HintInvalidName;
    case AlreadyExistsCode:
        return MessageId::HintAlreadyExists;
    case IoDeviceCode:
        return MessageId::HintIoDevice;
    case CannotResolveFileNameCode:
        return MessageId::HintLinkLoop;
    case InvalidOwnerCode:
        return MessageId::HintInvalidOwner;
    default:
        return std::nullopt;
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

}  // namespace

std::optional<FileFailure> FailureOf(const std::function<void()>& work)
{
    try {
        work();
        return std::nullopt;
    } catch (const EInOutError& error) {
        return FileFailure{error.Message(), error.Code(), error.OriginalKeptAs()};
    } catch (...) {
        return FileFailure{FailureMessage(std::current_exception()), 0, NativeString()};
    }
}

NativeString FailureLine(const NativeString& path, const FileFailure& failure)
{
    NativeString line = NATIVE_TEXT("amconv: ") + PrintableName(path) + NATIVE_TEXT(": ") +
                        PrintableName(WithClosingPeriod(failure.message));
    const NativeString hint = FailureHint(failure);
    if (!hint.empty())
        line += NATIVE_TEXT(" ") + hint;
    if (!failure.originalKeptAs.empty())
        line += NATIVE_TEXT(" ") + Text(MessageId::OriginalKeptAs, {{"file", PrintableName(failure.originalKeptAs)}});
    return line;
}

NativeString FailureHint(const FileFailure& failure)
{
    const std::optional<MessageId> hint = HintFor(failure.code);
    return hint ? Text(*hint) : NativeString();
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

#include "FailureText.h"

#include "Messages.h"
#include "NativeCharacters.h"
#include "base/ErrorCodes.h"
#include "base/InOutError.h"
#include "run/UserMessages.h"

#include <cstdio>
#include <string>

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

NativeString Number(int number) { return FromUtf8(std::to_string(number)); }

}  // namespace

NativeString WhereTheOriginalIs(const FileFailure& failure)
{
    if (!failure.convertedLeftAs.empty()) {
        const NativeString converted = PrintableName(failure.convertedLeftAs);
        if (failure.originalKeptAs.empty())
            return Text(MessageId::ConvertedLeftAs, {{"file", converted}});
        return Text(MessageId::ConvertedLeftAsOriginalUnder,
                    {{"file", converted}, {"original", PrintableName(failure.originalKeptAs)}});
    }
    if (!failure.originalBackAs.empty())
        return Text(MessageId::OriginalBackAs, {{"file", PrintableName(failure.originalBackAs)}});
    if (failure.originalKeptAs.empty())
        return NativeString();
    const NativeString kept = PrintableName(failure.originalKeptAs);
    if (!failure.incompleteLeftAs.empty())
        return Text(MessageId::OriginalKeptIncompleteLeft,
                    {{"file", kept}, {"incomplete", PrintableName(failure.incompleteLeftAs)}});
    if (failure.undoFailureCode != 0)
        return Text(MessageId::OriginalKeptUndoFailed, {{"file", kept}, {"code", Number(failure.undoFailureCode)}});
    return Text(MessageId::OriginalKeptAs, {{"file", kept}});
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
                           error.ConvertedLeftAs(), std::nullopt};
    } catch (const StoppedRunError& error) {
        FileFailure failure;
        failure.message = StoppedRunText(error.State());
        failure.stoppedRun = error.State();
        return failure;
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
    const NativeString hint = FailureHint(failure);
    if (!hint.empty())
        line += NATIVE_TEXT(" ") + hint;
    const NativeString where = WhereTheOriginalIs(failure);
    return where.empty() ? line : line + NATIVE_TEXT(" ") + where;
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

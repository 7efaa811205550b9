#include "FailureText.h"

#include "Messages.h"
#include "PairStates.h"
#include "PrintableName.h"
#include "StoppedRunText.h"
#include "base/ErrorCodes.h"
#include "base/InOutError.h"
#include "run/UserMessages.h"

#include <string>

namespace {

// The hint for the codes a user is likely to meet, in the words of what to check; a cause the run knows
// comes before what the code alone suggests.
std::optional<MessageId> HintFor(EInOutError::Cause cause, int code)
{
    switch (cause) {
    case EInOutError::Cause::IsFolder:
        return MessageId::HintIsFolder;
    case EInOutError::Cause::OneFileUnderBothNames:
        return MessageId::HintOneFileUnderBothNames;
    case EInOutError::Cause::NoRenameWithoutReplace:
        return MessageId::HintNoRenameWithoutReplace;
    case EInOutError::Cause::Unstated:
        break;
    }
    switch (code) {
    case FileNotFoundCode:
        return MessageId::HintFileNotFound;
    case PathNotFoundCode:
        return MessageId::HintPathNotFound;
    case AccessDeniedCode:
        return MessageId::HintAccessDenied;
    case FileTooLargeCode:
        return MessageId::HintFileTooLarge;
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
    case SymbolicLinkCode:
        return MessageId::HintSymbolicLink;
    default:
        return std::nullopt;
    }
}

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
        return Text(MessageId::OriginalKeptUndoFailed, {{"file", kept}, {"code", NumberText(failure.undoFailureCode)}});
    const NativeString where = Text(MessageId::OriginalKeptAs, {{"file", kept}});
    return failure.originalForOwnerAlone ? where + NATIVE_TEXT(" ") + Text(MessageId::OriginalForOwnerAlone) : where;
}

std::optional<FileFailure> FailureOf(const std::function<void()>& work)
{
    try {
        work();
        return std::nullopt;
    } catch (const EInOutError& error) {
        // The window's text stays as it is; amconv adds the system's own words where the code says little
        // (ending the sentence itself, since a closing parenthesis gets no period of its own).
        const NativeString message = error.SystemText().empty() ? error.Message()
                                                                : error.Message() + NATIVE_TEXT(" (") +
                                                                      FromUtf8(error.SystemText()) + NATIVE_TEXT(").");
        return FileFailure{message,
                           error.Code(),
                           error.OriginalKeptAs(),
                           error.OriginalBackAs(),
                           error.UndoFailureCode(),
                           error.IncompleteLeftAs(),
                           error.ConvertedLeftAs(),
                           std::nullopt,
                           error.TheCause(),
                           error.OriginalForOwnerAlone()};
    } catch (const StoppedRunError& error) {
        FileFailure failure;
        failure.message = StoppedRunText(error.State());
        failure.stoppedRun = error.State();
        failure.code = StoppedRunCode(error.State().kind);
        failure.saysWhatToDo = true;
        return failure;
    } catch (const EarlierBackupError& error) {
        return FailureOf([&] { throw EarlierBackupFailure(error.ReportPath()); });
    } catch (const FoundFailure& error) {
        FileFailure failure;
        failure.message = FromUtf8(error.what());
        failure.code = error.Code();
        failure.state = error.StateKey();
        failure.saysWhatToDo = true;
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
    // Its text says what to do already; the code's hint would speak of another case.
    if (failure.saysWhatToDo)
        return NativeString();
    const std::optional<MessageId> hint = HintFor(failure.cause, failure.code);
    return hint ? Text(*hint) : NativeString();
}

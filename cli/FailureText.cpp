/*
 * Turns one file's failed work into what the user is told. FailureOf runs the work and catches
 * every exception, packing its text, code, cause, stopped-run state and the original's whereabouts
 * into a FileFailure. FailureLine renders that record as one line for standard error, and
 * FailureFields renders it as --json fields. Both add FailureHint's hint, which HintFor picks from
 * the cause first and the code second, unless the failure's own text already says what to do. Both
 * also describe where the original file ended up, in WhereTheOriginalIs and
 * WhereTheOriginalIsFields.
 */
#include "FailureText.h"

#include "Messages.h"
#include "PairStates.h"
#include "PrintableName.h"
#include "StoppedRunText.h"
#include "base/ErrorCodes.h"
#include "base/InOutError.h"
#include "run/FailureMessages.h"

#include <string>

namespace {

// The hint for the codes a user is likely to meet, in the words of what to check; a cause the run knows
// comes before what the code alone suggests.
std::optional<MessageId> HintFor(EInOutError::Cause cause, int code)
{
    // A stated cause wins outright. Unstated breaks out of this switch so that the numeric code
    // decides instead.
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
    // Any code not listed here gets no hint, so FailureHint returns empty and no hint sentence
    // follows the message.
    default:
        return std::nullopt;
    }
}

}  // namespace

NativeString WhereTheOriginalIs(const OriginalWhereabouts& original)
{
    // Only the first case that applies is spoken, in a fixed order: a converted file left behind
    // outranks a restored original, which outranks a kept backup. For example, convertedLeftAs
    // "R.AMB" with keptAs "R.BAK" gives ConvertedLeftAsOriginalUnder naming both, and backAs goes
    // unmentioned even when set.
    if (!original.convertedLeftAs.empty()) {
        const NativeString converted = PrintableName(original.convertedLeftAs);
        if (original.keptAs.empty())
            return Text(MessageId::ConvertedLeftAs, {{"file", converted}});
        return Text(MessageId::ConvertedLeftAsOriginalUnder,
                    {{"file", converted}, {"original", PrintableName(original.keptAs)}});
    }
    if (!original.backAs.empty())
        return Text(MessageId::OriginalBackAs, {{"file", PrintableName(original.backAs)}});
    // Nothing left, back or kept means the failure came before anything was moved, so there is no
    // sentence to add.
    if (original.keptAs.empty())
        return NativeString();
    const NativeString kept = PrintableName(original.keptAs);
    // An incomplete leftover is named ahead of an undo failure code, and either replaces the plain
    // "kept as" sentence.
    if (!original.incompleteLeftAs.empty())
        return Text(MessageId::OriginalKeptIncompleteLeft,
                    {{"file", kept}, {"incomplete", PrintableName(original.incompleteLeftAs)}});
    if (original.undoFailureCode != 0)
        return Text(MessageId::OriginalKeptUndoFailed,
                    {{"file", kept}, {"code", NumberText(original.undoFailureCode)}});
    const NativeString where = Text(MessageId::OriginalKeptAs, {{"file", kept}});
    // The owner-only remark is added only to the plain kept-as sentence, never to the incomplete
    // or undo-failed variants.
    return original.forOwnerAlone ? where + NATIVE_TEXT(" ") + Text(MessageId::OriginalForOwnerAlone) : where;
}

JsonObject WhereTheOriginalIsFields(const OriginalWhereabouts& original)
{
    // Unlike the sentence, each known fact becomes its own field with no priority between them, so
    // backAs and convertedLeftAs can both appear.
    JsonObject fields;
    if (!original.backAs.empty())
        fields.AddText("original_back_as", PrintableName(original.backAs));
    if (!original.keptAs.empty())
        fields.AddText("original_kept_as", PrintableName(original.keptAs));
    if (original.undoFailureCode != 0)
        fields.AddNumber("undo_failure_code", static_cast<unsigned long long>(original.undoFailureCode));
    if (!original.incompleteLeftAs.empty())
        fields.AddText("incomplete_left_as", PrintableName(original.incompleteLeftAs));
    if (!original.convertedLeftAs.empty())
        fields.AddText("converted_left_as", PrintableName(original.convertedLeftAs));
    if (original.forOwnerAlone)
        fields.AddFlag("original_for_owner_alone", true);
    return fields;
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
        // The code and cause are kept so that HintFor can choose a hint; the whereabouts are taken
        // as the failing run recorded them.
        FileFailure failure;
        failure.message = message;
        failure.code = error.Code();
        failure.original = error.Whereabouts();
        failure.cause = error.TheCause();
        return failure;
    } catch (const StoppedRunError& error) {
        FileFailure failure;
        failure.message = StoppedRunText(error.State());
        failure.stoppedRun = error.State();
        failure.code = StoppedRunCode(error.State().kind);
        // A stopped run's text already names the next step, so FailureHint adds nothing.
        failure.saysWhatToDo = true;
        return failure;
    } catch (const EarlierBackupError& error) {
        // The error is rethrown as EarlierBackupFailure inside a nested FailureOf, so whichever
        // handler catches that type builds the FileFailure.
        return FailureOf([&] { throw EarlierBackupFailure(error.ReportPath()); });
    } catch (const FoundFailure& error) {
        FileFailure failure;
        failure.message = FromUtf8(error.what());
        failure.code = error.Code();
        failure.state = error.StateKey();
        failure.saysWhatToDo = true;
        return failure;
    } catch (...) {
        // Any other failure, out of memory included, keeps only its message: code stays 0 and
        // cause Unstated, and the batch goes on.
        FileFailure failure;
        failure.message = FailureMessage(std::current_exception());
        return failure;
    }
}

NativeString FailureLine(const NativeString& path, const FileFailure& failure)
{
    // The message gets its closing period before it is made printable, so the hint and the
    // whereabouts start a new sentence.
    NativeString line = NATIVE_TEXT("amconv: ") + PrintableName(path) + NATIVE_TEXT(": ") +
                        PrintableName(WithClosingPeriod(failure.message));
    const NativeString hint = FailureHint(failure);
    if (!hint.empty())
        line += NATIVE_TEXT(" ") + hint;
    const NativeString where = WhereTheOriginalIs(failure.original);
    return where.empty() ? line : line + NATIVE_TEXT(" ") + where;
}

JsonObject FailureFields(const FileFailure& failure)
{
    JsonObject fields;
    fields.AddNumber("code", static_cast<unsigned long long>(failure.code))
        .AddText("message", PrintableName(WithClosingPeriod(failure.message)));
    const NativeString hint = FailureHint(failure);
    if (!hint.empty())
        fields.AddText("hint", hint);
    fields.AddAll(WhereTheOriginalIsFields(failure.original));
    // state is set only by the FoundFailure handler, so other failures carry no backup_state
    // field.
    if (failure.state != nullptr)
        fields.AddText("backup_state", FromUtf8(failure.state));
    if (failure.stoppedRun) {
        const StoppedRun& stopped = *failure.stoppedRun;
        fields.AddText("stopped_run", FromUtf8(StoppedRunKey(stopped.kind)))
            .AddText("restore", PrintableName(stopped.reportPath));
        // Only an incomplete stopped run has an end offset and a conversion size worth reporting.
        if (stopped.kind == StoppedRun::Kind::Incomplete)
            fields.AddNumber("ends_at", stopped.endsAt).AddNumber("conversion_size", stopped.conversionSize);
        if (!stopped.leftoverPath.empty())
            fields.AddText("leftover", PrintableName(stopped.leftoverPath));
    }
    return fields;
}

NativeString FailureHint(const FileFailure& failure)
{
    // Its text says what to do already; the code's hint would speak of another case.
    if (failure.saysWhatToDo)
        return NativeString();
    // HintFor is reached only when the failure's text does not already say what to do.
    const std::optional<MessageId> hint = HintFor(failure.cause, failure.code);
    return hint ? Text(*hint) : NativeString();
}

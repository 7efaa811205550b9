// amconv: converts report files in place from the command line, one after the other; or, on request,
// describes them without changing anything, converts them into new files, checks converted files against
// their backups, or puts the backups back.

#include "Amconv.h"
#include "CommandLine.h"
#include "ConsoleText.h"
#include "FileTasks.h"
#include "FailureText.h"
#include "PairStates.h"
#include "PrintableName.h"
#include "FileNames.h"
#include "HelpText.h"
#include "LinkRule.h"
#include "Messages.h"
#include "ReasonToSkip.h"
#include "StoppedRunText.h"
#include "SummaryText.h"
#include "UsersLanguage.h"
#include "rules/RecordRules.h"
#include "run/ConvertReportFile.h"
#include "run/ReportSummary.h"
#include "run/RestoreReportFile.h"
#include "run/Folder.h"
#include "run/StoppedRuns.h"
#include "run/VerifyReportFile.h"

#include <string>
#include <vector>

namespace {

const int UsageErrorStatus = 2;

// Writes text given with "\n" line breaks, using this system's line break.
void WriteLines(StandardStream stream, const NativeString& text)
{
    NativeString native;
    for (const NativeChar c : text) {
        if (c == NATIVE_TEXT('\n')) {
            native += LineBreak;
        } else {
            native += c;
        }
    }
    WriteText(stream, native);
}

int ReportUsageError(const NativeString& problem)
{
    WriteLines(StandardStream::Error,
               NATIVE_TEXT("amconv: ") + problem + NATIVE_TEXT("\n") + Text(MessageId::TryHelp) + NATIVE_TEXT("\n"));
    return UsageErrorStatus;
}

// A link named without --follow-symlinks, as its name shows it: skipped (see LinkRule.h).
FileTask SkippedLink(const NativeString& path)
{
    return FileTask{path, [](ProgressSink&) { return SkippedLinkOutcome(); }};
}

std::vector<FileTask> SummaryTasks(const std::vector<NativeString>& names, bool followLinks, RunBlocks& blocks)
{
    return TasksForFiles(names, [followLinks, &blocks](const NativeString& given) {
        if (!followLinks && Folder::NameIsSymbolicLink(given))
            return SkippedLink(given);
        return FileTask{given, [given, followLinks, &blocks](ProgressSink& progress) {
                            const NativeString path = PathToRead(given, followLinks);
                            const BackupState pair = RefuseStoppedRun(path, true, progress, blocks);
                            const ReportSummary summary = SummarizeReportFile(path, progress, blocks);
                            NativeString description = DescribeSummary(summary);
                            const NativeString pairText = PairStateText(path, pair, summary);
                            if (!pairText.empty())
                                description += NATIVE_TEXT("; ") + pairText;
                            TaskOutcome described(Outcome::Described,
                                                  Text(MessageId::Described, {{"file", PrintableName(path)},
                                                                              {"description", description}}));
                            described.fields = SummaryFields(summary);
                            described.fields.AddText("backup_state", FromUtf8(PairStateKey(pair, summary)));
                            return described;
                        }};
    });
}

// A failure names the pair: either file may be the one at fault.
std::vector<FileTask> NewFileTasks(const std::vector<NativeString>& pairs, bool followLinks, RunBlocks& blocks,
                                   FlushGroup& flushes)
{
    const LinkAtName links = followLinks ? LinkAtName::Follow : LinkAtName::Refuse;
    std::vector<FileTask> tasks;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const NativeString input = pairs[i];
        const NativeString output = pairs[i + 1];
        JsonObject identity;
        identity.AddText("file", PrintableName(input)).AddText("output", PrintableName(output));
        tasks.push_back(
            {input + NATIVE_TEXT(" -> ") + output,
             [input, output, links, &blocks, &flushes](ProgressSink& progress) {
                 const NativeString line = Text(MessageId::ConvertedInto,
                                                {{"input", PrintableName(input)}, {"output", PrintableName(output)}});
                 return ConvertedOutcome(line, ConvertIntoNewFile(input, output, progress, blocks, &flushes, links),
                                         input);
             },
             identity});
    }
    return tasks;
}

// A check's failure line names the report, as every other line does; the words say which file is at fault.
FileTask CheckTask(const NativeString& path, std::function<TaskOutcome(ProgressSink& progress)> work)
{
    JsonObject identity;
    identity.AddText("file", PrintableName(path)).AddText("backup", PrintableName(BackupFileName(path)));
    return FileTask{path, std::move(work), identity};
}

// A report without its backup has nothing to be checked against or restored from: said so, with what to do,
// rather than "file not found" of a name the user never gave.
void RefuseWithoutBackup(const NativeString& path, bool restoring)
{
    if (!Folder::NameIsTaken(path) || Folder::NameIsTaken(BackupFileName(path)))
        return;
    // A link (with --force; on Windows one the system follows shows only when opened), a folder or a device
    // is refused as what it is, not taken for a report alone.
    Folder::WhereNameLeads(path, false);
    throw NoBackupFailure(path, restoring);
}

// --verify's verdict on an exact beginning of the backup's conversion, what a stopped run leaves: a failure
// of its own, with what to do.
TaskOutcome IncompleteOutcome(const NativeString& path, const ComparisonResult& check)
{
    const StoppedRun state = IncompleteConversion(path, check);
    TaskOutcome outcome(Outcome::Incomplete, Text(MessageId::Described, {{"file", PrintableName(path)},
                                                                         {"description", StoppedRunText(state)}}));
    outcome.fields.AddText("verdict", NATIVE_TEXT("incomplete"))
        .AddNumber("ends_at", state.endsAt)
        .AddNumber("conversion_size", state.conversionSize)
        .AddText("restore", PrintableName(path));
    return outcome;
}

// --verify's and --restore's verdict on a report beside an earlier backup: what it is and what to do, in
// place of a byte position that would send the user to the backup.
TaskOutcome EarlierBackupOutcome(Outcome ending, MessageId line, const NativeString& path)
{
    TaskOutcome outcome(ending, Text(line, {{"file", PrintableName(path)}, {"state", EarlierBackupText(path)}}));
    if (ending == Outcome::NotConverted)
        outcome.fields.AddText("verdict", NATIVE_TEXT("not-converted"));
    outcome.fields.AddText("backup_state", FromUtf8(EarlierBackupKey));
    return outcome;
}

// A backup among the names (*.AM? lists them beside their reports) has no backup of its own to be checked
// against: it is skipped, as a conversion skips it, and that is no failure; unless its report is missing.
FileTask SkippedBackup(const NativeString& path, RunBlocks& blocks)
{
    return FileTask{path, [path, &blocks](ProgressSink& progress) {
                        RefuseStoppedRun(path, false, progress, blocks);
                        TaskOutcome skipped(Outcome::Skipped);
                        skipped.notes.push_back({Text(MessageId::SkippedBackupUnchecked)});
                        skipped.fields.AddText("reason", NATIVE_TEXT("backup"));
                        return skipped;
                    }};
}

std::vector<FileTask> VerifyTasks(const std::vector<NativeString>& names, bool force, bool followLinks,
                                  RunBlocks& blocks)
{
    return TasksForFiles(names, [force, followLinks, &blocks](const NativeString& given) {
        if (!force && !followLinks && Folder::NameIsSymbolicLink(given))
            return SkippedLink(given);
        if (IsBackupFileName(given) && !force)
            return SkippedBackup(given, blocks);
        return CheckTask(given, [given, followLinks, &blocks](ProgressSink& progress) {
            const NativeString path = PathToRead(given, followLinks);
            RefuseStoppedRun(path, false, progress, blocks);
            RefuseWithoutBackup(path, false);
            const PairCheck pair = CheckPair(path, progress, blocks);
            const ComparisonResult& check = pair.result;
            const NativeString file = PrintableName(path);
            const NativeString backup = PrintableName(BackupFileName(path));
            if (check.incomplete)
                return IncompleteOutcome(path, check);
            if (pair.newExport)
                return EarlierBackupOutcome(Outcome::NotConverted, MessageId::NotConvertedBeside, path);
            TaskOutcome outcome =
                check.matches
                    ? TaskOutcome(Outcome::Matches, Text(MessageId::Matches, {{"file", file}, {"backup", backup}}))
                    : TaskOutcome(Outcome::Differs, Text(MessageId::Differs, {{"file", file},
                                                                              {"backup", backup},
                                                                              {"byte", NumberText(check.firstDifference + 1)},
                                                                              {"line", NumberText(check.line)}}));
            outcome.fields.AddText("verdict", FromUtf8(check.matches ? "matches" : "differs"));
            if (!check.matches)
                outcome.fields.AddNumber("first_difference", check.firstDifference).AddNumber("line", check.line);
            return outcome;
        });
    });
}

std::vector<FileTask> RestoreTasks(const std::vector<NativeString>& names, bool force, bool followLinks,
                                   RunBlocks& blocks)
{
    return TasksForFiles(names, [force, followLinks, &blocks](const NativeString& name) {
        // A link is judged as a link first, a backup's link too: what it points to is not this run's to move.
        if (!force && !followLinks && Folder::NameIsSymbolicLink(name))
            return SkippedLink(name);
        // A backup alone, its report missing, is what a stopped run left: it is put back under the report's name.
        const bool loneBackup = IsBackupFileName(name) && !force && !Folder::NameIsTaken(ReportFileNameOf(name));
        if (IsBackupFileName(name) && !force && !loneBackup)
            return SkippedBackup(name, blocks);
        const NativeString given = loneBackup ? ReportFileNameOf(name) : name;
        return CheckTask(given, [given, followLinks, &blocks](ProgressSink& progress) {
            const NativeString path = PathToPutBack(given, followLinks);
            // Without a backup only what a stopped run left beside the report may be left to mend.
            const bool onlyLeftovers = !Folder::NameIsTaken(BackupFileName(path)) &&
                                       !LeftoversOf(path, Folder::LeftoverNamesBeside(path)).empty();
            if (!onlyLeftovers)
                RefuseWithoutBackup(path, true);
            const ComparisonResult check = onlyLeftovers ? ComparisonResult() : RestoreReportFile(path, progress, blocks);
            const NativeString file = PrintableName(path);
            if (check.matches || check.incomplete) {
                const std::vector<NativeString> kept = RemoveLeftovers(path, progress, blocks);
                if (!kept.empty())
                    throw StoppedRunError(LeftoverKept(path, kept.front()));
                return TaskOutcome(Outcome::Restored, Text(MessageId::Restored, {{"file", file}}));
            }
            if (LooksLikeANewExport(SummarizeReportFile(path, progress, blocks)))
                return EarlierBackupOutcome(Outcome::NotRestored, MessageId::NotRestoredBeside, path);
            TaskOutcome outcome(Outcome::NotRestored,
                                Text(MessageId::NotRestored, {{"file", file},
                                                              {"backup", PrintableName(BackupFileName(path))},
                                                              {"byte", NumberText(check.firstDifference + 1)}}));
            outcome.fields.AddNumber("first_difference", check.firstDifference);
            return outcome;
        });
    });
}

OutputStyle StyleOf(const Command& command, const char* jsonMode)
{
    OutputStyle style;
    style.kind = command.json    ? OutputStyle::Kind::Json
                 : command.quiet ? OutputStyle::Kind::Quiet
                                 : OutputStyle::Kind::Lines;
    style.jsonMode = jsonMode;
    return style;
}

}  // namespace

int RunAmconv(const std::vector<NativeString>& arguments)
{
    const ReadCommandLine read = ReadArguments(arguments);
    ForgetListedFolders();
    UseLanguage(read.language.value_or(UsersLanguage()));
    if (read.problem)
        return ReportUsageError(read.problem());
    const Command& command = read.command;
    // One pair of blocks for the whole batch: the files are converted one after the other. The new files are
    // flushed to stable storage a group at a time, each file's line printed once its group is.
    RunBlocks blocks;
    FlushGroup flushes;
    switch (command.action) {
    case Command::Action::ShowHelp:
        WriteLines(StandardStream::Output, HelpText());
        return 0;
    case Command::Action::ShowVersion:
        WriteLines(StandardStream::Output, NATIVE_TEXT("amconv " AMCONV_VERSION "\n"));
        return 0;
    case Command::Action::Summarize:
        return RunFileTasks(SummaryTasks(command.names, command.followLinks, blocks), StyleOf(command, "info"));
    case Command::Action::ConvertIntoNew:
        return RunFileTasks(NewFileTasks(command.names, command.followLinks, blocks, flushes),
                            StyleOf(command, "new-file"), &flushes);
    case Command::Action::Verify:
        return RunFileTasks(VerifyTasks(command.names, command.force, command.followLinks, blocks),
                            StyleOf(command, "verify"));
    case Command::Action::Restore:
        return RunFileTasks(RestoreTasks(command.names, command.force, command.followLinks, blocks),
                            StyleOf(command, "restore"));
    case Command::Action::ConvertInPlace:
        break;
    }
    ConvertOptions options;
    options.allowOwnerChange = command.allowOwnerChange;
    options.followLinks = command.followLinks;
    options.flushLater = &flushes;
    options.leaveAloneForReasons = !command.force;
    const ConvertFunction convert = [&blocks, &options](const NativeString& path, ProgressSink& progress) {
        return ConvertReportFile(path, progress, blocks, options);
    };
    const ReasonToSkipFunction skip = [&command](const NativeString& path) {
        return ReasonToSkipByName(path, command.followLinks);
    };
    return ConvertFiles(command.names, convert, command.force ? ReasonToSkipFunction() : skip,
                        StyleOf(command, "convert"), &flushes);
}

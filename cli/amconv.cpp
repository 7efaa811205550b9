// amconv: converts report files in place from the command line, one after the other; or, on request,
// describes them without changing anything, converts them into new files, checks converted files against
// their backups, or puts the backups back.

#include "Amconv.h"
#include "CommandLine.h"
#include "ConsoleText.h"
#include "ConvertFiles.h"
#include "run/ConvertReportFile.h"
#include "FailureText.h"
#include "FileNames.h"
#include "run/ReportSummary.h"
#include "SkipCheck.h"
#include "StoppedRuns.h"
#include "SummaryText.h"
#include "rules/RecordRules.h"
#include "run/VerifyConversion.h"
#include "platform/FileLayer.h"

#include <string>
#include <vector>

namespace {

const int UsageErrorStatus = 2;

// --help's text: this, then NameExpansionHelp, then OptionsText.
const char UsageText[] =
    "Usage: amconv [--force] [--allow-chown] [--] FILE...\n"
    "       amconv --info [--] FILE...\n"
    "       amconv -n [--] IN OUT [IN OUT]...\n"
    "       amconv --verify [--force] [--] FILE...\n"
    "       amconv --restore [--force] [--] FILE...\n"
    "Converts outpatient report files (*.AM?) in place to the 2024 record layout.\n"
    "Each FILE is first renamed to its backup name (X.AMB becomes X_OLD.AMB); the converted\n"
    "report is then written under the file's own name. Files ending in .AMB get the eight new\n"
    "blanks at the end of every record, all others before column 195.\n"
    "A FILE that another program has open for writing is refused (I/O error 32), and so is,\n"
    "on Linux, another user's FILE when amconv runs neither as its owner nor as root: the\n"
    "converted file would belong to you, and its owner could lose access (I/O error 1307).\n"
    "\n"
    "A backup (a name with _OLD before its last four characters) beside its report, a FILE\n"
    "beside its backup that is exactly the conversion of that backup, and, without a backup, a\n"
    "FILE that --info calls \"looks converted\" are skipped, with a line on standard error, and\n"
    "nothing changes: running the same command twice is safe. Text that ends at an end mark\n"
    "(0x1A) with bytes after it is converted up to the mark, with a warning; the bytes after it\n"
    "stay in the backup.\n"
    "\n"
    "\"A FILE elkészült.\" (and -n's and --restore's lines, and exit status 0) is printed only\n"
    "once the new file, the backup and both names are on the disk itself (flushed, not just\n"
    "handed to the system): a power cut after the line undoes nothing.\n"
    "\n"
    "A conversion that fails after the rename, a failed flush included, undoes itself: the\n"
    "partly written file is removed and the backup renamed back (\"The original is back as\n"
    "FILE.\"); only if that fails too does the backup stay, and the message says so. SIGINT\n"
    "(Ctrl+C), SIGTERM, SIGHUP and a SIGPIPE sent by another process stop amconv the same way:\n"
    "the files whose lines are due are flushed and printed first, the file in progress is\n"
    "undone and named, and amconv exits with 128 + the signal's number (130 for Ctrl+C, 143\n"
    "for SIGTERM).\n"
    "What a power cut or kill -9 leaves, a backup without its report or an incomplete\n"
    "conversion (an exact beginning of its backup's conversion), is never skipped: a run,\n"
    "--info and --verify fail for it (\"run `amconv --restore FILE`\"), and --restore mends it.\n";

// After NameExpansionHelp.
const char OptionsText[] =
    "\n"
    "  --force         convert backups and files that look converted too; with --verify\n"
    "                  and --restore, take a backup FILE as a report (one converted again)\n"
    "  --info          change nothing; describe each FILE in one line (see below)\n"
    "  -n, --new-file  convert each IN into a new file OUT, in the layout IN's name selects;\n"
    "                  IN is left as it is and no backup is made; OUT must not exist (it is\n"
    "                  never replaced: I/O error 80); when a conversion fails, the OUT it\n"
    "                  began is removed again; on Windows IN and OUT must be\n"
    "                  disk files (a device such as NUL is refused)\n"
    "  --allow-chown   convert another user's FILE all the same; the converted file then\n"
    "                  belongs to you (no effect on Windows, where a new file takes its\n"
    "                  folder's security)\n"
    "  --verify        change nothing; check that each converted FILE is exactly the\n"
    "                  conversion of its backup (see below)\n"
    "  --restore       put each FILE's backup back under FILE and remove the converted\n"
    "                  file, only when FILE passes --verify; otherwise nothing changes\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "  --              end of options: every later argument is a file\n"
    "\n"
    "--info prints, for example:\n"
    "  R.AMB: 8 header lines, 280 records (254 characters), blanks at the end, not converted\n"
    "The verdict is \"looks converted\" when every record holds blanks at all eleven places a\n"
    "conversion inserts them and one shows they were inserted (each single blank between two\n"
    "other characters), \"not converted\" when no record holds them, \"partly converted (N of M\n"
    "records)\" otherwise, and \"cannot tell\" for a file without records or with blanks there\n"
    "only by chance. Notes follow on line\n"
    "breaks other than CR LF, lone CRs, end marks (0x1A) inside the text, a missing last line\n"
    "break, and the end mark where the text ends (\"end mark at byte N\", counted from 0).\n"
    "\n"
    "--verify converts the backup (X_OLD.AMB for X.AMB) in memory by the same rules and in\n"
    "the layout its name selects, as the conversion did, and compares the result with FILE\n"
    "byte for byte; nothing is written. It prints one of:\n"
    "  R.AMB: matches its backup R_OLD.AMB\n"
    "  R.AMB: differs from the conversion of R_OLD.AMB at byte N (line L)\n"
    "  R.AMB: incomplete conversion, ends at byte N of M; run `amconv --restore R.AMB`\n"
    "N is the first byte of FILE that differs (or where one of the two ends first), counted\n"
    "from 0; L is its line in FILE, counted from 1.\n"
    "--restore makes the same check first; when FILE differs it prints\n"
    "  R.AMB: not restored: it differs from the conversion of R_OLD.AMB at byte N\n"
    "and changes nothing. Otherwise (also for an incomplete conversion, or a FILE missing\n"
    "beside its backup) the backup itself (its bytes, permissions, owner and times) is\n"
    "renamed back to FILE, the converted file is removed, and it prints\n"
    "  Visszaállítva: R.AMB\n"
    "It refuses links, folders and devices, and a file another program has open for writing.\n"
    "Both skip a backup given among the FILEs (as *.AM? lists them), with a line on standard\n"
    "error.\n"
    "\n"
    "Exit status: 0 when every file was converted, skipped (or read, with --info; matched,\n"
    "with --verify; restored, with --restore), 1 when any failed (or differs), 2 for a usage\n"
    "error, 128 + the signal's number when stopped by one.\n";

// Writes UTF-8 text given with "\n" line breaks, using this system's line break.
void WriteLines(StandardStream stream, const std::string& text)
{
    NativeString native;
    for (const NativeChar c : FromUtf8(text)) {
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
    WriteText(StandardStream::Error, NATIVE_TEXT("amconv: ") + problem + LineBreak);
    WriteLines(StandardStream::Error, "Try 'amconv --help' for more information.\n");
    return UsageErrorStatus;
}

std::vector<FileTask> SummaryTasks(const std::vector<NativeString>& names, RunBlocks& blocks)
{
    return TasksForFiles(names, [&blocks](const NativeString& path) {
        return FileTask{path, [path, &blocks](ProgressSink& progress) -> TaskOutcome {
                            RefuseStoppedRun(path, true, progress, blocks);
                            return PrintableName(path) + NATIVE_TEXT(": ") +
                                   DescribeSummary(SummarizeReportFile(path, progress, blocks));
                        }};
    });
}

// A failure names the pair: either file may be the one at fault.
std::vector<FileTask> NewFileTasks(const std::vector<NativeString>& pairs, RunBlocks& blocks, FlushGroup& flushes)
{
    std::vector<FileTask> tasks;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const NativeString input = pairs[i];
        const NativeString output = pairs[i + 1];
        tasks.push_back(
            {input + NATIVE_TEXT(" -> ") + output, [input, output, &blocks, &flushes](ProgressSink& progress) {
                 return ConvertedOutcome(output, ConvertIntoNewFile(input, output, progress, blocks, &flushes), input);
             }});
    }
    return tasks;
}

// Both files of a check may be the one at fault, so a failure names the pair: backup -> converted file.
NativeString PairName(const NativeString& path) { return BackupFileName(path) + NATIVE_TEXT(" -> ") + path; }

NativeString DifferenceText(const NativeString& backupPath, const ConversionCheck& check)
{
    return NATIVE_TEXT("differs from the conversion of ") + PrintableName(backupPath) + NATIVE_TEXT(" at byte ") +
           FromUtf8(std::to_string(check.firstDifference));
}

// A backup among the names (*.AM? lists them beside their reports) has no backup of its own to be checked
// against: it is skipped, as a conversion skips it, and that is no failure; unless its report is missing.
FileTask SkippedBackup(const NativeString& path, RunBlocks& blocks)
{
    return FileTask{path, [path, &blocks](ProgressSink& progress) {
                        RefuseStoppedRun(path, false, progress, blocks);
                        TaskOutcome skipped;
                        skipped.notes.push_back(NATIVE_TEXT("skipped: a backup"));
                        return skipped;
                    }};
}

std::vector<FileTask> VerifyTasks(const std::vector<NativeString>& names, bool force, RunBlocks& blocks)
{
    return TasksForFiles(names, [force, &blocks](const NativeString& path) {
        if (IsBackupFileName(path) && !force)
            return SkippedBackup(path, blocks);
        return FileTask{PairName(path), [path, &blocks](ProgressSink& progress) -> TaskOutcome {
                            RefuseStoppedRun(path, false, progress, blocks);
                            const NativeString backupPath = BackupFileName(path);
                            const ConversionCheck check = VerifyReportFile(path, progress, blocks);
                            NativeString verdict;
                            if (check.matches)
                                verdict = NATIVE_TEXT("matches its backup ") + PrintableName(backupPath);
                            else if (check.incomplete)
                                verdict = PrintableName(IncompleteConversionText(path, check));
                            else
                                verdict = DifferenceText(backupPath, check) + NATIVE_TEXT(" (line ") +
                                          FromUtf8(std::to_string(check.line)) + NATIVE_TEXT(")");
                            return TaskOutcome(PrintableName(path) + NATIVE_TEXT(": ") + verdict, check.matches);
                        }};
    });
}

std::vector<FileTask> RestoreTasks(const std::vector<NativeString>& names, bool force, RunBlocks& blocks)
{
    return TasksForFiles(names, [force, &blocks](const NativeString& name) {
        // A backup alone, its report missing, is what a stopped run left: it is put back under the report's name.
        const bool loneBackup = IsBackupFileName(name) && !force && !NameIsTaken(ReportFileNameOf(name));
        if (IsBackupFileName(name) && !force && !loneBackup)
            return SkippedBackup(name, blocks);
        const NativeString path = loneBackup ? ReportFileNameOf(name) : name;
        return FileTask{PairName(path), [path, &blocks](ProgressSink& progress) -> TaskOutcome {
                            const ConversionCheck check = RestoreReportFile(path, progress, blocks);
                            if (check.matches || check.incomplete)
                                return TaskOutcome(NATIVE_TEXT("Visszaállítva: ") + PrintableName(path));
                            return TaskOutcome(PrintableName(path) + NATIVE_TEXT(": not restored: it ") +
                                                   DifferenceText(BackupFileName(path), check),
                                               false);
                        }};
    });
}

}  // namespace

int RunAmconv(const std::vector<NativeString>& arguments)
{
    Command command;
    try {
        command = ParseCommandLine(arguments);
    } catch (const UsageError& error) {
        return ReportUsageError(error.Problem());
    }
    // One pair of blocks for the whole batch: the files are converted one after the other. The new files are
    // flushed to stable storage a group at a time, each file's line printed once its group is.
    RunBlocks blocks;
    FlushGroup flushes;
    switch (command.action) {
    case Command::Action::ShowHelp:
        WriteLines(StandardStream::Output, std::string(UsageText) + NameExpansionHelp + OptionsText);
        return 0;
    case Command::Action::ShowVersion:
        WriteLines(StandardStream::Output, "amconv " AMCONV_VERSION "\n");
        return 0;
    case Command::Action::Summarize:
        return RunFileTasks(SummaryTasks(command.names, blocks));
    case Command::Action::ConvertIntoNew:
        return RunFileTasks(NewFileTasks(command.names, blocks, flushes), &flushes);
    case Command::Action::Verify:
        return RunFileTasks(VerifyTasks(command.names, command.force, blocks));
    case Command::Action::Restore:
        return RunFileTasks(RestoreTasks(command.names, command.force, blocks));
    case Command::Action::ConvertInPlace:
        break;
    }
    ConvertOptions options;
    options.allowOwnerChange = command.allowOwnerChange;
    options.flushLater = &flushes;
    if (!command.force) {
        options.leaveAloneIf = [&blocks](InputFile& report, const NativeString& path) {
            return ReasonToSkipByContent(report, path, blocks);
        };
    }
    const ConvertFunction convert = [&blocks, &options](const NativeString& path, ProgressSink& progress) {
        return ConvertReportFile(path, progress, blocks, options);
    };
    return ConvertFiles(command.names, convert, command.force ? SkipCheck() : ReasonToSkipByName, &flushes);
}

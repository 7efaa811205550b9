#ifndef JAROKONV_PAIR_STATES_H
#define JAROKONV_PAIR_STATES_H

#include "FoundFailure.h"
#include "base/NativeString.h"
#include "run/ReportSummary.h"
#include "run/StoppedRuns.h"
#include "run/VerifyReportFile.h"


// How a report stands beside its backup, in words that name the state and the next step; the state that
// needs words of its own is a report beside an earlier backup (see EarlierBackupError in run/StoppedRuns.h).

// "an earlier backup G_OLD.AMB stands beside a report that is not its conversion (a new export?): move
// G_OLD.AMB out of the folder ..., then convert G.AMB", in the language in use, names made printable.
NativeString EarlierBackupText(const NativeString& reportPath);

// The report refused for it: the text above, with the code the window meets there (183).
FoundFailure EarlierBackupFailure(const NativeString& reportPath);

// --verify and --restore of a report without a backup: nothing to compare it with or put back (code 2, as
// opening the backup gives). With what to do: --info tells whether the report looks converted.
FoundFailure NoBackupFailure(const NativeString& reportPath, bool restoring);

// The name --json gives that state ("backup_state").
extern const char EarlierBackupKey[];

// --info's words for how the report at reportPath stands against its backup (`state` as compared, `summary`
// the report's own): the conversion of its backup, an earlier backup beside it, or differing from its
// backup's conversion; empty without a backup.
NativeString PairStateText(const NativeString& reportPath, BackupState state, const ReportSummary& summary);

// The same as --json names it: "no-backup", "matches", "earlier-backup" or "differs".
const char* PairStateKey(BackupState state, const ReportSummary& summary);

#endif

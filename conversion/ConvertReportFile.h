#ifndef JAROKONV_CONVERT_REPORT_FILE_H
#define JAROKONV_CONVERT_REPORT_FILE_H

#include "NativeString.h"
#include "ProgressSink.h"

// Converts the report at reportPath in place: renames it to its backup name, reads the backup and writes
// the new layout under reportPath. Returns when both files are converted and closed; throws EInOutError
// at the first failed file operation, with whatever it had opened closed again.
void ConvertReportFile(const NativeString& reportPath, ProgressSink& progress);

#endif

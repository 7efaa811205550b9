#ifndef JAROKONV_TESTS_AMCONV_RUN_H
#define JAROKONV_TESTS_AMCONV_RUN_H

#include "RunProgram.h"
#include "TestFiles.h"
#include "base/NativeString.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Starting the built amconv on files of a test's folder.

// The line break amconv writes.
extern const std::string NewLine;

// The hints amconv's lines give for three common codes, in English: 2, 5 and 223.
extern const std::string FileNotFoundHint;
extern const std::string AccessDeniedHint;
extern const std::string FileTooLargeHint;

// The amconv program under test (amconv.exe beside the test program on Windows).
std::filesystem::path AmconvProgram();

// A sample report of samples/.
NativeString SampleFile(const std::string& name);

// Runs amconv in the folder; `environment` as RunProgram takes it (POSIX only).
ProgramResult RunAmconv(const std::vector<std::string>& arguments, const TempFolder& folder,
                        const std::vector<std::string>& environment = {});

// The path of `name` in the folder; names are UTF-8 here, as amconv's arguments and output are.
NativeString PathIn(const TempFolder& folder, const std::string& name);

// The same path as amconv takes it on its command line.
std::string Argument(const TempFolder& folder, const std::string& name);

// Writes a batch that meets every kind of line: A.AMB (the sample MINTA01.AMB, converts), E.AMB (the sample
// and an end mark with 6 bytes after it: a warning), taken.AMB (converted, beside a backup of another file:
// I/O error 183) and notes.txt (no report name: skipped). Returns the sample's bytes.
std::string WriteMixedBatch(const TempFolder& folder);

// Writes what a run stopped without its undo leaves (a power cut, kill -9): L_OLD.AMB, the sample, without
// its report; and I_OLD.AMB, the sample, beside I.AMB, the first `written` bytes of its conversion followed by
// `zeros` zero bytes (never written, as a crash can leave them). Returns the whole conversion.
std::string WriteWhatAStoppedRunLeft(const TempFolder& folder, std::size_t written, std::size_t zeros = 0);

// The lines of a program's output, without their line breaks.
std::vector<std::string> OutputLines(const std::string& output);

// Where line `number` (1-based) of a CR LF text starts.
std::size_t StartOfLine(const std::string& text, int number);

// Every file of a folder with its bytes, to show that a run changed nothing.
std::vector<std::pair<NativeString, std::string>> FolderBytes(const TempFolder& folder);

// The report files of a folder, sorted, as a shell's *.AM? gives them.
std::vector<std::string> ReportNames(const TempFolder& folder);

#endif

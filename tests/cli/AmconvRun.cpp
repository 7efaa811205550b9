/*
 * Builds and runs the amconv under test in a test's temporary folder, then reads back what the run
 * left. RunAmconv finds the program through AmconvProgram and runs it with the folder as its
 * working folder. PathIn and Argument give the native path and the command-line form of the same
 * UTF-8 name. The two Write helpers fill a folder from the sample MINTA01.AMB, and the remaining
 * helpers split a run's output into lines or list the folder's files.
 */
#include "AmconvRun.h"

#include "ReferenceConversion.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

#ifdef _WIN32
const std::string NewLine = "\r\n";

fs::path AmconvProgram()
{
    wchar_t self[MAX_PATH];
    // The test program's own path; amconv.exe is looked up in the same folder.
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path() / "amconv.exe";
}
#else
const std::string NewLine = "\n";

fs::path AmconvProgram() { return AMCONV_PATH; }
#endif

NativeString SampleFile(const std::string& name) { return (fs::path(SAMPLES_DIR) / name).native(); }

ProgramResult RunAmconv(const std::vector<std::string>& arguments, const TempFolder& folder,
                        const std::vector<std::string>& environment)
{
    return RunProgram(AmconvProgram(), arguments, folder.Path(), environment);
}

NativeString PathIn(const TempFolder& folder, const std::string& name) { return folder.File(FromUtf8(name)); }

std::string Argument(const TempFolder& folder, const std::string& name) { return ToUtf8(PathIn(folder, name)); }

const std::string FileNotFoundHint = "No file of this name: check the name for a typo and that its folder exists (-n makes no folder: create OUT's folder first).";
const std::string AccessDeniedHint = "You may not read the file or write into its folder (the backup and the new file are made there), or it is no plain file: copy the file into a folder of your own and convert it there, or ask for the right to write the folder.";
const std::string FileTooLargeHint = "The new file would be larger than a limit on file size allows (ulimit -f on Linux): raise the limit, then run the same command again.";

std::string WriteMixedBatch(const TempFolder& folder)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    WriteBytes(PathIn(folder, "A.AMB"), sample);
    // The end mark 0x1A followed by "tail\r\n", which is 6 bytes after the mark.
    WriteBytes(PathIn(folder, "E.AMB"), sample + "\x1A" + "tail\r\n");
    WriteBytes(PathIn(folder, "taken.AMB"), ReferenceConversion(sample, RecordLayout::EndPadded));
    // The name taken_OLD.AMB is already in use, so taken.AMB has no free backup name.
    WriteBytes(PathIn(folder, "taken_OLD.AMB"), "earlier backup\r\n");
    WriteBytes(PathIn(folder, "notes.txt"), "notes\r\n");
    return sample;
}

std::string WriteWhatAStoppedRunLeft(const TempFolder& folder, std::size_t written, std::size_t zeros)
{
    const std::string sample = ReadBytes(SampleFile("MINTA01.AMB"));
    const std::string converted = ReferenceConversion(sample, RecordLayout::EndPadded);
    WriteBytes(PathIn(folder, "L_OLD.AMB"), sample);
    WriteBytes(PathIn(folder, "I_OLD.AMB"), sample);
    // With written = 100 and zeros = 20, I.AMB has 120 bytes: the first 100 bytes of the
    // conversion, then 20 zero bytes.
    WriteBytes(PathIn(folder, "I.AMB"), converted.substr(0, written) + std::string(zeros, '\0'));
    return converted;
}

std::vector<std::string> OutputLines(const std::string& output)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < output.size();) {
        // Where no later line break exists, end is npos, so substr takes the rest and the loop
        // ends. A final line break adds no empty line: "a\r\nb" and "a\r\nb\r\n" both give {"a",
        // "b"}.
        const std::size_t end = output.find(NewLine, start);
        lines.push_back(output.substr(start, end - start));
        start = end == std::string::npos ? output.size() : end + NewLine.size();
    }
    return lines;
}

std::size_t StartOfLine(const std::string& text, int number)
{
    std::size_t start = 0;
    // A number of 1 or less gives 0. For "a\r\nbb\r\nc" and number 3, the steps land on 3 and then
    // on 7, where "c" starts.
    for (int line = 1; line < number; ++line) {
        start = text.find("\r\n", start) + 2;
    }
    return start;
}

std::vector<std::pair<NativeString, std::string>> FolderBytes(const TempFolder& folder)
{
    std::vector<std::pair<NativeString, std::string>> files;
    for (const NativeString& name : FolderContents(folder.Path())) {
        // The run writes these two captures of its output, so they are not counted as its files.
        if (name != NATIVE_TEXT("stdout.capture") && name != NATIVE_TEXT("stderr.capture"))
            files.emplace_back(name, ReadBytes(folder.File(name)));
    }
    return files;
}

std::vector<std::string> ReportNames(const TempFolder& folder)
{
    std::vector<std::string> names;
    for (const auto& file : FolderBytes(folder))
        names.push_back(ToUtf8(file.first));
    return names;
}

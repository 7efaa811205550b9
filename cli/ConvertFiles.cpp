#include "ConvertFiles.h"

#include "ConsoleText.h"
#include "FailureText.h"
#include "TerminalProgress.h"

#include <optional>

NativeString FileNamePart(const NativeString& path)
{
#ifdef _WIN32
    const std::size_t separator = path.find_last_of(L"\\/:");
#else
    const std::size_t separator = path.find_last_of('/');
#endif
    return separator == NativeString::npos ? path : path.substr(separator + 1);
}

int ConvertFiles(const std::vector<NativeString>& paths, const ConvertFunction& convert)
{
    const bool showProgress = IsTerminal(StandardStream::Error);
    ResultOutput results;
    int status = 0;
    for (const NativeString& path : paths) {
        std::optional<FileFailure> failure;
        {
            TerminalProgress progress(showProgress);
            failure = FailureOf([&] { convert(path, progress); });
        }  // the bar is cleared here, before the result line
        if (!failure) {
            results.WriteLine(NATIVE_TEXT("A ") + PrintableName(FileNamePart(path)) + NATIVE_TEXT(" elkészült."));
        } else {
            WriteText(StandardStream::Error, FailureLine(path, *failure) + LineBreak);
            status = 1;
        }
    }
    return results.Failed() ? 1 : status;
}

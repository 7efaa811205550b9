#include "ConvertFiles.h"

#include "ConsoleText.h"
#include "FailureText.h"
#include "TerminalProgress.h"
#include "UserMessages.h"

#include <optional>

NativeString NameAfterLastSeparator(const NativeString& path)
{
#ifdef _WIN32
    const std::size_t separator = path.find_last_of(L"\\/:");
#else
    const std::size_t separator = path.find_last_of('/');
#endif
    return separator == NativeString::npos ? path : path.substr(separator + 1);
}

NativeString CompletionLine(const NativeString& writtenPath)
{
    return CompletionText(PrintableName(NameAfterLastSeparator(writtenPath)));
}

int RunFileTasks(const std::vector<FileTask>& tasks)
{
    const bool showProgress = IsTerminal(StandardStream::Error);
    ResultOutput results;
    int status = 0;
    for (const FileTask& task : tasks) {
        std::optional<FileFailure> failure;
        NativeString resultLine;
        {
            TerminalProgress progress(showProgress);
            failure = FailureOf([&] { resultLine = task.work(progress); });
        }  // the bar is cleared here, before the result line
        if (!failure) {
            results.WriteLine(resultLine);
        } else {
            WriteText(StandardStream::Error, FailureLine(task.name, *failure) + LineBreak);
            status = 1;
        }
    }
    return results.Failed() ? 1 : status;
}

int ConvertFiles(const std::vector<NativeString>& paths, const ConvertFunction& convert)
{
    std::vector<FileTask> tasks;
    for (const NativeString& path : paths) {
        tasks.push_back({path, [&convert, path](ProgressSink& progress) {
                             convert(path, progress);
                             return CompletionLine(path);
                         }});
    }
    return RunFileTasks(tasks);
}

// On POSIX the shell has expanded the names already: each name stands for itself. A name with * or ? that
// names no file is a pattern the shell found no match for and passed on as it was.
#include "FileNames.h"

#include "FoundFailure.h"
#include "Messages.h"
#include "base/ErrorCodes.h"
#include "base/PathSeparators.h"
#include "run/Folder.h"

const bool ExpandsWildcards = false;

std::vector<FileTask> TasksForFiles(const std::vector<NativeString>& names,
                                    const std::function<FileTask(const NativeString& path)>& taskFor)
{
    std::vector<FileTask> tasks;
    for (const NativeString& name : names) {
        if (NameAfterLastSeparator(name).find_first_of("*?") != NativeString::npos && !Folder::NameIsTaken(name)) {
            tasks.push_back({name, [](ProgressSink&) -> TaskOutcome {
                                 throw FoundFailure(Text(MessageId::NoFileMatchesCaseCounts), FileNotFoundCode);
                             }});
            continue;
        }
        tasks.push_back(taskFor(name));
    }
    return tasks;
}

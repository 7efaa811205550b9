// On POSIX the shell has expanded the names already: each name stands for itself.
#include "FileNames.h"

const bool ExpandsWildcards = false;

std::vector<FileTask> TasksForFiles(const std::vector<NativeString>& names,
                                    const std::function<FileTask(const NativeString& path)>& taskFor)
{
    std::vector<FileTask> tasks;
    for (const NativeString& name : names)
        tasks.push_back(taskFor(name));
    return tasks;
}

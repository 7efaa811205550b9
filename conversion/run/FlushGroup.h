#ifndef JAROKONV_FLUSH_GROUP_H
#define JAROKONV_FLUSH_GROUP_H

#include "base/InOutError.h"
#include "base/NativeString.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class OutputFile;

// Converted files whose flush to stable storage a batch makes together: one flush per file in turn would
// wait for the disk once per file. Each file comes in open and written, its write-out started; Flush then
// waits for each file's write-out, and makes them stable with one flush of a file and of the folder per
// folder (see OutputFile::WriteOut). A file is only done once Flush has passed for it.
class FlushGroup {
public:
    FlushGroup();
    ~FlushGroup();
    FlushGroup(const FlushGroup&) = delete;
    FlushGroup& operator=(const FlushGroup&) = delete;

    // Takes over a converted file, still open. `keptAs` is where the original is should its flush fail
    // (empty when the original was never moved); `removeOnFailure` removes the file then, as a run that
    // fails removes a new file it made.
    void Add(std::unique_ptr<OutputFile> file, const NativeString& keptAs, bool removeOnFailure);
    // How many files wait for Flush.
    std::size_t Size() const;
    // Flushes every file taken over since the last call, then their folders, and closes them. For each, in
    // the order they came in: nothing when it is on stable storage, or the failure that stopped it.
    std::vector<std::optional<EInOutError>> Flush();

private:
    struct Waiting;
    void FlushFolderOf(std::size_t begin, std::size_t end);

    std::vector<Waiting> waiting_;
};

#endif

#ifndef JAROKONV_FLUSH_GROUP_H
#define JAROKONV_FLUSH_GROUP_H

#include "base/InOutError.h"
#include "run/HeldConversion.h"

#include <cstddef>
#include <optional>
#include <vector>

// Conversions whose flush to stable storage a batch makes together: one flush per file in turn would wait
// for the disk once per file. Each comes in with its files open and written, the converted file's write-out
// started; Flush then waits for each file's write-out, and makes them stable with one flush of a file and
// of the folder per folder (see OutputFile::WriteOut). A conversion is only done once Flush has passed for
// it; one whose flush fails is undone, as any run that fails after its rename.
class FlushGroup {
public:
    // At most `mostConversions` wait at once, and never so many that their open files come near the
    // process's limit (OpenFilesAllowed): a batch never fails for want of a file handle.
    explicit FlushGroup(std::size_t mostConversions = 256);
    // A group given up before its Flush (a batch that stopped on an exception) undoes what waits: nothing
    // was reported done that is not on stable storage.
    ~FlushGroup();
    FlushGroup(const FlushGroup&) = delete;
    FlushGroup& operator=(const FlushGroup&) = delete;

    // Takes over a converted file and its original, both still open.
    void Add(HeldConversion conversion);
    // How many conversions wait for Flush, and how many were ever taken over.
    std::size_t Size() const;
    std::size_t Added() const;
    // Whether it holds as many as it may: Flush is due before the next Add.
    bool Full() const;
    // Flushes every conversion waiting, then their folders, and closes them once each is found again as its
    // run left it (HeldConversion::Close); a conversion whose flush or that look fails is undone. Its outcome
    // is kept for TakeOutcomes.
    void Flush();
    // Flushes what waits, then gives the outcome of every conversion taken over since the last call, in the
    // order they came in: nothing when it is on stable storage, or the failure that stopped it, saying
    // where the original is.
    std::vector<std::optional<EInOutError>> TakeOutcomes();

private:
    struct Waiting;
    void FlushFolderOf(std::size_t begin, std::size_t end);

    std::size_t mostConversions_;
    std::vector<Waiting> waiting_;
    std::size_t added_ = 0;
    std::vector<std::optional<EInOutError>> outcomes_;
};

#endif

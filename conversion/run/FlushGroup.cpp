#include "run/FlushGroup.h"

#include "platform/FileLayer.h"

#include <algorithm>
#include <utility>

namespace {

// What one waiting conversion may hold open at most: its two files and, in two folders, each folder.
const std::size_t FilesPerConversion = 4;
// Left to the rest of the batch: the standard streams, the next conversion's files and its look at a backup.
const std::size_t FilesForTheRest = 32;

std::size_t ConversionsThatFitTheLimit()
{
    const std::size_t allowed = OpenFilesAllowed();
    if (allowed <= FilesForTheRest + FilesPerConversion)
        return 1;
    return (allowed - FilesForTheRest) / FilesPerConversion;
}

template <typename Step>
void Attempt(std::optional<EInOutError>& failure, Step step)
{
    if (failure)
        return;
    try {
        step();
    } catch (const EInOutError& error) {
        failure = error;
    }
}

}  // namespace

struct FlushGroup::Waiting {
    HeldConversion conversion;
    std::optional<EInOutError> failure;

    OutputFile& Converted() { return *conversion.Converted(); }
};

FlushGroup::FlushGroup(std::size_t mostConversions)
    : mostConversions_(std::max<std::size_t>(1, std::min(mostConversions, ConversionsThatFitTheLimit())))
{
}

FlushGroup::~FlushGroup()
{
    for (Waiting& entry : waiting_)
        entry.conversion.Undo(nullptr);
}

void FlushGroup::Add(HeldConversion conversion)
{
    waiting_.push_back(Waiting{std::move(conversion), std::nullopt});
    ++added_;
}

std::size_t FlushGroup::Size() const { return waiting_.size(); }

std::size_t FlushGroup::Added() const { return added_; }

bool FlushGroup::Full() const { return waiting_.size() >= mostConversions_; }

// Flushes the last of the files [begin, end), which share a folder, that has not failed, then the folder:
// this makes all of them stable, written out before. Its failure fails them all.
void FlushGroup::FlushFolderOf(std::size_t begin, std::size_t end)
{
    for (std::size_t k = end; k-- > begin;) {
        if (waiting_[k].failure)
            continue;
        std::optional<EInOutError> folderFailure;
        Attempt(folderFailure, [&] {
            waiting_[k].Converted().Flush();
            waiting_[k].Converted().FlushFolder();
        });
        for (std::size_t i = begin; folderFailure && i < end; ++i) {
            if (!waiting_[i].failure)
                waiting_[i].failure = folderFailure;
        }
        return;
    }
}

void FlushGroup::Flush()
{
    for (Waiting& entry : waiting_)
        Attempt(entry.failure, [&] { entry.Converted().WriteOut(); });
    std::size_t first = 0;
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        const bool folderGoesOn =
            i + 1 < waiting_.size() && waiting_[i + 1].Converted().InSameFolderAs(waiting_[i].Converted());
        if (!folderGoesOn) {
            FlushFolderOf(first, i + 1);
            first = i + 1;
        }
    }
    outcomes_.reserve(outcomes_.size() + waiting_.size());
    for (Waiting& entry : waiting_) {
        Attempt(entry.failure, [&] { entry.conversion.Close(); });
        if (entry.failure)
            entry.conversion.Undo(&*entry.failure);
        outcomes_.push_back(entry.failure);
    }
    waiting_.clear();
}

std::vector<std::optional<EInOutError>> FlushGroup::TakeOutcomes()
{
    Flush();
    return std::exchange(outcomes_, {});
}

#include "run/FlushGroup.h"

#include "platform/FileLayer.h"

#include <utility>

struct FlushGroup::Waiting {
    std::unique_ptr<OutputFile> file;
    NativeString keptAs;
    bool removeOnFailure;
    std::optional<EInOutError> failure;
};

FlushGroup::FlushGroup() = default;

// A group destroyed before its Flush (a batch that stopped on an exception) closes its files unflushed.
FlushGroup::~FlushGroup() = default;

void FlushGroup::Add(std::unique_ptr<OutputFile> file, const NativeString& keptAs, bool removeOnFailure)
{
    waiting_.push_back(Waiting{std::move(file), keptAs, removeOnFailure, std::nullopt});
}

std::size_t FlushGroup::Size() const { return waiting_.size(); }

namespace {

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

// Flushes the last of the files [begin, end), which share a folder, that has not failed, then the folder:
// this makes all of them stable, written out before. Its failure fails them all.
void FlushGroup::FlushFolderOf(std::size_t begin, std::size_t end)
{
    for (std::size_t k = end; k-- > begin;) {
        if (waiting_[k].failure)
            continue;
        std::optional<EInOutError> folderFailure;
        Attempt(folderFailure, [&] {
            waiting_[k].file->Flush();
            waiting_[k].file->FlushFolder();
        });
        for (std::size_t i = begin; folderFailure && i < end; ++i) {
            if (!waiting_[i].failure)
                waiting_[i].failure = folderFailure;
        }
        return;
    }
}

std::vector<std::optional<EInOutError>> FlushGroup::Flush()
{
    for (Waiting& entry : waiting_)
        Attempt(entry.failure, [&] { entry.file->WriteOut(); });
    std::size_t first = 0;
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        const bool folderGoesOn = i + 1 < waiting_.size() && waiting_[i + 1].file->InSameFolderAs(*waiting_[i].file);
        if (!folderGoesOn) {
            FlushFolderOf(first, i + 1);
            first = i + 1;
        }
    }
    std::vector<std::optional<EInOutError>> outcomes;
    for (Waiting& entry : waiting_) {
        Attempt(entry.failure, [&] { entry.file->Close(); });
        if (entry.failure) {
            if (entry.removeOnFailure)
                entry.file->Discard();
            if (!entry.keptAs.empty())
                entry.failure->SetOriginalKeptAs(entry.keptAs);
        }
        outcomes.push_back(entry.failure);
    }
    waiting_.clear();
    return outcomes;
}

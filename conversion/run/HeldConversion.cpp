#include "run/HeldConversion.h"

#include "rules/RecordRules.h"

#include <utility>

HeldConversion::HeldConversion(std::unique_ptr<InputFile> original, NativeString undoRenameTo)
    : original_(std::move(original)), undoRenameTo_(std::move(undoRenameTo))
{
}

void HeldConversion::Close()
{
    if (!original_)
        return;
    // Looked at again right before the run is done, as the run's last look may be a second old (a batch
    // flushes its files together): each file is still under its name, as it was then.
    if (converted_)
        converted_->CheckStillNamed();
    original_->CheckUnchanged();
    if (converted_)
        converted_->Close();
    original_->Close();
}

void HeldConversion::Undo(EInOutError* failure) noexcept
{
    const bool convertedLeft = converted_ && !converted_->Discard();
    if (!original_ || undoRenameTo_.empty())
        return;                           // handed on (to a batch's group), or never moved
    int undoFailure = AlreadyExistsCode;  // the converted file still holds the name
    if (!convertedLeft) {
        try {
            original_->RenameNoReplace(undoRenameTo_);
            undoFailure = 0;
        } catch (const EInOutError& error) {
            undoFailure = error.Code();
        } catch (...) {
            undoFailure = NotEnoughMemoryCode;
        }
    }
    if (failure == nullptr)
        return;
    if (undoFailure == 0) {
        failure->SetOriginalBackAs(undoRenameTo_);
        return;
    }
    try {
        failure->SetOriginalKeptAs(BackupFileName(undoRenameTo_));
        failure->SetUndoFailure(undoFailure, convertedLeft ? undoRenameTo_ : NativeString());
    } catch (...) {
        // Without memory for the names the failure goes on as it is.
    }
}

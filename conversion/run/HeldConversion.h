#ifndef JAROKONV_HELD_CONVERSION_H
#define JAROKONV_HELD_CONVERSION_H

#include "base/InOutError.h"
#include "base/NativeString.h"
#include "platform/FileLayer.h"

#include <memory>

// The two files of one run, held open from the rename to the end: the run is done once the converted file
// is on stable storage and both are closed, and until then it can still be undone through the very files
// it holds, never through a name another program may have taken meanwhile. A batch keeps it open in its
// FlushGroup until the group's flush has passed.
class HeldConversion {
public:
    // In place, `original` was renamed from reportPath to its backup name, and `undoRenameTo` is
    // reportPath; for a new file the original was never moved, and it is empty.
    HeldConversion(std::unique_ptr<InputFile> original, NativeString undoRenameTo);
    HeldConversion(HeldConversion&&) noexcept = default;
    HeldConversion& operator=(HeldConversion&&) noexcept = default;

    InputFile& Original() { return *original_; }
    // The converted file, once it is created.
    OutputFile* Converted() { return converted_.get(); }
    void SetConverted(std::unique_ptr<OutputFile> converted) { converted_ = std::move(converted); }

    // Closes both once they are found as the run left them (see OutputFile::CheckStillNamed and
    // InputFile::CheckUnchanged): the conversion stands. Throws EInOutError as these do; the run is then undone.
    void Close();
    // Puts things back as they were before the run, never throws: the converted file is removed while its
    // name still names it, then in place the original is renamed back through its own handle, never over
    // another file. `failure` (when the failure is a file error) then says where the original is: back
    // (OriginalBackAs), or kept under the backup name and why (OriginalKeptAs, UndoFailureCode,
    // IncompleteLeftAs).
    void Undo(EInOutError* failure) noexcept;

private:
    std::unique_ptr<InputFile> original_;
    std::unique_ptr<OutputFile> converted_;
    NativeString undoRenameTo_;
};

#endif

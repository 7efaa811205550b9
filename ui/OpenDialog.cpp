#include "OpenDialog.h"

#include "ComPtr.h"
#include "WindowTexts.h"
#include "platform/SystemLibraries.h"

#include <shobjidl.h>

#include <memory>

namespace {

const COMDLG_FILTERSPEC FileTypes[] = {
    {WindowText::FileTypes[0].name, WindowText::FileTypes[0].mask},
    {WindowText::FileTypes[1].name, WindowText::FileTypes[1].mask},
};
static_assert(ARRAYSIZE(FileTypes) == ARRAYSIZE(WindowText::FileTypes), "the dialog offers every file type");

std::wstring CurrentDirectory()
{
    std::wstring folder;
    DWORD needed = GetCurrentDirectoryW(0, nullptr);
    while (needed > folder.size()) {
        folder.resize(needed);
        needed = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), &folder[0]);
    }
    folder.resize(needed);
    return folder;
}

// The shell item of `path`. shell32 is loaded here, from the system folder, rather than imported: imports
// are resolved before the program can restrict where DLLs come from, and under Wine shell32 pulls in
// shlwapi and shcore, which would then be looked for beside the program first.
HRESULT CreateShellItem(const wchar_t* path, IShellItem** item)
{
    static const auto createItemFromParsingName = LibraryFunction<decltype(&::SHCreateItemFromParsingName)>(
        LoadSystemLibrary(L"shell32.dll"), "SHCreateItemFromParsingName");
    if (createItemFromParsingName == nullptr) {
        return E_NOTIMPL;
    }
    return createItemFromParsingName(path, nullptr, IID_IShellItem, reinterpret_cast<void**>(item));
}

// The item's file-system path; for an item without one (a library, a phone), its display name.
std::optional<std::wstring> ChosenPath(IShellItem* item)
{
    wchar_t* name = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) &&
        FAILED(item->GetDisplayName(SIGDN_NORMALDISPLAY, &name))) {
        return std::nullopt;
    }
    const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(name, CoTaskMemFree);
    return std::wstring(owned.get());
}

}  // namespace

std::optional<std::wstring> OpenDialog::Execute(HWND owner)
{
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                dialog.ReceiveVoid()))) {
        return std::nullopt;
    }

    // The system's defaults stay, except that a typed name need not exist: it goes to the conversion,
    // which reports a missing file itself.
    FILEOPENDIALOGOPTIONS options = 0;
    if (SUCCEEDED(dialog->GetOptions(&options))) {
        dialog->SetOptions(options & ~(FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST));
    }
    dialog->SetFileTypes(ARRAYSIZE(FileTypes), FileTypes);
    dialog->SetFileTypeIndex(lastFileTypeIndex_);

    // SetFolder, not SetDefaultFolder: the current directory wins over the folder the system remembers.
    // A folder that cannot be resolved is left out without a word.
    ComPtr<IShellItem> folder;
    if (SUCCEEDED(CreateShellItem(CurrentDirectory().c_str(), folder.Receive()))) {
        dialog->SetFolder(folder.Get());
    }
    if (!lastPath_.empty()) {
        dialog->SetFileName(lastPath_.c_str());
    }

    // Cancel comes back as a failure too.
    if (FAILED(dialog->Show(owner))) {
        return std::nullopt;
    }
    ComPtr<IShellItem> result;
    if (FAILED(dialog->GetResult(result.Receive()))) {
        return std::nullopt;
    }
    std::optional<std::wstring> path = ChosenPath(result.Get());
    if (!path) {
        return std::nullopt;
    }

    UINT fileTypeIndex = 0;
    if (SUCCEEDED(dialog->GetFileTypeIndex(&fileTypeIndex)) && fileTypeIndex != 0) {
        lastFileTypeIndex_ = fileTypeIndex;
    }
    lastPath_ = *path;
    return path;
}

// A stand-in for a DLL planted beside the program (the test copies it there as UxTheme.dll, shcore.dll):
// when anything loads it, it leaves the file "planted-dll-ran" in its own folder. It exports nothing, so a
// program that did load it cannot use it.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return TRUE;
    DWORD folderEnd = length;
    while (folderEnd > 0 && path[folderEnd - 1] != L'\\')
        --folderEnd;
    static const wchar_t markerName[] = L"planted-dll-ran";
    if (folderEnd + sizeof markerName / sizeof markerName[0] > MAX_PATH)
        return TRUE;
    lstrcpyW(path + folderEnd, markerName);
    const HANDLE marker = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker != INVALID_HANDLE_VALUE)
        CloseHandle(marker);
    return TRUE;
}

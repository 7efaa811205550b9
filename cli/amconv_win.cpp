// amconv's start on Windows: wide arguments, and DLLs from the system folder only.
#include "Amconv.h"
#include "Interruption.h"
#include "platform/SystemLibraries.h"

int wmain(int argc, wchar_t** argv)
{
    RestrictLibrarySearch();  // before anything can load a DLL
    WatchForInterruption();   // Ctrl+C lets the run in progress undo itself
    return RunAmconv(std::vector<NativeString>(argv + 1, argv + argc));
}

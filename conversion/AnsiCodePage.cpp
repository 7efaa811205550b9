/*
 * Reads the ANSI code page once, at static initialization, and tells whether a code page is
 * single-byte.
 */
#include "AnsiCodePage.h"

namespace {

const UINT AnsiCodePageAtStartup = GetACP();

}  // namespace

UINT StartupAnsiCodePage() { return AnsiCodePageAtStartup; }

bool IsSingleByteCodePage(UINT codePage)
{
    CPINFO info;
    // A code page GetCPInfo cannot describe counts as single-byte, so its bytes pass unchanged.
    return !GetCPInfo(codePage, &info) || info.MaxCharSize == 1;
}

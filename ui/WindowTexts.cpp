#include "WindowTexts.h"

namespace WindowText {

std::wstring Completion(const std::wstring& fileName) { return L"A " + fileName + L" elkészült."; }

std::wstring WindowNotCreated(DWORD error)
{
    return L"The window could not be created (error " + std::to_wstring(error) + L").";
}

}  // namespace WindowText

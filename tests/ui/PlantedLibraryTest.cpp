// The program unpacked into a folder that also holds a planted DLL (Downloads, say): the DLL never runs, and
// the window converts as always. UxTheme.dll is one the window loads itself; shcore.dll is one that system
// DLLs pull in (under Wine shell32 and shlwapi import it). Wine is told to prefer the DLL in the program's own
// folder ("native, builtin"), as Windows does for a DLL that is none of its known DLLs: by the per-program DLL
// overrides in the registry, which a program started from here reads (WINEDLLOVERRIDES does not reach it).
#include "WindowTest.h"

#include <filesystem>
#include <ostream>
#include <string>

namespace {

// Sets an environment variable, which the programs a test starts inherit, for the life of this object.
class EnvironmentSetting {
public:
    EnvironmentSetting(const wchar_t* name, const std::wstring& value) : name_(name)
    {
        wchar_t old[MAX_PATH];
        const DWORD length = GetEnvironmentVariableW(name, old, MAX_PATH);
        hadOld_ = length > 0 && length < MAX_PATH;
        if (hadOld_)
            old_.assign(old, length);
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~EnvironmentSetting() { SetEnvironmentVariableW(name_, hadOld_ ? old_.c_str() : nullptr); }
    EnvironmentSetting(const EnvironmentSetting&) = delete;
    EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

private:
    const wchar_t* name_;
    bool hadOld_ = false;
    std::wstring old_;
};

// Wine's DLL load order for every program named JaroKonv.exe, for the life of this object: the DLL `module`
// from the program's folder first. Other tests' copies have no such DLL beside them and are not affected.
class NativeLibraryFirst {
public:
    explicit NativeLibraryFirst(const wchar_t* module) : module_(module)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return;
        static const wchar_t order[] = L"native,builtin";
        set_ = RegSetValueExW(key, module_, 0, REG_SZ, reinterpret_cast<const BYTE*>(order), sizeof order) ==
               ERROR_SUCCESS;
        RegCloseKey(key);
    }
    ~NativeLibraryFirst() { RegDeleteKeyValueW(HKEY_CURRENT_USER, KeyPath, module_); }
    NativeLibraryFirst(const NativeLibraryFirst&) = delete;
    NativeLibraryFirst& operator=(const NativeLibraryFirst&) = delete;

    bool Set() const { return set_; }

private:
    static constexpr const wchar_t* KeyPath = L"Software\\Wine\\AppDefaults\\JaroKonv.exe\\DllOverrides";
    const wchar_t* module_;
    bool set_ = false;
};

// Built beside this test program (tests/ui/PlantedLibrary.cpp).
std::wstring PlantedLibraryPath()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return (std::filesystem::path(self).parent_path() / L"planted_library.dll").native();
}

struct PlantedLibrary {
    const wchar_t* fileName;  // as planted beside the program
    const wchar_t* module;    // as Wine's load order names it
};

void PrintTo(const PlantedLibrary& library, std::ostream* out) { *out << testing::PrintToString(library.fileName); }

// The test's name: the module's, which is ASCII.
std::string ModuleName(const testing::TestParamInfo<PlantedLibrary>& info)
{
    const std::wstring module = info.param.module;
    return std::string(module.begin(), module.end());
}

class PlantedLibraryTest : public WindowTest, public testing::WithParamInterface<PlantedLibrary> {};

TEST_P(PlantedLibraryTest, NeverRunsAndTheWindowConverts)
{
    const PlantedLibrary& planted = GetParam();
    namespace fs = std::filesystem;
    const fs::path program = fs::path(File(L"JaroKonv.exe"));
    fs::copy_file(fs::path(JaroKonvExePath()), program);
    fs::copy_file(fs::path(PlantedLibraryPath()), fs::path(File(planted.fileName)));
    const ReportFixture report = MakeReport(20, RecordLayout::EndPadded);
    WriteBytes(File(L"R.AMB"), report.original);

    const EnvironmentSetting copy(L"JAROKONV_EXE", program.native());
    const NativeLibraryFirst nativeFirst(planted.module);
    ASSERT_TRUE(nativeFirst.Set());
    const fs::path marker = fs::path(File(L"planted-dll-ran"));

    StartWindow();  // a program that ran the planted DLL may have no window to show
    EXPECT_FALSE(fs::exists(marker)) << "the planted DLL ran when the program started";
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(ChooseByClick(File(L"R.AMB")));
    ASSERT_TRUE(WaitForStatus(ExpectedCompletionText(L"R.AMB"))) << "status: " << testing::PrintToString(Status());
    EXPECT_EQ(ReadBytes(File(L"R.AMB")), report.converted);
    EXPECT_FALSE(fs::exists(marker)) << "the planted DLL ran during a conversion";
}

INSTANTIATE_TEST_SUITE_P(BesideTheProgram, PlantedLibraryTest,
                         testing::Values(PlantedLibrary{L"UxTheme.dll", L"uxtheme"},
                                         PlantedLibrary{L"shcore.dll", L"shcore"}),
                         ModuleName);

}  // namespace

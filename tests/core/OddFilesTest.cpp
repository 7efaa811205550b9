// Odd and hostile files: what is not a regular file, links, short names, files that other programs change
// during a run, and the access rights a converted file gets. Another program is played at an exact step
// of the run through the progress sink, never by timing.
#include "run/ConvertReportFile.h"
#include "FailingRun.h"
#include "platform/FileLayer.h"
#include "base/InOutError.h"
#include "run/RunBlocks.h"
#include "run/FailureMessages.h"
#include "rules/RecordRules.h"
#include "RecordingSink.h"
#include "ReferenceConversion.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using Contents = std::vector<NativeString>;

const std::string Header = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\n";
const std::string SmallReport = Header + "AAAAAAAAABBBBBCCCCCCCCCDDDD\r\nsecond record\r\n";

// A report of `records` records of 254 characters: 256 bytes a line.
std::string ReportOfRecords(std::size_t records)
{
    std::string report = Header;
    for (std::size_t i = 0; i < records; ++i)
        report += std::string(254, static_cast<char>('a' + i % 26)) + "\r\n";
    return report;
}

class OddFiles : public testing::Test {
protected:
    EInOutError FailingRun(const NativeString& report) { return ::FailingRun(report, sink); }

    TempFolder folder;
    RecordingSink sink;
};

TEST_F(OddFiles, FolderOrPathEndingInASeparatorIsRefusedWith5BeforeAnythingIsRenamed)
{
    ASSERT_TRUE(CreateFolder(folder.File(NATIVE_TEXT("F.AMB"))));
    WriteBytes(folder.File(NATIVE_TEXT("R.AMB")), SmallReport);
    const NativeString separator(1, fs::path::preferred_separator);
    for (const NativeString& path : {folder.File(NATIVE_TEXT("F.AMB")), folder.File(NATIVE_TEXT("F.AMB")) + separator,
                                     folder.File(NATIVE_TEXT("R.AMB")) + separator}) {
        const EInOutError error = FailingRun(path);
        EXPECT_EQ(error.Code(), 5) << ToUtf8(path);
        EXPECT_TRUE(error.OriginalKeptAs().empty());
    }
    EXPECT_EQ(FolderContents(folder.Path()), (Contents{NATIVE_TEXT("F.AMB"), NATIVE_TEXT("R.AMB")}));
    EXPECT_EQ(ReadBytes(folder.File(NATIVE_TEXT("R.AMB"))), SmallReport);
    EXPECT_TRUE(sink.maxima.empty());
}

TEST_F(OddFiles, ShortNamesKeepTheirBackupInTheirOwnFolder)
{
    const struct {
        const NativeChar* name;
        const NativeChar* backup;
    } cases[] = {
        {NATIVE_TEXT("a"), NATIVE_TEXT("_OLDa")},         {NATIVE_TEXT("ab"), NATIVE_TEXT("_OLDab")},
        {NATIVE_TEXT("abc"), NATIVE_TEXT("_OLDabc")},     {NATIVE_TEXT("abcd"), NATIVE_TEXT("_OLDabcd")},
        {NATIVE_TEXT("abcde"), NATIVE_TEXT("a_OLDbcde")},
    };
    for (const auto& c : cases) {
        const NativeString report = folder.File(c.name);
        WriteBytes(report, SmallReport);
        ConvertReportFile(report, sink);
        EXPECT_EQ(ReadBytes(folder.File(c.backup)), SmallReport) << ToUtf8(c.name);
        EXPECT_EQ(ReadBytes(report), ReferenceConversion(SmallReport, RecordLayout::Column195)) << ToUtf8(c.name);
    }
    EXPECT_EQ(FolderContents(folder.Path()).size(), 2 * (sizeof cases / sizeof cases[0]));
}

// A character outside the 16-bit range (two UTF-16 units on Windows, four UTF-8 bytes elsewhere) is one of the
// last four characters, and the backup's name holds it whole.
TEST_F(OddFiles, CharacterOutsideTheSixteenBitRangeIsNeverSplitByTheBackupName)
{
    const NativeString report = folder.File(FromUtf8(u8"x\U0001F600AMB"));
    WriteBytes(report, SmallReport);
    ConvertReportFile(report, sink);
    EXPECT_EQ(FolderContents(folder.Path()),
              (Contents{FromUtf8(u8"x_OLD\U0001F600AMB"), FromUtf8(u8"x\U0001F600AMB")}));
    EXPECT_EQ(ReadBytes(folder.File(FromUtf8(u8"x_OLD\U0001F600AMB"))), SmallReport);
    EXPECT_EQ(ReadBytes(report), ReferenceConversion(SmallReport, RecordLayout::Column195));
}

TEST_F(OddFiles, NameTakenBetweenRenameAndCreationFailsWith80AndIsLeftAlone)
{
    const NativeString report = folder.File(NATIVE_TEXT("P.AMB"));
    const NativeString planted = folder.File(NATIVE_TEXT("planted elsewhere"));
    WriteBytes(report, SmallReport);
    WriteBytes(planted, "not to be overwritten");
    // The other program acts once the report is renamed and before the new file is created.
    sink.onMaximum = [&] {
#ifdef _WIN32
        WriteBytes(report, "planted");
#else
        fs::create_symlink(fs::path(planted), fs::path(report));
#endif
    };
    const EInOutError error = FailingRun(report);
    EXPECT_EQ(error.Code(), 80);
    EXPECT_EQ(error.OriginalKeptAs(), BackupFileName(report));
    EXPECT_EQ(ReadBytes(BackupFileName(report)), SmallReport);
    EXPECT_EQ(ReadBytes(planted), "not to be overwritten");
}

TEST_F(OddFiles, BytesAfterAnEndMarkAreNoChange)
{
    const NativeString report = folder.File(NATIVE_TEXT("E.AMB"));
    const std::string input = ReportOfRecords(2000) + "\x1A" + std::string(300000, 'z');
    WriteBytes(report, input);
    ConvertReportFile(report, sink);
    EXPECT_EQ(ReadBytes(report), ReferenceConversion(input, RecordLayout::EndPadded));
}

#ifdef _WIN32

TEST_F(OddFiles, DeviceNameIsRefusedWith5)
{
    for (const NativeString& device : {NativeString(L"NUL"), NativeString(L"\\\\.\\NUL")}) {
        EXPECT_EQ(FailingRun(device).Code(), 5) << ToUtf8(device);
    }
    EXPECT_TRUE(FolderContents(folder.Path()).empty());
}

// What names no file on a disk is told from the text alone, and refused before anything opens it (a pipe's
// server would see a client connect); the device namespace's ways to a disk's folders stay open.
TEST(DeviceNames, RefusedFromTheirTextAloneUnlessTheyReachIntoADisk)
{
    for (const wchar_t* device :
         {L"NUL", L"w\\CON.AMB", L"COM1:", L"\\\\.\\pipe\\name.AMB", L"//./pipe/name.AMB", L"\\\\.\\COM1",
          L"\\\\.\\C:", L"\\\\?\\C:", L"\\\\.\\PhysicalDrive0", L"\\\\?\\pipe\\name.AMB", L"\\??\\pipe\\name.AMB",
          L"\\\\.\\mailslot\\box", L"\\\\?\\GLOBALROOT\\Device\\Null", L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3",
          L"\\\\?\\GLOBALROOT\\Device\\NamedPipe\\name.AMB", L"\\\\server\\pipe\\name.AMB",
          L"\\\\?\\UNC\\server\\PIPE\\name.AMB", L"\\\\.\\C:\\..\\pipe\\name.AMB"}) {
        try {
            RefuseDeviceName(device);
            ADD_FAILURE() << ToUtf8(device) << " was not refused";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.Code(), 5) << ToUtf8(device);
        }
    }
    for (const wchar_t* file :
         {L"A.AMB", L"w\\A.AMB", L"C:\\w\\A.AMB", L"\\\\?\\C:\\w\\A.AMB", L"\\\\.\\C:\\w\\A.AMB", L"\\??\\C:\\w\\A.AMB",
          L"\\\\server\\share\\A.AMB", L"\\\\server\\pipes\\A.AMB", L"\\\\?\\UNC\\server\\share\\A.AMB",
          L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\w\\A.AMB",
          L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3\\w\\A.AMB",
          L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy2\\w\\A.AMB"}) {
        EXPECT_NO_THROW(RefuseDeviceName(file)) << ToUtf8(file);
    }
}

// A new file that is a device would take the converted report and keep nothing (NUL) or send it elsewhere.
TEST_F(OddFiles, NewFileIntoADeviceIsRefusedWith5AndNothingIsWritten)
{
    const NativeString input = folder.File(L"A.AMB");
    WriteBytes(input, SmallReport);
    RunBlocks blocks;
    for (const NativeString& device : {NativeString(L"NUL"), NativeString(L"\\\\.\\NUL")}) {
        try {
            ConvertIntoNewFile(input, device, sink, blocks);
            ADD_FAILURE() << "converted into " << ToUtf8(device);
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.Code(), 5) << ToUtf8(device);
        }
    }
    EXPECT_EQ(FolderContents(folder.Path()), (Contents{L"A.AMB"}));
    EXPECT_EQ(ReadBytes(input), SmallReport);
}

// Windows would open A.AMB for "A.AMB." or "A.AMB ", and name the backup A._OLDAMB; such names are refused.
TEST_F(OddFiles, NameEndingInADotOrBlankIsRefusedWith123BeforeAnythingChanges)
{
    const NativeString report = folder.File(L"A.AMB");
    WriteBytes(report, SmallReport);
    RunBlocks blocks;
    for (const NativeString& changed : {report + L".", report + L" ", report + L". ", report + L"..."}) {
        const EInOutError error = FailingRun(changed);
        EXPECT_EQ(error.Code(), 123) << ToUtf8(changed);
        EXPECT_TRUE(error.OriginalKeptAs().empty());
        try {
            ConvertIntoNewFile(report, folder.File(L"B.AMB") + changed.substr(report.size()), sink, blocks);
            ADD_FAILURE() << "converted into a name ending in " << ToUtf8(changed.substr(report.size()));
        } catch (const EInOutError& newFileError) {
            EXPECT_EQ(newFileError.Code(), 123);
        }
    }
    EXPECT_EQ(FolderContents(folder.Path()), (Contents{L"A.AMB"}));
    EXPECT_EQ(ReadBytes(report), SmallReport);
}

// Another program that has the report open for writing stops the run before the rename.
TEST_F(OddFiles, ReportOpenForWritingElsewhereFailsWith32AndIsNotRenamed)
{
    const NativeString report = folder.File(L"W.AMB");
    WriteBytes(report, SmallReport);
    const HANDLE writer =
        CreateFileW(report.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const int code = FailingRun(report).Code();
    CloseHandle(writer);
    EXPECT_EQ(code, 32);
    EXPECT_EQ(FolderContents(folder.Path()), (Contents{L"W.AMB"}));
}

// The rename goes through the open file, whose new name must be a full path: a relative report path is
// taken from the current folder, as the open took it, and the backup stays beside the report.
TEST_F(OddFiles, RelativeReportPathKeepsItsBackupBesideIt)
{
    ASSERT_TRUE(CreateFolder(folder.File(L"sub")));
    WriteBytes(folder.File(L"sub\\R.AMB"), SmallReport);
    wchar_t previous[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.Path().c_str()));
    try {
        ConvertReportFile(L"sub\\R.AMB", sink);
    } catch (...) {
        SetCurrentDirectoryW(previous);
        throw;
    }
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(FolderContents(folder.File(L"sub")), (Contents{L"R.AMB", L"R_OLD.AMB"}));
    EXPECT_EQ(ReadBytes(folder.File(L"sub\\R_OLD.AMB")), SmallReport);
    EXPECT_EQ(ReadBytes(folder.File(L"sub\\R.AMB")), ReferenceConversion(SmallReport, RecordLayout::EndPadded));
}

#else

// Code of a run on `path` that fails; 0 when it succeeded.
int FailureCode(const std::string& path, bool followLinks)
{
    RecordingSink sink;
    RunBlocks blocks;
    ConvertOptions options;
    options.followLinks = followLinks;
    try {
        ConvertReportFile(path, sink, blocks, options);
    } catch (const EInOutError& error) {
        return error.Code();
    }
    return 0;
}

// Special files that must never be renamed, opened or replaced: each is refused with 5 and stays as it was;
// a link to one is refused as a link (681), and followed it meets the special file (5).
TEST_F(OddFiles, SpecialFilesAndLinksToThemAreRefusedAndStayAsTheyWere)
{
    const std::string fifo = folder.File("fifo.AMB");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = folder.File("socket.AMB");
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink("/dev/null", folder.File("null.AMB"));
    fs::create_symlink("/dev/stdin", folder.File("stdin.AMB"));
    fs::create_symlink(folder.Path(), folder.File("folderlink.AMB"));
    std::vector<std::string> specials = {fifo, socketPath};
    const std::vector<std::string> links = {folder.File("null.AMB"), folder.File("stdin.AMB"),
                                            folder.File("folderlink.AMB")};
    if (geteuid() == 0) {
        // A device node of our own (the same device as /dev/null), as only root may make one.
        ASSERT_EQ(mknod(folder.File("device.AMB").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
        specials.push_back(folder.File("device.AMB"));
    }
    const std::vector<std::string> before = FolderContents(folder.Path());
    for (const bool followLinks : {false, true}) {
        for (const std::string& path : specials)
            EXPECT_EQ(FailureCode(path, followLinks), 5) << path;
        for (const std::string& path : links)
            EXPECT_EQ(FailureCode(path, followLinks), followLinks ? 5 : 681) << path;
    }
    close(listening);
    EXPECT_EQ(FolderContents(folder.Path()), before);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A link is never converted beside itself, which would copy its target's bytes into the link's folder: it
// is refused, or followed to its target, which is converted where it lives with its backup beside it.
TEST_F(OddFiles, LinkIsRefusedOrItsTargetConvertedWhereItLives)
{
    CreateFolder(folder.File("archive"));
    const std::string target = folder.File("archive/Y.AMB");
    const std::string link = folder.File("L.AMB");
    WriteBytes(target, SmallReport);
    fs::create_symlink("archive/Y.AMB", link);

    EXPECT_EQ(FailureCode(link, false), 681);
    EXPECT_EQ(FolderContents(folder.Path()), (std::vector<std::string>{"L.AMB", "archive"}));
    EXPECT_EQ(ReadBytes(target), SmallReport);

    EXPECT_EQ(FailureCode(link, true), 0);
    EXPECT_EQ(FolderContents(folder.Path()), (std::vector<std::string>{"L.AMB", "archive"}));
    EXPECT_EQ(fs::read_symlink(link), "archive/Y.AMB");
    EXPECT_EQ(ReadBytes(target), ReferenceConversion(SmallReport, RecordLayout::EndPadded));
    EXPECT_EQ(ReadBytes(folder.File("archive/Y_OLD.AMB")), SmallReport);
}

mode_t ModeOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Restores the process's umask at the end of a test.
class Umask {
public:
    explicit Umask(mode_t mask) : saved_(umask(mask)) {}
    ~Umask() { umask(saved_); }

private:
    mode_t saved_;
};

TEST_F(OddFiles, ConvertedFileKeepsTheOriginalsPermissionsWhateverTheUmask)
{
    for (const mode_t umaskValue : {mode_t{022}, mode_t{0}, mode_t{077}}) {
        const Umask mask(umaskValue);
        for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0644}, mode_t{0400}, mode_t{0604}}) {
            const std::string name = "M" + std::to_string(mode) + "-" + std::to_string(umaskValue) + ".AMB";
            const std::string report = folder.File(name);
            WriteBytes(report, SmallReport);
            ASSERT_EQ(chmod(report.c_str(), mode), 0);
            ConvertReportFile(report, sink);
            EXPECT_EQ(ModeOf(report), mode) << name;
            EXPECT_EQ(ModeOf(BackupFileName(report)), mode) << name;
        }
    }
}

TEST_F(OddFiles, RootGivesTheConvertedFileTheOriginalsOwnerAndGroup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    const uid_t nobody = 65534;
    const gid_t nogroup = 65534;
    const std::string report = folder.File("O.AMB");
    WriteBytes(report, SmallReport);
    ASSERT_EQ(chown(report.c_str(), nobody, nogroup), 0);
    ASSERT_EQ(chmod(report.c_str(), 0600), 0);
    ConvertReportFile(report, sink);
    struct stat status {};
    ASSERT_EQ(stat(report.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, nobody);
    EXPECT_EQ(status.st_gid, nogroup);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

#endif

}  // namespace

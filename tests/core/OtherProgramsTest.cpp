// Other programs and users at work on a report's folder while a run goes on, on POSIX systems, where no
// sharing rules keep them out: a writer, a program that replaces names or links, another user's report,
// access control lists. Each is played at an exact step of the run through the progress sink.
#ifndef _WIN32

#include "run/ConvertReportFile.h"
#include "FailingRun.h"
#include "base/InOutError.h"
#include "OtherParties.h"
#include "rules/RecordRules.h"
#include "RecordingSink.h"
#include "ReferenceConversion.h"
#include "ReportFixtures.h"
#include "run/RunBlocks.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Contents = std::vector<std::string>;

const std::string SmallReport =
    "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nh6\r\nh7\r\nh8\r\nAAAAAAAAABBBBBCCCCCCCCCDDDD\r\nsecond\r\n";

// Larger than one 256 KiB read, so that the run reads again after the other program has acted.
std::string LargeReport() { return MakeReport(2000, RecordLayout::EndPadded).original; }

int CodeOf(const std::function<void()>& run)
{
    try {
        run();
        return 0;
    } catch (const EInOutError& error) {
        return error.Code();
    }
}

// The code a run on `report` ends with when nobody runs it.
int CodeOfRunAsNobody(const std::string& report)
{
    return ResultAsNobody([&] {
        RecordingSink childSink;
        return CodeOf([&] { ConvertReportFile(report, childSink); });
    });
}

class OtherPrograms : public testing::Test {
protected:
    EInOutError FailingRun(const std::string& report) { return ::FailingRun(report, sink); }

    TempFolder folder;
    RecordingSink sink;
    RunBlocks blocks;
};

TEST_F(OtherPrograms, ReportOpenForWritingIsRefusedWith32BeforeAnythingChanges)
{
    const std::string refusal = LeaseRefusal(folder.Path());
    if (!refusal.empty())
        GTEST_SKIP() << refusal;
    const std::string report = folder.File("W.AMB");
    WriteBytes(report, SmallReport);
    const int writer = open(report.c_str(), O_WRONLY);  // a copy still arriving, an editor
    ASSERT_GE(writer, 0);

    const EInOutError inPlace = FailingRun(report);
    EXPECT_EQ(inPlace.Code(), 32);
    EXPECT_TRUE(inPlace.OriginalKeptAs().empty());
    EXPECT_EQ(CodeOf([&] { ConvertIntoNewFile(report, folder.File("copy.AMB"), sink, blocks); }), 32);
    close(writer);

    EXPECT_EQ(FolderContents(folder.Path()), Contents{"W.AMB"});
    EXPECT_EQ(ReadBytes(report), SmallReport);
    EXPECT_TRUE(sink.maxima.empty());
}

TEST_F(OtherPrograms, BackupOpenedForWritingDuringTheRunFailsItWith32AndTheWriterWaitsUntilThen)
{
    const std::string refusal = LeaseRefusal(folder.Path());
    if (!refusal.empty())
        GTEST_SKIP() << refusal;
    const std::string report = folder.File("B.AMB");
    const std::string backup = BackupFileName(report);
    const std::string original = LargeReport();
    WriteBytes(report, original);
    int writerError = 0;
    sink.onEvents = [&] {
        if (writerError != 0)
            return;
        // As a file server opens: without waiting. The lease holds it off, and tells the run.
        const int writer = open(backup.c_str(), O_WRONLY | O_NONBLOCK);
        writerError = writer < 0 ? errno : -1;
        if (writer >= 0)
            close(writer);
    };

    const EInOutError error = FailingRun(report);
    EXPECT_EQ(writerError, EWOULDBLOCK) << "the writer was let in while the run read the file";
    EXPECT_EQ(error.Code(), 32);
    EXPECT_EQ(error.OriginalBackAs(), report);
    EXPECT_LT(sink.positions.size(), 2000u) << "the run read on after the writer came";
    // The folder is as it was before the run.
    EXPECT_EQ(ReadBytes(report), original);
    EXPECT_FALSE(FileExists(backup));
    // The run gave the file up: the writer gets in now.
    const int writer = open(report.c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_GE(writer, 0);
    close(writer);
}

// Where no lease is to be had, as for a run by neither the owner nor root, the size and times tell.
TEST_F(OtherPrograms, BackupChangedDuringARunWithoutLeaseFailsIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const std::string original = LargeReport();
    const struct {
        const char* change;
        int code;
    } cases[] = {
        {"truncated", 100}, {"grown", 100}, {"rewritten", 32},  // in place, the same size
    };
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const std::string report = folder.File(std::string(c.change) + ".AMB");
        const std::string backup = BackupFileName(report);
        WriteBytes(report, original);
        ASSERT_EQ(chmod(report.c_str(), 0666), 0);
        // A report copied with its times keeps an old modification time: a write shows even within the
        // clock's granularity.
        const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, report.c_str(), past, 0), 0);
        const std::string change = c.change;
        const int code = ResultAsNobody([&] {
            RecordingSink childSink;
            bool changed = false;
            childSink.onEvents = [&] {
                if (changed)
                    return;
                changed = true;
                // A change that fails ends the child: the parent then sees no result, never a false pass.
                if (change == "truncated" && truncate(backup.c_str(), 1000) != 0)
                    std::abort();
                else if (change == "grown" && truncate(backup.c_str(), static_cast<off_t>(original.size() + 4096)) != 0)
                    std::abort();
                else if (change != "truncated" && change != "grown")
                    WriteBytes(backup, std::string(original.size(), 'x'));
            };
            ConvertOptions options;
            options.allowOwnerChange = true;
            return CodeOf([&] { ConvertReportFile(report, childSink, blocks, options); });
        });
        EXPECT_EQ(code, c.code);
        // Put back under its name, left as the other program made it.
        EXPECT_FALSE(FileExists(backup));
        EXPECT_NE(ReadBytes(report), original);
    }
}

TEST_F(OtherPrograms, ConvertedFileRemovedOrReplacedDuringTheRunFailsItWith32)
{
    const std::string planted = "someone else's";
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        const std::string report = folder.File(replaced ? "replaced.AMB" : "removed.AMB");
        WriteBytes(report, SmallReport);
        WriteBytes(folder.File("planted"), planted);
        bool acted = false;
        sink.onEvents = [&] {
            if (acted)
                return;
            acted = true;
            if (replaced)
                std::rename(folder.File("planted").c_str(), report.c_str());
            else
                unlink(report.c_str());
        };
        const EInOutError error = FailingRun(report);
        EXPECT_EQ(error.Code(), 32);
        if (replaced) {
            // The other program's file keeps the name, so the original stays under the backup name.
            EXPECT_EQ(ReadBytes(report), planted);
            EXPECT_EQ(error.OriginalKeptAs(), BackupFileName(report));
            EXPECT_EQ(error.UndoFailureCode(), 183);
            EXPECT_TRUE(error.IncompleteLeftAs().empty());
            EXPECT_EQ(ReadBytes(BackupFileName(report)), SmallReport);
        } else {
            // The name is free again: the original goes back under it.
            EXPECT_EQ(error.OriginalBackAs(), report);
            EXPECT_EQ(ReadBytes(report), SmallReport);
            EXPECT_FALSE(FileExists(BackupFileName(report)));
        }
    }
}

TEST_F(OtherPrograms, FolderLinkSwappedAfterTheBackupIsOpenedSendsNothingElsewhere)
{
    ASSERT_TRUE(CreateFolder(folder.File("reports")));
    ASSERT_TRUE(CreateFolder(folder.File("elsewhere")));
    fs::create_symlink("reports", folder.File("link"));
    WriteBytes(folder.File("reports/L.AMB"), SmallReport);
    // Once the report is renamed and open, before the new file is made.
    sink.onMaximum = [&] {
        fs::remove(folder.File("link"));
        fs::create_symlink("elsewhere", folder.File("link"));
    };

    ConvertReportFile(folder.File("link/L.AMB"), sink);

    EXPECT_EQ(FolderContents(folder.File("reports")), (Contents{"L.AMB", "L_OLD.AMB"}));
    EXPECT_EQ(ReadBytes(folder.File("reports/L.AMB")), ReferenceConversion(SmallReport, RecordLayout::EndPadded));
    EXPECT_TRUE(FolderContents(folder.File("elsewhere")).empty());
}

TEST_F(OtherPrograms, NewFileOfAFailedRunIsRemovedUnlessAnotherTookItsName)
{
    const std::string input = folder.File("IN.AMB");
    const std::string output = folder.File("OUT.AMB");
    WriteBytes(input, LargeReport());

    sink.onEvents = [this] {
        if (sink.positions.size() == 1500)
            throw std::runtime_error("stopped by the test");
    };
    EXPECT_THROW(ConvertIntoNewFile(input, output, sink, blocks), std::runtime_error);
    EXPECT_EQ(FolderContents(folder.Path()), Contents{"IN.AMB"});

    WriteBytes(folder.File("planted"), "someone else's");
    sink.onEvents = [&] {
        if (FileExists(folder.File("planted")))
            std::rename(folder.File("planted").c_str(), output.c_str());
    };
    // The new file is written under a name of its own until whole: the other file took OUT's name first.
    EXPECT_EQ(CodeOf([&] { ConvertIntoNewFile(input, output, sink, blocks); }), 80);
    EXPECT_EQ(ReadBytes(output), "someone else's");
    EXPECT_EQ(FolderContents(folder.Path()), (Contents{"IN.AMB", "OUT.AMB"})) << "the run's own file was left";
}

TEST_F(OtherPrograms, AnotherUsersReportIsRefusedWith1307UnlessTheOwnerMayChange)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const std::string report = folder.File("U.AMB");
    WriteBytes(report, SmallReport);
    ASSERT_EQ(chmod(report.c_str(), 0644), 0);  // root's, readable by all, in a folder all may write
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    auto runAsNobody = [&](bool allowOwnerChange) {
        return ResultAsNobody([&] {
            RecordingSink childSink;
            ConvertOptions options;
            options.allowOwnerChange = allowOwnerChange;
            return CodeOf([&] { ConvertReportFile(report, childSink, blocks, options); });
        });
    };

    EXPECT_EQ(runAsNobody(false), 1307);
    EXPECT_EQ(FolderContents(folder.Path()), Contents{"U.AMB"});

    EXPECT_EQ(runAsNobody(true), 0);
    struct stat converted {};
    ASSERT_EQ(stat(report.c_str(), &converted), 0);
    EXPECT_EQ(converted.st_uid, NobodyUser);
    EXPECT_EQ(converted.st_mode & 07777, 0604u);  // no rights for nobody's group, which root's had
    EXPECT_EQ(ReadBytes(report), ReferenceConversion(SmallReport, RecordLayout::EndPadded));
}

// The text getfacl gives for a file's access control list, without its header; empty when it failed.
std::string AccessListOf(const std::string& path)
{
    const std::string command = "getfacl --omit-header --absolute-names '" + path + "' 2>/dev/null";
    std::string text;
    if (FILE* output = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, output))
            text += buffer;
        if (pclose(output) != 0)
            text.clear();
    }
    return text;
}

bool SetAccessList(const std::string& options, const std::string& path)
{
    return std::system(("setfacl " + options + " '" + path + "' 2>/dev/null").c_str()) == 0;
}

TEST_F(OtherPrograms, ConvertedFileGetsTheOriginalsAccessListAndAttributesAndNothingFromItsFolder)
{
    // The folder gives every new file a user and its group full rights.
    if (!SetAccessList("-d -m u:nobody:rwx,g::rwx,m::rwx", folder.Path()))
        GTEST_SKIP() << "setfacl cannot give " << folder.Path() << " a default access control list";
    const std::string named = folder.File("named.AMB");
    const std::string plain = folder.File("plain.AMB");
    for (const std::string& report : {named, plain}) {
        WriteBytes(report, SmallReport);
        ASSERT_TRUE(SetAccessList("-b", report));  // the folder's list off again: 0600 and nothing else
        ASSERT_EQ(chmod(report.c_str(), 0600), 0);
    }
    // One named user may read the first report, and no one else but its owner.
    ASSERT_TRUE(SetAccessList("-m u:daemon:r", named));
    const std::string note = "kept by the clinic";
    ASSERT_EQ(setxattr(named.c_str(), "user.note", note.data(), note.size(), 0), 0);

    for (const std::string& report : {named, plain}) {
        SCOPED_TRACE(report);
        const std::string before = AccessListOf(report);
        ASSERT_FALSE(before.empty());
        ConvertReportFile(report, sink);
        EXPECT_EQ(AccessListOf(report), before);
        EXPECT_EQ(AccessListOf(BackupFileName(report)), before);
    }
    EXPECT_NE(AccessListOf(named).find("user:daemon:r--"), std::string::npos);
    EXPECT_EQ(AccessListOf(plain), "user::rw-\ngroup::---\nother::---\n\n");
    char value[64] = {};
    EXPECT_EQ(getxattr(named.c_str(), "user.note", value, sizeof value), static_cast<ssize_t>(note.size()));
    EXPECT_EQ(std::string(value), note);
}

TEST_F(OtherPrograms, WhenTheGroupCannotBeKeptNobodyGainsARightTheOriginalsGroupTookAway)
{
    // A user converts their own report of a group they are not in: the new file is in their own group,
    // which gets nothing, and the others get no more than the original's group had, since a group with
    // fewer rights than the others is there to shut its members out.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    const struct {
        mode_t original;
        mode_t converted;
    } cases[] = {
        {0660, 0600}, {0604, 0600}, {0606, 0600}, {0644, 0604}, {0646, 0604}, {0664, 0604}, {0666, 0606}, {0600, 0600},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "original 0" << each.original);
        const std::string report = folder.File("G" + std::to_string(each.original) + ".AMB");
        WriteBytes(report, SmallReport);
        ASSERT_EQ(chown(report.c_str(), NobodyUser, 0), 0);
        ASSERT_EQ(chmod(report.c_str(), each.original), 0);
        EXPECT_EQ(CodeOfRunAsNobody(report), 0);
        struct stat converted {};
        ASSERT_EQ(stat(report.c_str(), &converted), 0);
        EXPECT_EQ(converted.st_gid, NobodyGroup);
        EXPECT_EQ(converted.st_mode & 07777, each.converted);
        struct stat backup {};
        ASSERT_EQ(stat(BackupFileName(report).c_str(), &backup), 0);
        EXPECT_EQ(backup.st_mode & 07777, each.original);
    }
}

TEST_F(OtherPrograms, NewFileBelongsToWhoeverRunsItWithTheOriginalsBitsAsTheUmaskAllows)
{
    // Root converts another user's report into a copy of its own: the copy is root's, and a 0666 report
    // does not make a 0666 copy when root's umask says 077.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to convert another user's report";
    const struct {
        mode_t original;
        mode_t umask;
        mode_t copy;
    } cases[] = {{0666, 077, 0600}, {0640, 022, 0640}, {0664, 027, 0640}, {0600, 0, 0600}};
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "original 0" << each.original << ", umask 0" << each.umask);
        const std::string report = folder.File("N" + std::to_string(each.original) + ".AMB");
        const std::string copy = folder.File("copy" + std::to_string(each.original) + ".AMB");
        WriteBytes(report, SmallReport);
        ASSERT_EQ(chown(report.c_str(), NobodyUser, NobodyGroup), 0);
        ASSERT_EQ(chmod(report.c_str(), each.original), 0);
        const mode_t previousUmask = umask(each.umask);
        const int code = CodeOf([&] { ConvertIntoNewFile(report, copy, sink, blocks); });
        umask(previousUmask);
        ASSERT_EQ(code, 0);
        struct stat copied {};
        ASSERT_EQ(stat(copy.c_str(), &copied), 0);
        EXPECT_EQ(copied.st_uid, 0u);
        EXPECT_EQ(copied.st_gid, getegid());
        EXPECT_EQ(copied.st_mode & 07777, each.copy);
    }
}

TEST_F(OtherPrograms, AccessListGivesNoRightsToAGroupThatIsNotTheOriginalsNorMoreToOthersThanItHad)
{
    // A user converts their own report of a group they are not in: the new file is in their own group,
    // which must not get the rights the original's list gave its group, and the others' entry is cut to
    // what that group's members could really do: its entry under the mask (a mask of nothing shuts the
    // group out as surely as an empty entry). Named entries and the mask stay.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    const struct {
        const char* name;
        const char* originalList;
        const char* convertedOthers;
        const char* convertedMask;
    } cases[] = {
        {"G.AMB", "u::rw,g::rw,u:daemon:r,m::rw,o::-", "other::---", "mask::rw-"},
        {"H.AMB", "u::rw,g::-,u:daemon:r,m::r,o::r", "other::---", "mask::r--"},
        {"I.AMB", "u::rw,g::r,u:daemon:r,m::r,o::rw", "other::r--", "mask::r--"},
        {"J.AMB", "u::rw,g::r,u:daemon:r,m::-,o::r", "other::---", "mask::---"},
        {"K.AMB", "u::rw,g::rw,u:daemon:r,m::r,o::rw", "other::r--", "mask::r--"},
        {"L.AMB", "u::rw,g::rw,u:daemon:r,g:daemon:r,m::-,o::rw", "other::---", "mask::---"},
        // A named group's wider rights are its own members', not those of the owning group.
        {"M.AMB", "u::rw,g::r,u:daemon:r,g:daemon:rw,m::rw,o::rw", "other::r--", "mask::rw-"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.originalList);
        const std::string report = folder.File(each.name);
        WriteBytes(report, SmallReport);
        if (!SetAccessList(std::string("-m ") + each.originalList, report))
            GTEST_SKIP() << "setfacl cannot give " << report << " an access control list";
        ASSERT_EQ(chown(report.c_str(), NobodyUser, 0), 0);

        EXPECT_EQ(CodeOfRunAsNobody(report), 0);

        struct stat converted {};
        ASSERT_EQ(stat(report.c_str(), &converted), 0);
        EXPECT_EQ(converted.st_gid, NobodyGroup);
        const std::string list = AccessListOf(report);
        EXPECT_NE(list.find("group::---"), std::string::npos) << list;
        EXPECT_NE(list.find(each.convertedOthers), std::string::npos) << list;
        EXPECT_NE(list.find("user:daemon:r--"), std::string::npos) << list;
        EXPECT_NE(list.find("user::rw-"), std::string::npos) << list;
        EXPECT_NE(list.find(each.convertedMask), std::string::npos) << list;
    }
}

}  // namespace

#endif

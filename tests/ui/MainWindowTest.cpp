// A user's way through the window: click, choose, convert; Cancel; failures shown in a box.
#include "ErrorBox.h"
#include "WindowTest.h"

namespace {

struct LayoutCase {
    const wchar_t* name;
    const wchar_t* backupName;
    RecordLayout layout;
    int records;
};

const LayoutCase LayoutCases[] = {
    {L"A123.AMB", L"A123_OLD.AMB", RecordLayout::EndPadded, 1000},
    {L"minta.am1", L"minta_OLD.am1", RecordLayout::Column195, 1000},
    {L"FEJLEC.AMB", L"FEJLEC_OLD.AMB", RecordLayout::EndPadded, 0},  // under 128 bytes: the bar's range is 0 to 0
};

class ConversionTest : public WindowTest, public ::testing::WithParamInterface<LayoutCase> {};

}  // namespace

// A real mouse click (system input queue), a file chosen in the dialog, the whole conversion.
TEST_P(ConversionTest, ClickChooseAndConvertShowsCompletionAndFullBar)
{
    const LayoutCase& sample = GetParam();
    const ReportFixture report = MakeReport(sample.records, sample.layout);
    WriteBytes(File(sample.name), report.original);
    ASSERT_NO_FATAL_FAILURE(StartWindow());
    EXPECT_EQ(Status(), L"");
    EXPECT_EQ(BarPosition(), 0);
    EXPECT_EQ(BarMaximum(), 100);

    ASSERT_TRUE(SendRealClick(main_, ButtonCentre()));
    const HWND dialog = app_->WaitForOpenDialog();
    ASSERT_NE(dialog, nullptr) << "a real click on the button opens no dialog";
    ChooseInDialog(dialog, File(sample.name));

    ASSERT_TRUE(WaitForStatus(ExpectedCompletionText(sample.name))) << "status: " << testing::PrintToString(Status());
    const int expectedMaximum = static_cast<int>(report.original.size() / 128);
    EXPECT_EQ(BarMaximum(), expectedMaximum);
    EXPECT_EQ(BarPosition(), expectedMaximum);
    EXPECT_EQ(ReadBytes(File(sample.backupName)), report.original);
    EXPECT_EQ(ReadBytes(File(sample.name)), report.converted);
}

INSTANTIATE_TEST_SUITE_P(Reports, ConversionTest, ::testing::ValuesIn(LayoutCases));

using MainWindowTest = WindowTest;

// Cancel leaves the window, the bar and the disk as they were, and the dialog's remembered path and file
// type too; every click opens the dialog in the current directory.
TEST_F(MainWindowTest, CancelChangesNothingAndDialogRemembersLastChoice)
{
    const ReportFixture first = MakeReport(20, RecordLayout::EndPadded);
    const ReportFixture second = MakeReport(30, RecordLayout::Column195);
    WriteBytes(File(L"ELSO.AMB"), first.original);
    WriteBytes(File(L"masodik.AM2"), second.original);
    ASSERT_NO_FATAL_FAILURE(StartWindow());

    // First click: the first file type, an empty name box; Cancel after picking the other type.
    HWND dialog = OpenDialogByClick();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(IsWindowEnabled(main_)) << "the dialog disables the window while it is open";
    EXPECT_EQ(DialogFileTypeIndex(dialog), 0);
    EXPECT_EQ(DialogFileName(dialog), L"");
    SelectDialogFileType(dialog, 1);
    CancelDialog(dialog);
    ASSERT_TRUE(app_->WaitFor([&] { return !IsWindow(dialog); }));
    EXPECT_TRUE(IsWindowEnabled(main_));
    ASSERT_TRUE(app_->Settle());
    EXPECT_EQ(Status(), L"");
    EXPECT_EQ(BarMaximum(), 100);
    EXPECT_EQ(BarPosition(), 0);

    // Second click: the type picked before Cancel was not kept. A bare name is taken from the folder the
    // dialog opened in, which must be the current directory.
    dialog = OpenDialogByClick();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(DialogFileTypeIndex(dialog), 0);
    EXPECT_EQ(DialogFileName(dialog), L"");
    SelectDialogFileType(dialog, 1);
    ChooseInDialog(dialog, L"ELSO.AMB");
    ASSERT_TRUE(WaitForStatus(ExpectedCompletionText(L"ELSO.AMB")));
    EXPECT_EQ(ReadBytes(File(L"ELSO.AMB")), first.converted);
    const int fullBar = BarMaximum();
    EXPECT_EQ(BarPosition(), fullBar);

    // Third click: the last path and the last file type; Cancel changes nothing.
    dialog = OpenDialogByClick();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(DialogFileName(dialog), File(L"ELSO.AMB"));
    EXPECT_EQ(DialogFileTypeIndex(dialog), 1);
    CancelDialog(dialog);
    ASSERT_TRUE(app_->WaitFor([&] { return !IsWindow(dialog); }));
    ASSERT_TRUE(app_->Settle());
    EXPECT_EQ(Status(), ExpectedCompletionText(L"ELSO.AMB"));
    EXPECT_EQ(BarMaximum(), fullBar);
    EXPECT_EQ(BarPosition(), fullBar);
    EXPECT_EQ(ReadBytes(File(L"ELSO_OLD.AMB")), first.original);
    EXPECT_EQ(ReadBytes(File(L"masodik.AM2")), second.original);
    EXPECT_FALSE(FileExists(File(L"masodik_OLD.AM2")));

    // And a bare name still resolves in the current directory.
    ASSERT_NO_FATAL_FAILURE(ChooseByClick(L"masodik.AM2"));
    ASSERT_TRUE(WaitForStatus(ExpectedCompletionText(L"masodik.AM2")));
    EXPECT_EQ(ReadBytes(File(L"masodik.AM2")), second.converted);
}

// A failed run: the box (text, caption), the status text emptied, the bar where the run stopped, the
// files as they were; afterwards the window goes on working.
struct FailureCase {
    const char* what;
    const wchar_t* typedName;
    const wchar_t* boxText;
};

class FailureTest : public WindowTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, ShowsErrorBoxClearsStatusAndWindowGoesOn)
{
    const FailureCase& failure = GetParam();
    const ReportFixture report = MakeReport(50, RecordLayout::EndPadded);
    const ReportFixture existingBackup = MakeReport(3, RecordLayout::EndPadded);
    WriteBytes(File(L"KESZ.AMB"), report.original);
    WriteBytes(File(L"HIBAS.AMB"), report.original);
    WriteBytes(File(L"HIBAS_OLD.AMB"), existingBackup.original);
    ASSERT_NO_FATAL_FAILURE(StartWindow());

    // A successful run first, so that emptying the status text shows.
    ASSERT_NO_FATAL_FAILURE(ChooseByClick(L"KESZ.AMB"));
    ASSERT_TRUE(WaitForStatus(ExpectedCompletionText(L"KESZ.AMB")));
    const int maximumBefore = BarMaximum();
    const int positionBefore = BarPosition();

    ASSERT_NO_FATAL_FAILURE(ChooseByClick(failure.typedName));
    const HWND box = app_->WaitForMessageBox();
    ASSERT_NE(box, nullptr) << "no error box";
    EXPECT_EQ(MessageBoxText(box), failure.boxText);
    EXPECT_EQ(WindowText(box), L"Jarokonv");
    EXPECT_FALSE(IsWindowEnabled(main_)) << "the box disables the window while it is open";
    EXPECT_EQ(Status(), L"");
    CloseMessageBox(box);
    ASSERT_TRUE(app_->WaitFor([&] { return !IsWindow(box); }));
    ASSERT_TRUE(app_->WaitFor([&] { return IsWindowEnabled(main_) != FALSE; }));

    // Both failures stop at the rename: nothing on disk changed, the bar kept range and position.
    EXPECT_EQ(Status(), L"");
    EXPECT_EQ(BarMaximum(), maximumBefore);
    EXPECT_EQ(BarPosition(), positionBefore);
    EXPECT_EQ(ReadBytes(File(L"HIBAS.AMB")), report.original);
    EXPECT_EQ(ReadBytes(File(L"HIBAS_OLD.AMB")), existingBackup.original);

    // The window goes on: a further run succeeds.
    ASSERT_TRUE(DeleteFileW(File(L"HIBAS_OLD.AMB").c_str()));
    ASSERT_NO_FATAL_FAILURE(ChooseByClick(L"HIBAS.AMB"));
    ASSERT_TRUE(WaitForStatus(ExpectedCompletionText(L"HIBAS.AMB")));
    EXPECT_EQ(ReadBytes(File(L"HIBAS.AMB")), report.converted);
}

const FailureCase FailureCases[] = {
    {"BackupExists", L"HIBAS.AMB", L"I/O error 183."},
    {"NameOfNoFile", L"NINCS_ILYEN.AMB", L"The specified file was not found."},
};

INSTANTIATE_TEST_SUITE_P(Failures, FailureTest, ::testing::ValuesIn(FailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.what; });

namespace {

// Makes a symbolic link on the Unix side, where Wine runs: Wine cannot make one itself, but starts a Unix
// program. False where there is none (on Windows). The handle of a Unix process tells nothing of its end,
// so the link itself is waited for.
bool MakeUnixLink(const std::wstring& target, const std::wstring& link, const TempFolder& folder)
{
    std::wstring command = L"ln -s " + target + L" " + link;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\bin\\ln", &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.Path().c_str(),
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int wait = 0; wait < 300 && !FileExists(folder.File(link)); ++wait)
        Sleep(100);
    return true;
}

}  // namespace

// A link chosen in the dialog stands for the file it points to: that file is converted where it lives, its
// backup beside it, and nothing is moved into the link's folder.
TEST_F(MainWindowTest, LinkChosenInTheDialogConvertsTheFileWhereItLives)
{
    const ReportFixture report = MakeReport(20, RecordLayout::EndPadded);
    ASSERT_TRUE(CreateFolder(File(L"archive")));
    ASSERT_TRUE(CreateFolder(File(L"work")));
    WriteBytes(File(L"archive\\Y.AMB"), report.original);
    if (!MakeUnixLink(L"../archive/Y.AMB", L"work/R.AMB", folder_))
        GTEST_SKIP() << "no Unix ln to make a link with";
    ASSERT_TRUE(FileExists(File(L"work\\R.AMB"))) << "the link was not made";
    ASSERT_NO_FATAL_FAILURE(StartWindow());

    ASSERT_NO_FATAL_FAILURE(ChooseByClick(File(L"work\\R.AMB")));

    ASSERT_TRUE(WaitForStatus(ExpectedCompletionText(L"R.AMB"))) << "status: " << testing::PrintToString(Status());
    EXPECT_EQ(FolderContents(File(L"work")), std::vector<NativeString>{L"R.AMB"});
    EXPECT_EQ(FolderContents(File(L"archive")), (std::vector<NativeString>{L"Y.AMB", L"Y_OLD.AMB"}));
    EXPECT_EQ(ReadBytes(File(L"archive\\Y_OLD.AMB")), report.original);
    EXPECT_EQ(ReadBytes(File(L"archive\\Y.AMB")), report.converted);
}

// A press on the button released elsewhere is no click; a press elsewhere released on it neither.
TEST_F(MainWindowTest, ReleaseAwayFromButtonCancelsClick)
{
    ASSERT_NO_FATAL_FAILURE(StartWindow());
    PostPressAndRelease(main_, ButtonCentre(), OutsideButton());
    PostPressAndRelease(main_, OutsideButton(), ButtonCentre());
    ASSERT_TRUE(app_->Settle());
    Sleep(500);
    EXPECT_TRUE(app_->NoDialogOpen());

    const HWND dialog = OpenDialogByClick();
    ASSERT_NE(dialog, nullptr) << "a press and release on the button opens the dialog";
    CancelDialog(dialog);
}

// Scripts outside the program find the window by its class name and caption: neither follows the names
// inside the code.
TEST_F(MainWindowTest, WindowClassAndCaptionKeepTheNamesScriptsFindThemBy)
{
    ASSERT_NO_FATAL_FAILURE(StartWindow());
    wchar_t className[64] = {};
    GetClassNameW(main_, className, 64);
    EXPECT_STREQ(className, L"TForm1");
    EXPECT_EQ(WindowText(main_), MainWindowCaption);
}

// Started maximised or minimised (a shortcut's setting), the window starts so; closing it ends with 0.
struct ShowCase {
    const char* what;
    WORD showCommand;
    BOOL (*isInState)(HWND);
};

class StartUpTest : public WindowTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(StartUpTest, HonoursShowCommandAndExitsWithZeroWhenClosed)
{
    ASSERT_NO_FATAL_FAILURE(StartWindow(GetParam().showCommand));
    EXPECT_TRUE(app_->WaitFor([&] { return GetParam().isInState(main_) != FALSE; }));
    PostMessageW(main_, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(app_->WaitForExit(10000, exitCode));
    EXPECT_EQ(exitCode, 0u);
}

// Lambdas throughout: in the 32-bit build IsZoomed and IsIconic are stdcall, not plain functions.
const ShowCase ShowCases[] = {
    {"Normal", SW_SHOWNORMAL, [](HWND w) { return static_cast<BOOL>(!IsZoomed(w) && !IsIconic(w)); }},
    {"Maximised", SW_SHOWMAXIMIZED, [](HWND w) { return IsZoomed(w); }},
    {"Minimised", SW_SHOWMINNOACTIVE, [](HWND w) { return IsIconic(w); }},
};

INSTANTIATE_TEST_SUITE_P(ShowCommands, StartUpTest, ::testing::ValuesIn(ShowCases),
                         [](const ::testing::TestParamInfo<ShowCase>& info) { return info.param.what; });

// When the main window cannot be created, the box says why in the system's words, on one line; for a code
// the system has no text for (or none at all), it still names the code.
TEST(StartUpFailureText, SystemTextElseTheCode)
{
    const std::wstring denied = StartUpFailureText(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(denied.empty());
    EXPECT_EQ(denied.find_first_of(L"\r\n"), std::wstring::npos) << testing::PrintToString(denied);
    EXPECT_EQ(denied.find(L"could not be created"), std::wstring::npos) << "not the system's text";
    EXPECT_EQ(StartUpFailureText(0), L"The window could not be created (error 0).");
    EXPECT_EQ(StartUpFailureText(0x20001234), L"The window could not be created (error 536875572).");
}

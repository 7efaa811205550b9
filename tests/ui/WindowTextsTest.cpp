// The status text the window forms after a run, from the path chosen in the dialog.
#include "PathNames.h"
#include "WindowTexts.h"

#include <gtest/gtest.h>

TEST(WindowTextsTest, CompletionTextNamesTheChosenFile)
{
    EXPECT_EQ(WindowText::Completion(NameAfterLastBackslashOrColon(L"C:\\reports\\X123.AMB")),
              L"A X123.AMB elkészült.");
}

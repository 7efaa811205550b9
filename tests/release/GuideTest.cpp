// The Hungarian guide that ships with the program explains every message the window can show. The texts
// are taken from the program itself, so a changed message cannot leave the guide behind.
#include "InOutError.h"
#include "UserMessages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string GuideText()
{
    std::ifstream file(GUIDE_PATH, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class GuideExplainsMessage : public testing::TestWithParam<int> {};

// Every code of the message table, the codes the file layer raises itself, and the system codes a user
// meets most (backup exists, in use, write-protected, disk full, file exists).
INSTANTIATE_TEST_SUITE_P(MessageBoxTexts, GuideExplainsMessage,
                         testing::Values(2, 3, 4, 5, 100, 101, 106, 183, 32, 19, 112, 80, 102, 103, 105));

TEST_P(GuideExplainsMessage, AsAnEntryOfItsOwn)
{
    const std::string guide = GuideText();
    ASSERT_FALSE(guide.empty()) << "cannot read " << GUIDE_PATH;
    // For code 3 the box ends with the file's path; the guide names it by a placeholder after the dash.
    const std::string boxText = ToUtf8(WithClosingPeriod(InOutErrorMessage(GetParam(), NativeString())));
    EXPECT_NE(guide.find("\n" + boxText), std::string::npos)
        << "the guide has no entry beginning with \"" << boxText << "\"";
}

}  // namespace

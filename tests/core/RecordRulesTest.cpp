#include "RecordRules.h"

#include <gtest/gtest.h>

TEST(RecordRules, PlaceholderUntilTheTablesLand)
{
    EXPECT_EQ(RewriteRecordLine(std::string(""), RecordLayout::EndPadded), std::string(11, ' '));
}

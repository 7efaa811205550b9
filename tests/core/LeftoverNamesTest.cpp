// The names a run gives its own short-lived files in a report's folder: each tells whose it is, and only
// such a name is taken for one.
#include "base/LeftoverNames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

NativeString Native(const std::string& ascii) { return NativeString(ascii.begin(), ascii.end()); }

TEST(LeftoverNames, NameTheFileTheyBelongToAndTheirKind)
{
    EXPECT_EQ(LeftoverName(Native("R.AMB"), 0x0123456789ABCDEFull, LeftoverKind::Written),
              Native("~JK0123456789ABCDEF.R.AMB.tmp"));
    EXPECT_EQ(LeftoverName(Native("R_OLD.AMB"), 0xF, LeftoverKind::Removed), Native("~JK000000000000000F.R_OLD.AMB.del"));
    // A name too long to carry its owner's stays within the system's limit, without it.
    const NativeString longest(255 - 24, NativeChar('a'));
    EXPECT_EQ(LeftoverName(longest, 1, LeftoverKind::Written).size(), 255u);
    EXPECT_EQ(LeftoverName(longest + Native("b"), 1, LeftoverKind::Written), Native("~JK0000000000000001.tmp"));
}

TEST(LeftoverNames, OwnerIsFoundOnlyInSuchANameAndAgreesWithTheName)
{
    const struct {
        const char* name;
        const char* owner;  // nullptr: not such a name
    } cases[] = {
        {"~JK0123456789ABCDEF.R.AMB.tmp", "R.AMB"},
        {"~JK0123456789ABCDEF.R_OLD.AMB.del", "R_OLD.AMB"},
        {"~JK0123456789ABCDEF.a.b.c.tmp", "a.b.c"},
        {"~JK0123456789ABCDEF.tmp", nullptr},              // without an owner
        {"~JK0123456789abcdef.R.AMB.tmp", nullptr},        // the digits are upper case
        {"~JK0123456789ABCDE.R.AMB.tmp", nullptr},         // one digit short
        {"~JK0123456789ABCDEFX.R.AMB.tmp", nullptr},       // no dot after the digits
        {"~JK0123456789ABCDEF.R.AMB.old", nullptr},        // another kind
        {"~JK0123456789ABCDEF.R.AMB", nullptr},            // no kind: a report's name
        {"JK0123456789ABCDEF.R.AMB.tmp", nullptr},
        {"R.AMB", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<NativeString> owner = LeftoverOwner(Native(c.name));
        if (c.owner == nullptr) {
            EXPECT_FALSE(owner.has_value()) << c.name;
        } else {
            EXPECT_EQ(owner, std::optional<NativeString>(Native(c.owner))) << c.name;
        }
    }
    for (const LeftoverKind kind : {LeftoverKind::Written, LeftoverKind::Removed}) {
        EXPECT_EQ(LeftoverOwner(LeftoverName(Native("X.AM1"), 42, kind)), std::optional<NativeString>(Native("X.AM1")));
    }
}

}  // namespace

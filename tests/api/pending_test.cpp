// SPDX-License-Identifier: MIT
// The pending-launch check a started application makes with its own command line.
#include "kvbreg32.h"
#include "support/files.h"
#include "support/same_db.h"
#include <gtest/gtest.h>

using namespace kt;

namespace {

// The same builder makes the starting file and the expected one, so a test states just the path
// and the pending mark that should differ.
Bytes PendingDb(const std::string& launched, uint16_t pending)
{
    PrefsImage p;
    p.word0 = 3;
    p.word12 = 9;
    p.launchAppPath = launched;
    p.launchPending = pending;
    return MakeDb(p, {{"Scan", "C:\\APPS\\SCAN.EXE"}});
}

TEST(PushLaunchPending, MatchesInAnyLetterCaseOnce)
{
    WriteDb(PendingDb("C:\\Apps\\Scan.exe", 1));
    char mine[] = "c:\\apps\\scan.exe";
    EXPECT_EQ(PushLaunchPending(mine), 1u);
    EXPECT_STREQ(mine, "c:\\apps\\scan.exe") << "the caller's string is not changed";
    // The first match cleared the pending mark, so the same path finds nothing the second time.
    EXPECT_EQ(PushLaunchPending(mine), 0u);

    Bytes expected = PendingDb("C:\\APPS\\SCAN.EXE", 0);
    EXPECT_TRUE(SameDb(ReadDb(), expected)) << "LaunchAppPath stored back upper-cased, nothing else changed";
}

// The mark is set in every case, so only the argument can cause the refusal. The trailing space
// shows that the argument is not trimmed before the comparison.
TEST(PushLaunchPending, NoMatchChangesNothing)
{
    struct Case { const char* name; const char* arg; } cases[] = {
        {"another program", "C:\\Apps\\Other.exe"},
        {"an extra space", "C:\\Apps\\Scan.exe "},
        {"empty", ""},
        {"null", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes before = PendingDb("C:\\Apps\\Scan.exe", 1);
        WriteDb(before);
        EXPECT_EQ(PushLaunchPending(c.arg), 0u);
        EXPECT_TRUE(SameDb(ReadDb(), before));
    }
}

TEST(PushLaunchPending, BoundedByTheFieldAndTheArgument)
{
    // A LaunchAppPath without its NUL ends at the field's end; an argument longer
    // than the field can match nothing.
    Bytes file = PendingDb("", 1);
    // Fills all 260 bytes of the field, which leaves no NUL inside it.
    for (size_t i = 0; i < 260; ++i)
        file[kOffLaunchPath + i] = 'a';
    WriteDb(file);
    // All 260 bytes of the field agree with the start of this argument; only its further length
    // tells them apart, so a comparison that stopped at the field's end would match by mistake.
    std::string huge(5000, 'a');
    EXPECT_EQ(PushLaunchPending(huge.c_str()), 0u);
    EXPECT_TRUE(SameDb(ReadDb(), file));
    // Exactly 260 characters do match, in the other letter case, and the field is stored back in
    // capitals to its last byte.
    EXPECT_EQ(PushLaunchPending(std::string(260, 'A').c_str()), 1u);
    EXPECT_EQ(Text(ReadDb(), kOffLaunchPath, 260), std::string(260, 'A'));
}

} // namespace

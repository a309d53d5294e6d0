// SPDX-License-Identifier: MIT
// A link in place of a name the library builds: the database's own, an aside a killed
// call left, and the aside file the next call makes. No call writes or deletes through
// one: the file it names stays byte for byte as it was. (Under Wine the host makes the
// symbolic links: see support/links.h.) A second name of the database itself is written
// as the database is (FileRights.ADatabaseWithASecondNameElsewhereIsWritten).
// A process that wrote a file of ours knows it at its next open without resolving its
// path again; a link put at the name meanwhile, even one to that very file moved away,
// is still not written through.
#include "kvbreg32.h"
#include "support/files.h"
#include "support/links.h"
#include "support/logimage.h"
#include "support/processes.h"
#include "support/same_db.h"
#include "support/test_main.h"
#include <gtest/gtest.h>
#include <cstring>

using namespace kt;

namespace {

constexpr DWORD kStored = 0, kNotStored = 1;

// Makes the call; the exit code says whether it stored what it was asked to.
int MakeCall(const char* call)
{
    if (std::strcmp(call, "install") == 0)
        return InstallLaunchApp("New Tool", "C:\\new.exe") ? kStored : kNotStored;
    if (std::strcmp(call, "removal") == 0)
        return UnregisterLaunchApp("Scan Desk") ? kStored : kNotStored;
    return 120;
}

} // namespace

KT_CHILD(endnow)
{
    (void)argc;
    (void)argv;
    return 0;
}

// args: install | removal
KT_CHILD(linkcall)
{
    return argc > 0 ? MakeCall(argv[0]) : 120;
}

namespace {

// A child started suspended, so that names made from its process and thread ids can be
// planted before it runs.
struct SuspendedChild {
    Process process;
    HANDLE thread = nullptr;
    DWORD threadId = 0;

    explicit SuspendedChild(const std::string& call)
    {
        std::string line = "\"" + ExePath() + "\" --child linkcall " + call;
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si,
                            &pi)) {
            SayNotStarted(line, GetLastError());
            return;
        }
        process = Process(pi.hProcess, pi.dwProcessId);
        thread = pi.hThread;
        threadId = pi.dwThreadId;
    }
    ~SuspendedChild()
    {
        process.Kill();
        if (thread)
            CloseHandle(thread);
    }
    DWORD Run()
    {
        if (!thread)
            return kExitNotStarted;
        ResumeThread(thread);
        DWORD code = process.Wait(30000);
        if (code == kExitTimedOut)
            process.Kill();
        return code;
    }
};

// The id of a process that has ended: its asides are stale.
DWORD EndedProcessId()
{
    Process child = StartSelf("endnow");
    DWORD pid = child.pid();
    EXPECT_EQ(child.Wait(20000), 0u) << "the child did not end";
    return pid;
}

// The victim is a database of its own, so that a call that wrongly reached it would find
// something to change.
Bytes Victim()
{
    return MakeDb(PrefsImage{}, {{"Victim Tool", "C:\\victim.exe"}, {"Scan Desk", "C:\\scan.exe"}});
}

Bytes Database()
{
    return MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\scan.exe"}, {"Photo Tool", "C:\\photo.exe"}});
}

enum class Kind { Symbolic, Hard };
enum class Place { Database, EndedAside, NextAside };

struct Case {
    const char* name;
    Kind kind;
    Place place;
    const char* call;
    bool fromNoFile;   // the call is the first use: no database before it
};

const Case kCases[] = {
    {"a symbolic link as the database, an installation", Kind::Symbolic, Place::Database, "install", false},
    {"a symbolic link as the database, a removal", Kind::Symbolic, Place::Database, "removal", false},
    {"a symbolic link as an aside of a process that died, a removal", Kind::Symbolic, Place::EndedAside, "removal",
     false},
    {"a symbolic link as an aside of a process that died, a first use", Kind::Symbolic, Place::EndedAside, "install",
     true},
    {"a second name as an aside of a process that died, a removal", Kind::Hard, Place::EndedAside, "removal", false},
    {"a symbolic link as the next aside, a removal", Kind::Symbolic, Place::NextAside, "removal", false},
    {"a symbolic link as the next aside, a first use", Kind::Symbolic, Place::NextAside, "install", true},
    {"a second name as the next aside, a removal", Kind::Hard, Place::NextAside, "removal", false},
    {"a second name as the next aside, a first use", Kind::Hard, Place::NextAside, "install", true},
};

class Links : public testing::Test {
protected:
    const std::string victim_ = WindowsDir() + "\\kvbt_victim.dat";
    std::string planted_;
    Kind plantedKind_ = Kind::Hard;

    void TearDown() override { Clean(); }

    // Every name goes as a name alone: a link through the host, a second name by itself.
    void Clean()
    {
        if (!planted_.empty()) {
            if (plantedKind_ == Kind::Symbolic)
                EXPECT_TRUE(RemoveLink(planted_));
            else
                DeleteFileA(planted_.c_str());
            planted_.clear();
        }
        DeleteIfPresent(victim_);
        RemoveDb();
        EXPECT_TRUE(DeleteFilesBesideDb());
    }

    // The files before the call: the database (unless the call is the first use).
    void Prepare(const Case& c)
    {
        Clean();
        if (c.place == Place::Database)
            return;   // the link is the database
        if (!c.fromNoFile)
            WriteDb(Database());
    }

    // Plants the link at `at`, to the victim.
    bool Plant(Kind kind, const std::string& at)
    {
        WriteFileBytes(victim_, Victim());
        planted_ = at;
        plantedKind_ = kind;
        if (kind == Kind::Symbolic)
            return MakeSymbolicLink(at, victim_);
        return CreateHardLinkA(at.c_str(), victim_.c_str(), nullptr) != FALSE;
    }
};

TEST_F(Links, NoCallWritesOrDeletesThroughALinkInPlaceOfItsNames)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // What the same call makes of the same files with no link among them.
        Prepare(c);
        DWORD wantedCode = kNotStored;
        Bytes wantedDb;
        if (c.place != Place::Database) {
            wantedCode = SuspendedChild(c.call).Run();
            ASSERT_EQ(wantedCode, kStored) << "the call without a link";
            wantedDb = ReadDb();
        }

        Prepare(c);
        SuspendedChild child(c.call);
        ASSERT_TRUE(child.process.started());
        std::string at = RegDbPath();
        if (c.place == Place::EndedAside)
            at = AsidePath(EndedProcessId(), 0x00000456);
        // The first name the child's call tries for the file it builds.
        if (c.place == Place::NextAside)
            at = AsidePath(child.process.pid(), child.threadId);
        ASSERT_TRUE(Plant(c.kind, at)) << "no link could be made at " << at;
        EXPECT_EQ(child.Run(), wantedCode);
        EXPECT_EQ(ReadFileBytes(victim_), Victim()) << "the file the link names";
        if (c.place == Place::Database) {
            EXPECT_EQ(ReadDb(), Victim()) << "the database is still the link";
        } else {
            EXPECT_TRUE(SameDb(ReadDb(), wantedDb)) << "the call's work, as without the link";
        }
        // Beside the database, the planted name at most: the call left nothing of its own.
        for (const std::string& path : FilesBesideDb())
            EXPECT_EQ(lstrcmpiA(path.c_str(), at.c_str()), 0) << path << " left beside the database";
        Clean();
    }
}

// A link at a name this process wrote through a moment ago: to the file itself moved
// away (the same file, now reached through the link), or to another file. The call after
// it writes through neither: the file the link names stays as it was.
TEST_F(Links, ALinkAtANameThisProcessWroteIsNotWrittenThrough)
{
    HWND window = CreateWindowExA(0, "STATIC", "kvbt", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window != nullptr);
    const uint32_t stored = HandleToULong(window);
    auto press = [] { return LaunchApplication("Scan Desk") != FALSE; };
    auto install = [] { return InstallLaunchApp("New Tool", "C:\\new.exe") != 0; };
    struct LinkCase {
        const char* name;
        bool log;          // the press log's name, else the database's
        bool movedItself;  // the link leads to the file itself, moved away; else to the victim
    } cases[] = {
        {"the database moved away, a link to it in its place", false, true},
        {"a link to another file in place of the database", false, false},
        {"the press log moved away, a link to it in its place", true, true},
        {"a link to another file in place of the press log", true, false},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clean();
        WriteDb(MakeDb(PrefsImage{}, {{"Scan Desk", "C:\\scan.exe", stored}, {"Photo Tool", "C:\\photo.exe"}}));
        const std::string name = c.log ? PressLogPath() : RegDbPath();
        // Twice: the second open is the one that finds the file as this process left it.
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(c.log ? press() : install()) << "the call through the plain file";
        Bytes victim = ReadFileBytes(name);
        ASSERT_FALSE(victim.empty());
        if (c.movedItself) {
            ASSERT_TRUE(MoveFileA(name.c_str(), victim_.c_str()));
        } else {
            victim = Victim();
            WriteFileBytes(victim_, victim);
            ASSERT_TRUE(DeleteFileA(name.c_str()));
        }
        planted_ = name;
        plantedKind_ = Kind::Symbolic;
        ASSERT_TRUE(MakeSymbolicLink(name, victim_)) << "no link could be made at " << name;
        if (c.log)
            press();
        else
            EXPECT_FALSE(install()) << "stored through the link";
        EXPECT_EQ(ReadFileBytes(victim_), victim) << "the file the link names";
        Clean();
        DeleteIfPresent(PressLogPath());
    }
    DestroyWindow(window);
}

} // namespace

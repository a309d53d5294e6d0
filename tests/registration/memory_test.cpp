// SPDX-License-Identifier: MIT
// Record maintenance when the memory for a RegistryList cannot be had: the same results
// as with it, except that a removal, which needs memory for what it moves, leaves the
// file as it is. This program's RegistryList is built to refuse on demand.
#include "regdb/registry.h"
#include "regdb/reglist.h"
#include "registration/records.h"
#include "support/files.h"
#include "support/same_db.h"
#include <gtest/gtest.h>
#include <functional>

using namespace kt;

namespace {

// While one lives, every RegistryList of this process comes out empty.
class ListMemoryRefused {
public:
    ListMemoryRefused() { SetEnvironmentVariableA("KVB_FAIL_REGISTRY_LIST", "1"); }
    ~ListMemoryRefused() { SetEnvironmentVariableA("KVB_FAIL_REGISTRY_LIST", nullptr); }
};

Bytes Sample()
{
    PrefsImage prefs = UnusualPrefs();
    prefs.defaultApp = 3;
    std::vector<RecordImage> records;
    for (int i = 0; i < 150; ++i)
        records.push_back({"App " + std::to_string(i), "C:\\Apps\\app" + std::to_string(i) + ".exe", 0, 0, 1});
    records[40].name = "Zelkor Quorvane";
    records[90].name = "zelkor quorvane";
    records[120].name = "ZELKOR QUORVANE";
    return MakeDb(prefs, records);
}

TEST(NoListMemory, TheSeamRefuses)
{
    ListMemoryRefused refused;
    kvb::RegistryList list(1);
    EXPECT_FALSE(list.ok());
}

TEST(NoListMemory, EachOperationGivesItsUsualResult)
{
    struct Case { const char* name; std::function<BOOL()> op; } cases[] = {
        {"AddRegistry of a new name",
         [] { kvb::RegistryRecord r = CallerRecord("Scan Desk", "C:\\scan.exe", 9); return AddInSession(r); }},
        {"AddRegistry of a stored name",
         [] { kvb::RegistryRecord r = CallerRecord("Zelkor Quorvane", "C:\\z.exe", 9); return AddInSession(r); }},
        {"SetZelkorDefault", [] { SetZelkorDefaultInSession("Zelkor Quorvane"); return TRUE; }},
    };
    const Bytes before = Sample();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDb(before);
        BOOL withMemory = c.op();
        Bytes expected = ReadDb();
        EXPECT_NE(expected, before) << "the case does change the file";
        WriteDb(before);
        BOOL without;
        {
            ListMemoryRefused refused;
            without = c.op();
        }
        EXPECT_EQ(without, withMemory);
        EXPECT_TRUE(SameDb(ReadDb(), expected));
    }
}

TEST(NoListMemory, ARemovalLeavesTheFileAsItIs)
{
    const Bytes before = Sample();
    WriteDb(before);
    ASSERT_TRUE(DeleteFilesBesideDb());
    ListMemoryRefused refused;
    EXPECT_FALSE(DeleteUnderLock("zelkor quorvane")) << "the record is still there";
    EXPECT_TRUE(SameDb(ReadDb(), before));
    EXPECT_TRUE(DeleteUnderLock("Nobody")) << "no record of the name was there";
    EXPECT_EQ(WhatIsLeftBesideDb(), "");
}

} // namespace

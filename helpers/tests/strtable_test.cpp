/*
 * Tests STRING_TABLE, which finds text files through TXTPATH and looks up their texts by group and
 * key. Open returns 0 on success, 5 when no such file is found and 23 when the file is found but
 * cannot be loaded. The last argument of Text decides whether a missing key yields the key itself
 * or null. Each test that needs files writes them into the fixture's temporary directory.
 */
#include "helpers/strtable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/catalogues.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

// The order of the members matters: txt is initialised from the path of texts, so texts must be
// declared first, and it then also outlives txt.
struct StringTable : testing::Test {
    StringTable() : txt("TXTPATH", texts.str().c_str()) {}
    testkit::InstallTree install;
    testkit::TempDir texts;
    testkit::ScopedEnv txt;
};

TEST_F(StringTable, BeforeLoadingEveryKeyIsItself) {
    STRING_TABLE table;
    EXPECT_EQ(table.flags, 0);
    // With nothing loaded the key comes back even for 0, where a loaded table returns null.
    EXPECT_STREQ(table.Text("GENERIC", "BTN_OK", 0), "BTN_OK");
    EXPECT_STREQ(table.Text(nullptr, "BTN_OK", 1), "BTN_OK");
    EXPECT_EQ(table.Open(nullptr), 0) << "no name and none loaded: nothing to do";
}

TEST_F(StringTable, LookupWithAndWithoutFallback) {
    texts.write("menu97-1.en", "[GENERIC]\nBTN_OK = OK\nBTN_EMPTY =\n[ERROR SYSTEM]\nERR_NOFILE = File %s not found\n");
    STRING_TABLE table("menu97-1.en");
    EXPECT_EQ(table.flags, STF_LOADED | STF_OPENED);
    EXPECT_STREQ(table.FileName(), "menu97-1.en");
    EXPECT_STREQ(table.Text("GENERIC", "BTN_OK", 0), "OK");
    EXPECT_STREQ(table.Text("ERROR SYSTEM", "ERR_NOFILE", 1), "File %s not found");
    EXPECT_EQ(table.Text("GENERIC", "BTN_NONE", 0), nullptr);
    EXPECT_STREQ(table.Text("GENERIC", "BTN_NONE", 1), "BTN_NONE");
    EXPECT_STREQ(table.Text("GENERIC", "BTN_EMPTY", 1), "BTN_EMPTY") << "an empty value counts as missing";
    // BTN_OK exists, but only in GENERIC; a key is not looked for in other groups.
    EXPECT_STREQ(table.Text("NO GROUP", "BTN_OK", 1), "BTN_OK");
    EXPECT_EQ(table.Text("NO GROUP", "BTN_OK", 0), nullptr);
}

TEST_F(StringTable, OpenLoadsEachFileOnceAndKeepsEarlierTexts) {
    const std::string first = texts.write("menu97-1.en", "[GENERIC]\nBTN_OK = OK\n");
    texts.write("menu97-2.en", "[WIN_LOCK]\nTTL_LOCK = Locked\n");
    STRING_TABLE table;
    ASSERT_EQ(table.Open("menu97-1.en"), 0);
    // Were it loaded again, the changed text would show.
    testkit::write_file(first, "[GENERIC]\nBTN_OK = Changed\n");
    // The name is already loaded, so this succeeds without reading the file again.
    EXPECT_EQ(table.Open("menu97-1.en"), 0);
    EXPECT_STREQ(table.Text("GENERIC", "BTN_OK", 0), "OK");
    ASSERT_EQ(table.Open("menu97-2.en"), 0);
    EXPECT_STREQ(table.Text("WIN_LOCK", "TTL_LOCK", 0), "Locked");
    EXPECT_STREQ(table.Text("GENERIC", "BTN_OK", 0), "OK") << "the first file's texts stay";
    // A null name gives 0 only on a table with nothing loaded; with files loaded it gives 5.
    EXPECT_EQ(table.Open(nullptr), 5);
}

TEST_F(StringTable, MissingFileAndFailedLoad) {
    STRING_TABLE table;
    EXPECT_EQ(table.Open("menu97-9.en"), 5);
    EXPECT_EQ(table.flags, STF_MISSING);
    // Writing a file below it creates "sub" as a directory in the text path.
    texts.write("sub/menu97-1.en", "");
    EXPECT_EQ(table.Open("sub"), 5) << "a directory is no string file";

    // A text directory deeper than the catalogue's own path limit: found here, refused by the load.
    std::string deep = texts.str();
    while (deep.size() < 420) deep += "/" + std::string(40, 'd');
    // Each round adds a slash and 40 letters, so a shorter start ends between 420 and 460
    // characters while each directory name stays short.
    std::filesystem::create_directories(deep);
    testkit::write_file(deep + "/menu97-1.en", "[GENERIC]\nBTN_OK = OK\n");
    // Replaces the fixture's TXTPATH for the rest of this test, so the search finds only the deep
    // directory.
    testkit::ScopedEnv list("TXTPATH", deep.c_str());
    EXPECT_EQ(table.Open("menu97-1.en"), 23);
    EXPECT_EQ(table.flags & STF_LOADED, 0);
    EXPECT_EQ(table.Open("menu97-1.en"), 23) << "a failed load is never reported as open the next time";
    // The table takes no file name from a load that failed.
    EXPECT_EQ(table.FileName(), nullptr);
}

}  // namespace

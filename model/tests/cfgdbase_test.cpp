/*
 * Checks how the configuration database loads a file, answers lookups and walks a section by
 * index. The first two tests read the files of the install tree; the later ones load own.cfg,
 * which the OwnConfig fixture writes into a temporary directory. The shared database is reset
 * around each test, and the tests after the first work on local objects.
 */
#include "model/cfgdbase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/catalogues.h"
#include "foundation/environ.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

struct ConfigDatabase : testing::Test {
    // Members are constructed before this body, so the reset runs with the install tree in place;
    // the destructor's reset runs before the tree is destroyed. Without them a loaded state would
    // pass on to the next test.
    ConfigDatabase() { reset_zcfg_dbase_for_tests(); }
    ~ConfigDatabase() override { reset_zcfg_dbase_for_tests(); }
    testkit::InstallTree install;
};

TEST_F(ConfigDatabase, DefaultTreeLoadsAndAnswers) {
    ZCFG_DBASE& dbase = zcfg_dbase();
    EXPECT_EQ(dbase.State(), ZCFG_DBASE::kNothingLoaded);
    ASSERT_EQ(dbase.Load("menu97.cfg"), 0);
    EXPECT_EQ(dbase.State(), ZCFG_DBASE::kLoaded);
    EXPECT_STREQ(dbase.FileName(), "menu97.cfg");
    EXPECT_STREQ(dbase.Get("TVKFILE_BATCH"), "batch");
    EXPECT_STREQ(dbase.Get("WORKFILE"), "tvktrav.bat");
    EXPECT_STREQ(dbase.Get("BATCH STARTUP"), "qserver -a");
    EXPECT_TRUE(dbase.IsOn("ASSIST"));
    EXPECT_TRUE(dbase.IsOff("DIRECT UPDATE"));
    EXPECT_FALSE(dbase.IsOn("DIRECT UPDATE"));
    EXPECT_STREQ(dbase.KeyAt(0, "User Info"), "Operator");
    // An empty value does not end a walk; the entry counts because its key is not empty.
    EXPECT_STREQ(dbase.ValueAt(0, "User Info"), "");
    EXPECT_STREQ(dbase.KeyAt(0, "Import"), "STL");
    EXPECT_STREQ(dbase.ValueAt(0, "Import"), "2 *.stl stlimport");
    EXPECT_STREQ(dbase.KeyAt(1, "Import"), "") << "the walk ends after the last key";

    // The toolpath database shares the catalogue; every type has its three keys.
    ASSERT_EQ(load_config_file("tpinfo97.cfg", "?CFG"), 0);
    EXPECT_STREQ(config_get("201", "Command Name"), "zrough");
    EXPECT_STREQ(config_get("305", "Access"), "FALSE");
    EXPECT_STREQ(config_get("773", "String Key"), "TPT_CEBC");
}

TEST_F(ConfigDatabase, LoadFailures) {
    ZCFG_DBASE dbase;
    // A missing name gives 5 and leaves the state alone, unlike a missing file, which gives 23 and
    // moves it to kLoadFailed.
    EXPECT_EQ(dbase.Load(nullptr), 5);
    EXPECT_EQ(dbase.Load(""), 5);
    EXPECT_EQ(dbase.State(), ZCFG_DBASE::kNothingLoaded);
    EXPECT_EQ(dbase.Load("no-such.cfg"), 23) << "a missing file is not read as an empty one";
    EXPECT_EQ(dbase.State(), ZCFG_DBASE::kLoadFailed);
    EXPECT_EQ(dbase.FileName(), nullptr);
    EXPECT_STREQ(dbase.Get("WORKFILE"), "");
    ZCFG_DBASE loaded("menu97.cfg");
    EXPECT_EQ(loaded.State(), ZCFG_DBASE::kLoaded);
    EXPECT_EQ(loaded.Load("no-such.cfg"), 23);
    EXPECT_STREQ(loaded.FileName(), "menu97.cfg") << "the name of the last good load stays";
}

struct OwnConfig : ConfigDatabase {
    OwnConfig() : cfg("CFGPATH", dir.str().c_str()) {
        dir.write("own.cfg",
                  "[TVKDBASE]\n"
                  "EMPTY =\n"
                  "S_on = on\nS_ON = ON\nS_none = none\nS_off = off\nS_OFF = OFF\nS_yes = yes\n"
                  "[walk]\n"
                  "   key one   =   value one   \n"
                  "k2=v2\n"
                  " = no key\n"
                  "k4 = v4\n"
                  "[single]\n"
                  " word \n"
                  "[long]\n" +
                      std::string(130, 'k') + " = v\n" + "k = " + std::string(130, 'v') + "\n");
        EXPECT_EQ(dbase.Load("own.cfg"), 0);
    }
    // The order of the members matters: cfg is initialised from dir.str(), so dir must come first.
    // The constructor body then writes and loads the file with CFGPATH already set.
    testkit::TempDir dir;
    testkit::ScopedEnv cfg;
    ZCFG_DBASE dbase;
};

TEST_F(OwnConfig, EmptyAndMissingValuesReadTheSame) {
    // Each miss, be it a value, key, section, null key or index, gives an empty text instead of
    // null, so callers can read the first character unchecked.
    EXPECT_STREQ(dbase.Get("EMPTY"), "");
    EXPECT_STREQ(dbase.Get("MISSING"), "");
    EXPECT_STREQ(dbase.Get("k2", "walk"), "v2");
    EXPECT_STREQ(dbase.Get("k2", "no section"), "");
    EXPECT_STREQ(dbase.Get(nullptr), "");
    EXPECT_STREQ(dbase.EntryAt(99, "walk"), "");
}

TEST_F(OwnConfig, Switches) {
    // On and off are not opposites: "none" counts as on, while "yes", an empty value and a key
    // without an entry are neither.
    struct {
        const char* key;
        bool on, off;
    } cases[] = {
        {"S_on", true, false},  {"S_ON", true, false},   {"S_none", true, false}, {"S_off", false, true},
        {"S_OFF", false, true}, {"S_yes", false, false}, {"EMPTY", false, false}, {"UNSET", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dbase.IsOn(c.key), c.on) << c.key;
        EXPECT_EQ(dbase.IsOff(c.key), c.off) << c.key;
    }
}

TEST_F(OwnConfig, WalkTrimsAndStopsAtTheFirstEmptyKey) {
    EXPECT_STREQ(dbase.KeyAt(0, "walk"), "key one");
    EXPECT_STREQ(dbase.ValueAt(0, "walk"), "value one");
    std::string walked;
    // Index 2 is " = no key", whose empty key ends the loop; k4 at index 3 can still be asked for
    // directly.
    for (int n = 0; *dbase.KeyAt(n, "walk"); ++n) walked += std::string(dbase.KeyAt(n, "walk")) + "=" + dbase.ValueAt(n, "walk") + ";";
    EXPECT_EQ(walked, "key one=value one;k2=v2;") << "the entry without a key ends the walk";
    EXPECT_STREQ(dbase.KeyAt(3, "walk"), "k4");
    // The catalogue keeps the leading blank of an entry without "=" (not the trailing one).
    EXPECT_STREQ(dbase.EntryAt(0, "single"), " word");
    // Without "=" the entry serves as both key and value, but just the key loses its leading
    // blank.
    EXPECT_STREQ(dbase.KeyAt(0, "single"), "word");
    EXPECT_STREQ(dbase.ValueAt(0, "single"), " word");

    EXPECT_EQ(std::strlen(dbase.KeyAt(0, "long")), 127u) << "at most 127 characters are looked at";
    EXPECT_EQ(std::string(dbase.ValueAt(0, "long")), std::string(127, 'k'))
        << "no \"=\" within the first 127 characters: the whole cut entry is the value";
    // "k = " takes 4 of the 127 characters, which leaves 123 for the value.
    EXPECT_EQ(std::string(dbase.ValueAt(1, "long")), std::string(123, 'v'));
}

TEST_F(OwnConfig, ExpandValue) {
    testkit::TempDir bin;
    std::string viewer = bin.write("viewer", "");
    testkit::ScopedEnv exe("EXEPATH", bin.str().c_str());
    testkit::ScopedEnv var("VIEWFILE", "part.res");
    char text[256] = "?EXE/viewer -f  $VIEWFILE";
    ASSERT_EQ(dbase.ExpandValue(text, sizeof text), 0);
    // Each word is followed by one blank, so the double blank shrinks and the text ends in a
    // blank.
    EXPECT_EQ(std::string(text), viewer + " -f part.res ");

    char small[8] = "a b c";
    // "a b c " and its closing zero need 7 of the 8 bytes; "abcdefg" with a blank would need 9.
    EXPECT_EQ(dbase.ExpandValue(small, sizeof small), 0);
    EXPECT_STREQ(small, "a b c ");
    std::strcpy(small, "abcdefg");
    EXPECT_EQ(dbase.ExpandValue(small, sizeof small), -42) << "no room for the closing blank";
    EXPECT_STREQ(small, "abcdefg") << "the text is left as it was";
}

}  // namespace

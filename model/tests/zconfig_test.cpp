/*
 * Checks how a zone's settings and project details are loaded, changed and saved. Load combines
 * the zone's own environ.cfg, the environment and the zone's records; Save writes the settings
 * back, and a second object then loads them to show what was kept. Units and diameter mode are
 * settings of the whole process, and the environment is cached, so the tests clear both before
 * they read values back. Setters answer -42 to a text that is too long and keep the old one.
 */
#include "model/zconfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/environ.h"
#include "model/cfgdbase.h"
#include "model/project.h"
#include "model/tests/zonefixture.h"
#include "helpers/units.h"
#include "model/zonerec.h"
#include "testkit/testkit.h"
#include "zonefiles/zone.h"

namespace {

namespace fs = std::filesystem;

struct ZoneConfig : ZoneFixture {
    ZoneConfig() {
        reset_zcfg_dbase_for_tests();
        zcfg_dbase().Load("menu97.cfg");
        reset_units_for_tests();
    }
    // The environment is freed as well, so that the next test does not find the variables of this
    // zone, whose directory is about to go.
    ~ZoneConfig() override {
        reset_zcfg_dbase_for_tests();
        reset_units_for_tests();
        free_environment();
    }
    // The zone's own environ.cfg; the chain is read again at the next lookup.
    void zone_environ(const std::string& vars) {
        testkit::write_file(zone.file("environ.cfg"), "[var]\n" + vars);
        free_environment();
    }
    std::string dir() const { return zone.str() + "/"; }
    testkit::CaptureReports reports;
};

TEST_F(ZoneConfig, LoadTakesTheZoneVariables) {
    struct Case {
        const char* vars;
        const char* data;
        const char* data_in;
        int unit;
        int diameter;
        const char* comment;
    };
    // The cases keep pointers into this string, so it needs a name of its own; dir() returns a
    // temporary.
    const std::string zone_dir = dir();
    // "geo" gains a closing slash while "/data/x/" already has one. "cm" and "Diam" are not
    // accepted words, so unit and diameter mode stay at 1. A null data_in stands for the install
    // tree's "in" directory, reached through $TVKHOME.
    const Case cases[] = {
        {"", "./", zone_dir.c_str(), 1, 1, ""},
        {"TVKDATA = geo\nTVKUNITS = INCH\nTVKUSERAD = diameter\n", "geo/", zone_dir.c_str(), 2, 2, ""},
        {"TVKDATA = /data/x/\nTVKUNITS = cm\nTVKUSERAD = Diam\nTVKDATAIN = $TVKHOME/in\n", "/data/x/", nullptr, 1, 1,
         ""},
        {"TVKDEFCOM = {TOOLNAME} $d\n", "./", zone_dir.c_str(), 1, 1, "{TOOLNAME} $d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vars);
        // Both start at 2, so that a 1 found later must have been set by the configuration and is
        // not a leftover.
        set_default_unit(2);
        set_default_diameter_mode(2);
        zone_environ(c.vars);
        ZCONFIG config;
        EXPECT_EQ(set_default_unit(0), 1) << "construction resets the process-wide unit";
        ASSERT_EQ(config.Load(zone_dir.c_str()), 0);
        EXPECT_STREQ(config.DataDir(), c.data);
        if (c.data_in)
            EXPECT_STREQ(config.DataInDir(), c.data_in);
        else
            EXPECT_EQ(config.DataInDir(), install.file("in"));
        EXPECT_STREQ(config.DataOutDir(), zone_dir.c_str());
        EXPECT_STREQ(config.SeriesDir(), "");
        // Passing 0 reads the current setting.
        EXPECT_EQ(set_default_unit(0), c.unit);
        EXPECT_EQ(set_default_diameter_mode(0), c.diameter);
        EXPECT_STREQ(config.DefaultComment(), c.comment);
        EXPECT_EQ(config.WorkFile(), zone_dir + "tvktrav.bat");
        EXPECT_EQ(config.Flags(), 3);
        EXPECT_EQ(config.DirectUpdate(), 0);
    }
    EXPECT_TRUE(reports.errors.empty()) << reports.last_error();
}

TEST_F(ZoneConfig, CanScaleTakesDigitsWithOnePointOnly) {
    const std::pair<const char*, float> good[] = {{"2", 2.0f}, {"0.5", 0.5f}, {"12.", 12.0f}, {".25", 0.25f}};
    for (auto [text, expected] : good) {
        float value = 0;
        EXPECT_TRUE(can_scale_value(text, value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    // A sign, exponent, blank, comma or hex prefix is refused, and so is a point without a digit.
    // The 7 shows that a refused text leaves the value alone.
    for (const char* text : {"off", "", ".", "1.2.3", "-2", "2e3", " 2", "1,5", "0x10"}) {
        float value = 7;
        EXPECT_FALSE(can_scale_value(text, value)) << text;
        EXPECT_EQ(value, 7) << text;
    }
    float value = 0;
    EXPECT_FALSE(can_scale_value(nullptr, value));
}

TEST_F(ZoneConfig, ScaleComesFromKeyECElseTheEnvironment) {
    ZCONFIG config;
    ASSERT_EQ(config.Load(dir().c_str()), 0);
    EXPECT_EQ(config.PartScale(), 1.0f) << "no key EC, no TVK_CAN_SCALE";
    {
        testkit::ScopedEnv scale("TVK_CAN_SCALE", "2.5");
        ASSERT_EQ(config.Load(dir().c_str()), 0);
        EXPECT_EQ(config.PartScale(), 2.5f);
        // This second setting hides the first one. Both end with the block in reverse order, so
        // 2.5 comes back before the variable returns to its earlier state.
        testkit::ScopedEnv off("TVK_CAN_SCALE", "off");
        ASSERT_EQ(config.Load(dir().c_str()), 0);
        // "off" is not a number, so the scale falls back to 1 and does not keep the 2.5 of the
        // previous load.
        EXPECT_EQ(config.PartScale(), 1.0f);
    }
    config.SetPartScale(0.5f);
    ASSERT_EQ(config.Save(), 0);
    testkit::ScopedEnv scale("TVK_CAN_SCALE", "3");
    ZCONFIG again;
    ASSERT_EQ(again.Load(dir().c_str()), 0);
    EXPECT_EQ(again.PartScale(), 0.5f) << "the zone's key wins";
    int rec = 0;
    float value = 0;
    // rec is both the starting point and the result: the first call moves it to the record found,
    // the second looks for another after it and finds none.
    zone_ec_get(rec, value);
    zone_ec_get(rec, value);
    EXPECT_LE(rec, 0) << "one EC record, rewritten";
}

TEST_F(ZoneConfig, SaveRewritesTheZoneEnvironCfg) {
    zone_environ("TVKDATA = geo\n");
    ZCONFIG config;
    ASSERT_EQ(config.SetNewZoneDefaults(dir().c_str()), 0);
    EXPECT_TRUE(fs::is_directory(zone.file("geo"))) << "a new zone's data directory without '.' is made";
    ASSERT_EQ(config.SetDataInDir((dir() + "in/").c_str()), 0);
    ASSERT_EQ(config.SetDefaultComment("{TOOLNAME}"), 0);
    // Unit and diameter mode are not held by the config object; Save takes them from the
    // process-wide settings.
    set_default_unit(2);
    set_default_diameter_mode(2);
    ASSERT_EQ(config.Save(), 0) << reports.last_error();
    EXPECT_EQ(config.Flags(), 2);

    const std::string text = testkit::read_file(zone.file("environ.cfg"));
    for (const char* line : {"TVKDATA", "TVKDATAIN", "TVKUNITS", "TVKUSERAD", "TVKDEFCOM"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    for (const char* installation : {"TVKTMP", "TVKCONF", "PPLIST", "[path]"})
        EXPECT_EQ(text.find(installation), std::string::npos) << "the installation's " << installation << " in\n" << text;

    // Without these two calls the checks below could pass on cached values instead of what is in
    // the file.
    free_environment();
    reset_units_for_tests();
    ZCONFIG again;
    ASSERT_EQ(again.Load(dir().c_str()), 0);
    EXPECT_STREQ(again.DataDir(), "geo/");
    EXPECT_EQ(again.DataInDir(), dir() + "in/");
    EXPECT_STREQ(again.DefaultComment(), "{TOOLNAME}");
    EXPECT_EQ(set_default_unit(0), 2);
    EXPECT_EQ(set_default_diameter_mode(0), 2);

    ZCONFIG copy(&again);
    EXPECT_STREQ(copy.DataInDir(), again.DataInDir());
    EXPECT_EQ(copy.Flags(), again.Flags());
}

TEST_F(ZoneConfig, ExistingOrDottedDataDirectoriesAreNotMade) {
    zone_environ("TVKDATA = ../elsewhere\nTVKDATAOUT = out\n");
    ZCONFIG config;
    ASSERT_EQ(config.Load(dir().c_str()), 0);
    // "out" has no dot in its name and still does not exist: Load leaves the disk alone, and
    // SetNewZoneDefaults below creates it. "../elsewhere" contains dots and is skipped both times.
    EXPECT_FALSE(fs::exists(zone.file("out"))) << "only a new zone makes them";
    ASSERT_EQ(config.SetNewZoneDefaults(dir().c_str()), 0);
    EXPECT_TRUE(fs::is_directory(zone.file("out")));
    EXPECT_FALSE(fs::exists(zone.file("../elsewhere")));
}

TEST_F(ZoneConfig, OverlongTextsAreRefusedNotCut) {
    ZCONFIG config;
    ASSERT_EQ(config.SetDefaultComment("kept"), 0);
    EXPECT_EQ(config.SetDefaultComment(std::string(200, 'c').c_str()), -42);
    EXPECT_STREQ(config.DefaultComment(), "kept");
    EXPECT_EQ(config.SetWorkFile(std::string(611, 'w').c_str()), -42);
    EXPECT_FALSE(reports.errors.empty());
}

// ---- project details ----

using ProjectDetails = ZoneConfig;

TEST_F(ProjectDetails, SaveAndLoadKeepCodeTextShortTextAndUserData) {
    ZPROJECT_DETAILS details;
    details.SetNewZoneDefaults(dir().c_str());
    ASSERT_EQ(details.UserData().Entries().size(), 3u) << "the section \"User Info\"";
    EXPECT_STREQ(details.UserData().Entries()[0].Name(), "Operator");
    ASSERT_EQ(details.SetCode("A7"), 0);
    ASSERT_EQ(details.SetText("Housing, second setup"), 0);
    ASSERT_EQ(details.SetShortText("HSG-2"), 0);
    ASSERT_EQ(details.Save(), 0) << reports.last_error();
    ASSERT_EQ(details.Save(), 0) << "saved twice, each key once";
    EXPECT_EQ(details.Flags(), 2);

    ZPROJECT_DETAILS loaded;
    ASSERT_EQ(loaded.Load(dir().c_str()), 0);
    EXPECT_STREQ(loaded.Code(), "A7");
    EXPECT_STREQ(loaded.Text(), "Housing, second setup");
    EXPECT_STREQ(loaded.ShortText(), "HSG-2");
    EXPECT_STREQ(loaded.Directory(), dir().c_str());
    EXPECT_EQ(loaded.UserData().Entries().size(), 3u);
    EXPECT_EQ(loaded.Flags(), 3);
    char text[64] = "";
    EXPECT_GT(zone_record_read(0, 101, text, sizeof text), 0);
    // The inner call returns the place of the first record of kind 101 and the outer one searches
    // on from there. Finding nothing shows that the second Save replaced the record and did not
    // add another.
    EXPECT_LE(zone_record_read(zone_record_read(0, 101, text, sizeof text), 101, text, sizeof text), 0);

    ZPROJECT_DETAILS copy(&loaded);
    // Emptying the source after the copy shows that the two do not share their entries.
    loaded.UserData().DestroyAll();
    EXPECT_EQ(copy.UserData().Entries().size(), 3u) << "the copy owns its user data";
    EXPECT_STREQ(copy.Code(), "A7");
}

TEST_F(ProjectDetails, AZoneWithoutShortTextLoadsWith23) {
    ZPROJECT_DETAILS details;
    // The code 23 reports the missing short text, yet the object can still be used, with empty
    // texts.
    EXPECT_EQ(details.Load(dir().c_str()), 23);
    EXPECT_STREQ(details.Code(), "");
}

TEST_F(ProjectDetails, TextsAZoneRecordCannotHoldAreRefused) {
    ZPROJECT_DETAILS details;
    ASSERT_EQ(details.SetText(std::string(239, 't').c_str()), 0);
    // 239 characters is the longest project text; one more is refused and the stored text stays.
    EXPECT_EQ(details.SetText(std::string(240, 't').c_str()), -42);
    EXPECT_EQ(std::string(details.Text()), std::string(239, 't')) << "unchanged, not cut";
    EXPECT_TRUE(reports.error_contains("project text"));

    ZUSER_ENTRY entry;
    ASSERT_EQ(entry.SetName("Note"), 0);
    // The entry itself accepts 300 characters. The limit of a zone record applies only when Save
    // writes it.
    ASSERT_EQ(entry.SetValue(std::string(300, 'v').c_str()), 0);
    details.UserData().Add(entry);
    // Cleared here so that the error found below comes from Save and not from the refused project
    // text above.
    reports.clear();
    EXPECT_EQ(details.Save(), 23) << "user data too long for a zone record";
    EXPECT_TRUE(reports.error_contains("Note"));

    ZPROJECT_DETAILS loaded;
    loaded.Load(dir().c_str());
    // Save returned 23 because of the entry, but the project text was still written, so a failed
    // Save can leave part of the data stored.
    EXPECT_EQ(std::string(loaded.Text()), std::string(239, 't')) << "the project text itself is kept whole";
    EXPECT_TRUE(loaded.UserData().Entries().empty());
}

TEST_F(ProjectDetails, NextProjectCodeComesFromTheCounter) {
    testkit::write_file(install.file("client/tvkconf/projet.num"), "  A1\n");
    ZPROJECT_DETAILS details;
    // The counter holds A1 with blanks before it. The call must return a new code and also store
    // it in the object.
    const std::string code = details.SetDefaultDir();
    EXPECT_FALSE(code.empty());
    EXPECT_NE(code, "A1");
    EXPECT_EQ(code, details.Code());
}

}  // namespace

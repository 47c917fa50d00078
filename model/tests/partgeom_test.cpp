/*
 * Covers the geometry files of a zone's part: their record text, saving and loading lists of them,
 * combining calculation states, and bringing files into a data directory under unique names.
 * ZPARTGM holds a ZPGFILE_LIST, which takes ownership of the ZPGFILE entries added to it. Save
 * writes to records of the current zone and Load reads them, so the tests load into a second
 * object to see what was really stored.
 */
#include "model/partgeom.h"

#include <gtest/gtest.h>

#include "model/tests/zonefixture.h"
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <string>

#include "helpers/strtable.h"
#include "model/cfgdbase.h"
#include "model/status.h"
#include "model/zonefns.h"
#include "model/zonerec.h"
#include "testkit/install.h"
#include "testkit/testkit.h"
#include "zonefiles/basepart.h"
#include "zonefiles/journal.h"
#include "zonefiles/zone.h"

namespace fs = std::filesystem;

namespace {

// Some tests fill the process-wide string table and configuration from this test's installation
// tree, so both are emptied afterwards. The captured reports let a test look for the text of an
// error.
struct PartGeometry : ZoneFixture {
    ~PartGeometry() override {
        string_table() = STRING_TABLE();
        reset_zcfg_dbase_for_tests();
    }
    // Builds an entry ready to be handed to ZPGFILE_LIST::Add. The name is set first because
    // SetFromEnv fills an empty name from the path. The checks are EXPECT and not ASSERT, since
    // ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<ZPGFILE> entry(const std::string& path, int type = PGFT_SURFACE, const char* name = nullptr) {
        auto file = std::make_unique<ZPGFILE>();
        if (name) {
            EXPECT_EQ(file->SetName(name), 0);
        }
        EXPECT_EQ(file->SetFromEnv(path.c_str()), 0);
        file->type = type;
        return file;
    }
    testkit::CaptureReports reports;
};

TEST_F(PartGeometry, TheRecordReadsBackAndMissingFieldsKeepTheirValues) {
    ZPGFILE file;
    ASSERT_EQ(file.SetFromEnv("/parts/housing.tvk"), 0);
    EXPECT_STREQ(file.Name(), "/parts/housing.tvk") << "the name comes from the path when empty";
    file.stock = 0.5f;
    file.status = WS_CALCULATED;
    file.format = 3;
    file.third = 7;
    file.second = 4;
    file.text_position = 12;
    // After the leading number come path, stock with six decimals, status, format, third, name,
    // second and text position. The order is the stored form, so changing it would make existing
    // records read wrongly.
    const std::string record = file.RecordText();
    EXPECT_EQ(record, "1 /parts/housing.tvk 0.500000 2 3 7 /parts/housing.tvk 4 12");

    ZPGFILE back;
    back.ParseRecord(record.c_str());
    EXPECT_EQ(back.RecordText(), record);

    ZPGFILE partial;
    partial.second = 9;
    // Only four fields are given. Format 1, third 0 and the empty name are those of a new entry,
    // and second keeps its 9. The empty name shows as two blanks in a row.
    partial.ParseRecord("4 /c/a.crv 1.25 3");
    EXPECT_EQ(partial.RecordText(), "4 /c/a.crv 1.250000 3 1 0  9 0");
}

TEST_F(PartGeometry, PathsWithBlanksAndOverlongRecordsAreRefused) {
    ZPGFILE file;
    ASSERT_EQ(file.SetFromEnv("/a/b.tvk"), 0);
    // Blanks separate the fields of a record, so a path or name holding one would shift the fields
    // behind it when read back.
    EXPECT_EQ(file.SetFromEnv("/My Documents/b.tvk"), -42);
    EXPECT_STREQ(file.SourcePath(), "/a/b.tvk") << "a refused path leaves the old one";
    EXPECT_TRUE(reports.error_contains("holds a blank"));
    EXPECT_EQ(file.SetName("front face"), -42);
    // A stock text may hold blanks, as "casting 2mm" does in the next test, but 240 characters are
    // one more than a zone text takes.
    EXPECT_EQ(file.SetStockText(std::string(240, 's').c_str()), -42);

    ZPGFILE longer;
    // The path has 155 characters and also becomes the name, so the record needs more than 310
    // against a limit of 239. Each value is acceptable alone, which is why the refusal comes only
    // from Write.
    const std::string path = "/" + std::string(150, 'p') + ".tvk";
    ASSERT_EQ(longer.SetFromEnv(path.c_str()), 0);
    EXPECT_EQ(longer.Write(), 23) << "path and name twice do not fit a zone text";
    EXPECT_TRUE(reports.error_contains("longer than 239"));
    char text[256] = "";
    EXPECT_LE(zone_record_read(0, 104, text, sizeof text), 0) << "nothing cut was stored";
}

TEST_F(PartGeometry, SavedEntriesLoadWithoutTheStockFiles) {
    ZPGFILE_LIST list;
    list.Add(entry("/p/a.tvk"));
    list.Add(entry("/p/b.crv", PGFT_CURVE));
    list.Add(entry("/p/s.brt", PGFT_BRUT));
    ASSERT_EQ(list.Files()[1]->SetStockText("casting 2mm"), 0);
    list.Files()[1]->stock = 2.0f;
    ASSERT_EQ(list.Save(), 0);

    EXPECT_FALSE(fs::exists(zone.file("basepart.bas"))) << "no base part is made for the stock values";
    ZPGFILE_LIST back;
    ASSERT_EQ(back.Load(), 0);
    // Three entries were saved, but Load leaves the PGFT_BRUT one out of the list, so the two
    // remaining files have indexes 0 and 1.
    ASSERT_EQ(back.Files().size(), 2u);
    EXPECT_STREQ(back.Files()[0]->SourcePath(), "/p/a.tvk");
    EXPECT_STREQ(back.Files()[1]->StockText(), "casting 2mm");
    EXPECT_FLOAT_EQ(back.Files()[1]->stock.Float(), 2.0f);

    // CopyFrom must give the new list entries of its own. If they were shared, the change of stock
    // below would show in both lists and Equals would still hold.
    ZPGFILE_LIST others;
    others.CopyFrom(&back);
    EXPECT_TRUE(others.Equals(back));
    others.Files()[0]->stock = 1.0f;
    EXPECT_FALSE(others.Equals(back));

    // A file taken out of the list loses its records; the stock file stays.
    const int removed_text = back.Files()[1]->text_position;
    ASSERT_GT(removed_text, 0);
    ZPGFILE_LIST kept;
    kept.Add(std::make_unique<ZPGFILE>(back.Files()[0].get()));
    ASSERT_EQ(kept.Save(), 0);
    char text[256] = "";
    int count = 0;
    // Each call searches behind the position given and returns that of the next record 104, or 0
    // or less at the end. Two are left: the kept file, and the stock file that Load does not list
    // but Save preserves.
    for (int at = 0; (at = zone_record_read(at, 104, text, sizeof text)) > 0;) ++count;
    EXPECT_EQ(count, 2);
    // The search starts one position earlier, so a stock text still in place would be found at
    // exactly removed_text and turn the expression into 1.
    EXPECT_LE(zone_record_read(removed_text - 1, 7, text, sizeof text) == removed_text ? 1 : 0, 0);
    ASSERT_EQ(back.Load(), 0);
    EXPECT_EQ(back.Files().size(), 1u);
}

TEST_F(PartGeometry, StatesRankWorstLast) {
    // Chained together, the pairs give the order from best to worst: 998, 4, 2, 1, 0, 3, 999, 17.
    // The numeric value says nothing about the rank. Each pair is tried both ways because the
    // result must not depend on the argument order.
    struct Case {
        int a, b, worse;
    } const cases[] = {{998, 4, 4}, {4, 2, 2}, {2, 1, 1}, {1, 0, 0}, {0, 3, 3}, {3, 999, 999}, {999, 17, 17},
                       {2, 998, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(worse_calc_state(c.a, c.b), c.worse) << c.a << " " << c.b;
        EXPECT_EQ(worse_calc_state(c.b, c.a), c.worse) << c.b << " " << c.a;
    }
}

TEST_F(PartGeometry, TheZoneStateOutranksTheFiles) {
    ZPARTGM part;
    part.files.Add(entry("/p/a.tvk"));
    part.files.Files()[0]->status = WS_TOCALCULATE;
    ASSERT_EQ(part.files.Save(), 0);
    EXPECT_EQ(part.ReadCalcStatus(1), WS_TOCALCULATE);
    EXPECT_EQ(part.ReadCalcStatus(0), WS_NOSTATUS) << "files not consulted";
    // Record 1 holds the zone's own state, and "3" reads as WS_CALCERROR. Once it is there, the
    // answer is the same with and without the files.
    ASSERT_GT(zone_record_write(-1, 1, "3"), 0);
    EXPECT_EQ(part.ReadCalcStatus(1), WS_CALCERROR);
    EXPECT_EQ(part.ReadCalcStatus(0), WS_CALCERROR);

    part.complete_reactivation = 1;
    // Storing the state also writes the reactivation flag to the zone, where the free function
    // finds it without a ZPARTGM object.
    part.StoreCalcStatus(WS_CALCULATED);
    EXPECT_EQ(read_complete_reactivation(), 1);

    part.zone_integer = 1;
    part.gap = 0.25f;
    ASSERT_EQ(part.Save(), 0);
    ZPARTGM back;
    back.Load();
    EXPECT_EQ(back.CurveFlag(), 1);
    EXPECT_FLOAT_EQ(back.gap.Float(), 0.25f);
    EXPECT_EQ(back.complete_reactivation, 1);
    ASSERT_EQ(back.files.Files().size(), 1u);
    EXPECT_EQ(back.files.Files()[0]->status, WS_TOCALCULATE);
}

TEST_F(PartGeometry, TypeAndFormatTextsAndFilters) {
    // The formats must be in the file before Load reads it. The 9 characters replaced are
    // "[Import]\n", put back with two entries of the form name = number, filters, converter.
    // Format 4 then has the filter *.igs;*.iges, and format 6 has the name STEP.
    std::string cfg = testkit::read_file(install.file("config/menu97.cfg"));
    cfg.replace(cfg.find("[Import]\n"), 9, "[Import]\nIGES = 4 *.igs;*.iges iges2tvk\nSTEP = 6 *.stp step2tvk\n");
    testkit::write_file(install.file("config/menu97.cfg"), cfg);
    ASSERT_EQ(zcfg_dbase().Load("menu97.cfg"), 0);
    ASSERT_EQ(string_table().Open("menu97-2.en"), 0);

    ZPGFILE file;
    file.type = PGFT_CURVE;
    // Without an argument the entry's own type or format is used. An unknown type gives "Other",
    // but an unknown format gives an empty text.
    EXPECT_STREQ(file.TypeText(), "Curve");
    EXPECT_STREQ(file.TypeText(42), "Other");
    EXPECT_STREQ(file.FormatText(), "Native format");
    EXPECT_STREQ(file.FormatText(6), "STEP");
    EXPECT_STREQ(file.FormatText(2), "STL triangles") << "the installation's own converter";
    EXPECT_STREQ(file.FormatText(7), "");
    // For format 1 the filter depends on the type of the entry. Formats 4 and 2 take theirs from
    // their import entries, and 9, which has none, falls back to *.*.
    struct Case {
        int type, format;
        const char* filter;
    } const cases[] = {{PGFT_CURVE, 1, "*.crv;*.ccv;*.tvk;*.*"}, {PGFT_BRUT, 1, "*.tvk;*.*"},
                       {PGFT_SURFACE, 1, "*.*"}, {PGFT_SURFACE, 4, "*.igs;*.iges"}, {PGFT_SURFACE, 2, "*.stl"},
                       {PGFT_CURVE, 9, "*.*"}};
    for (const Case& c : cases) {
        file.type = c.type;
        file.format = c.format;
        EXPECT_STREQ(file.OpenFilter(), c.filter) << c.type << " " << c.format;
    }
}

// The initialiser of data uses zone, which belongs to the base class and so is already built. The
// directory itself is made in the constructor body, once the path is known.
struct DataDir : PartGeometry {
    testkit::TempDir outside;
    std::string data = zone.str() + "/data";
    DataDir() { fs::create_directory(data); }
    // Sets access and modification time together, so that the age of a file does not depend on how
    // fast the test runs.
    void set_mtime(const std::string& path, std::time_t when) {
        const utimbuf times{when, when};
        ::utime(path.c_str(), &times);
    }
};

TEST_F(DataDir, SameNamesFromTwoFoldersGetUniqueWorkingPaths) {
    ZPGFILE_LIST list;
    list.Add(entry(outside.write("a/part.tvk", "first"), PGFT_SURFACE, "a-part"));
    list.Add(entry(outside.write("b/part.tvk", "second"), PGFT_SURFACE, "b-part"));
    list.Add(entry(outside.write("c/part.tvk", "third"), PGFT_SURFACE, "c-part"));
    // The first entry keeps its name. For the others the last character of the stem is replaced,
    // not extended, so part.tvk becomes par1.tvk and then par2.tvk at the same length.
    EXPECT_EQ(list.StoreInDataDir(zone.str().c_str(), data.c_str()), 0);
    EXPECT_EQ(std::string(list.Files()[0]->SourcePath()), data + "/part.tvk");
    EXPECT_EQ(std::string(list.Files()[1]->SourcePath()), data + "/par1.tvk");
    EXPECT_EQ(std::string(list.Files()[2]->SourcePath()), data + "/par2.tvk");
    EXPECT_EQ(testkit::read_file(data + "/part.tvk"), "first");
    EXPECT_EQ(testkit::read_file(data + "/par1.tvk"), "second") << "each entry's copy is its own file";
    EXPECT_EQ(testkit::read_file(data + "/par2.tvk"), "third");
}

TEST_F(DataDir, TheUniqueSearchMovesLeftAfterZAndStopsAtTheDirectory) {
    std::vector<std::unique_ptr<ZPGFILE>> before;
    // Occupies a name in the data directory by an entry alone. No file is created, so the search
    // has to respect the paths of the other entries and not just what is on disk.
    auto taken = [&](const std::string& name) {
        before.push_back(std::make_unique<ZPGFILE>());
        before.back()->SetName(("other-" + name).c_str());
        before.back()->SetFromEnv((data + "/" + name).c_str());
    };
    taken("ab.tvk");
    // The last stem character runs through 1 to 9 and a to z. With ab and a1 to az taken, it stays
    // at z and the character to its left is varied, which makes 1z.tvk the first free name.
    for (const char c : std::string("123456789abcdefghijklmnopqrstuvwxyz")) taken(std::string("a") + c + ".tvk");
    ZPGFILE file;
    file.SetName("mine");
    file.SetFromEnv(outside.write("ab.tvk", "x").c_str());
    EXPECT_EQ(file.StoreInDataDir(zone.str().c_str(), data.c_str(), before), 0);
    EXPECT_EQ(std::string(file.SourcePath()), data + "/1z.tvk");

    taken("1z.tvk");
    // Now 1z to zz are taken as well. The next character to the left is the directory separator,
    // which must not be changed, so the search ends with 23.
    for (const char c : std::string("23456789abcdefghijklmnopqrstuvwxyz")) taken(std::string(1, c) + "z.tvk");
    ZPGFILE last;
    last.SetName("last");
    last.SetFromEnv(outside.file("ab.tvk").c_str());
    EXPECT_EQ(last.StoreInDataDir(zone.str().c_str(), data.c_str(), before), 23);
    EXPECT_TRUE(reports.error_contains("No unique name"));
}

TEST_F(DataDir, CopiesNativeFilesWhenNewerOnly) {
    const std::string source = outside.write("part.tvk", "new");
    const std::string copy = data + "/part.tvk";
    testkit::write_file(copy, "kept");
    // The copy is 100 seconds newer than the source and is kept. The later time 999999000 makes it
    // 1000 seconds older, and then it is overwritten.
    set_mtime(source, 1000000000);
    set_mtime(copy, 1000000100);
    ZPGFILE file;
    file.SetFromEnv(source.c_str());
    EXPECT_EQ(file.StoreInDataDir(zone.str().c_str(), data.c_str()), 0);
    EXPECT_EQ(testkit::read_file(copy), "kept") << "the newer copy in the data directory stands";
    set_mtime(copy, 999999000);
    // The first call left the entry pointing into the data directory, so the source path has to be
    // set again before the second one.
    file.SetFromEnv(source.c_str());
    EXPECT_EQ(file.StoreInDataDir(zone.str().c_str(), data.c_str()), 0);
    EXPECT_EQ(testkit::read_file(copy), "new");
}

TEST_F(DataDir, AForeignFormatGetsTheNativeExtensionAndIsCopiedOnlyWhenAsked) {
    const std::string source = outside.write("part.igs", "iges");
    ZPGFILE file;
    file.format = 4;
    file.SetFromEnv(source.c_str());
    EXPECT_EQ(file.StoreInDataDir(zone.str().c_str(), data.c_str()), 0);
    EXPECT_EQ(std::string(file.SourcePath()), data + "/part.tvk");
    EXPECT_FALSE(fs::exists(data + "/part.igs"));

    ZPGFILE copied;
    copied.format = 4;
    copied.copy = 1;
    copied.SetFromEnv(source.c_str());
    EXPECT_EQ(copied.StoreInDataDir(zone.str().c_str(), data.c_str()), 0);
    EXPECT_EQ(testkit::read_file(data + "/part.igs"), "iges");
}

TEST_F(DataDir, AFailedCopyIsReported) {
    ZPGFILE file;
    // Only the path is built here and nothing is written to it, so the copy has no source.
    file.SetFromEnv(outside.file("gone.tvk").c_str());
    EXPECT_EQ(file.StoreInDataDir(zone.str().c_str(), data.c_str()), 23);
    EXPECT_TRUE(reports.error_contains("cannot be copied"));
}

}  // namespace

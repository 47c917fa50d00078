/*
 * Checks the post-processing of composites of toolpaths, from the entries of a post-processor list
 * to the batch file that runs one. PPCOMP_INFO holds a toolpath list, a name, a ZMPP_ENTRY and
 * options; Write stores them as records and produces batchN.bat. The batch line is written only if
 * the entry is in the ZMPP_LIST passed in, so the configuration and that list must be loaded
 * first.
 */
#include "model/ppcomp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/wsystem.h"
#include "model/cfgdbase.h"
#include "model/zonerec.h"
#include "testkit/install.h"
#include "testkit/testkit.h"
#include "zonefiles/fileinfo.h"
#include "zonefiles/journal.h"
#include "zonefiles/zone.h"

namespace fs = std::filesystem;

namespace {

// Both record stores, the zone and the fileinfo files, are pointed at one temporary directory. The
// member order matters: tvkzone is initialised from zone and so must stay declared after it.
struct PostProcessing : testing::Test {
    PostProcessing() {
        zone_set_dir(zone.str().c_str());
        fileinfo_set_dir(zone.str().c_str());
    }
    // These stores and settings are process-wide. They are reset while the temporary directories
    // still exist, so that nothing carries over into the next test.
    ~PostProcessing() override {
        ppcomp_reset();
        tvk::fileinfo_reset();
        tvk::zone_reset();
        tvk::journal_reset();
        fileinfo_reset_dir();
        zone_reset_dir();
        reset_zcfg_dbase_for_tests();
    }
    // Loads menu97.cfg, after replacing its whole INTERPRETER line when extra is given. The
    // replacement stops before the newline, which keeps the next line separate. A failing ASSERT
    // leaves only this function, and the calling test goes on.
    void load_config(const std::string& extra = "") {
        if (!extra.empty()) {
            std::string cfg = testkit::read_file(install.file("config/menu97.cfg"));
            const std::size_t at = cfg.find("INTERPRETER =");
            ASSERT_NE(at, std::string::npos);
            cfg.replace(at, cfg.find('\n', at) - at, extra);
            testkit::write_file(install.file("config/menu97.cfg"), cfg);
        }
        ASSERT_EQ(zcfg_dbase().Load("menu97.cfg"), 0);
    }
    // Answers a question in the user's place: it notes the text and returns 0, the choice to
    // ignore. It is static so that it can be passed as a plain function, and therefore the text is
    // kept in a static member too.
    static int ignore(const char* text) {
        asked = text;
        return 0;
    }
    static inline std::string asked;
    testkit::InstallTree install;
    testkit::TempDir zone;
    testkit::ScopedEnv tvkzone{"TVKZONE", (zone.str() + "/").c_str()};
    testkit::CaptureReports reports;
};

TEST_F(PostProcessing, ParsesEntryTexts) {
    // The name ends at the first blank, the file at the next, and the comment starts behind the
    // first colon, so later colons belong to it. In "fanuc :Fanuc control" the second word is
    // taken as the file, colon included. A text that is refused leaves the entry empty.
    struct Case {
        const char* text;
        int parsed;
        const char* name;
        const char* file;
        const char* comment;
    } const cases[] = {
        {"isopost iso.dat :ISO output: three axes", 1, "isopost", "iso.dat", "ISO output: three axes"},
        {"fanuc :Fanuc control", 1, "fanuc", ":Fanuc", "Fanuc control"},
        {"isopost iso.dat no colon", 0, "", "", ""},
        {"", 0, "", "", ""},
        {"averyveryverylongname20 f :c", 0, "", "", ""},
    };
    for (const Case& c : cases) {
        ZMPP_ENTRY entry;
        EXPECT_EQ(entry.Parse(c.text), c.parsed) << c.text;
        EXPECT_STREQ(entry.Name(), c.name) << c.text;
        EXPECT_STREQ(entry.File(), c.file) << c.text;
        EXPECT_STREQ(entry.Comment(), c.comment) << c.text;
    }
    ZMPP_ENTRY entry("isopost", "plain", "iso.dat");
    EXPECT_EQ(entry.Text(), "isopost iso.dat :plain");
    ZMPP_ENTRY copy;
    copy.CopyFrom(&entry);
    EXPECT_EQ(copy.Equals(&entry), 1);
    EXPECT_EQ(copy.Equals(nullptr), 0);
    ASSERT_EQ(entry.WriteToToolpath(3), 0);
    ZMPP_ENTRY back;
    ASSERT_EQ(back.ReadFromToolpath(3), 0);
    EXPECT_EQ(back.Equals(&entry), 1);
    EXPECT_EQ(back.ReadFromToolpath(4), 23);
}

TEST_F(PostProcessing, TheListIsFoundByTheZoneRecordThenPPLIST) {
    ZMPP_LIST list;
    ASSERT_EQ(list.Load(), 0) << "PPLIST of the installation";
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_STREQ(list.First()->Name(), "isopost");
    EXPECT_EQ(list.Flags(), 3);

    // Of these five lines two become entries. Blank lines and the one without a colon are passed
    // over, and the carriage return of a \r\n ending must go or it would end up in the comment.
    testkit::write_file(install.file("pp/shop.ppl"),
                        "\n  \nfanuc fanuc.dat :Fanuc\nno entry here\r\nheid heid.dat :Heidenhain: TNC\r\n");
    // Record 53 names the list and takes precedence over PPLIST, so Load now reads shop.ppl
    // instead of the installation's default.
    ASSERT_GT(zone_record_write(-1, 53, "shop.ppl"), 0);
    ASSERT_EQ(list.Load(), 0);
    ASSERT_EQ(list.Entries().size(), 2u);
    EXPECT_STREQ(list.Entries()[1].Comment(), "Heidenhain: TNC");
    // Find compares name and file but not the comment. It returns a pointer into the list's own
    // entries, so the result should not be kept across another Load.
    EXPECT_EQ(list.Find(ZMPP_ENTRY("heid", "other comment", "heid.dat")), &list.Entries()[1]);
    EXPECT_EQ(list.Find(ZMPP_ENTRY("heid", "", "fanuc.dat")), nullptr);

    // A record naming a file outside the list folder is not followed.
    zone_record_delete(0, 53);
    ASSERT_GT(zone_record_write(-1, 53, "../../config/menu97.cfg"), 0);
    EXPECT_EQ(list.Load(), 7);
    EXPECT_TRUE(list.Entries().empty());
    EXPECT_TRUE(reports.error_contains("no plain file name"));

    zone_record_delete(0, 53);
    testkit::ScopedEnv none("PPLIST", "");
    EXPECT_EQ(list.Load(), 7) << "no name: nothing to open";

    // A path passed in needs neither the record nor PPLIST, both of which give no name at this
    // point.
    ASSERT_EQ(list.Load(install.file("pp/shop.ppl").c_str()), 0);
    ASSERT_EQ(list.TVKSave(), 0);
    char text[256] = "";
    ASSERT_GT(zone_record_read(0, 53, text, sizeof text), 0);
    EXPECT_STREQ(text, "shop.ppl") << "only the base name is stored";
}

struct Composite : PostProcessing {
    // Gives the fields distinct values, so that two of them swapped on writing or reading would
    // show. The toolpath list mixes its separators because it has to come back exactly as typed.
    PPCOMP_INFO record() {
        PPCOMP_INFO info;
        EXPECT_EQ(info.SetToolpathList("1 2,5;7:9"), 0);
        EXPECT_EQ(info.SetName("housing_all"), 0);
        const ZMPP_ENTRY entry("isopost", "ISO", "iso.dat");
        info.SetPpEntry(&entry);
        info.options.x = 1.5f;
        info.options.y = -2.0f;
        info.options.z = 50.0f;
        info.options.options = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(info.options.SetText("tool change at home"), 0);
        return info;
    }
    // Splits the batch line with the program's own splitter, which shows the words as a command
    // would receive them. The file must not be empty, since back() needs a character.
    std::vector<std::string> batch_words(int id) {
        const std::string text = testkit::read_file(zone.file("batch" + std::to_string(id) + ".bat"));
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
        return tvk::split_command_line(text.substr(0, text.size() - 1));
    }
    ZMPP_LIST installed;
};

TEST_F(Composite, RecordsRoundTripAndTheBatchLineRunsTheComposite) {
    load_config();
    ASSERT_EQ(installed.Load(), 0);
    PPCOMP_INFO info = record();
    ASSERT_EQ(info.Write(7, installed), 0);
    EXPECT_EQ(batch_words(7), (std::vector<std::string>{"call", "shellrun01", "ppcomp", "7", "iso.dat"}));
    EXPECT_EQ(testkit::read_file(zone.file("batch7.bat")), "call \"shellrun01\" \"ppcomp\" \"7\" \"iso.dat\"\n");

    PPCOMP_INFO back;
    ASSERT_EQ(back.Read(7), 0);
    EXPECT_STREQ(back.ToolpathList(), "1 2,5;7:9");
    EXPECT_STREQ(back.Name(), "housing_all");
    EXPECT_EQ(back.PpEntry().Equals(&info.PpEntry()), 1);
    EXPECT_EQ(back.options.options, info.options.options);
    EXPECT_EQ(back.options.text, "tool change at home");
    EXPECT_FLOAT_EQ(back.options.y, -2.0f);

    // Without record 37 the options stay as they were.
    int rec = 0;
    fileinfo_delete("batch", 7, rec, 37);
    PPCOMP_INFO kept;
    // 42 differs from the stored value 1, so finding it after Read shows that this option was not
    // touched.
    kept.options.options[0] = 42;
    ASSERT_EQ(kept.Read(7), 0);
    EXPECT_EQ(kept.options.options[0], 42);
    EXPECT_EQ(kept.options.options[7], 8);

    // 998 is the answer as long as no state has been stored for the composite.
    EXPECT_EQ(PPCOMP_INFO::ReadState(7), 998);
    ASSERT_EQ(PPCOMP_INFO::StoreState(7, 2), 0);
    EXPECT_EQ(PPCOMP_INFO::ReadState(7), 2);
}

TEST_F(Composite, AMissingRecordIsACriticalErrorTheUserCanIgnore) {
    load_config();
    // The callback is set before Read, so the question about the missing file reaches it. The
    // static text has to be cleared, or one left by an earlier test could satisfy the check.
    ppcomp_set_question(ignore);
    asked.clear();
    PPCOMP_INFO info;
    EXPECT_EQ(info.Read(3), 23);
    EXPECT_EQ(asked, "Critical error in file batch3.inf");
}

TEST_F(Composite, OnlyListedPostProcessorsReachTheBatchLine) {
    load_config();
    ASSERT_EQ(installed.Load(), 0);
    PPCOMP_INFO info = record();
    // A hostile record: its entry is no post-processor of the installation.
    const ZMPP_ENTRY hostile("isopost", "x", "x&del");
    // The name matches an installed entry but the file does not, and both must match for the batch
    // line to be written.
    info.SetPpEntry(&hostile);
    EXPECT_EQ(info.WriteBatch(4, installed), 23);
    EXPECT_TRUE(reports.error_contains("is not in the list"));
    EXPECT_EQ(testkit::read_file(zone.file("batch4.bat")), "") << "nothing to run";

    // The same from a record file that was tampered with.
    ASSERT_EQ(record().Write(6, installed), 0);
    int rec = 0;
    // Record 4 holds the entry text. It is deleted and written again with rec at -1, after which
    // rec must hold the position of the new record.
    fileinfo_delete("batch", 6, rec, 4);
    rec = -1;
    fileinfo_set_c("batch", 6, rec, 4, "isopost \"iso.dat&&del\" x;rm :\"a b\" & c");
    ASSERT_GT(rec, 0);
    PPCOMP_INFO tampered;
    // Read takes the altered text as it is; the check against the list is made in WriteBatch. The
    // line left in batch6.bat by the earlier Write must be gone as well, or the old command could
    // still run.
    ASSERT_EQ(tampered.Read(6), 0);
    EXPECT_STREQ(tampered.PpEntry().File(), "\"iso.dat&&del\"");
    EXPECT_EQ(tampered.WriteBatch(6, installed), 23);
    EXPECT_EQ(testkit::read_file(zone.file("batch6.bat")), "");

    const ZMPP_ENTRY no_file("isopost", "x", "");
    info.SetPpEntry(&no_file);
    EXPECT_EQ(info.WriteBatch(4, installed), 23);
}

TEST_F(Composite, AHostileValueStaysOneWordOrIsRefused) {
    load_config("INTERPRETER = my tools/run & del *.* ; x");
    ASSERT_EQ(installed.Load(), 0);
    PPCOMP_INFO info = record();
    ASSERT_EQ(info.WriteBatch(5, installed), 0);
    const std::vector<std::string> words = batch_words(5);
    // Words are quoted in the batch line, so the INTERPRETER value comes back as one word despite
    // its blanks, & and ;, and the count stays at five.
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[1], "my tools/run & del *.* ; x");

    reset_zcfg_dbase_for_tests();
    // A double quote would end the quoted word early and make evil a word of its own, so the value
    // is refused and not escaped.
    load_config("INTERPRETER = run\" \"evil");
    EXPECT_EQ(info.WriteBatch(5, installed), 23) << "a double quote cannot be carried";
    EXPECT_TRUE(reports.error_contains("cannot be put into a batch line"));
}

TEST_F(Composite, TextsLongerThanARecordAreRefused) {
    PPCOMP_INFO info;
    std::string list;
    // Numbers are added until the text has at least 300 characters. It is refused whole, because a
    // list cut short would silently drop toolpaths.
    for (int i = 1; list.size() < 300; ++i) list += std::to_string(i) + " ";
    EXPECT_EQ(info.SetToolpathList(list.c_str()), -42);
    EXPECT_STREQ(info.ToolpathList(), "");
    EXPECT_TRUE(reports.error_contains("toolpath list"));
    EXPECT_EQ(info.options.SetText(std::string(40, 't').c_str()), -42);
    ZMPP_ENTRY entry;
    // Set takes all three values or none: the comment is too long, so the entry stays empty
    // although name and file would fit.
    EXPECT_EQ(entry.Set("isopost", std::string(80, 'c').c_str(), "iso.dat"), -42);
    EXPECT_EQ(entry.IsEmpty(), 1);
}

}  // namespace

/*
 * Exercises the message lookup, which loads a text file on first use and then answers by file name
 * and line number from tables kept in memory. Those tables outlive a single call and have fixed
 * limits on files and lines, so the fixture empties them around each test. A failed lookup returns
 * a "No text" sentence, while exceeding a limit stops the program. The last test covers the
 * separate readers that fill a caller's list with lines of a fixed width.
 */
#include "calc/lib/chtexg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/environ.h"
#include "foundation/sformat.h"
#include "foundation/unitio.h"
#include "testkit/calcrun.h"
#include "testkit/testkit.h"

namespace {

class MessageTexts : public ::testing::Test {
protected:
    // Tables filled by an earlier test would use up the file and line limits and could answer for
    // a file of the same name.
    void SetUp() override { calc::reset_text_tables(); }
    void TearDown() override { calc::reset_text_tables(); }
    testkit::CalcZone zone;
    testkit::TempDir dir{true};  // short relative names
};

std::string lines(int first, int count, const std::string& prefix) {
    std::string out;
    for (int i = first; i < first + count; ++i) out += prefix + std::to_string(i) + "\n";
    return out;
}

TEST_F(MessageTexts, FilesLoadOnceOneAfterAnother) {
    dir.write("a.txt", lines(1, 3, "a"));
    // The CR of a CR LF ending must not become part of the text.
    dir.write("b.txt", "b1\r\nb2\r\n");
    EXPECT_EQ(calc::chtext("a.txt", 2), "a2");
    dir.write("a.txt", "changed\n");
    // The answer still comes from the lines loaded first, although the file on disk now holds only
    // "changed".
    EXPECT_EQ(calc::chtext("a.txt  ", 2), "a2");  // trailing blanks name the same file
    EXPECT_EQ(calc::chtext("b.txt", 1), "b1");
    EXPECT_EQ(calc::chtext("b.txt", 2), "b2");
    EXPECT_EQ(calc::chtext("a.txt", 3), "a3");
    EXPECT_EQ(calc::chtext("a.txt", 0), "No text in file \"a.txt\" at line 0");
    EXPECT_EQ(calc::chtext("a.txt", 4), "No text in file \"a.txt\" at line 4");
    EXPECT_EQ(calc::chtext("b.txt", -1), "No text in file \"b.txt\" at line -1");
    // Only the start is compared, since the first request for a missing file adds a "file not
    // found" remark.
    EXPECT_EQ(calc::chtext("A.txt", 1).rfind("No text in file \"A.txt\"", 0), 0u);  // letter case counts
}

TEST_F(MessageTexts, AMissingFileIsSaidOnce) {
    EXPECT_EQ(calc::chtext("nofile", 12), "No text in file \"nofile\" at line 12        (file not found)");
    EXPECT_EQ(calc::chtext("nofile", 12), "No text in file \"nofile\" at line 12");
}

TEST_F(MessageTexts, LinesAreCutAtSeventyCharacters) {
    // Three cases in one file: 75 characters to be cut to 70, an empty line, and a line whose
    // leading blanks stay while its trailing ones go.
    dir.write("c.txt", std::string(75, 'x') + "\n\n   lead   \n");
    EXPECT_EQ(calc::chtext("c.txt", 1), std::string(70, 'x'));
    EXPECT_EQ(calc::chtext("c.txt", 2), "");
    EXPECT_EQ(calc::chtext("c.txt", 3), "   lead");
    // The answer for a long name keeps its first 70 characters.
    EXPECT_EQ(calc::chtext(std::string(80, 'n'), 1).size(), 70u);
}

TEST_F(MessageTexts, ThousandLinesFitAndOneMoreStops) {
    // The 1000 lines are shared by all files: this one fills the table, so even a one-line file
    // after it no longer fits.
    dir.write("big.txt", lines(1, 1000, "m"));
    EXPECT_EQ(calc::chtext("big.txt", 1000), "m1000");
    dir.write("more.txt", "one\n");
    try {
        calc::chtext("more.txt", 1);
        ADD_FAILURE() << "no stop";
    } catch (const tvk::ProgramStop&) {
    }
    EXPECT_EQ(zone.console.lines(), (std::vector<std::string>{
                                        " Fatal error in chtext (chtexg) : ",
                                        " Internal array \"texte\" too small (1000) to load file \"more.txt\".",
                                        " Program terminated.",
                                        "Stop - Program terminated.",
                                    }));
}

TEST_F(MessageTexts, TenFilesAtMost) {
    // None of these files is created here, so a file that was not found still takes one of the ten
    // places.
    for (int i = 1; i <= 10; ++i) calc::chtext(tvk::sformat("f%d", i), 1);
    EXPECT_THROW(calc::chtext("f11", 1), tvk::ProgramStop);
    EXPECT_EQ(zone.console.lines().at(1), " Cannot load \"f11\" - maximum of 10 files only.");
    // A name already in the table needs no new place, so it is still answered after the limit has
    // been reached.
    EXPECT_NO_THROW(calc::chtext("f10", 1));
}

TEST_F(MessageTexts, LanguageFilesOfTheInstallation) {
    EXPECT_EQ(calc::textg_message(29), "Z-LEVEL ROUGHING");
    EXPECT_EQ(calc::textg_message(42), "Assembling the zones of the toolpath");
    EXPECT_EQ(calc::texte_message(70), "Corner radius. . . . . . . . . . . . . .");
    EXPECT_EQ(calc::textg_message(300).rfind("No text in file \"", 0), 0u);
}

TEST_F(MessageTexts, WithoutTheLanguageFileEveryMessageIsNoText) {
    testkit::ScopedEnv lang("TVKLANG", "zz");
    // This comes after TVKLANG is set, so that the lookup below goes by "zz".
    reset_environment();
    const std::string text = calc::textg_message(29);
    EXPECT_EQ(text.rfind("No text in file \"" + zone.home() + "/texts/textg.zz\"", 0), 0u) << text;
}

TEST_F(MessageTexts, ReadTextLines) {
    dir.write("t.txt", "short\n" + std::string(200, 'y') + "\nthird\n");
    std::vector<std::string> got;
    EXPECT_EQ(calc::read_text_lines("t.txt", 8, 10, got), 0);
    // Each line is brought to exactly 8 characters: "short" gains three blanks, the 200 y are cut.
    EXPECT_EQ(got, (std::vector<std::string>{"short   ", "yyyyyyyy", "third   "}));
    EXPECT_EQ(calc::read_text_lines("t.txt", 150, 10, got), 0);
    // A line keeps at most 128 characters even when the width is larger; the remaining 22 of 150
    // are blanks.
    EXPECT_EQ(got[1], std::string(128, 'y') + std::string(22, ' '));
    // With room for two of the three lines the result is -1, and the two that fit are kept.
    EXPECT_EQ(calc::read_text_lines("t.txt", 8, 2, got), -1);
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(calc::read_text_lines("none.txt", 8, 2, got), 1);
    // The list still held two lines from the call before, so a missing file must clear it.
    EXPECT_TRUE(got.empty());

    testkit::TempDir config;
    config.write("menu.cfg", "key\n");
    testkit::ScopedEnv cfg("CFGPATH", config.str().c_str());
    // The file lies in the CFGPATH directory and is found despite the trailing blanks in its name.
    EXPECT_EQ(calc::read_config_text_lines("menu.cfg  ", 4, 5, got), 0);
    EXPECT_EQ(got, std::vector<std::string>{"key "});
}

}  // namespace

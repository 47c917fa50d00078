/*
 * Checks how the language tables texte and textg are read: one entry a line, 70 columns of text
 * followed by a length field. The first lookup reads the file and the result stays for the
 * process, so each test writes its file first and the fixture resets the tables around it. The
 * language xx becomes the file's extension.
 */
#include "zonefiles/litext.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/streams.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

std::string padded(const std::string& text, const std::string& length = "") {
    return text + std::string(70 - text.size(), ' ') + length;
}

class LanguageTexts : public ::testing::Test {
protected:
    void SetUp() override { tvk::reset_language_texts(); }
    void TearDown() override {
        tvk::reset_language_texts();
        tvk::stream_table_reset();
    }
    testkit::TempDir dir;
    testkit::ScopedEnv lang{"TVKLANG", "xx"};
    // Members are built in the order they are declared, so dir has to stand above this line that
    // uses it.
    testkit::ScopedEnv txt{"TXTPATH", dir.str().c_str()};
};

TEST_F(LanguageTexts, EntriesTakeTheirLengthOrTheTrimmedText) {
    dir.write("texte.xx", padded("Tool radius. . . . .", "20") + "\r\n" + padded("Feed", " 0") + "\r\n" +
                              "Spindle\n" + "\r\n" + padded("Step", " 2"));
    EXPECT_EQ(tvk::texte_entry(1).length, 20);
    EXPECT_EQ(tvk::texte_entry(1).text, padded("Tool radius. . . . ."));
    EXPECT_EQ(tvk::texte_entry(2).length, 4);  // a length of 0 is the text's own
    EXPECT_EQ(tvk::texte_entry(3).length, 7);  // a short line: blank length field
    EXPECT_EQ(tvk::texte_entry(4).length, 0);  // an empty line is an empty entry
    EXPECT_EQ(tvk::texte_entry(5).length, 2);  // the last line has no line end
    EXPECT_EQ(tvk::texte_entry(6).length, 0);  // beyond the file
    EXPECT_EQ(tvk::texte_entry(6).text, std::string(70, ' '));
    EXPECT_EQ(tvk::texte_entry(0).length, 0);
}

// The bad length ends the reading, so entry 3 is empty although its own line is good; entry 1,
// read before, stays.
TEST_F(LanguageTexts, ReadingStopsAtALengthThatIsNotANumber) {
    dir.write("textg.xx", padded("one", " 3") + "\n" + padded("two", "x2") + "\n" + padded("three", " 5") + "\n");
    EXPECT_EQ(tvk::textg_entry(1).length, 3);
    EXPECT_EQ(tvk::textg_entry(2).length, 0);
    EXPECT_EQ(tvk::textg_entry(3).length, 0);
}

TEST_F(LanguageTexts, AtMostFourHundredEntries) {
    std::string lines;
    for (int k = 1; k <= 401; ++k) lines += "entry " + std::to_string(k) + "\n";
    dir.write("texte.xx", lines);
    EXPECT_EQ(tvk::texte_entry(400).text.substr(0, 9), "entry 400");
    EXPECT_EQ(tvk::texte_entry(401).length, 0);
}

// The first load finds nothing and remembers that, so the file written afterwards is seen only
// once the tables are reset.
TEST_F(LanguageTexts, AMissingFileIsNotLookedForAgain) {
    tvk::load_texts();
    dir.write("texte.xx", "late\n");
    EXPECT_EQ(tvk::texte_entry(1).length, 0);
    tvk::reset_language_texts();
    EXPECT_EQ(tvk::texte_entry(1).length, 4);
}

}  // namespace

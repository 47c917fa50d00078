/*
 * Checks how format words become counted groups, how the fixed text of those groups is parsed
 * back, and how many groups a descriptor can hold. A group takes five characters: three digits, a
 * letter and a blank. Words pass through read_words into a vector of groups, and the tests turn
 * that vector back into text to compare it.
 */
#include "foundation/descriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/tvkerr.h"

namespace {

// Writes the groups back as text, so one string comparison covers their counts, letters and order.
std::string built(const std::vector<tvk::DescriptorGroup>& groups) {
    std::string text;
    for (const auto& g : groups) text += tvk::descriptor_group(g.count, g.letter);
    return text;
}

// A missing or zero count becomes 1, and a count above 999 is refused because a group has three
// digits. The two forms differ on "12x7W": engine words keep the 12 and drop the 7, while a record
// format rejects it.
TEST(Descriptor, WordsAreReadAsTheirFormSays) {
    using tvk::WordForm;
    struct Case {
        const char* words;
        WordForm form;
        int code;
        const char* groups;
    } cases[] = {
        {"3R, 2R,I", WordForm::record_format, 0, "003R 002R 001I "},
        {"3R2I", WordForm::record_format, 0, "003R 002I "},  // a format's words may touch
        {"0C\t12W", WordForm::record_format, 0, "001C 012W "},
        {"1000I", WordForm::record_format, tvk::kSyntaxError, ""},
        {"12x7W", WordForm::record_format, tvk::kSyntaxError, ""},
        {"1S", WordForm::record_format, tvk::kSyntaxError, ""},  // direct records have no counted texts
        {"3", WordForm::record_format, tvk::kSyntaxError, ""},
        {"3C 1I,4R", WordForm::engine_words, 0, "003C 001I 004R "},
        {"12x7W", WordForm::engine_words, 0, "012W "},
        {"C 2C S", WordForm::engine_words, 0, "001C 002C 001S "},
        {"999D", WordForm::engine_words, 0, "999D "},
        {"1000I", WordForm::engine_words, tvk::kSyntaxError, ""},
        {"2 X", WordForm::engine_words, tvk::kSyntaxError, ""},
    };
    for (const Case& c : cases) {
        std::vector<tvk::DescriptorGroup> groups;
        int rc = tvk::read_words(c.words, c.form, groups);
        EXPECT_EQ(rc, c.code) << c.words;
        if (rc == tvk::kOk) {
            EXPECT_EQ(built(groups), c.groups) << c.words;
        }
    }
}

// A missing final blank, a zero count, an unknown letter or a non-digit makes the whole text fail.
// The empty text is valid and gives no groups.
TEST(Descriptor, OnlyWholeGroupsParse) {
    struct Case {
        const char* text;
        bool whole;
    } cases[] = {
        {"003C 001I 004R ", true}, {"", true},        {"003C 001I 004R", false}, {"000C ", false},
        {"0a3C ", false},          {"003X ", false}, {"003C_", false},          {"999S ", true},
    };
    for (const Case& c : cases) {
        std::vector<tvk::DescriptorGroup> groups;
        EXPECT_EQ(tvk::parse_descriptor(c.text, groups), c.whole) << c.text;
        if (c.whole) {
            EXPECT_EQ(built(groups), c.text);
        }
    }
    EXPECT_EQ(tvk::group_count_at("012W 7", 0), 12);
    EXPECT_EQ(tvk::group_count_at("012W 7", 5), 0);  // runs past the end
}

// Twelve groups take 12 * 5 = 60 characters and thirteen take 65, against a limit of 63. With one
// argument, room for one more group is tested: 58 + 5 = 63 fits.
TEST(Descriptor, TwelveGroupsFitAndAThirteenthDoesNot) {
    EXPECT_TRUE(tvk::groups_fit(0, 12));
    EXPECT_FALSE(tvk::groups_fit(0, 13));
    EXPECT_TRUE(tvk::groups_fit(58));   // 63 characters, the longest a descriptor can be
    EXPECT_FALSE(tvk::groups_fit(59));  // 64
}

}  // namespace

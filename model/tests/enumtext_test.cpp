/*
 * Checks how enumeration codes and keys turn into display text: the search through the sections of
 * the language file, what comes back when a key or the file is missing, and whether the installed
 * file is complete. The texts are process-wide and loaded on first use, so a test that needs its
 * own enumstr.en must point TXTPATH at it before its first lookup.
 */
#include "model/enumtext.h"

#include <gtest/gtest.h>

#include <string>

#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

// The member is built before the constructor body and destroyed after the destructor body, so both
// resets run while the installation tree exists. Without them, texts loaded by one test would
// answer the lookups of the next.
struct EnumTexts : testing::Test {
    EnumTexts() { reset_enum_texts_for_tests(); }
    ~EnumTexts() override { reset_enum_texts_for_tests(); }
    testkit::InstallTree install;
};

TEST_F(EnumTexts, FallBackFromLongToMediumToShortToKey) {
    testkit::TempDir texts;
    texts.write("enumstr.en",
                "[TYPE_STRINGS_SHORT]\nMD_X = X\nCT_FLATEND = Flat\nMD_Y =\n"
                "[TYPE_STRINGS_MEDIUM]\nCT_FLATEND = Flat end\nCT_BALLEND = Ball end\n"
                "[TYPE_STRINGS_LONG]\nCT_BALLEND = Ball-end cutter\n");
    testkit::ScopedEnv txt("TXTPATH", texts.str().c_str());
    // A lookup starts at the section of the length asked for and moves only towards shorter ones.
    // CT_FLATEND asked long gives the medium "Flat end", while CT_BALLEND asked short gives its
    // key although longer texts exist. Lengths 7 and 0 are answered like the short one, and the
    // empty value of MD_Y counts as no text.
    struct {
        int length;
        const char* key;
        const char* text;
    } cases[] = {
        {ENUM_LONG, "CT_BALLEND", "Ball-end cutter"}, {ENUM_LONG, "CT_FLATEND", "Flat end"},
        {ENUM_LONG, "MD_X", "X"},                     {ENUM_MEDIUM, "CT_BALLEND", "Ball end"},
        {ENUM_SHORT, "CT_BALLEND", "CT_BALLEND"},     {7, "CT_FLATEND", "Flat"},
        {0, "CT_FLATEND", "Flat"},                    {ENUM_LONG, "MD_Y", "MD_Y"},
        {ENUM_LONG, "NO_SUCH_KEY", "NO_SUCH_KEY"},
    };
    for (const auto& c : cases) EXPECT_STREQ(enum_text(c.length, c.key), c.text) << c.length << " " << c.key;
    EXPECT_STREQ(cuttype_text(ENUM_LONG, 2), "Ball-end cutter");
    EXPECT_STREQ(mdirection_text(ENUM_SHORT, 1), "X");
}

TEST_F(EnumTexts, CodesWithoutKeysAndNoLanguageFile) {
    testkit::TempDir empty;
    testkit::ScopedEnv txt("TXTPATH", empty.str().c_str());
    // Code 3 has no key, so its text is made from the enumeration's name and the number. A code
    // that has a key falls back to that key when no file is found.
    EXPECT_STREQ(drivedirection_text(ENUM_LONG, 3), "DRIVEDIRECTION-3");
    EXPECT_STREQ(mdirection_text(ENUM_SHORT, 1), "MD_X");
    EXPECT_STREQ(tptype_text(ENUM_SHORT, 773), "TPT_CEBC");
    EXPECT_STREQ(tptype_text(ENUM_SHORT, 203), "TPTYPE-203");
    EXPECT_STREQ(tvk_bool_text(ENUM_SHORT, 0), "BOOL_FALSE");

    // The load is tried once: a file that appears later is not read.
    empty.write("enumstr.en", "[TYPE_STRINGS_SHORT]\nMD_X = X\n");
    EXPECT_STREQ(mdirection_text(ENUM_SHORT, 1), "MD_X");
}

// The installed file names every key of every enumeration in its short section.
TEST_F(EnumTexts, InstalledFileHasAShortTextForEveryKey) {
    using Fn = const char* (*)(int, int);
    struct {
        Fn fn;
        std::initializer_list<int> codes;
    } enumerations[] = {
        {mpattern_text, {2, 3, 4}},          {zms_type_text, {1, 2, 3, 4}},    {tvk_bool_text, {0, 1}},
        {bndstop_text, {1, 2, 3, 4}},        {cutside_text, {1, 2, 3}},        {cuttype_text, {1, 2, 3}},
        {morder_text, {1, 2}},               {startpoint_text, {1, 2, 3, 4}},  {mdirection_text, {1, 2}},
        {steptype_text, {1, 2}},             {stepvar_text, {1, 2}},           {dztype_text, {2, 3}},
        {remachinetype_text, {1, 2}},        {stockflag_text, {1, 2, 3}},      {leadintype_text, {1, 2, 3}},
        {zmovement_text, {1, 2, 3, 4, 5}},   {drivedirection_text, {1, 2, 4, 5}},
        {tptype_text, {201, 204, 205, 206, 207, 301, 302, 303, 304, 305, 306, 307, 308, 401, 402, 502, 503,
                       504, 505, 506, 601, 602, 603, 710, 720, 730, 750, 760, 770, 771, 772, 773}},
    };
    for (const auto& e : enumerations)
        for (int code : e.codes) {
            std::string text = e.fn(ENUM_SHORT, code);
            EXPECT_FALSE(text.empty()) << code;
            // A missing text comes back as its key, and keys such as MD_X hold an underscore.
            // Installed short texts must therefore not contain one themselves.
            EXPECT_EQ(text.find('_'), std::string::npos) << "no text for the key " << text;
        }
    EXPECT_STREQ(tptype_text(ENUM_LONG, 201), "Z-level roughing, level by level from the block");
}

}  // namespace

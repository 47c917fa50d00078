/*
 * Checks the .par files of 140 numbered lines: the shape of each line, writing and reading back,
 * and the conversion of lengths by the zone's scale and gap. Value n sits at index n - 1 of the
 * arrays, and value 1 doubles as a sign of success, since a failed read or write sets it to 0. The
 * comments after the numbers come from language tables remembered for the process, which are
 * therefore reset around the tests. The last tests use a work zone for scale, gap and scratch
 * file.
 */
#include "zonefiles/outildat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "foundation/environ.h"
#include "foundation/streams.h"
#include "testkit/calcrun.h"
#include "testkit/install.h"
#include "testkit/parfile.h"
#include "testkit/testkit.h"
#include "zonefiles/litext.h"
#include "zonefiles/liunite.h"
#include "zonefiles/zone.h"

namespace {

namespace fs = std::filesystem;

// Splits at CR LF only. Anything left after the last pair, such as a line ended by LF alone, makes
// the check below fail.
std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

std::string padded(const std::string& text, const std::string& length = "") {
    return text + std::string(70 - text.size(), ' ') + length;
}

// The texts lie in a directory apart from the .par files, so that files() lists just what a write
// left behind, temporary files included.
class ParFiles : public ::testing::Test {
protected:
    void SetUp() override {
        tvk::reset_language_texts();
        // A texte table of its own: entry 197 cut at its dots, 70 by its length field, 199 by its text.
        std::string texte;
        // The position of a line is its entry number, so the empty lines are needed to bring 70,
        // 197 and 199 to their places.
        for (int k = 1; k <= 199; ++k) {
            if (k == 197) texte += padded("Unit factor. . . . .", "20");
            else if (k == 70) texte += padded("Corner radius", " 6");
            else if (k == 199) texte += padded("Radius of the tool");
            texte += "\r\n";
        }
        texts.write("texte.xx", texte);
    }
    void TearDown() override {
        tvk::reset_language_texts();
        tvk::stream_table_reset();
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
        return names;
    }
    testkit::TempDir dir, texts;
    testkit::ScopedEnv lang{"TVKLANG", "xx"};
    testkit::ScopedEnv txt{"TXTPATH", texts.str().c_str()};
};

TEST(ParTables, KindsAndComments) {
    // The kinds serve as indexes into the three counters; together they must cover all values, 67
    // + 44 + 29 = 140.
    int counts[3] = {0, 0, 0};
    for (int i = 1; i <= tvk::kParCount; ++i) ++counts[tvk::par_kind(i)];
    EXPECT_EQ(counts[tvk::kParPlain], 67);
    EXPECT_EQ(counts[tvk::kParLength], 44);
    EXPECT_EQ(counts[tvk::kParText], 29);
    EXPECT_EQ(tvk::par_kind(10), tvk::kParLength);
    EXPECT_EQ(tvk::par_kind(44), tvk::kParPlain);
    EXPECT_EQ(tvk::par_kind(61), tvk::kParText);
    EXPECT_EQ(tvk::par_kind(140), tvk::kParText);
    for (int i = 1; i <= tvk::kParCount; ++i) {
        if (tvk::par_kind(i) == tvk::kParText) {
            EXPECT_EQ(tvk::par_comment(i), 0) << i;
        }
        EXPECT_EQ(testkit::ParFile::is_text(i), tvk::par_kind(i) == tvk::kParText) << i;
    }
    EXPECT_EQ(tvk::par_comment(1), 197);
    EXPECT_EQ(tvk::par_comment(60), 358);
    EXPECT_EQ(tvk::par_comment(79), 360);
    EXPECT_EQ(tvk::par_comment(80), 0);
    EXPECT_EQ(tvk::par_comment(113), 383);
    EXPECT_EQ(tvk::par_comment(114), 0);
    int count = 0, width = 0;
    tvk::par_file_dims(count, width);
    EXPECT_EQ(count, 140);
    EXPECT_EQ(width, 80);
}

// A number is right-aligned in 14 columns, followed by the colon, its own number and the comment;
// a text starts straight after the colon in column 6. Too wide a number changes to exponent form,
// such as 1.E9. Value 44 is written as 3 whatever it was, and the caller's array is changed with
// it. Texts keep their leading blanks and lose the trailing ones.
TEST_F(ParFiles, WritesEveryLineShape) {
    tvk::ParArray par;
    par.values[0] = 1.0f;
    par.values[2] = 12.5f;
    par.values[3] = -0.25f;
    par.values[9] = 0.5f;
    par.values[11] = 1.0e9f;
    par.values[13] = -3.4028235e38f;
    par.values[43] = 7.0f;
    par.values[79] = 2.0f;
    par.texts[60] = "abc";
    par.texts[62] = "  lead and trail  ";
    std::string path = dir.file("outil7.par");
    ASSERT_EQ(tvk::write_par_file(path + "   ", par), 0);
    EXPECT_EQ(par.values[43], 3.0f);
    std::vector<std::string> lines = crlf_lines(testkit::read_file(path));
    ASSERT_EQ(lines.size(), 140u);
    EXPECT_EQ(lines[0], "       1.00000   :   1 Unit factor.");
    EXPECT_EQ(lines[1], "       0.00000   :   2");  // entry 198 is missing: nothing after the blank
    EXPECT_EQ(lines[2], "      12.50000   :   3 Corner");
    EXPECT_EQ(lines[3], "      -0.25000   :   4 Radius of the tool");
    EXPECT_EQ(lines[9], "       0.50000   :  10");
    EXPECT_EQ(lines[11], "          1.E9   :  12");
    EXPECT_EQ(lines[13], " -3.4028235E38   :  14");
    EXPECT_EQ(lines[43], "       3.00000   :  44");
    EXPECT_EQ(lines[60], " 61 :abc");
    EXPECT_EQ(lines[61], " 62 :");
    EXPECT_EQ(lines[62], " 63 :  lead and trail");
    EXPECT_EQ(lines[79], "       2.00000   :  80");
    EXPECT_EQ(lines[139], "140 :");
    EXPECT_EQ(files(), std::vector<std::string>{"outil7.par"});

    tvk::ParArray back;
    ASSERT_EQ(tvk::read_par_file(path, back), 0);
    EXPECT_EQ(back.values[11], 1.0e9f);
    EXPECT_EQ(back.values[13], -3.4028235e38f);
    EXPECT_EQ(back.values[3], -0.25f);
    EXPECT_EQ(back.texts[60], "abc");
    EXPECT_EQ(back.texts[61], "");
    EXPECT_EQ(back.texts[62], "  lead and trail");
}

TEST_F(ParFiles, ValuesTooWideForTheirColumnsReadBackEqual) {
    tvk::ParArray par;
    // With five decimals 99999999 becomes 100000000.00000 as a float, 15 characters for 14
    // columns, so it needs the exponent form, with digits enough to give the same float again. The
    // last value just fits: 16777217 is no float and becomes 16777216, which takes exactly 14.
    const float wide[] = {99999999.0f, 123456792.0f, -12345679.0f, 3.4028235e38f, 1.0e20f, 16777217.0f};
    int i = 3;
    for (float v : wide) par.values[static_cast<std::size_t>(i++ - 1)] = v;
    std::string path = dir.file("wide.par");
    ASSERT_EQ(tvk::write_par_file(path, par), 0);
    tvk::ParArray back;
    ASSERT_EQ(tvk::read_par_file(path, back), 0);
    i = 3;
    for (float v : wide) EXPECT_EQ(back.values[static_cast<std::size_t>(i++ - 1)], v);
    for (const std::string& line : crlf_lines(testkit::read_file(path)))
        EXPECT_EQ(line.find('*'), std::string::npos) << line;
}

// A write either replaces the file completely or leaves the old one byte for byte, with no partial
// or temporary file beside it. The bad value is number 7 and the bad text number 65, so lines
// before them could already have been produced when the error is found.
TEST_F(ParFiles, AFailedWriteKeepsTheOldFile) {
    std::string path = testkit::ParFile().value(2, 5.0f).write(dir.file("outil5.par"));
    const std::string before = testkit::read_file(path);
    struct Case {
        const char* what;
        float value;
        std::string text;
        int code;
    } cases[] = {
        {"not a number", std::numeric_limits<float>::quiet_NaN(), "", tvk::kWriteError},
        {"infinite", std::numeric_limits<float>::infinity(), "", tvk::kWriteError},
        {"text beyond the line", 1.0f, std::string(96, 'x'), tvk::kTooLong},
        {"text with a line end", 1.0f, "two\r\nlines", tvk::kWriteError},
    };
    for (const Case& c : cases) {
        tvk::ParArray par;
        par.values[0] = 1.0f;
        par.values[6] = c.value;
        par.texts[64] = c.text;
        EXPECT_EQ(tvk::write_par_file(path, par), c.code) << c.what;
        EXPECT_EQ(par.values[0], 0.0f) << c.what;
        EXPECT_EQ(testkit::read_file(path), before) << c.what;
        EXPECT_EQ(files(), std::vector<std::string>{"outil5.par"}) << c.what;
    }
    tvk::ParArray par;
    par.values[0] = 1.0f;
    EXPECT_EQ(tvk::write_par_file(dir.file("missing/outil5.par"), par), tvk::kInvalidFilename);
    EXPECT_EQ(par.values[0], 0.0f);
    // 95 characters of text still fit the line.
    par.texts[64] = std::string(95, 'x');
    EXPECT_EQ(tvk::write_par_file(path, par), 0);
}

TEST_F(ParFiles, ReadsWhatOthersWrite) {
    struct Case {
        const char* what;
        std::string contents;  // replaces the builder's lines from line 61 (value 61 and on)
        int code;
        float value1;          // value 1 after the read
        std::string text61, text62;
    };
    testkit::ParFile builder;
    builder.value(2, 9.0f);
    const std::string head = builder.contents(60);
    const std::string tail = builder.contents().substr(builder.contents(62).size());
    const Case cases[] = {
        {"text after the first colon", " 61 :abc:d\r\n 62 :\r\n" + tail, 0, 1.0f, "abc:d", ""},
        {"old number line of a text", " 61 :x\r\n       0.00000   :  62\r\n" + tail, 0, 1.0f, "x", ""},
        {"no colon: the whole line", "free text  \r\n 62 :y\r\n" + tail, 0, 1.0f, "free text", "y"},
        {"blanks after the 100 columns", " 61 :" + std::string(95, 'a') + std::string(2000, ' ') + "\r\n 62 :z\r\n" + tail, 0,
         1.0f, std::string(95, 'a'), "z"},
        // A line longer than its record is refused, never cut.
        {"a line longer than its 100 columns", " 61 :" + std::string(96, 'a') + "\r\n 62 :z\r\n" + tail, tvk::kTooLong, 0.0f,
         "", ""},
    };
    for (const Case& c : cases) {
        std::string path = dir.write("case.par", head + c.contents);
        tvk::ParArray par;
        EXPECT_EQ(tvk::read_par_file(path, par), c.code) << c.what;
        EXPECT_EQ(par.values[0], c.value1) << c.what;
        EXPECT_EQ(par.values[1], 9.0f) << c.what;
        EXPECT_EQ(par.texts[60], c.text61) << c.what;
        EXPECT_EQ(par.texts[61], c.text62) << c.what;
    }
}

// Only the first 14 columns are a number field. A blank field is 0, the exponent letter may be d
// as well as E, and a blank between digits is an error. Of the 17 digits in the last case the
// first 14 count, 12345678901234, or about 1.2345678E13.
TEST_F(ParFiles, NumberFields) {
    struct Case {
        std::string field;
        bool ok;
        float value;
    } cases[] = {
        {"       2.50000   :   3", true, 2.5f}, {"            12", true, 12.0f},   {"", true, 0.0f},
        {"              ", true, 0.0f},        {"  1.5E3       ", true, 1500.0f}, {"-.5", true, -0.5f},
        {"  2.5d-1", true, 0.25f},             {"1.E9", true, 1.0e9f},           {"   1 2        ", false, 0},
        {"**************", false, 0},          {"abc", false, 0},                {"1.5E", false, 0},
        {"12345678901234567", true, 1.2345678e13f},  // only columns 1-14 count
    };
    for (const Case& c : cases) {
        std::string contents = testkit::ParFile().contents();
        // The length of the first two lines is the offset of the third, whose contents are
        // replaced up to its line end.
        std::size_t line3 = testkit::ParFile().contents(2).size();
        std::size_t end3 = contents.find("\r\n", line3);
        contents.replace(line3, end3 - line3, c.field);
        tvk::ParArray par;
        int rc = tvk::read_par_file(dir.write("n.par", contents), par);
        EXPECT_EQ(rc == 0, c.ok) << c.field;
        if (c.ok) {
            EXPECT_FLOAT_EQ(par.values[2], c.value) << c.field;
        } else {
            EXPECT_EQ(par.values[0], 0.0f) << c.field;
        }
    }
}

TEST_F(ParFiles, ShortOrDamagedFilesAreErrors) {
    testkit::ParFile builder;
    builder.value(2, 4.0f).value(130, 8.0f);
    tvk::ParArray par;
    // With 139 of the 140 lines the end of the file comes too early. Value 1 is then 0 although
    // its line was read, because the failure clears it.
    EXPECT_EQ(tvk::read_par_file(builder.write(dir.file("a.par"), 139), par), tvk::kEndOfFile);
    EXPECT_EQ(par.values[0], 0.0f);
    EXPECT_EQ(par.values[1], 4.0f);  // what was read stays
    EXPECT_EQ(tvk::read_par_file(dir.write("b.par", ""), par), tvk::kEndOfFile);
    EXPECT_EQ(tvk::read_par_file(dir.file("none.par"), par), tvk::kInvalidFilename);
    EXPECT_EQ(par.values[0], 0.0f);

    // A last line without its line end, and LF line ends, are whole files.
    std::string full = builder.contents();
    EXPECT_EQ(tvk::read_par_file(dir.write("c.par", full.substr(0, full.size() - 2)), par), 0);
    EXPECT_EQ(par.values[129], 8.0f);
    std::string lf;
    for (char ch : full)
        if (ch != '\r') lf += ch;
    EXPECT_EQ(tvk::read_par_file(dir.write("d.par", lf), par), 0);
    EXPECT_EQ(par.values[0], 1.0f);
    EXPECT_EQ(par.values[129], 8.0f);
}

// The number leads to the file: 5 gives outil5.par, 20005 gives outil5.2.par, both in the zone,
// and 0 the scratch file in the temporary directory. Value 2 holds the number itself, so a read
// from the wrong file would show.
TEST_F(ParFiles, ByToolpathNumber) {
    testkit::ScopedEnv zone("TVKZONE", dir.str().c_str());
    testkit::TempDir tmp;
    testkit::ScopedEnv tmpdir("TVKTMPDIR", tmp.str().c_str());
    // The variables set above are seen only after the remembered environment is dropped.
    reset_environment();
    struct Case {
        int n;
        std::string path;
    } cases[] = {{5, dir.file("outil5.par")}, {20005, dir.file("outil5.2.par")}, {0, tmp.file("outil.par")}};
    for (const Case& c : cases) {
        tvk::ParArray par;
        par.values[0] = 1.0f;
        par.values[1] = static_cast<float>(c.n);
        ASSERT_EQ(tvk::write_par_number(c.n, par), 0) << c.n;
        ASSERT_TRUE(fs::exists(c.path)) << c.path;
        tvk::ParArray back;
        ASSERT_EQ(tvk::read_par_number(c.n, back), 0) << c.n;
        EXPECT_EQ(back.values[1], static_cast<float>(c.n));
    }
    reset_environment();
}

// Guards the link between the numbers used in the code and the installed texts: a line removed
// from a table would move the later entries, and an entry left empty has length 0.
TEST(InstalledTexts, HoldACommentForEveryValueThatHasOne) {
    testkit::InstallTree install;
    tvk::reset_language_texts();
    for (int i = 1; i <= tvk::kParCount; ++i)
        if (tvk::par_comment(i) != 0) {
            EXPECT_GT(tvk::texte_entry(tvk::par_comment(i)).length, 0) << "value " << i;
        }
    for (int message : {29, 30, 31, 32, 33, 34, 35, 42, 66, 69, 70, 71, 139, 148, 166, 199, 200, 201})
        EXPECT_GT(tvk::textg_entry(message).length, 0) << "textg " << message;
    tvk::reset_language_texts();
    tvk::stream_table_reset();
}

}  // namespace

namespace {

class ScaledParFiles : public ::testing::Test {
protected:
    static void zone_scale_and_gap(float scale, float gap) {
        int rec = 0;
        zone_ec_set(rec, scale);
        ASSERT_EQ(tvk::write_gap(gap), 0);
    }
    testkit::CalcZone zone;
};

TEST_F(ScaledParFiles, ScaleAndGapRoundTrip) {
    zone_scale_and_gap(2.0f, 0.5f);
    testkit::ParFile().value(10, 10.0f).value(3, 4.0f).value(2, 7.0f).value(21, 4.0f).write(zone.zone_file("outil7.par"));
    tvk::ParArray par;
    ASSERT_EQ(tvk::read_par_number_scaled(7, par), 0);
    EXPECT_EQ(par.values[9], 21.0f);  // (10 + 0.5) x 2
    EXPECT_EQ(par.values[2], 8.0f);
    EXPECT_EQ(par.values[1], 7.0f);   // plain numbers stay
    EXPECT_EQ(par.values[20], 4.0f);
    ASSERT_EQ(tvk::write_par_number_unscaled(7, par), 0);
    EXPECT_EQ(par.values[9], 10.0f);  // the caller keeps the unscaled values
    std::vector<std::string> lines = crlf_lines(testkit::read_file(zone.zone_file("outil7.par")));
    EXPECT_EQ(lines[9], "      10.00000   :  10 Stock allowance.");
    EXPECT_EQ(lines[2], "       4.00000   :   3 Corner radius.");
}

// With a scale of 1 the gap must still be applied: value 10 becomes 1 + 0.25, while value 3, a
// length too, stays as it is.
TEST_F(ScaledParFiles, ScaleOneChangesOnlyTheGapValue) {
    zone_scale_and_gap(1.0f, 0.25f);
    testkit::ParFile().value(10, 1.0f).value(3, 4.0f).write_scratch(zone.tmp());
    tvk::ParArray par;
    ASSERT_EQ(tvk::read_par_scaled(par), 0);
    EXPECT_EQ(par.values[9], 1.25f);
    EXPECT_EQ(par.values[2], 4.0f);
}

// Unlike the write by number, this one converts a copy: the file holds 8 / 2 = 4 and the fixed 3
// of value 44, while the array still has 8 and 5.
TEST_F(ScaledParFiles, TheScratchWriteLeavesTheCallersArray) {
    zone_scale_and_gap(2.0f, 0.0f);
    tvk::ParArray par;
    par.values[0] = 1.0f;
    par.values[2] = 8.0f;
    par.values[43] = 5.0f;
    ASSERT_EQ(tvk::write_par_scratch(par), 0);
    EXPECT_EQ(par.values[2], 8.0f);
    EXPECT_EQ(par.values[43], 5.0f);
    tvk::ParArray back;
    // Number 0 reads the same scratch file without scaling, so the stored values show as they are.
    ASSERT_EQ(tvk::read_par_number(0, back), 0);
    EXPECT_EQ(back.values[2], 4.0f);
    EXPECT_EQ(back.values[43], 3.0f);
    // A missing scratch file: value 1 is 0.
    std::filesystem::remove(zone.tmp_file("outil.par"));
    EXPECT_EQ(tvk::read_par_scaled(back), tvk::kInvalidFilename);
    EXPECT_EQ(back.values[0], 0.0f);
}

}  // namespace

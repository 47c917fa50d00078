/*
 * Pins down the blank-padded text helpers, from number checks, conversions and in-place edits to
 * tool file paths, fixed-point output and the console text of a fatal stop. Texts are mostly
 * passed as a pointer and a length, so the expected values spell out the trailing blanks as well.
 * The stop cases share a helper that turns the end of the program into an exception and collects
 * the console output, while one death test lets a process really exit.
 */
#include "foundation/charfuns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "foundation/environ.h"
#include "foundation/errfuns.h"
#include "foundation/unitio.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

// Pads text with blanks to length. The text must fit: replace cuts its count at the end of the
// string but still inserts the whole text, so seven characters into a length of 5 would give
// seven.
std::string buffer(const std::string& text, size_t length) {
    std::string b(length, ' ');
    b.replace(0, text.size(), text);
    return b;
}

TEST(TextHelpers, NumberCheck) {
    struct Case {
        const char* text;
        // With real at 0, "1.5" and "1E5" are refused; with 1, a point and an E or D exponent are
        // accepted. An exponent without digits passes ("1E"), one without a number before it does
        // not ("E5").
        int real, expected;
    } cases[] = {
        {"+12", 0, 1},    {"1.5", 0, 0},    {"-7", 0, 1},      {"1E5", 0, 0},  {"+12", 1, 1},
        {"1.5", 1, 1},    {"  1.5e3", 1, 1}, {".5", 1, 1},     {"-2.", 1, 1},  {"3D-1", 1, 1},
        {"E5", 1, 0},     {"1.2.3", 1, 0},  {"1.5.2", 1, 0},   {"1E", 1, 1},   {".", 1, 0},
        {"-", 1, 0},      {"", 1, 0},       {"1-2", 1, 0},     {"1e+5", 1, 1}, {"1x", 1, 0},
        {"1E5.", 1, 0},
    };
    for (const auto& c : cases) {
        std::string b = buffer(c.text, 12);
        EXPECT_EQ(is_number_f(b.data(), 12, c.real), c.expected) << c.text << " r=" << c.real;
    }
}

TEST(TextHelpers, Conversions) {
    char ten[10];
    number_to_text_f(ten, -42);
    EXPECT_EQ(std::string(ten, 10), "-42       ");
    // The expected digits are those of the nearest single-precision value: floats of this size lie
    // 8 apart, so 123456789 becomes 123456792.
    number_to_text_f(ten, 123456789);
    EXPECT_EQ(std::string(ten, 10), "123456792 ");
    number_to_text_f(ten, 0);
    EXPECT_EQ(std::string(ten, 10), "0         ");
    char thirty[30];
    real_to_text_f(thirty, 2.5f, 2);
    EXPECT_EQ(std::string(thirty, 30), buffer("2.50", 30));
    // The sign takes a column, so -5 needs two. The answer is a single character, and ten digits
    // still give '9'.
    EXPECT_EQ(int_width_char_f(-5), '2');
    EXPECT_EQ(int_width_char_f(0), '1');
    EXPECT_EQ(int_width_char_f(123456789), '9');
    EXPECT_EQ(int_width_char_f(1234567890), '9');
    EXPECT_EQ(hex_to_int_f("1F  ", 4), 31);
    EXPECT_EQ(hex_to_int_f("ff", 2), 255);
    EXPECT_EQ(hex_to_int_f("0000abcd", 8), 0xabcd);
    EXPECT_EQ(upper_char_f('q'), 'Q');
    EXPECT_EQ(upper_char_f('{'), '{');
    EXPECT_EQ(is_digit_f('7'), 1);
    EXPECT_EQ(is_digit_f('a'), 0);
}

TEST(TextHelpers, TextOperations) {
    EXPECT_EQ(lentrim("    ", 4), 0);
    EXPECT_EQ(lentrim("ab  ", 4), 2);

    std::string t = "abcdef";
    // Positions count from 1: two characters from position 2 removes "bc", the rest moves left and
    // blanks fill the end.
    delete_chars_f(t.data(), 6, 2, 2);
    EXPECT_EQ(t, "adef  ");
    delete_chars_f(t.data(), 6, 1, 0);
    EXPECT_EQ(t, "adef  ");
    delete_chars_f(t.data(), 6, 5, 99);
    EXPECT_EQ(t, "adef  ");
    // A count running past the end removes what there is from position 3 on, leaving "ad".
    delete_chars_f(t.data(), 6, 3, 99);
    EXPECT_EQ(t, "ad    ");

    std::string s = "a b\tc   ";
    int count = 0;
    // The tab goes as well as the blanks, and count is the number of characters kept, not removed.
    squeeze_blanks_f(s.data(), 8, count);
    EXPECT_EQ(s, "abc     ");
    EXPECT_EQ(count, 3);
    std::string blank = "    ";
    squeeze_blanks_f(blank.data(), 4, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(blank, "    ");

    std::string lead = "   xy ";
    trim_leading_blanks_f(lead.data(), 6);
    EXPECT_EQ(lead, "xy    ");
    trim_leading_blanks_f(blank.data(), 4);
    EXPECT_EQ(blank, "    ");

    std::string up = "abC d  ";
    upper_text_f(up.data(), 7);
    EXPECT_EQ(up, "ABC D  ");

    char words[3][4];
    std::string text = "  one  two ";
    split_words_f(text.data(), static_cast<int>(text.size()), 3, &words[0][0], 4, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::string(words[0], 4), "one ");
    EXPECT_EQ(std::string(words[1], 4), "two ");
    EXPECT_EQ(std::string(words[2], 4), "    ");
    std::string longer = "abcdefg h";
    // With room for one word of four characters, "abcdefg" is cut, "h" is dropped and count stays
    // within the room given.
    split_words_f(longer.data(), 9, 1, &words[0][0], 4, count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(std::string(words[0], 4), "abcd");
}

TEST(TextHelpers, PaddedBuffers) {
    EXPECT_EQ(tvk::padded_view("ab \t\0 ", 6), "ab");
    char b[5];
    EXPECT_TRUE(tvk::store_padded(b, 5, "xy"));
    EXPECT_EQ(std::string(b, 5), "xy   ");
    // A text that does not fit is refused whole: the buffer must still hold the "xy" stored
    // before, not "toolo".
    EXPECT_FALSE(tvk::store_padded(b, 5, "toolong"));
    EXPECT_EQ(std::string(b, 5), "xy   ");
}

TEST(TextHelpers, ToolNumberText) {
    char out[12];
    EXPECT_EQ(tool_number_text_f(12, ". ", 2, out, sizeof out), 2);
    EXPECT_EQ(std::string(out, sizeof out), buffer("12", sizeof out));
    // For 20005 the low digits come first, then the separator without its trailing blank, then the
    // leading 2. The result is the length of that text, 3, without the padding.
    EXPECT_EQ(tool_number_text_f(20005, ". ", 2, out, sizeof out), 3);
    EXPECT_EQ(std::string(out, sizeof out), buffer("5.2", sizeof out));
}

TEST(TextHelpers, ToolFilePath) {
    testkit::InstallTree install;
    testkit::TempDir zone;
    testkit::ScopedEnv z("TVKZONE", zone.str().c_str());
    // This number reappears as a directory name in the path expected for tool 0, which lies under
    // the installation's tmp directory instead of the zone.
    zone.write("workzone.num", "00000007\n");
    struct Case {
        int number;
        std::string expected;
    } cases[] = {
        {5, zone.str() + "/outil5.par"},
        {20005, zone.str() + "/outil5.2.par"},
        {0, install.home() + "/tmp/00000007/outil.par"},
    };
    for (const auto& c : cases) {
        char out[200];
        tool_file_path_f(c.number, out, sizeof out, ".par", 4);
        EXPECT_EQ(std::string(tvk::padded_view(out, sizeof out)), c.expected) << c.number;
    }
}

TEST(NumberFormat, FixedPointInTheText) {
    struct Case {
        float value;
        int decimals, length;
        const char* text;
        // The value handed back follows the rounded text, so 2.56 with one decimal gives 2.6. When
        // the text overflows into stars, the value itself comes back: 123456.00 needs nine columns
        // and a length of 8 leaves seven before the closing blank.
        float back;
    } cases[] = {
        {2.5f, 1, 10, "      2.5 ", 2.5f},
        {12.0f, 0, 30, "                          12. ", 12.0f},
        {2.56f, 1, 6, "  2.6 ", 2.6f},
        {-1.25f, 2, 8, "  -1.25 ", -1.25f},
        {123456.0f, 2, 8, "******* ", 123456.0f},
    };
    for (const auto& c : cases) {
        // Filled with a character no result contains, so a position left unwritten shows up in the
        // comparison.
        std::string text(static_cast<size_t>(c.length), '#');
        float back = 0;
        float_format_f(c.value, c.decimals, text.data(), c.length, back);
        EXPECT_EQ(text, c.text) << c.value;
        EXPECT_FLOAT_EQ(back, c.back) << c.value;
    }
}

// Runs the stop with the console captured; gives back what it printed.
std::string stop_output(const std::function<void()>& stop) {
    std::string out;
    tvk::set_console_sink([&](std::string_view text) { out += text; });
    tvk::set_stop_throws(true);
    EXPECT_THROW(stop(), tvk::ProgramStop);
    tvk::set_stop_throws(false);
    // The sink holds a reference to the local out and must be removed before returning.
    // EXPECT_THROW carries on after a failure, so this line and the one restoring normal stops are
    // reached either way.
    tvk::set_console_sink({});
    return out;
}

// The stop runs in a child process, which ends with status 0 while the test program goes on.
// GoogleTest runs suites whose names end in DeathTest ahead of the others.
TEST(FatalStopDeathTest, EndsWithCodeZero) {
    EXPECT_EXIT(fatal_error1_f("R", 1, "mode=%", 6, 7), testing::ExitedWithCode(0), "");
}

TEST(FatalStop, ReportsOnTheConsole) {
    struct Case {
        std::function<void()> stop;
        std::string output;
    } cases[] = {
        {[] {
             // Values replace the % marks in order. The trailing blanks of the name and of the
             // text count towards their lengths and are printed.
             int values[] = {3, -5};
             fatal_error_f("READ_LEVELS ", 12, "level % of %  ", 14, values);
         },
         " Fatal error in READ_LEVELS  : \n level 3 of -5  \n Program terminated.\nStop - Program terminated.\r\n"},
        {[] { fatal_error1_f("    ", 4, "mode=%", 6, 7); },
         " mode=7\n Program terminated.\nStop - Program terminated.\r\n"},
        {[] { fatal_error1_f("OPENSQ", 6, "no marks", 8, 7); },
         " Fatal error in OPENSQ : \n no marks\n Program terminated.\nStop - Program terminated.\r\n"},
        {[] {
             // One value for three marks: the marks left over print as "?".
             int values[] = {1};
             fatal_error_f("R", 1, "% and % and %", 13, values);
         },
         " Fatal error in R : \n 1 and ? and ?\n Program terminated.\nStop - Program terminated.\r\n"},
        {[] { fatal_error1_f("R", 1, "big %", 5, 1234567890); },
         " Fatal error in R : \n big *********\n Program terminated.\nStop - Program terminated.\r\n"},
        {[] {
             // An index equal to the maximum still fits, so the first call must return; 501
             // against 500 stops, and the output names that index.
             table_overflow_f("R", 1, "POINTS", 6, 500, 500);
             table_overflow_f("R", 1, "POINTS", 6, 500, 501);
         },
         " Fatal error in R : \n Table POINTS overflow, index=501 > max=500\n Program terminated.\n"
         "Stop - Program terminated.\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(stop_output(c.stop), c.output);
}

}  // namespace

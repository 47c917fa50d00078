/*
 * Tests the C string helpers: searching for the nth occurrence, cutting, replacing, copying,
 * comparing and classifying text. The cases concentrate on the edges, such as null or empty input,
 * a missing occurrence and a buffer that is just too small. Helpers that write into a caller's
 * buffer get arrays filled with a marker, so that stray writes show.
 */
#include "helpers/strfns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Quotes keep an empty text ("''") apart from a null pointer ("null"), and the std::string result
// makes the comparison go by content.
std::string or_null(const char* s) { return s ? std::string("'") + s + "'" : "null"; }

TEST(StringHelpers, NthOccurrenceFamily) {
    const char* path = "a\\b\\c";
    // The first and second texts include the occurrence itself, the other two leave it out. The
    // index counts from 0.
    struct Case {
        int n;
        int index;
        const char* before;
        const char* from;
        const char* beforeExcl;
        const char* after;
    } cases[] = {
        {1, 1, "a\\", "\\b\\c", "a", "b\\c"},
        {2, 3, "a\\b\\", "\\c", "a\\b", "c"},
        {0, 3, "a\\b\\", "\\c", "a\\b", "c"},
        {-2, 3, "a\\b\\", "\\c", "a\\b", "c"},
        {3, -1, nullptr, nullptr, nullptr, nullptr},
    };
    // The backslashes stand at 1 and 3. Here 0 and -2 both select the last one, while 3 asks for
    // one too many and yields -1 and nulls.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(str_find_nth(path, '\\', c.n), c.index);
        EXPECT_EQ(or_null(str_before_nth(path, '\\', c.n)), or_null(c.before));
        EXPECT_EQ(or_null(str_from_nth(path, '\\', c.n)), or_null(c.from));
        EXPECT_EQ(or_null(str_before_nth_excl(path, '\\', c.n)), or_null(c.beforeExcl));
        EXPECT_EQ(or_null(str_after_nth(path, '\\', c.n)), or_null(c.after));
    }
    // The two ends differ: nothing after the occurrence gives an empty text, nothing before it
    // gives null.
    EXPECT_EQ(or_null(str_after_nth("ab=", '=', 1)), "''") << "the occurrence is the last character";
    EXPECT_EQ(str_before_nth_excl("=ab", '=', 1), nullptr) << "the occurrence is the first character";
    EXPECT_EQ(str_find_nth(nullptr, 'a', 1), -1);
}

TEST(StringHelpers, Substring) {
    EXPECT_EQ(or_null(str_substring("abcdef", 1, 3)), "'bcd'");
    // Both positions are included and may come in either order, so 1 and 3 give three characters.
    EXPECT_EQ(or_null(str_substring("abcdef", 3, 1)), "'bcd'");
    EXPECT_EQ(or_null(str_substring("abcdef", 2, -1)), "'cdef'") << "-1 is the length";
    // The position just behind the last character, 6, is still a valid bound; 7 is not.
    EXPECT_EQ(or_null(str_substring("abcdef", 6, 6)), "''");
    EXPECT_EQ(str_substring("abcdef", 7, 1), nullptr);
    EXPECT_EQ(str_substring("abcdef", -2, 1), nullptr);
    EXPECT_EQ(str_substring("", 0, 0), nullptr);
    // The limit of 1024 characters is on the source, so a longer one is refused even for a
    // two-character piece.
    EXPECT_EQ(str_substring(std::string(1025, 'x').c_str(), 0, 1), nullptr);
    EXPECT_NE(str_substring(std::string(1024, 'x').c_str(), 0, 1), nullptr);
}

TEST(StringHelpers, ReplaceAllNeverWritesPastItsBuffer) {
    EXPECT_EQ(str_replace_all("aXbXXc", "X", "yy"), "ayybyyyyc");
    EXPECT_EQ(str_replace_all("aaaa", "aa", "b"), "bb") << "non-overlapping, left to right";
    EXPECT_EQ(str_replace_all("abc", "", "z"), "abc");

    char out[8];
    std::memset(out, '#', sizeof out);
    // The size passed is less than the array, so the bytes behind it stay under the test's
    // control. The result needs 5 of the 6 allowed.
    EXPECT_EQ(str_replace_all(out, 6, "a.b", ".", "//"), out);
    EXPECT_STREQ(out, "a//b");
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(str_replace_all(out, 4, "a.b", ".", "//"), nullptr) << "needs 5 bytes with the terminator";
    EXPECT_STREQ(out, "");
    EXPECT_EQ(out[1], '#') << "nothing written past what was allowed";

    char small[4];
    std::memset(small, '#', sizeof small);
    // Unlike the replacement, the copy cuts a text that is too long: 3 characters and the
    // terminator fit in 4 bytes.
    str_copy_clear(small, "abcdef", sizeof small);
    EXPECT_STREQ(small, "abc");
    str_copy_clear(small, nullptr, sizeof small);
    EXPECT_STREQ(small, "");
}

TEST(StringHelpers, CaseAndCharacterTests) {
    EXPECT_EQ(str_icmp("Outil1.RES", "outil1.res"), 0);
    // Compared as raw bytes, 'a' (97) would sort after 'A' (65); the negative result comes from c
    // against d with case ignored.
    EXPECT_LT(str_icmp("abc", "ABD"), 0);
    EXPECT_GT(str_icmp("abcd", "ABC"), 0);
    const char* text = "Path=C:\\Zone";
    EXPECT_EQ(str_istr(text, "c:\\z"), text + 5);
    EXPECT_EQ(str_istr(text, "none"), nullptr);
    EXPECT_STREQ(str_value_after_sep("KEY =   value"), "value");
    EXPECT_STREQ(str_value_after_sep("key: value"), ": value");
    EXPECT_EQ(str_value_after_sep("plain"), nullptr);
    // The z ends the hex escape, as it is no hex digit, and shows that conversion goes on past the
    // non-ASCII byte.
    char upper[] = "abc-\xe9z";
    EXPECT_STREQ(str_upper(upper), "ABC-\xe9Z") << "plain ASCII letters only";
    EXPECT_EQ(str_last_char("abc"), 'c');
    EXPECT_EQ(str_last_char(""), 0);
    char last[] = "dir\\";
    EXPECT_EQ(str_set_last_char(last, '/'), '/');
    EXPECT_STREQ(last, "dir/");
    // There is no last character to replace, so 0 comes back instead of the new one.
    char empty[] = "";
    EXPECT_EQ(str_set_last_char(empty, 'x'), 0);
    EXPECT_EQ(str_is_digits("0123"), 1);
    EXPECT_EQ(str_is_digits("12a"), 0);
    // No character fails the test in an empty text, so it passes; null does not.
    EXPECT_EQ(str_is_digits(""), 1);
    EXPECT_EQ(str_is_digits(nullptr), 0);
    EXPECT_EQ(str_is_hex("09afAF"), 1);
    EXPECT_EQ(str_is_hex("0x1"), 0);
}

}  // namespace

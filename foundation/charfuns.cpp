/*
 * Works on character fields given as a pointer and a length, padded with blanks on the right and
 * not terminated by a null. Most functions view the field without its padding through padded_view,
 * compute a string and write it back with store_padded, which fills the remainder with blanks. A
 * blank is any character with a code up to 32, so tabs, line feeds and nulls count too. Numbers
 * pass through right-justified fields whose leading blanks are then removed.
 */
#include "foundation/charfuns.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/errfuns.h"
#include "foundation/expand.h"

namespace {

bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view skip_leading_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    return s;
}

// A Fortran-style integer field: right-justified, asterisks when it does not fit.
std::string int_field(long long value, int width) {
    std::string s = std::to_string(value);
    // With width 5, 42 gives three blanks and "42", while 123456 gives five asterisks.
    if (static_cast<int>(s.size()) > width) return std::string(static_cast<size_t>(width), '*');
    return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

// Drops blanks inside the text as well as around it, and keeps at most 200 characters.
std::string squeezed(std::string_view s) {
    std::string out;
    for (char c : s)
        if (static_cast<unsigned char>(c) > 32 && out.size() < 200) out += c;
    return out;
}

std::string formatted(float value, int decimals, int length) {
    std::string text(static_cast<size_t>(length), ' ');
    float back = 0;
    float_format_f(value, decimals, text.data(), length, back);
    return text;
}

}  // namespace

namespace tvk {

// The view points into the caller's buffer and is valid only as long as that is. A null buffer or
// a length of zero or less gives an empty view.
std::string_view padded_view(const char* buffer, int length) {
    if (!buffer || length <= 0) return {};
    size_t n = static_cast<size_t>(length);
    while (n > 0 && is_blank(buffer[n - 1])) --n;
    return std::string_view(buffer, n);
}

// A text longer than the field is refused and the buffer stays untouched. An empty text blanks the
// whole field, which callers use to clear a result.
bool store_padded(char* buffer, int length, std::string_view text) {
    if (!buffer || length < 0 || text.size() > static_cast<size_t>(length)) return false;
    // memmove allows the text to lie inside the buffer itself.
    std::memmove(buffer, text.data(), text.size());
    std::memset(buffer + text.size(), ' ', static_cast<size_t>(length) - text.size());
    return true;
}

}  // namespace tvk

int lentrim(const char* text, int length) { return static_cast<int>(tvk::padded_view(text, length).size()); }

// Upper and lower case letters are 32 apart in ASCII; other characters, accented letters included,
// come back unchanged.
char upper_char_f(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

void upper_text_f(char* text, int length) {
    int n = lentrim(text, length);
    for (int i = 0; i < n; ++i) text[i] = upper_char_f(text[i]);
}

// Positions count from 1. For "abcdef" with first 2 and count 3, start is 1 and removed is 3; "ef"
// moves to index 1 and three blanks follow, giving "aef   ".
void delete_chars_f(char* text, int length, int first, int count) {
    if (!text || count <= 0 || first < 1 || first > length) return;
    int start = first - 1;
    // A count that reaches past the end is cut to the characters left from start on.
    int removed = count < length - start ? count : length - start;
    std::memmove(text + start, text + start + removed, static_cast<size_t>(length - start - removed));
    std::memset(text + length - removed, ' ', static_cast<size_t>(removed));
}

void trim_leading_blanks_f(char* text, int length) {
    std::string_view s = tvk::padded_view(text, length);
    std::string_view rest = skip_leading_blanks(s);
    if (rest.empty()) return;  // an all-blank text is left alone
    tvk::store_padded(text, length, std::string(rest));
}

// " a b " becomes "ab   " with count 2. The result is never longer than the field, so the store
// always fits.
void squeeze_blanks_f(char* text, int length, int& count) {
    std::string kept = squeezed(std::string_view(text, length > 0 ? static_cast<size_t>(length) : 0));
    count = static_cast<int>(kept.size());
    tvk::store_padded(text, length, kept);
}

int is_digit_f(char c) { return c >= '0' && c <= '9' ? 1 : 0; }

// Looks at no more than the first 80 characters. "1.5E-3" passes when reals are allowed; without
// them a point or exponent letter is refused. A blank between characters also makes the result 0.
int is_number_f(const char* text, int length, int real_allowed) {
    std::string t(tvk::padded_view(text, length < 80 ? length : 80));
    t = std::string(skip_leading_blanks(t));
    for (char& c : t) c = upper_char_f(c);
    bool point_allowed = real_allowed != 0, exponent_allowed = real_allowed != 0, digit = false;
    char previous = ' ';
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '+' || c == '-') {
            // A sign may stand at the start or directly after the exponent letter.
            if (i != 0 && previous != 'D' && previous != 'E') return 0;
        } else if (c == '.') {
            // One point at most, and before the exponent: "1E2.5" is refused.
            if (!point_allowed || !exponent_allowed) return 0;
            point_allowed = false;
        } else if (c == 'D' || c == 'E') {
            if (!exponent_allowed) return 0;
            exponent_allowed = false;
        } else if (is_digit_f(c)) {
            // Digits of the exponent alone do not make a number.
            if (!(real_allowed && !exponent_allowed)) digit = true;
        } else {
            return 0;
        }
        previous = c;
    }
    if (t.empty() || (t.size() == 1 && std::strchr(".-+", t[0]))) return 0;
    return digit ? 1 : 0;
}

// Returns the width of the number, sign included, as a digit character: -42 gives '3'. Ten digits
// do not fit the field of 9 and become nine asterisks, hence '9'.
char int_width_char_f(int value) {
    std::string field = int_field(value, 9);
    return static_cast<char>('0' + skip_leading_blanks(field).size());
}

// Writes exactly 10 characters without a terminator, so the caller's buffer must hold them. The
// value passes through a float, which represents every integer exactly up to 16777216.
void number_to_text_f(char* text, int value) {
    std::string f = formatted(static_cast<float>(value), 0, 30);
    size_t point = f.find('.');
    // The point and what follows it are overwritten with blanks, leaving the integer part.
    if (point != std::string::npos) f.replace(point, std::string::npos, f.size() - point, ' ');
    std::string s(skip_leading_blanks(f));
    s.resize(10, ' ');
    std::memcpy(text, s.data(), 10);
}

// The buffer must hold 30 characters; all are written, with no terminator.
void real_to_text_f(char* text, float value, int decimals) {
    std::string f = formatted(value, decimals, 30);
    std::string s(skip_leading_blanks(f));
    s.resize(30, ' ');
    std::memcpy(text, s.data(), 30);
}

int hex_to_int_f(const char* text, int length) {
    std::string_view t = tvk::padded_view(text, length);
    unsigned int value = 0, place = 1;
    // Runs from the last digit to the first with a growing place value: "1F" gives 15 * 1 + 1 * 16
    // = 31. Unsigned arithmetic lets eight digits use all 32 bits, so "FFFFFFFF" becomes -1.
    for (size_t i = t.size(); i-- > 0; place *= 16) {
        char c = upper_char_f(t[i]);
        int digit = (c >= 'A' && c <= 'F') ? c - 55 : c - 48;
        value += static_cast<unsigned int>(digit) * place;
    }
    return static_cast<int>(value);
}

// The result is n slots of word_length characters, laid end to end and padded with blanks. "set
// alpha b" with n 2 and word_length 4 gives "set alph" and count 2: the long word is cut and the
// third is not read.
void split_words_f(const char* text, int length, int n, char* words, int word_length, int& count) {
    count = 0;
    if (n <= 0 || word_length < 0) return;
    std::memset(words, ' ', static_cast<size_t>(n) * static_cast<size_t>(word_length));
    std::string_view t(text, length > 0 ? static_cast<size_t>(length) : 0);
    size_t i = 0;
    while (count < n) {
        while (i < t.size() && is_blank(t[i])) ++i;
        if (i >= t.size()) break;
        size_t start = i;
        while (i < t.size() && !is_blank(t[i])) ++i;
        std::string_view word = t.substr(start, i - start);
        if (word.size() > static_cast<size_t>(word_length)) word = word.substr(0, word_length);
        std::memcpy(words + static_cast<size_t>(count) * word_length, word.data(), word.size());
        ++count;
    }
}

void tool_file_path_f(int number, char* result, int result_length, const char* suffix, int suffix_length) {
    std::string path;
    std::string_view ext(suffix ? suffix : "", suffix && suffix_length > 0 ? static_cast<size_t>(suffix_length) : 0);
    if (number != 0) {
        // The last four decimal digits name the tool and the higher ones follow a point: 120045
        // gives "$TVKZONE/outil45.12" before the suffix.
        path = "$TVKZONE/outil" + std::to_string(number % 10000);
        if (number / 10000 != 0) path += squeezed(std::string(".").append(int_field(number / 10000, 10)));
    } else {
        path = "$TMP/outil";
    }
    path += ext;
    if (path.size() > 200) {
        // A path over 200 characters yields a blank result and no search.
        tvk::store_padded(result, result_length, "");
        return;
    }
    // A file that does not exist yet still gets its path: the search's code is not looked at.
    int code = 0;
    find_in_path_f(path.c_str(), static_cast<int>(path.size()), result, result_length, code);
    trim_leading_blanks_f(result, result_length);
}

int tool_number_text_f(int number, const char* separator, int separator_length, char* result,
                       int result_length) {
    std::string text;
    // Numbers up to 10000 are written whole. Above that, 120045 with separator "/" becomes "45/12"
    // and the result is 5.
    if (number <= 10000) {
        text = int_field(number, 5);
    } else {
        std::string sep(separator ? separator : "", separator && separator_length > 0
                                                        ? static_cast<size_t>(separator_length < 2 ? separator_length : 2)
                                                        : 0);
        // The separator counts for at most two characters; padding it to two is harmless, as
        // squeezed removes the blanks.
        sep.resize(2, ' ');
        text = int_field(number % 10000, 3) + sep + int_field(number / 10000, 2);
    }
    std::string kept = squeezed(text);
    if (!tvk::store_padded(result, result_length, kept)) {
        // A result field that is too short is blanked and 0 returned, rather than holding a cut
        // number.
        tvk::store_padded(result, result_length, "");
        return 0;
    }
    return static_cast<int>(kept.size());
}

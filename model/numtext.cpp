/*
 * Reads and writes numbers with std::from_chars and std::to_chars, which ignore the locale, and
 * adds what these lack beside scanf and printf: leading white space, a plus sign, the "0x" prefix,
 * results for overflow, and padding. The scan functions work on a copy of the position and store
 * it only on success, so a caller can try another reading from the same place. whole_int is
 * stricter and accepts no rest after the number.
 */
#include "model/numtext.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace numtext {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The sign of a number; false when a second sign follows, which no conversion accepts.
bool take_sign(std::string_view text, std::size_t& p, bool& negative) {
    negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    // from_chars would take a minus itself, so without this test "+-5" would read as -5.
    return p < text.size() && text[p] != '+' && text[p] != '-';
}

// A value beyond the single range: infinite for a large exponent, else the nearest real.
float out_of_range(const char* first, const char* last) {
    // Reading again as a double separates the cases: "1e39" fits a double but exceeds the single
    // range and gives infinity, while "1e-50" rounds to 0.
    double d = 0;
    auto r = std::from_chars(first, last, d, std::chars_format::general);
    if (r.ec == std::errc()) {
        if (std::fabs(d) > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
        return static_cast<float>(d);
    }
    // Beyond the double range too, only the sign of the exponent tells: "1e400" is infinite,
    // "1e-400" is 0.
    std::string_view digits(first, static_cast<std::size_t>(last - first));
    std::size_t e = digits.find_first_of("eE");
    bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
    return tiny ? 0.0f : std::numeric_limits<float>::infinity();
}

}  // namespace

void skip_space(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
}

bool scan_float(std::string_view text, std::size_t& pos, float& out) {
    std::size_t p = pos;
    skip_space(text, p);
    bool negative;
    if (!take_sign(text, p, negative)) return false;
    const char* first = text.data() + p;
    const char* end = text.data() + text.size();
    float v = 0;
    // "%f" also takes hexadecimal reals; a lone "0x" is the number 0 followed by the "x".
    if (end - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        // from_chars does not know the prefix, so it starts after it. For "0x-1" the sign test
        // refuses the hexadecimal reading, and the decimal one below takes the 0 and stops at the
        // "x".
        auto hex = std::from_chars(first + 2, end, v, std::chars_format::hex);
        if (hex.ec != std::errc::invalid_argument && *(first + 2) != '+' && *(first + 2) != '-') {
            if (hex.ec == std::errc::result_out_of_range) v = std::numeric_limits<float>::infinity();
            out = negative ? -v : v;
            pos = static_cast<std::size_t>(hex.ptr - text.data());
            return true;
        }
    }
    auto r = std::from_chars(first, end, v, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) return false;
    if (r.ec == std::errc::result_out_of_range) v = out_of_range(first, r.ptr);
    out = negative ? -v : v;
    pos = static_cast<std::size_t>(r.ptr - text.data());
    return true;
}

bool scan_int(std::string_view text, std::size_t& pos, int& out) {
    std::size_t p = pos;
    skip_space(text, p);
    bool negative;
    if (!take_sign(text, p, negative)) return false;
    long long v = 0;
    auto r = std::from_chars(text.data() + p, text.data() + text.size(), v);
    if (r.ec == std::errc::invalid_argument) return false;
    // Digits beyond the range are still passed over, and the value stops at the limit: 3000000000
    // gives 2147483647.
    if (r.ec == std::errc::result_out_of_range || v > std::numeric_limits<int>::max())
        v = std::numeric_limits<int>::max();
    out = static_cast<int>(negative ? -v : v);
    pos = static_cast<std::size_t>(r.ptr - text.data());
    return true;
}

bool whole_int(std::string_view text, long long lowest, long long highest, int& out) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    text = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
    // from_chars refuses a plus, so it is dropped here; "+" alone and "+-5" are no integers.
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') return false;
    }
    long long v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The conversion must reach the end of the text: "12.5" stops at the mark and is refused, and
    // the result stays untouched.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < lowest || v > highest) return false;
    out = static_cast<int>(v);
    return true;
}

std::string fixed(double value, int precision, int width) {
    // The largest double has 309 digits before the mark; with a sign and the default 6 decimals
    // that makes 317 characters.
    char buffer[400];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    std::string text(buffer, r.ptr);
    // Pads on the left and does not cut: 3.5 with precision 4 and width 12 is "3.5000" after six
    // blanks.
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

}  // namespace numtext

/*
 * Searches, cuts, copies, compares and checks terminated texts, with null input handled before it
 * is read. The helpers that cut at a character all take their position from str_find_nth and
 * differ only in which side they keep and whether the character stays. Those results go through
 * keep into a static buffer inside each helper, so results of two different helpers can be held at
 * once, but not two of the same helper. The buffer form of str_replace_all wraps the string form
 * and adds the size check.
 */
#include "helpers/strfns.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/sformat.h"
#include "foundation/tvkerr.h"

namespace {

constexpr std::size_t kSubstringLimit = 1024;

// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF, which a plain char above 127 can be.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Keeps a helper's result in its own buffer.
const char* keep(std::string& buffer, std::string_view value) {
    buffer.assign(value);
    return buffer.c_str();
}

}  // namespace

const char* str_substring(const char* text, int a, int b) {
    static std::string result;
    if (!text || !*text) return nullptr;
    const std::size_t length = std::strlen(text);
    if (length > kSubstringLimit) return nullptr;
    const int n = static_cast<int>(length);
    // For "abcdef" with a = -1 and b = 2, a becomes 6, from is 2 and to is cut to 5, which gives
    // "cdef".
    if (a == -1) a = n;
    if (b == -1) b = n;
    if (a < 0 || b < 0 || a > n || b > n) return nullptr;
    const int from = std::min(a, b);
    const int to = std::min(std::max(a, b), n - 1);  // index n is the terminator
    // When both indexes equal the length, from is one past to and the count is 0, so the answer is
    // an empty text and not null.
    return keep(result, std::string_view(text + from, static_cast<std::size_t>(std::max(0, to - from + 1))));
}

int str_find_nth(const char* text, char c, int n) {
    if (!text) return -1;
    int last = -1, count = 0;
    for (int i = 0; text[i]; ++i) {
        if (text[i] != c) continue;
        last = i;
        // The count moves only for a positive n. In "a/b/c" the second "/" answers 3 at once, n =
        // 0 runs to the end and answers the last one, also 3, and n = 3 ends with -1.
        if (n > 0 && ++count == n) return i;
    }
    return n <= 0 ? last : -1;
}

const char* str_before_nth(const char* text, char c, int n) {
    static std::string result;
    const int at = str_find_nth(text, c, n);
    return at < 0 ? nullptr : keep(result, std::string_view(text, static_cast<std::size_t>(at) + 1));
}

const char* str_from_nth(const char* text, char c, int n) {
    static std::string result;
    const int at = str_find_nth(text, c, n);
    return at < 0 ? nullptr : keep(result, text + at);
}

const char* str_before_nth_excl(const char* text, char c, int n) {
    static std::string result;
    const int at = str_find_nth(text, c, n);
    return at <= 0 ? nullptr : keep(result, std::string_view(text, static_cast<std::size_t>(at)));
}

const char* str_after_nth(const char* text, char c, int n) {
    static std::string result;
    const int at = str_find_nth(text, c, n);
    return at < 0 ? nullptr : keep(result, text + at + 1);
}

char* str_copy_clear(char* buffer, const char* source, std::size_t size) {
    if (!buffer || size == 0) return buffer;
    std::memset(buffer, 0, size);
    // The cleared last byte is the terminator, since strncpy adds none when the source fills its
    // limit. Clearing comes first, so source must not lie inside buffer.
    if (source) std::strncpy(buffer, source, size - 1);
    return buffer;
}

std::string str_replace_all(std::string_view text, std::string_view find, std::string_view replacement) {
    // An empty find would match at from without moving it forward, and the loop below would never
    // end.
    if (find.empty()) return std::string(text);
    std::string out;
    std::size_t from = 0;
    // The search resumes behind the match in the original text, so inserted text is never searched
    // again: "aaa" with "aa" replaced by "b" gives "ba".
    for (std::size_t at; (at = text.find(find, from)) != std::string_view::npos; from = at + find.size()) {
        out.append(text.substr(from, at - from));
        out.append(replacement);
    }
    out.append(text.substr(from));
    return out;
}

char* str_replace_all(char* out, std::size_t size, const char* text, const char* find, const char* replacement) {
    if (!out || size == 0) return nullptr;
    // The result is complete before out is written, so text may point into out.
    const std::string result = str_replace_all(text ? text : "", find ? find : "", replacement ? replacement : "");
    if (result.size() >= size) {
        out[0] = '\0';
        return nullptr;
    }
    std::memcpy(out, result.c_str(), result.size() + 1);
    return out;
}

char str_last_char(const char* text) {
    if (!text || !*text) return 0;
    return text[std::strlen(text) - 1];
}

char str_set_last_char(char* text, char c) {
    if (!text || !*text) return 0;
    text[std::strlen(text) - 1] = c;
    return c;
}

char* str_upper(char* text) {
    if (!text) return text;
    // The range test, unlike toupper, leaves bytes outside a-z alone whatever the locale.
    for (char* p = text; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    return text;
}

int str_icmp(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++x, ++y) {
        const int cx = static_cast<unsigned char>(upper(static_cast<char>(*x)));
        const int cy = static_cast<unsigned char>(upper(static_cast<char>(*y)));
        // Equal characters go on until the shared terminator gives 0. "ab" against "ABC" ends at 0
        // - 67, so the shorter text sorts first.
        if (cx != cy || !cx) return cx - cy;
    }
}

const char* str_istr(const char* text, const char* find) {
    if (!text || !find) return nullptr;
    const std::size_t n = std::strlen(find);
    // The n == 0 case lets an empty find match at the start even of an empty text.
    for (const char* p = text; *p || n == 0; ++p) {
        std::size_t i = 0;
        while (i < n && p[i] && upper(p[i]) == upper(find[i])) ++i;
        if (i == n) return p;
        if (!*p) break;
    }
    return nullptr;
}

const char* str_value_after_sep(const char* text) {
    if (!text) return nullptr;
    // An "=" wins even behind a ":", so "a:b=c" answers "c".
    if (const char* eq = std::strchr(text, '=')) {
        ++eq;
        while (*eq == ' ' || *eq == '\t') ++eq;
        return eq;
    }
    return std::strchr(text, ':');
}

int str_is_digits(const char* text) {
    if (!text) return 0;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return 0;
    return 1;
}

int str_is_hex(const char* text) {
    if (!text) return 0;
    for (const char* p = text; *p; ++p)
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

int set_bounded_text(std::string& field, const char* text, std::size_t size, const char* what) {
    const char* value = text ? text : "";
    // Checked before the assignment, so a refused text leaves the field as it was: with size 5,
    // four characters fit and five do not.
    if (std::strlen(value) >= size) {
        tvk::report_error(tvk::sformat("The %s \"%s\" is longer than %zu characters.", what, value, size - 1).c_str());
        return tvk::kTooLong;
    }
    field = value;
    return 0;
}

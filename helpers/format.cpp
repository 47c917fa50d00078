/*
 * Fills a printf-style format from typed arguments, checking each conversion against its argument
 * before snprintf sees it. format_into walks the format and rebuilds each directive from accepted
 * pieces, read_number adds width and precision, and append prints the value. One argument index
 * runs through the whole walk, so "*" and conversions draw from the same list in order. On the
 * first mismatch format_checked drops the partly built text and returns the format itself.
 */
#include "helpers/format.h"

#include <cstdio>
#include <cstring>

namespace toolkit {

namespace {

bool is_flag(char c) { return std::strchr("-+ #0'", c) != nullptr; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr long long kWidthLimit = 9999;  // a width or precision beyond this is not a sensible message

// Reads a width or precision: digits, or '*' taking an integer argument. False when malformed or
// beyond reason. A negative precision from '*' counts as none, as printf has it.
bool read_number(std::string_view f, std::size_t& at, std::span<const FormatArg> args, std::size_t& next,
                 std::string& directive, bool precision) {
    if (at < f.size() && f[at] == '*') {
        ++at;
        if (next >= args.size()) return false;
        // The star uses up an argument of its own: "%*d" with 6 and 42 builds "%6" here and leaves
        // 42 for the conversion.
        const FormatArg& a = args[next++];
        if (a.kind != FormatArg::Kind::Signed && a.kind != FormatArg::Kind::Unsigned) return false;
        // Checked before the cast below, which could turn a huge unsigned value negative.
        if (a.kind == FormatArg::Kind::Unsigned && a.u > static_cast<unsigned long long>(kWidthLimit)) return false;
        const long long value = a.kind == FormatArg::Kind::Signed ? a.i : static_cast<long long>(a.u);
        if (precision && value < 0) {
            // The caller has already added the dot, and a dot without digits would mean precision
            // zero. With -1, "%.*f" must become "%f".
            directive.pop_back();  // the '.'
            return true;
        }
        // A negative width is allowed: -8 is written as "-8", which printf reads as left-justified
        // in eight columns.
        if (value > kWidthLimit || value < -kWidthLimit) return false;
        directive += std::to_string(value);
        return true;
    }
    // No digits at all is valid too. Four digits reach at most 9999, the same bound as for a star.
    std::size_t digits = 0;
    while (at < f.size() && is_digit(f[at])) {
        directive += f[at++];
        if (++digits > 4) return false;
    }
    return true;
}

// The directive must already name the exact type of T, such as "lld" for long long, since snprintf
// cannot check it.
template <typename T>
void append(std::string& out, const std::string& directive, T value) {
    // The first call only measures and the second writes. The extra byte holds the terminator and
    // is cut off again afterwards.
    const int n = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (n <= 0) return;
    std::string piece(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(piece.data(), piece.size(), directive.c_str(), value);
    piece.resize(static_cast<std::size_t>(n));
    out += piece;
}

// Returns false with out partly filled, so the caller must discard it. Arguments left over at the
// end are no error.
bool format_into(std::string_view f, std::span<const FormatArg> args, std::string& out) {
    std::size_t next = 0;
    for (std::size_t at = 0; at < f.size();) {
        if (f[at] != '%') {
            out += f[at++];
            continue;
        }
        ++at;
        if (at < f.size() && f[at] == '%') {
            out += '%';
            ++at;
            continue;
        }
        std::string directive = "%";
        while (at < f.size() && is_flag(f[at])) directive += f[at++];
        if (!read_number(f, at, args, next, directive, false)) return false;
        if (at < f.size() && f[at] == '.') {
            directive += f[at++];
            if (!read_number(f, at, args, next, directive, true)) return false;
        }
        // Length modifiers only say how big the caller's value was; ours are already widened.
        while (at < f.size() && std::strchr("hljztLq", f[at])) ++at;
        // The format ended inside a directive, as in "50%", so it counts as malformed.
        if (at >= f.size()) return false;
        const char conversion = f[at++];
        if (next >= args.size()) return false;
        const FormatArg& a = args[next++];
        const bool integer = a.kind == FormatArg::Kind::Signed || a.kind == FormatArg::Kind::Unsigned;
        switch (conversion) {
        case 'd': case 'i':
            if (!integer) return false;
            append(out, directive + "lld", a.kind == FormatArg::Kind::Signed ? a.i : static_cast<long long>(a.u));
            break;
        case 'u': case 'o': case 'x': case 'X':
            if (!integer) return false;
            // Signed values were widened before conversion to unsigned, so an int of -1 under %x
            // prints sixteen f digits.
            append(out, directive + "ll" + conversion, a.u);
            break;
        case 'c':
            if (!integer) return false;
            append(out, directive + 'c', static_cast<int>(a.i));
            break;
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
            if (a.kind != FormatArg::Kind::Real) return false;
            append(out, directive + conversion, a.d);
            break;
        case 's':
            if (a.kind != FormatArg::Kind::Text) return false;
            // Passing null to %s is undefined in printf, so a fixed text stands in.
            append(out, directive + 's', a.s ? a.s : "(null)");
            break;
        case 'p':
            if (a.kind != FormatArg::Kind::Pointer && a.kind != FormatArg::Kind::Text) return false;
            append(out, directive + 'p', a.kind == FormatArg::Kind::Pointer ? a.p : static_cast<const void*>(a.s));
            break;
        default:
            return false;  // %n and unknown conversions
        }
    }
    return true;
}

}  // namespace

std::string format_checked(std::string_view format, std::span<const FormatArg> args, bool* ok) {
    std::string out;
    const bool good = format_into(format, args, out);
    if (ok) *ok = good;
    return good ? out : std::string(format);
}

std::string message_text(std::string text) {
    // Counts bytes, and a text of exactly 1023 stays whole.
    if (text.size() > kMessageLimit) text.resize(kMessageLimit);
    return text;
}

}  // namespace toolkit

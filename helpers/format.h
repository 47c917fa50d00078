// Checked printf-style formatting for texts that come from language files: every conversion is
// checked against the type of its argument, and a text that does not match its arguments is
// used plainly instead of being handed to printf.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace toolkit {

// One caller argument, with the kind of conversion it can feed.
struct FormatArg {
    enum class Kind { Signed, Unsigned, Real, Text, Pointer };
    Kind kind;
    long long i = 0;
    unsigned long long u = 0;
    double d = 0;
    const char* s = nullptr;
    const void* p = nullptr;

    template <typename T>
        requires std::is_integral_v<T>
    FormatArg(T v) : kind(std::is_signed_v<T> ? Kind::Signed : Kind::Unsigned), i(static_cast<long long>(v)),
                     u(static_cast<unsigned long long>(v)) {}
    FormatArg(double v) : kind(Kind::Real), d(v) {}
    FormatArg(float v) : kind(Kind::Real), d(v) {}
    FormatArg(const char* v) : kind(Kind::Text), s(v) {}
    FormatArg(char* v) : kind(Kind::Text), s(v) {}
    FormatArg(const std::string& v) : kind(Kind::Text), s(v.c_str()) {}
    FormatArg(const void* v) : kind(Kind::Pointer), p(v) {}
    FormatArg(std::nullptr_t) : kind(Kind::Pointer) {}
};

// The format with its conversions filled from the arguments; the format unchanged when a
// conversion is malformed, unsupported (%n) or does not match its argument, or an argument is
// missing. `ok` tells which happened.
std::string format_checked(std::string_view format, std::span<const FormatArg> args, bool* ok = nullptr);

template <typename... Args>
std::string format_text(std::string_view format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return format_checked(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

// Messages of the GUI hold at most this many characters.
inline constexpr std::size_t kMessageLimit = 1023;

// The text cut to the message limit.
std::string message_text(std::string text);

}  // namespace toolkit

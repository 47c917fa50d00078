// printf-style formatting into a std::string, for the report texts of the library.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace tvk {

[[gnu::format(printf, 1, 2)]] inline std::string sformat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}

}  // namespace tvk

// Numbers in the model's text forms, read and written as "%f", "%d" and "%12.4f" do in the C
// locale, whatever locale the process runs in: the decimal mark is always '.'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace numtext {

// Passes over white space (blank, tab, line feed, vertical tab, form feed, carriage return).
void skip_space(std::string_view text, std::size_t& pos);
// As one "%f" or "%d" conversion: white space, then a number; the position moves past it.
// false, and the position unchanged, when no number starts there.
bool scan_float(std::string_view text, std::size_t& pos, float& out);
bool scan_int(std::string_view text, std::size_t& pos, int& out);
// The whole text, blanks and tabs around it aside, is one integer from lowest to highest: true with
// it; false for anything else (a real, a word, digits beyond the range).
bool whole_int(std::string_view text, long long lowest, long long highest, int& out);
// As "%<width>.<precision>f".
std::string fixed(double value, int precision = 6, int width = 0);

}  // namespace numtext

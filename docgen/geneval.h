// The template evaluation loop: template lines read with their escapes, comments and HTML, command
// recognition and dispatch, text lines expanded mark by mark into the result and the outputs, and
// the nested expansion of the marks of a text.
#pragma once

#include <string>

// The text with its marks expanded, at most 3999 characters; unchanged at EXPAND_LEVEL.
std::string expand_marks(const std::string& text, const char* zone);
// The same into a buffer of `size` characters: a longer expansion keeps size - 3 characters and
// ends with ">>>".
void expand_marks_into(const std::string& text, std::string& buffer, int size, const char* zone);

// Plain ASCII letters in place.
void upper_case(std::string& text);
void lower_case(std::string& text);

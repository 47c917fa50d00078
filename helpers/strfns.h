// String helpers on terminated texts. Helpers that return a text return it in a process-wide
// buffer of their own, which the next call of the same helper overwrites: callers copy what they keep.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Characters from min(a, b) to max(a, b) inclusive; -1 stands for the text's length.
// Null for a null or empty text, one over 1024 characters, or an index outside it.
const char* str_substring(const char* text, int a, int b);
// Index of the n-th occurrence of c (from 1); n <= 0: the last one; -1 when there is none.
int str_find_nth(const char* text, char c, int n);
// Up to and including that occurrence / from it to the end / before it (null at index 0) /
// after it (empty when it is last). Null when there is no such occurrence.
const char* str_before_nth(const char* text, char c, int n);
const char* str_from_nth(const char* text, char c, int n);
const char* str_before_nth_excl(const char* text, char c, int n);
const char* str_after_nth(const char* text, char c, int n);
// Clears all `size` bytes, then copies at most size - 1 characters; always terminated.
char* str_copy_clear(char* buffer, const char* source, std::size_t size);
// The text with every non-overlapping occurrence of `find` replaced, left to right. The result
// goes to `out` of `size` bytes; when it does not fit, `out` is emptied and the answer is null.
char* str_replace_all(char* out, std::size_t size, const char* text, const char* find, const char* replacement);
std::string str_replace_all(std::string_view text, std::string_view find, std::string_view replacement);
// Last character; 0 for a null or empty text.
char str_last_char(const char* text);
// Overwrites the last character and answers it; 0 and no change for a null or empty text.
char str_set_last_char(char* text, char c);
// Upper-cases plain ASCII letters in place.
char* str_upper(char* text);
// Comparison of the two texts upper-cased.
int str_icmp(const char* a, const char* b);
// First case-insensitive occurrence of `find`, or null.
const char* str_istr(const char* text, const char* find);
// After the first "=" and the blanks that follow it; without "=", the first ":" itself; else null.
const char* str_value_after_sep(const char* text);
// 1 when every character is a decimal digit / a hexadecimal digit; 1 for "", 0 for null.
int str_is_digits(const char* text);
int str_is_hex(const char* text);
// Sets the field to the text when it has fewer than size characters (terminator's room), else
// reports "The <what> ... is longer than" and answers -42 with the field unchanged.
int set_bounded_text(std::string& field, const char* text, std::size_t size, const char* what);

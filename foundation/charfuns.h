// Text helpers of the computation code: fixed-length buffers padded with blanks (codes 0 to 32),
// positions counted from 1.
#pragma once

#include <string>
#include <string_view>

namespace tvk {

// The pair through which every by-reference form reads and stores its buffers: the text up to
// the last character above the blank, and the text stored blank-padded to the full length
// (false, and the buffer untouched, when it does not fit).
std::string_view padded_view(const char* buffer, int length);
bool store_padded(char* buffer, int length, std::string_view text);

}  // namespace tvk

int lentrim(const char* text, int length);
char upper_char_f(char c);
void upper_text_f(char* text, int length);
void delete_chars_f(char* text, int length, int first, int count);
void trim_leading_blanks_f(char* text, int length);
void squeeze_blanks_f(char* text, int length, int& count);
int is_digit_f(char c);
int is_number_f(const char* text, int length, int real_allowed);
// '0' plus the number of characters of the decimal text (nine asterisks count 9).
char int_width_char_f(int value);
// Left-justified in 10 characters, through single precision.
void number_to_text_f(char* text, int value);
// Left-justified in 30 characters.
void real_to_text_f(char* text, float value, int decimals);
int hex_to_int_f(const char* text, int length);
// The first n words into n slots of word_length characters each, one after the other.
void split_words_f(const char* text, int length, int n, char* words, int word_length, int& count);
// The path of a toolpath file, resolved along its path list.
void tool_file_path_f(int number, char* result, int result_length, const char* suffix, int suffix_length);
// The number as text ("(i5)", or "(i3,a2,i2)" above 10000), squeezed; returns its length.
int tool_number_text_f(int number, const char* separator, int separator_length, char* result,
                       int result_length);

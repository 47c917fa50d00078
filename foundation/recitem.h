// Typed items of record files. The puts and gets take no handle: they work on the current record of
// the current file (the one named by the last record-file call that took a handle). A failure goes to
// the slot's status and to the status variable of that call. Encodings: see recitem.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tvk {

void fb_put_logical_f(const std::int32_t& value);
void fb_put_char_f(const char& value);
void fb_put_word_f(const std::int16_t& value);
void fb_put_int_f(const std::int32_t& value);
void fb_put_real_f(const float& value);
void fb_put_double_f(const double& value);
void fb_put_logicals_f(std::span<const std::int32_t> values);
void fb_put_chars_f(std::string_view text);
void fb_put_words_f(std::span<const std::int16_t> values);
void fb_put_ints_f(std::span<const std::int32_t> values);
void fb_put_reals_f(std::span<const float> values);
void fb_put_doubles_f(std::span<const double> values);
void fb_put_string_f(std::string_view text);

void fb_get_logical_f(std::int32_t& value);
void fb_get_char_f(char& value);
void fb_get_word_f(std::int16_t& value);
void fb_get_int_f(std::int32_t& value);
void fb_get_real_f(float& value);
void fb_get_double_f(double& value);
void fb_get_logicals_f(std::span<std::int32_t> values);
void fb_get_chars_f(std::span<char> text);
void fb_get_words_f(std::span<std::int16_t> values);
void fb_get_ints_f(std::span<std::int32_t> values);
void fb_get_reals_f(std::span<float> values);
void fb_get_doubles_f(std::span<double> values);
void fb_get_string_f(std::span<char> text);

// Bytes of one item of a letter of "LCWIRD" (0 for any other letter).
int fb_item_size(char letter);

}  // namespace tvk

/*
 * Ends the program with a formatted message, or writes a float into a fixed field. The fatal entry
 * points funnel into fatal_error_f, which fills the '%' marks in order, sends the text to the stop
 * lines and stops the program. table_overflow_f can return, when the index is within the maximum.
 * float_format_f stands apart from them.
 */
#include "foundation/errfuns.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/charfuns.h"
#include "foundation/unitio.h"

namespace {

// Free-form console records of the computation run time begin with one blank.
void print_record(const std::string& text) { tvk::console_line(" " + text); }

// The texts need no terminator, so lengths travel beside the pointers; null or a length below 1
// gives an empty view.
std::string_view raw(const char* text, int length) {
    return std::string_view(text ? text : "", text && length > 0 ? static_cast<size_t>(length) : 0);
}

}  // namespace

void fatal_error_f(const char* routine, int routine_length, const char* message, int message_length,
                   std::span<const int> values) {
    constexpr size_t kWork = 200;
    // The closing parenthesis shields blanks at the message's end from the trimming below; both
    // parentheses come off before printing.
    std::string work = "(" + std::string(raw(message, message_length)) + ")";
    if (work.size() > kWork) work.resize(kWork);
    size_t next = 0;
    // Searching from the front again ends because a mark turns into digits, a minus sign, '*' or
    // '?', never into another '%'.
    for (size_t mark = work.find('%'); mark != std::string::npos; mark = work.find('%')) {
        std::string number = "?";  // a mark without its value
        if (next < values.size()) {
            int value = values[next++];
            int width = int_width_char_f(value) - '0';
            std::string text = std::to_string(value);
            number = static_cast<int>(text.size()) > width ? std::string(static_cast<size_t>(width), '*') : text;
        }
        std::string after = work.substr(mark + 1);
        after.resize(tvk::padded_view(after.data(), static_cast<int>(after.size())).size());
        work = work.substr(0, mark) + number + after;
        if (work.size() > kWork) work.resize(kWork);
    }
    // The chain reads the failure from the error report, not the console.
    if (lentrim(routine, routine_length) > 0)
        tvk::stop_line(" Fatal error in " + std::string(raw(routine, routine_length)) + " : ");
    size_t used = tvk::padded_view(work.data(), static_cast<int>(work.size())).size();
    tvk::stop_line(" " + (used >= 2 ? work.substr(1, used - 2) : std::string()));
    print_record("Program terminated.");
    tvk::program_stop();
}

void fatal_error1_f(const char* routine, int routine_length, const char* message, int message_length,
                    int value) {
    int values[1] = {value};
    fatal_error_f(routine, routine_length, message, message_length, values);
}

void fatal_error(std::string_view routine, std::string_view message, std::initializer_list<int> values) {
    fatal_error_f(routine.data(), static_cast<int>(routine.size()), message.data(), static_cast<int>(message.size()),
                  std::span<const int>(values.begin(), values.size()));
}

void table_overflow_f(const char* routine, int routine_length, const char* name, int name_length,
                      int maximum, int index) {
    // An index equal to the maximum is valid: with maximum 10, index 10 returns and 11 stops.
    if (!(maximum < index)) return;
    std::string message = "Table " + std::string(raw(name, name_length)) + " overflow, index=% > max=%";
    if (message.size() > 80) message.resize(80);
    int values[2] = {index, maximum};
    fatal_error_f(routine, routine_length, message.data(), static_cast<int>(message.size()), values);
}

void float_format_f(float value, int decimals, char* text, int length, float& read_back) {
    if (!text || length <= 0) return;
    int width = length - 1;
    int d = decimals < 0 ? 0 : decimals;
    std::string field(static_cast<size_t>(length) + 1, '\0');
    // '#' keeps the point even without decimals: 3 in a text of length 5 becomes two blanks, "3."
    // and the final blank.
    int n = std::snprintf(field.data(), field.size(), "%#*.*f", width, d, static_cast<double>(value));
    if (n < 0 || n > width) {
        // Too wide for the text: marked, never written past it.
        field.assign(static_cast<size_t>(width), '*');
        // Asterisks cannot be read back, so the caller gets the value unrounded.
        read_back = value;
    } else {
        field.resize(static_cast<size_t>(n));
        // The caller gets the number as printed: 3.14159 with two decimals reads back as 3.14.
        read_back = std::strtof(field.c_str(), nullptr);
    }
    field.resize(static_cast<size_t>(width), ' ');
    field += ' ';
    tvk::store_padded(text, length, field);
}

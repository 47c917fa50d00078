// The menu log: a levelled debug log, menu990.dbg in the current directory, written when
// TVK_MENU_LOG_LEVEL asks for it. Each run appends after a separator line.
#pragma once

#include <string_view>

#include "helpers/format.h"

// Levels and their labels.
enum : int {
    MENU_LOG_DEBUG = 1,    // "DEBUG"
    MENU_LOG_INFO = 2,     // "INFO"
    MENU_LOG_WARNING = 3,  // "WARNING"
    MENU_LOG_ERROR = 4,    // "ERROR"
};

// The threshold, read once: TVK_MENU_LOG_LEVEL as an integer; 0 when unset or negative.
int menu_log_level();
// Writes one message when the threshold is above 0 and level is at most the threshold. A message
// that does not end a line is continued by the next one without a new prefix.
void menu_log(int level, std::string_view text);

// Checked printf-style forms; menu_debugf writes at DEBUG.
template <typename... Args>
void menu_logf(int level, const char* format, const Args&... args) {
    if (level <= menu_log_level() && menu_log_level() > 0) menu_log(level, toolkit::format_text(format, args...));
}
template <typename... Args>
void menu_debugf(const char* format, const Args&... args) {
    menu_logf(MENU_LOG_DEBUG, format, args...);
}

// Closes the log file when one is open.
void menu_log_close();
// Closes the log and forgets the threshold and line state (tests).
void menu_log_reset();

/*
 * Messages pass a threshold taken from the environment, gain a label and the local time when they
 * begin a line, and are appended to a file that is opened by the first message to pass. The
 * threshold, the open file and the line state are shared by all calls. Closing drops only the
 * file, so a later message opens it again and writes another separator; the reset clears all three
 * and is registered with the module-state registry.
 */
#include "helpers/menulog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "foundation/cfile.h"
#include "foundation/clock.h"
#include "foundation/environ.h"
#include "foundation/modstate.h"

namespace {

constexpr const char* kLogName = "menu990.dbg";

tvk::UniqueFile log_file;  // open from the first written message
int threshold = -1;        // -1 until read
bool line_start = true;    // the next message begins a line

const char* label(int level) {
    switch (level) {
    case MENU_LOG_DEBUG: return "DEBUG";
    case MENU_LOG_INFO: return "INFO";
    case MENU_LOG_WARNING: return "WARNING";
    case MENU_LOG_ERROR: return "ERROR";
    default: return "";
    }
}

}  // namespace

int menu_log_level() {
    if (threshold < 0) {
        const char* value = Wgetenv("TVK_MENU_LOG_LEVEL");
        // Text that is not a number reads as 0 and so turns the log off. Clamping "-3" to 0 keeps
        // negative values free to mean "not read yet".
        threshold = value ? std::max(0, std::atoi(value)) : 0;
    }
    return threshold;
}

void menu_log(int level, std::string_view text) {
    // With a threshold of 2, levels 1 and 2 are written and 3 and 4 are not.
    if (menu_log_level() <= 0 || level > menu_log_level()) return;
    std::string message;
    if (line_start) {
        char clock[16] = "";
        const std::time_t now = tvk::clock_now();
        std::tm local{};
        if (localtime_r(&now, &local)) std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "%7s-%s ", label(level), clock);
        message = prefix;
    }
    message.append(text);
    message = toolkit::message_text(std::move(message));
    if (!log_file) {
        log_file = tvk::open_file(kLogName, "a");
        if (!log_file) return;  // lost; the next message tries again
        std::fputs("----------------------\n", log_file.get());
    }
    std::fputs(message.c_str(), log_file.get());
    std::fflush(log_file.get());
    // Judged on the text as written, after message_text. A failed open returns earlier, so the
    // next message still gets its prefix.
    line_start = !message.empty() && message.back() == '\n';
}

void menu_log_close() { log_file.reset(); }

void menu_log_reset() {
    menu_log_close();
    threshold = -1;
    line_start = true;
}

const bool state_registered =
    tvk::register_module_state("helpers/menulog", menu_log_reset, tvk::ResetOrder::program);

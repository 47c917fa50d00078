/*
 * Reports messages to stderr and, when a log file is open, to that file. Route reads the flags and
 * picks the outlets; Display and Log do the writing, and an override of Display can show a box and
 * answer with the button pressed.
 */
#include "gui/toolkit/errsys.h"

#include <cstdlib>

ERROR_SYSTEM::ERROR_SYSTEM(const char* logFileName) { SetLogFile(logFileName); }

ERROR_SYSTEM::~ERROR_SYSTEM() = default;

int ERROR_SYSTEM::SetLogFile(const char* name) {
    // The old log is closed first; if the new one fails to open, none is left.
    logFile_.reset();
    logName_.clear();
    if (!name || !*name) return 1;
    logFile_.reset(std::fopen(name, "w"));
    if (!logFile_) return 0;
    logName_ = name;
    return 1;
}

int ERROR_SYSTEM::Display(int, int, const char* title, const char* text) {
    // Written as they stand: a message is never a format.
    std::fputs(title ? title : "", stderr);
    std::fputs("\n", stderr);
    std::fputs(text ? text : "", stderr);
    std::fputs("\n\n", stderr);
    return 0;
}

int ERROR_SYSTEM::Log(int, const char* title, const char* text) {
    if (!logFile_) return 0;
    std::fputs(title ? title : "", logFile_.get());
    std::fputs(" - ", logFile_.get());
    std::fputs(text ? text : "", logFile_.get());
    std::fputs("\n\n", logFile_.get());
    std::fflush(logFile_.get());
    return 0;
}

int ERROR_SYSTEM::Route(int flags, int buttons, const char* title, const std::string& message) {
    if (flags & ERS_DEBUG) {
        const char* debug = std::getenv("TVKDEBUG");
        if (!debug) return 0;
        switch (std::atoi(debug)) {
        case 0: break;
        // The qualified call writes to stderr even when Display is overridden; case 3 uses the
        // override.
        case 2: ERROR_SYSTEM::Display(flags, buttons, title, message.c_str()); break;
        case 3: Display(flags, buttons, title, message.c_str()); break;
        default: Log(flags, title, message.c_str()); break;
        }
        return 0;
    }
    if ((flags & ERS_LOG) && logFile_) Log(flags, title, message.c_str());
    int result = 0;
    if (!(flags & ERS_NO_DISPLAY)) result = Display(flags, buttons, title, message.c_str());
    // Compared as a whole: ERS_CRITICAL combined with another flag does not end the process.
    if (flags == ERS_CRITICAL) std::exit(1);
    return result;
}

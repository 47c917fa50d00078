// The error system: formats a message, writes it to the log file when asked, shows it (on the
// console here; message-box forms override Display), and ends the process after a critical report.
#pragma once

#include <string>

#include "foundation/cfile.h"
#include "helpers/format.h"

// Flags of a report (combinable).
enum : int {
    ERS_WARNING = 0x01,
    ERS_ERROR = 0x02,
    ERS_CRITICAL = 0x04,   // exactly 4: the process ends after the report
    ERS_LOG = 0x08,        // also write to the log file
    ERS_DEBUG = 0x10,      // routed by TVKDEBUG
    ERS_NO_DISPLAY = 0x20,
};

class ERROR_SYSTEM {
public:
    explicit ERROR_SYSTEM(const char* logFileName = nullptr);
    virtual ~ERROR_SYSTEM();
    ERROR_SYSTEM(const ERROR_SYSTEM&) = delete;
    ERROR_SYSTEM& operator=(const ERROR_SYSTEM&) = delete;

    // Formats the message (checked: a format that does not match its arguments is shown as it
    // stands; at most 1023 characters) and routes it. The result of Display when shown, else 0.
    template <typename... Args>
    int Report(int flags, int buttons, const char* title, const char* format, const Args&... args) {
        return Route(flags, buttons, title, toolkit::message_text(toolkit::format_text(format ? format : "", args...)));
    }
    // Writes title and text on the standard error stream; 0.
    virtual int Display(int flags, int buttons, const char* title, const char* text);
    // Writes title, " - ", text and a blank line into the log file when one is open; 0.
    virtual int Log(int flags, const char* title, const char* text);

    // Closes the current log; opens the named one emptied. 1 with a log or for no name, 0 when it
    // cannot be opened (no log then).
    int SetLogFile(const char* name);
    // Path of the open log file, or null.
    const char* LogName() const { return logFile_ ? logName_.c_str() : nullptr; }

protected:
    // Routing of one formatted message by the flags.
    int Route(int flags, int buttons, const char* title, const std::string& message);

private:
    std::string logName_;     // path of the open log
    tvk::UniqueFile logFile_;  // the log, open for writing, or null
};

// The cutter hook: a button of the tool group G_CUTTER runs an installation's command for the
// toolpath being edited; the command answers with toolpath variables that are written into the
// window's working record, and the window is loaded again. The environment says whether there is
// a hook (TVK_CUTTER_HOOK_COMMAND absent: no button; "INTERNAL": a button that runs nothing), the
// button's text (TVK_CUTTER_HOOK_LABEL), a debug trace (TVK_CUTTER_HOOK_DEBUG) and the start
// flags of the process (HOOK_FLAGS).
//
// The command is a line of words: blanks separate them, double quotes group them. Each word is
// expanded on its own, first its environment variables and path lists, then its toolpath values
// ("&TP_CDESC") by the document generator in its restricted mode (no command run, no file written),
// the toolpath being the window's working record. The first word is the program, started as
//
//     PROGRAM -o "REPLY" "WORD 2" "WORD 3" ...
//
// so that every value reaches the program as one argument of its own and no shell ever sees the
// line. A word whose expansion holds a double quote or a control character, a program whose
// expansion holds a blank, and a word or line that does not fit are refused and told: nothing is
// started.
//
// The reply is the file "cutter.out" in the work zone's data directory: items "NAME=VALUE"
// separated by "&" or line breaks, nothing trimmed, NAME a toolpath variable of type 1 to 4.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/toolkit/procwin.h"
#include "helpers/format.h"

class TOOLPATH_RECORD;
class ZPROJECT;
namespace zkit {
class UI_WINDOW_OBJECT;
}

class CutterHook {
public:
    // Modes.
    enum : int {
        kNotSetUp = 0,
        kNoHook = 1,
        kExternal = 2,   // a command is run
        kInternal = 3,   // "INTERNAL": the button shows, nothing runs
    };
    static constexpr std::size_t kCommandMax = 255;
    static constexpr std::size_t kLabelMax = 79;
    static constexpr std::size_t kWordMax = 255;    // an expanded word
    static constexpr std::size_t kReplySize = 1024; // the reply read, terminator included
    static constexpr int kTimerPeriodMs = 500;

    CutterHook();
    virtual ~CutterHook();
    CutterHook(const CutterHook&) = delete;
    CutterHook& operator=(const CutterHook&) = delete;

    // Reads the environment and makes the process window; done on first use.
    void Setup();
    // 0 when there is no hook (the button is then hidden by its group), else 1; an empty label
    // takes the button's text, a label is given to the button.
    int InitButton(zkit::UI_WINDOW_OBJECT* button);
    // The button was pressed: in mode 2 the command runs on the working record of the button's
    // window, whose reply is applied to it; the window is then loaded again (also after a failed
    // run). 0 when nothing was run or the run succeeded, else RunCommand's result.
    int Run(ZPROJECT* project, zkit::UI_WINDOW_OBJECT* button);
    // -1 when the command expands to nothing or is refused (told), else the process window's
    // result (0 ended, -1 not started, -2 window closed, -2996 aborted). The reply holds at most
    // size - 1 characters of the reply file; a longer reply is cut there, with a warning.
    int RunCommand(const char* directory, TOOLPATH_RECORD& record, const char* command, std::string& reply,
                   std::size_t size);
    // The status of the last item that failed, 0 when every item was applied: 1 no "=", 2 no such
    // variable, 3 a type above 4, 4 a value that cannot be taken, 10 times the setter's result (-420 a
    // text too long for its field, refused whole and told).
    int ApplyReply(TOOLPATH_RECORD& record, const char* reply);

    // Only with the debug trace on: into the process window's trace and to standard output as
    // "CutterHook: %s".
    template <typename... Args>
    void Trace(const char* format, const Args&... args) {
        if (debug_) TraceLine(toolkit::format_text(format ? format : "", args...));
    }

    int Mode() const { return mode_; }
    const std::string& Command() const { return command_; }
    const std::string& Label() const { return label_; }
    ProcessWindow* Window() const { return window_.get(); }

private:
    void TraceLine(const std::string& line);
    // The argument vector of a command (program first, then "-o" and the reply path, then the
    // other words), each word expanded against the record; false when refused (told).
    bool BuildArguments(const char* directory, TOOLPATH_RECORD& record, const char* command,
                        const std::string& replyPath, std::vector<std::string>& arguments);
    // The command line that starts an argument vector as described above.
    static std::string CommandLine(const std::vector<std::string>& arguments);
    // One word expanded, or false (told).
    bool ExpandWord(const char* directory, TOOLPATH_RECORD& record, const std::string& word, std::string& out);

    int mode_ = kNotSetUp;
    int debug_ = 0;
    std::string command_;  // as the environment gives it; over 255 characters is refused when run
    std::string label_;    // at most 79 characters
    std::unique_ptr<ProcessWindow> window_;
};

// The program's one hook.
CutterHook& cutter_hook();
// A fresh hook, set up again on first use (tests).
void reset_cutter_hook();

// The process window: a small modal box with an "Abort" button that runs a command as a child
// process, polls it on a timer, kills it when the user aborts, and can trace what it did in a
// window of its own (Ctrl+K or Ctrl and the left button toggle the trace).
#pragma once

#include <memory>
#include <string>

#include "gui/kit/event_manager.h"
#include "gui/toolkit/msgbox.h"

namespace zkit {
class UIW_VT_LIST;
}

// Codes of the window's loop.
enum : int {
    PW_PROCESS_ENDED = -2999,   // posted by the window itself
    PW_ABORT = -2996,           // the "Abort" button
    PW_START_FAILED = -2994,    // posted by the window itself
};

class ProcessWindow : public MESSAGE_BOX {
public:
    static constexpr std::size_t kCommandLimit = 1023;

    // The position and size are not used: the box sizes itself to its text.
    ProcessWindow(int left, int top, int width, int height, const char* title, const char* text, int timerPeriodMs);
    ~ProcessWindow() override;

    // The command buffer after copying the command into it; a longer command is refused and the
    // buffer left empty, so that nothing is started.
    const char* SetCommand(const char* command);
    int SetFlags(int startFlags) { return flags_ = startFlags; }
    int TraceMode(int on);
    // Appends a trace line while the trace mode is on; the trace window shows with the first one.
    template <typename... Args>
    void Trace(const char* format, const Args&... args) {
        if (traceMode_) AddTrace(toolkit::message_text(toolkit::format_text(format, args...)));
    }
    // Starts the command without waiting for it: the process id, or a value below 1.
    int Start();
    // 0 the process ended by itself, -1 it failed to start, -2 the window was closed (the process
    // is left running), -2996 the user aborted (the process was killed).
    int Run();
    int Event(const zkit::UI_EVENT& event) override;

    int ProcessId() const { return processId_; }
    zkit::UIW_WINDOW& TraceWindow() { return *traceWindow_; }
    zkit::UIW_VT_LIST& TraceList() { return *traceList_; }

private:
    void AddTrace(const std::string& line);

    std::string command_;                           // at most 1023 characters
    int flags_ = 0;                                 // TVKexec flags
    std::unique_ptr<zkit::UIW_WINDOW> traceWindow_; // "Trace", 80 x 6, shown with the first line
    zkit::UIW_VT_LIST* traceList_ = nullptr;        // a child of the trace window
    zkit::UI_TIMER timer_;                          // ticks reach the window as event 70
    int processId_ = -1;                            // -1 until started
    bool started_ = false;                          // Start has run
    int traceMode_ = 0;
};

/*
 * Runs a command as a child process behind a modal box and reports how it ended. Run attaches the
 * timer and enters the modal loop; the first tick calls Start, later ticks ask whether the process
 * is alive, and the outcome is posted as a message code that Event returns to end the loop. Run
 * then maps that code to its own result. SetCommand and SetFlags have to come before Run, since
 * Start reads what they stored.
 */
#include "gui/toolkit/procwin.h"

#include "foundation/wsystem.h"
#include "gui/kit/lists.h"
#include "gui/kit/fields.h"
#include "gui/kit/message_window.h"
#include "gui/kit/widgets.h"
#include "gui/kit/window_manager.h"

using namespace zkit;

namespace {
// The raw mouse code of the left button pressed with Ctrl held.
constexpr int kCtrlLeftPress = M_LEFT_CHANGE | M_LEFT | S_CTRL;
}  // namespace

ProcessWindow::ProcessWindow(int, int, int, int, const char* title, const char* text, int timerPeriodMs)
    : MESSAGE_BOX(title, "ASTERISK", MSB_ABORT, MSB_ABORT, "%s", text ? text : ""),
      traceWindow_(std::make_unique<UIW_WINDOW>(0, 0, 80, 6)),
      timer_(timerPeriodMs) {
    add_decorations(*traceWindow_, "Trace");
    traceList_ = traceWindow_->Add(std::make_unique<UIW_VT_LIST>(0, 0, 77, 4));
    auto* bar = traceWindow_->Add(std::make_unique<UIW_SCROLL_BAR>(77, 0, 1, 4, SBF_VERTICAL));
    traceList_->SetScrollBar(bar);
}

ProcessWindow::~ProcessWindow() {
    // The window manager and the event manager hold plain pointers to members of this object, so
    // both are told before the members are destroyed.
    if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Subtract(traceWindow_.get());
    if (timer_.manager) timer_.manager->Subtract(&timer_);
}

const char* ProcessWindow::SetCommand(const char* command) {
    const std::string given = command ? command : "";
    // 1023 characters are kept, 1024 give an empty command. Start then yields -1 without executing
    // anything, and Run returns -1.
    command_ = given.size() <= kCommandLimit ? given : "";
    return command_.c_str();
}

int ProcessWindow::TraceMode(int on) {
    // Stored before the call to Trace, which tests it: switching on leaves a line in the trace,
    // switching off leaves none.
    traceMode_ = on;
    Trace("TraceMode(%d)", on);
    return on;
}

void ProcessWindow::AddTrace(const std::string& line) {
    auto row = std::make_unique<UIW_STRING>(0, 0, 77, line, static_cast<int>(line.size()), 0, WOF_VIEW_ONLY);
    traceList_->SetCurrentRow(traceList_->Add(std::move(row)));
    traceList_->Event(UI_EVENT(S_CHANGED));
    UI_WINDOW_MANAGER* windows = window_manager();
    if (windows && !traceWindow_->OnScreen()) windows->Add(traceWindow_.get());
}

int ProcessWindow::Start() {
    Trace("TVKExec(\"%s\",\"%s\",%x)", command_, "", flags_);
    // The wait flag is masked out whatever SetFlags was given, because a blocking start would stop
    // the loop and with it the "Abort" button.
    processId_ = command_.empty() ? -1 : tvk::TVKexec(command_.c_str(), "", flags_ & ~tvk::kExecWait);
    traceWindow_->text = toolkit::format_text("Pid=%d : %s", processId_, command_);
    // The title object has a text of its own, so it is updated along with the window's.
    if (UI_WINDOW_OBJECT* title = traceWindow_->Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TITLE); }))
        title->text = traceWindow_->text;
    Trace("Processid=%d", processId_);
    return processId_;
}

int ProcessWindow::Run() {
    UI_WINDOW_MANAGER* windows = window_manager();
    UI_EVENT_MANAGER* events = windows ? windows->eventManager : nullptr;
    if (!events) return -2;
    events->Add(&timer_);
    timer_.Event(UI_EVENT(S_ADD_OBJECT, this));
    timer_.Event(UI_EVENT(D_ON));
    // Reset for each run, so that the same window can start its command again.
    processId_ = -1;
    started_ = false;
    const int result = modal_loop(*this, [this](const UI_EVENT& event) -> std::optional<int> {
        // Only untargeted events in the message result range are handled here; the others return
        // nullopt and leave the loop to treat them as usual.
        if (event.target || event.type < kFirstMessageResult || event.type > kLastMessageResult) return std::nullopt;
        if (const int code = Event(event)) return code;
        return std::nullopt;
    });
    timer_.Event(UI_EVENT(D_OFF));
    events->Subtract(&timer_);
    switch (result) {
    case PW_PROCESS_ENDED: return 0;
    case PW_START_FAILED: return -1;
    case 0: return -2;
    // PW_ABORT passes through here unchanged.
    default: return result;
    }
}

int ProcessWindow::Event(const UI_EVENT& event) {
    switch (event.type) {
    case PW_PROCESS_ENDED:
        return PW_PROCESS_ENDED;
    case PW_ABORT: {
        // TVKkill also reaps the child, so its id cannot answer for another process later.
        const int killed = tvk::TVKkill(processId_);
        Trace("TVKkill(%d)=%d", processId_, killed);
        return PW_ABORT;
    }
    case PW_START_FAILED:
        return PW_START_FAILED;
    case E_TIMER: {
        UI_EVENT_MANAGER* events = event_manager();
        if (!started_) {
            // Set before Start, so that a failed start is not tried again on the next tick.
            started_ = true;
            if (Start() < 1 && events) events->Put(UI_EVENT(PW_START_FAILED), Q_END);
        } else if (const int alive = tvk::TVKisalive(processId_); alive != 1) {
            Trace("Process has disappeared (TVKisalive(%d)=%d)", processId_, alive);
            if (events) events->Put(UI_EVENT(PW_PROCESS_ENDED), Q_END);
        }
        return event.type;
    }
    default:
        break;
    }
    const int code = MESSAGE_BOX::Event(event);
    const bool ctrlK = event.type == E_KEY && event.key == 'k' && (event.shiftState & S_CTRL);
    const bool ctrlClick = event.type == E_MOUSE && event.rawCode == kCtrlLeftPress;
    // The base class has already had the event by now, and its code is returned whether or not the
    // trace was toggled.
    if (ctrlK || ctrlClick) TraceMode(traceMode_ ? 0 : 1);
    return code;
}

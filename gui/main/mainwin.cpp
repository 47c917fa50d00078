#include "gui/main/mainwin.h"

#include "gui/kit/window_manager.h"
#include "gui/params/winhelp.h"

using namespace zkit;

namespace {
// The button that ends the program: a close request of the main window.
constexpr int kQuitButton = 145;
constexpr int kStatusBar = 221;
}  // namespace

MAIN_WINDOW::MAIN_WINDOW() : DTUI_WINDOW("WIN_MAIN", "WIN_MAIN", DTW_EXIT_ON_LOAD_ERROR | DTW_CENTER) {
    envEditor = std::make_unique<ENV_EDIT_WINDOW>();
    SetChildTextAndEvent(this, kQuitButton, Text("BTN_WZ_QUIT"), S_CLOSE);
    statusBar = dynamic_cast<DTUI_TVKSTATBAR*>(Get(kStatusBar));
    if (statusBar) {
        statusBar->SetStopEvent(CMD_STOP_RUN);
        statusBar->SetPrompt(DTUI_TVKSTATBAR::Text("PMT_RUNSTATUS"));
        statusBar->SetText("");
    }
}

MAIN_WINDOW::~MAIN_WINDOW() {
    // Windows that are gone leave the window manager by themselves.
    waitWindow.reset();
    waitMessage.reset();
    envEditor.reset();
}

void MAIN_WINDOW::Created() {
    if (UI_WINDOW_MANAGER* windows = window_manager()) windows->SetScreenWindow(this);
}

int MAIN_WINDOW::Quit() { return 1; }

int MAIN_WINDOW::Event(const UI_EVENT& event) {
    switch (event.type) {
    case CMD_ENV_EDIT:
        if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Add(envEditor.get());
        return event.type;
    case CMD_START:         // the work zone of the start directory opens here once the lifecycle is built
    case CMD_CANCEL_PASTE:  // no move or copy is pending before the item commands exist
    case CMD_STOP_RUN:      // nothing runs before the running of computations exists
        return event.type;
    default:
        return DTUI_WINDOW::Event(event);
    }
}

void MAIN_WINDOW::ShowWait(const char* titleKey, const char* textKey) {
    if (!waitWindow) waitWindow = std::make_unique<WAIT_WINDOW>("", "");
    waitWindow->Set(titleKey ? Text(titleKey) : nullptr, textKey ? Text(textKey) : nullptr);
}

void MAIN_WINDOW::StepWait() {
    if (waitWindow) waitWindow->Progress(0);
}

void MAIN_WINDOW::HideWait() {
    if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Subtract(waitWindow.get());
}

void MAIN_WINDOW::ShowWaitMessage(const char* text) {
    HideWaitMessage();
    waitMessage = std::make_unique<WAIT_MESSAGE_WINDOW>(text, this);
    if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Add(waitMessage.get());
}

void MAIN_WINDOW::HideWaitMessage() {
    if (!waitMessage) return;
    if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Subtract(waitMessage.get());
    waitMessage.reset();
}

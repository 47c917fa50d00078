// The main window of the work-zone manager. What stands here is its frame (the stored window
// WIN_MAIN with the status bar and the button that ends the program), the command codes the
// program sends it, the wait window and wait message it drives, and the environment editor it
// sets up; the menus, the item view, the work zone and the commands join it as they land.
#pragma once

#include <memory>

#include "gui/main/envedit.h"
#include "gui/main/statbar.h"
#include "gui/main/waitwin.h"
#include "gui/toolkit/dtwindow.h"

// Command codes of the main window.
enum : int {
    CMD_ENV_EDIT = 11078,     // show the environment editor (debug menu)
    CMD_CANCEL_PASTE = 11084, // cancel a pending move or copy of items (the Escape key)
    CMD_STOP_RUN = 11091,     // the status bar's stop button
    CMD_START = 11092,        // sent once start-up has made the window
};

class MAIN_WINDOW : public DTUI_WINDOW {
public:
    MAIN_WINDOW();
    ~MAIN_WINDOW() override;

    int Event(const zkit::UI_EVENT& event) override;
    // The main window becomes the window whose close asks to end the program.
    void Created() override;
    // 1 when the program may end now.
    virtual int Quit();

    // The wait window, made on first use; a null key leaves that text as it is.
    void ShowWait(const char* titleKey, const char* textKey);
    void StepWait();
    void HideWait();
    // The wait message inside the window's upper left corner, in place of any shown before.
    void ShowWaitMessage(const char* text);
    void HideWaitMessage();

    DTUI_TVKSTATBAR* statusBar = nullptr;            // child 221, null when the resource lacks it
    std::unique_ptr<WAIT_WINDOW> waitWindow;
    std::unique_ptr<WAIT_MESSAGE_WINDOW> waitMessage;
    std::unique_ptr<ENV_EDIT_WINDOW> envEditor;
};

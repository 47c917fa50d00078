// The entry of zonedesk: the application's main function over the kit's application object (a
// display and the kit's managers), the report hooks that show library errors in message boxes,
// the start-up window that runs the start-up steps one per step event, and the one event loop.
//
// Start-up, in this order: the hooks; the font options; the arguments ("-z DIR", or a directory
// or a file whose directory becomes the start directory); the program's own event manager (a
// queue of 100 events) and window manager in place of the kit's; the start-up window, whose
// steps then load the string files, the menu configuration, the window resources and the
// toolpath database, and make the main window. From then on the loop hands every event to the
// window manager, except the Escape key, which is the main window's command 11084 (unless a menu of
// the main window is open, which it closes); it ends on
// 1000 (the main window agreed to quit, or the exit event itself) or -3 (no window left).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/kit/display.h"
#include "gui/kit/event_manager.h"
#include "gui/kit/widgets.h"
#include "gui/kit/window_manager.h"
#include "gui/toolkit/managers.h"
#include "gui/toolkit/msgbox.h"

class MAIN_WINDOW;

// The step event of the start-up window (the kit's timer code).
inline constexpr int kStepEvent = zkit::E_TIMER;

class UI_APPLICATION {
public:
    // The kit's managers are taken over: those handed as owned are deleted when Main replaces
    // them, the others (a test's) are only left unused. Their input devices move to the
    // program's event manager.
    UI_APPLICATION(zkit::UI_DISPLAY* display, zkit::UI_EVENT_MANAGER* eventManager,
                   zkit::UI_WINDOW_MANAGER* windowManager, std::vector<std::string> args);
    UI_APPLICATION(zkit::UI_DISPLAY* display, std::unique_ptr<zkit::UI_EVENT_MANAGER> eventManager,
                   std::unique_ptr<zkit::UI_WINDOW_MANAGER> windowManager, std::vector<std::string> args);
    ~UI_APPLICATION();
    UI_APPLICATION(const UI_APPLICATION&) = delete;
    UI_APPLICATION& operator=(const UI_APPLICATION&) = delete;

    // The whole life of the program: 0 when the loop ended; 1 when TVKHOME is not set. The
    // critical reports of start-up end the process with 1.
    int Main();

    zkit::UI_DISPLAY* display;
    zkit::UI_EVENT_MANAGER* eventManager;    // the kit's, then the program's
    zkit::UI_WINDOW_MANAGER* windowManager;  // likewise
    std::vector<std::string> args;           // the command line, the program's name first
    // Called once the log file is known (start-up step 4): the program points its console at it
    // and answers true. Unset (tests): the console stays where it is.
    std::function<bool(const std::string& logPath)> attachConsole;
    // Draws the screen at once (the terminal draws otherwise only while the loop waits for input).
    // Unset: nothing is drawn but by the display itself.
    std::function<void()> repaint;

private:
    void UseOwnManagers();

    std::unique_ptr<zkit::UI_EVENT_MANAGER> kitEvents_;
    std::unique_ptr<zkit::UI_WINDOW_MANAGER> kitWindows_;
    std::unique_ptr<ZEVENT_MANAGER> events_;
    std::unique_ptr<ZWINDOW_MANAGER> windows_;
};

// The error system of the program: message boxes once start-up gave it the window manager. Its
// log entries go where the console goes once the console is the log, so that both share the file.
class ZONEDESK_ERROR_SYSTEM : public MSGBOX_ERROR_SYSTEM {
public:
    int Log(int flags, const char* title, const char* text) override;
    bool consoleIsLog = false;
};
ZONEDESK_ERROR_SYSTEM& app_error_system();
// The main window once start-up step 18 made it, else null.
MAIN_WINDOW* main_window();
// The screen drawn now, through the application's repaint: the start-up steps and the wait
// window's spinner show as they go, though the queue is never empty meanwhile.
void app_repaint();

// Report hooks: a box titled "TARVEK Menu - Fatal Error" with "Abort", then exit code 1; a box
// titled "TARVEK Menu - System Error" with "Continue", then back to the caller. Without a window
// manager the message goes to the standard error stream.
[[noreturn]] void app_fatal_error(const char* message);
void app_system_error(const char* message);
// 0, or 12 when the argument names nothing that exists, or the result of the directory change.
// A directory is changed to; a file's directory becomes the current one.
int app_change_dir(const char* argument);
// The window manager's exit function: 1000 when the main window agrees to quit (or does not
// exist yet), else -7.
int app_exit_query();
// The log file: $HOME/zonedesk.log, else zonedesk.log in the current directory.
std::string app_log_path();
// False after a line on the standard error stream when TVKHOME is not set: nothing may read the
// environment chain without it.
bool app_home_set();

// The intro window: a title, a frame, the picture (or the version label without one) and a line
// for the step texts. Each step event runs one step (the target's, when one is given).
class SPLASH_WINDOW : public zkit::UIW_WINDOW {
public:
    SPLASH_WINDOW(const char* pictureName, zkit::UI_WINDOW_OBJECT* stepTarget);
    // Puts the window on the screen, lets it be drawn, then queues the first step event.
    void Show();
    void SetStepText(const char* text);
    // The step event runs a step; -2 takes the window off the screen, else the next is queued.
    int Event(const zkit::UI_EVENT& event) override;
    // -7 go on, -2 finished.
    virtual int Step() { return zkit::S_REFUSED; }

    zkit::UIW_IMAGE* picture = nullptr;   // null when there is none
    zkit::UIW_PROMPT* stepLine = nullptr;
    zkit::UI_WINDOW_OBJECT* stepTarget;   // not owned, may be null

protected:
    void QueueStep();
};

class STARTUP_WINDOW : public SPLASH_WINDOW {
public:
    STARTUP_WINDOW();
    // The start-up steps, one every second call.
    int Step() override;

    int counter = 0;
};

#include "gui/main/wintro.h"

#include <sys/stat.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "docgen/genrun.h"
#include "foundation/catalogues.h"
#include "foundation/expand.h"
#include "foundation/messages.h"
#include "foundation/modstate.h"
#include "foundation/tvkerr.h"
#include "gui/main/mainwin.h"
#include "gui/main/statbar.h"
#include "gui/params/pg.h"
#include "gui/toolkit/dthelp.h"
#include "gui/toolkit/dtwindow.h"
#include "gui/toolkit/fonts.h"
#include "gui/toolkit/znctools.h"
#include "helpers/filefns.h"
#include "helpers/menulog.h"
#include "helpers/menutools.h"
#include "helpers/strtable.h"
#include "model/cfgdbase.h"
#include "model/tpparams.h"

using namespace zkit;

namespace {

// What start-up leaves for the rest of the program.
struct ProgramState {
    std::unique_ptr<MAIN_WINDOW> mainWindow;
    std::function<bool(const std::string&)> attachConsole;
    std::function<void()> repaint;
};

ProgramState& program() {
    static ProgramState state;
    return state;
}

// The queue of the program's event manager.
constexpr int kQueueSize = 100;
// The picture's frame and title, and the line of the step texts below it.
constexpr int kFrameColumns = 2;
constexpr int kFrameLines = 3;
// The window without a picture: its client area and the version label.
constexpr int kPlainColumns = 30;
constexpr int kPlainLines = 3;

void reset_program_state() {
    program().mainWindow.reset();
    program().attachConsole = nullptr;
    program().repaint = nullptr;
    ZONEDESK_ERROR_SYSTEM& errors = app_error_system();
    errors.SetLogFile(nullptr);
    errors.windowManager = nullptr;
    errors.consoleIsLog = false;
}

const bool state_registered =
    tvk::register_module_state("gui/main/wintro", reset_program_state, tvk::ResetOrder::program);

// The critical report of a start-up step: the box, then the end of the process with 1.
[[noreturn]] void critical(const char* title, const char* format, const std::string& name) {
    app_error_system().Report(ERS_CRITICAL, ZMB_OK, title, format, name);
    std::exit(1);  // the error system ends the process itself; this only says so
}

[[noreturn]] void critical_no_file(const std::string& name) {
    critical(string_table().Text("ERROR SYSTEM", "ERT_CRITICAL", 1), string_table().Text("ERROR SYSTEM", "ERR_NOFILE", 1),
             name);
}

// A string file of the language in TVKLANG; no string file is loaded yet, so the texts are fixed.
void load_strings(const char* name) {
    std::string file = name;
    std::vector<char> buffer(kPathLimit + 1, '\0');
    if (file.size() < buffer.size()) {
        std::copy(file.begin(), file.end(), buffer.begin());
        // An undefined TVKLANG leaves its reference, and the file is not found.
        expchaine_str(buffer.data(), static_cast<int>(buffer.size()));
        file = buffer.data();
    }
    if (string_table().Open(file.c_str()) != 0) critical("Critical Error", "Program file not found: %s", file);
}

// "?TXT/<name>" found along its path list, or empty.
std::string find_text_file(const std::string& name) {
    const std::string reference = "?TXT/" + name;
    if (reference.size() > kPathLimit) return "";
    std::vector<char> buffer(kPathLimit + 1, '\0');
    std::copy(reference.begin(), reference.end(), buffer.begin());
    if (find_in_path(buffer.data(), static_cast<int>(buffer.size())) != 0 || file_missing_or_dir(buffer.data())) return "";
    return buffer.data();
}

// A message box of the report hooks; false without a window manager to show it.
bool hook_box(const char* title, const char* button, const char* message) {
    if (!window_manager() || !event_manager()) return false;
    ZGP_MESSAGE_BOX box(title, "EXCLAMATION", "%s", message ? message : "");
    box.AddButton(button, 1, 1);
    box.DoModal();
    return true;
}

// What Main sets up for its run (the report hooks, the program's state), undone when it ends.
struct RunScope {
    report_hook error = error_hook;
    report_hook fatal = fatal_hook;
    ERROR_SYSTEM* windowErrors = DTUI_WINDOW::errorSystem;
    ~RunScope() {
        program().mainWindow.reset();
        program().attachConsole = nullptr;
        program().repaint = nullptr;
        app_error_system().windowManager = nullptr;
        DTUI_WINDOW::errorSystem = windowErrors;
        error_hook = error;
        fatal_hook = fatal;
    }
};

}  // namespace

int ZONEDESK_ERROR_SYSTEM::Log(int flags, const char* title, const char* text) {
    if (!consoleIsLog) return MSGBOX_ERROR_SYSTEM::Log(flags, title, text);
    if (!LogName()) return 0;
    std::fprintf(stderr, "%s - %s\n\n", title ? title : "", text ? text : "");
    std::fflush(stderr);
    return 0;
}

ZONEDESK_ERROR_SYSTEM& app_error_system() {
    static ZONEDESK_ERROR_SYSTEM errors;
    return errors;
}

MAIN_WINDOW* main_window() { return program().mainWindow.get(); }

void app_repaint() {
    if (program().repaint) program().repaint();
}

void app_fatal_error(const char* message) {
    // A fatal error while its box is shown ends at once.
    static bool showing = false;
    if (!showing) {
        showing = true;
        if (hook_box("TARVEK Menu - Fatal Error", "Abort", message)) std::exit(1);
    }
    std::fprintf(stderr, "%s\n", message ? message : "");
    std::exit(1);
}

void app_system_error(const char* message) {
    if (!hook_box("TARVEK Menu - System Error", "Continue", message)) std::fprintf(stderr, "%s\n", message ? message : "");
}

int app_change_dir(const char* argument) {
    if (!argument) return 12;
    std::string path = argument;
    std::replace(path.begin(), path.end(), '\\', '/');
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return 12;
    if (S_ISDIR(status.st_mode)) return dir_change(path.c_str());
    // A file: its directory. There are no drives here, so a name without a separator lies in the
    // current directory already.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return 0;
    return dir_change(slash == 0 ? "/" : path.substr(0, slash).c_str());
}

int app_exit_query() {
    // Before the main window exists nothing is lost by ending.
    MAIN_WINDOW* main = main_window();
    return !main || main->Quit() ? L_EXIT : S_REFUSED;
}

std::string app_log_path() {
    const char* home = std::getenv("HOME");
    return path_join3(home && *home ? std::string(home) : dir_current(), "zonedesk.log");
}

bool app_home_set() {
    const char* home = std::getenv("TVKHOME");
    if (home && *home) return true;
    std::fprintf(stderr, "zonedesk: the environment variable TVKHOME (the installation directory) is not set\n");
    return false;
}

UI_APPLICATION::UI_APPLICATION(UI_DISPLAY* shown, UI_EVENT_MANAGER* events, UI_WINDOW_MANAGER* windows,
                               std::vector<std::string> arguments)
    : display(shown), eventManager(events), windowManager(windows), args(std::move(arguments)) {}

UI_APPLICATION::UI_APPLICATION(UI_DISPLAY* shown, std::unique_ptr<UI_EVENT_MANAGER> events,
                               std::unique_ptr<UI_WINDOW_MANAGER> windows, std::vector<std::string> arguments)
    : UI_APPLICATION(shown, events.get(), windows.get(), std::move(arguments)) {
    kitEvents_ = std::move(events);
    kitWindows_ = std::move(windows);
}

UI_APPLICATION::~UI_APPLICATION() {
    // The windows go before the managers that show them.
    program().mainWindow.reset();
    windows_.reset();
    events_.reset();
}

void UI_APPLICATION::UseOwnManagers() {
    std::vector<UI_DEVICE*> devices;
    for (int type : {DEVICE_KEYBOARD, DEVICE_MOUSE, DEVICE_TIMER})
        while (UI_DEVICE* device = eventManager ? eventManager->GetDevice(type) : nullptr) {
            eventManager->Subtract(device);
            devices.push_back(device);
        }
    kitWindows_.reset();
    kitEvents_.reset();
    events_ = std::make_unique<ZEVENT_MANAGER>(display, kQueueSize);
    windows_ = std::make_unique<ZWINDOW_MANAGER>(display, events_.get());
    for (UI_DEVICE* device : devices) events_->Add(device);
    windows_->exitFunction = [](UI_WINDOW_MANAGER&, const UI_EVENT&) { return app_exit_query(); };
    eventManager = events_.get();
    windowManager = windows_.get();
}

int UI_APPLICATION::Main() {
    if (!app_home_set()) return 1;
    // The classes of the object table's rows that this program gives, before any window is read.
    register_main_window_classes();
    RegisterParameterClasses();
    register_file_button_classes();

    RunScope run;
    fatal_hook = app_fatal_error;
    error_hook = app_system_error;

    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    SetFonts(static_cast<int>(args.size()), argv.data());

    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] != "-z") {
            app_change_dir(args[i].c_str());
            continue;
        }
        if (i + 1 >= args.size()) {
            std::fputs("Directory argument needed for -z option.\n", stderr);
            continue;
        }
        const std::string& value = args[++i];
        if (app_change_dir(value.c_str()) != 0) std::fprintf(stderr, "Error changing to directory '%s'.\n", value.c_str());
    }
    // The menu log opens where its first line is written: here, never in a work zone opened later.
    menu_logf(MENU_LOG_INFO, "zonedesk: start directory %s\n", dir_current());

    UseOwnManagers();
    program().attachConsole = attachConsole;
    program().repaint = repaint;

    auto startup = std::make_unique<STARTUP_WINDOW>();
    startup->Show();
    for (;;) {
        UI_EVENT event;
        eventManager->Get(event, Q_WAIT);
        MAIN_WINDOW* main = main_window();
        if (event.type == E_KEY && event.rawCode == K_ESCAPE && !(main && main->MenuOpen())) {
            // No window sees it: it cancels a pending move or copy of items. An open menu of the
            // main window takes it instead, and closes.
            if (main) main->Event(UI_EVENT(CMD_CANCEL_PASTE));
            continue;
        }
        const int code = windowManager->Event(event);
        if (code == L_EXIT || code == S_NO_WINDOW) break;
    }
    return 0;
}

SPLASH_WINDOW::SPLASH_WINDOW(const char* pictureName, UI_WINDOW_OBJECT* target) : stepTarget(target) {
    Add(std::make_unique<UIW_TITLE>("TARVEK"));
    Add(std::make_unique<UIW_BORDER>());
    const std::string path = pictureName ? find_text_file(std::string(pictureName) + ".bmp") : "";
    if (!path.empty()) {
        auto image = std::make_unique<UIW_IMAGE>(0, 0, 0, 0, path, WOF_VIEW_ONLY);
        if (image->Loaded()) picture = Add(std::move(image));
    }
    int columns = kPlainColumns;
    int lines = kPlainLines;
    if (picture) {
        // The picture's size in cells of the display, and a line for the step texts below it.
        const UI_DISPLAY* d = current_display();
        const int cw = std::max(1, d ? d->cellWidth : 1);
        const int ch = std::max(1, d ? d->cellHeight : 1);
        columns = (picture->imageWidth + cw - 1) / cw;
        const int pictureLines = (picture->imageHeight + ch - 1) / ch;
        picture->region = {0, 0, columns - 1, pictureLines - 1};
        lines = pictureLines + 1;
        stepLine = Add(std::make_unique<UIW_PROMPT>(0, pictureLines, ""));
    } else {
        stepLine = Add(std::make_unique<UIW_PROMPT>(0, 0, ""));
        Add(std::make_unique<UIW_PROMPT>(15, 2, "TARVEK V 96.1"));
    }
    region = {0, 0, columns + kFrameColumns - 1, lines + kFrameLines - 1};
    if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Center(this);
}

void SPLASH_WINDOW::Show() {
    if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Add(this);
    ProcessPendingEvents();
    app_repaint();
    QueueStep();
}

void SPLASH_WINDOW::SetStepText(const char* text) {
    stepLine->Information(I_SET_TEXT, const_cast<char*>(text));
    app_repaint();
}

void SPLASH_WINDOW::QueueStep() {
    // Aimed at this window: whatever else comes to the front, the steps go on.
    UI_EVENT step(kStepEvent);
    step.target = this;
    if (UI_EVENT_MANAGER* events = event_manager()) events->Put(step, Q_END);
}

int SPLASH_WINDOW::Event(const UI_EVENT& event) {
    if (event.type != kStepEvent) return UIW_WINDOW::Event(event);
    const int result = stepTarget ? stepTarget->Event(event) : Step();
    if (result == E_NONE) {
        if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Subtract(this);
    } else {
        QueueStep();
    }
    return result;
}

STARTUP_WINDOW::STARTUP_WINDOW() : SPLASH_WINDOW("tarvek", nullptr) { DTUI_WINDOW::errorSystem = &app_error_system(); }

int STARTUP_WINDOW::Step() {
    switch (++counter) {
    case 2:
        SetStepText("Setting system parameters...");
        std::setlocale(LC_NUMERIC, "C");
        break;
    case 4: {
        SetStepText("Initialising the error system...");
        ZONEDESK_ERROR_SYSTEM& errors = app_error_system();
        errors.windowManager = window_manager();
        const std::string log = app_log_path();
        // A log that cannot be opened leaves the error system without one.
        if (log.size() > kPathLimit)
            std::fprintf(stderr, "zonedesk: the log file %s is longer than %zu characters: no log\n", log.c_str(),
                         kPathLimit);
        else if (errors.SetLogFile(log.c_str()) && errors.LogName() && program().attachConsole)
            errors.consoleIsLog = program().attachConsole(log);
        break;
    }
    case 6:
        SetStepText("Loading strings #1...");
        load_strings("menu97-1.$TVKLANG");
        break;
    case 8:
        SetStepText("Loading strings #2...");
        load_strings("menu97-2.$TVKLANG");
        unescape_catalogue(text_catalogue());
        break;
    case 10:
        SetStepText("Initialising application data...");
        if (zcfg_dbase().Load("menu97.cfg") != 0) critical_no_file("menu97.cfg");
        break;
    case 12: {
        SetStepText("Setting default storage...");
        const std::string name = zcfg_dbase().Get("ZNDATFILE");
        const std::string path = find_text_file(name);
        if (path.empty()) critical_no_file(name);
        DTUI_ResourceFile(path.c_str(), DTW_WARN_ON_LOAD_ERROR);
        break;
    }
    case 14:
        SetStepText("Initialising toolpath database...");
        if (tp_command_config().Open("tpinfo97.cfg") != 0) critical_no_file("tpinfo97.cfg");
        // The toolpaths' comments are evaluated by the document generator.
        geninfo_install_toolpath_hooks();
        break;
    case 16:
        if (!env_switch_on("TVKUSEHELP")) break;
        SetStepText("Initialising the help system...");
        // A missing help file leaves the program without help, silently.
        DTUI_HELP_Start();
        break;
    case 18: {
        SetStepText("Creating application main window...");
        program().mainWindow = std::make_unique<MAIN_WINDOW>();
        MAIN_WINDOW* main = program().mainWindow.get();
        if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Add(main);
        UI_EVENT start(CMD_START);
        start.target = main;
        if (UI_EVENT_MANAGER* events = event_manager()) events->Put(start, Q_END);
        return E_NONE;
    }
    default: break;
    }
    return S_REFUSED;
}

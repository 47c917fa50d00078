// Window and dialog bases: a window read by name from the window resource file with its texts
// looked up through three text groups, the modal dialog with its own loop and the dialog that
// handles its buttons in its event handler; the process-wide resource file; object-state helpers.
//
// Derived windows: the constructors below call SetTextGroups, SetButtons and Load while the
// object is still of the base class, so overrides of those in a derived class do not run from
// them. A derived window whose override matters calls it again at the end of its own constructor.
#pragma once

#include <string>

#include "gui/kit/object.h"
#include "gui/toolkit/errsys.h"
#include "helpers/format.h"

namespace zkit {
class UI_WINDOW_MANAGER;
}

// Bits of DTUI_WINDOW::flags.
enum : int {
    DTW_WARN_ON_LOAD_ERROR = 1,   // a failed load prints a warning; loading stops
    DTW_EXIT_ON_LOAD_ERROR = 2,   // a failed load prints an error; the process ends with 1
    DTW_CENTER = 4,               // centred on the screen when the text groups are set
};

// Message values of the dialog buttons.
enum : int {
    DTUI_OK_EVENT = 10001,
    DTUI_CANCEL_EVENT = 10002,
    DTUI_HELP_EVENT = 10003,
    DTUI_FOURTH_EVENT = 10004,
};

class DTUI_WINDOW : public zkit::UIW_WINDOW {
public:
    DTUI_WINDOW(const char* name, const char* textGroup, int flags);
    DTUI_WINDOW(int left, int top, int width, int height, const char* textGroup, int flags);

    // -10 (now on the screen) also calls Created.
    int Event(const zkit::UI_EVENT& event) override;
    virtual void SetTextGroups();
    virtual void Created() {}
    // Queues -400 with the window, then -11: the window leaves the screen; it is not deleted.
    virtual void Close();
    // 1 when the window was read, else 0.
    virtual int Load(const char* name);

    // key in the own group, else "GENERIC", else "ERROR SYSTEM" (the key itself when missing).
    const char* Text(const char* key) const { return GroupText(textGroup, key); }
    // The same lookup for a text group of any object (a null group: "GENERIC" first).
    static const char* GroupText(const char* group, const char* key);
    // The message formatted (checked; at most 1023 characters) and reported through the error
    // system; without one it is printed as "ErrorSystem: %s\n" and the answer is -1.
    template <typename... Args>
    int Message(int level, int buttons, const char* title, const char* format, const Args&... args) {
        if (!format) return Show(level, buttons, title, "!! Internal error - null format given !!");
        return Show(level, buttons, title, toolkit::message_text(toolkit::format_text(format, args...)));
    }

    // Sets a non-null text (request 12), then the state; null objects are left. The object.
    static zkit::UI_WINDOW_OBJECT* SetObjectState(zkit::UI_WINDOW_OBJECT* object, const char* text, int state);
    static zkit::UI_WINDOW_OBJECT* SetObjectMessage(zkit::UI_WINDOW_OBJECT* object, const char* text, int value, int state);

    // The error system that messages go through; null until the application sets it.
    static ERROR_SYSTEM* errorSystem;

    int flags;
    const char* textGroup;     // not owned, may be null
    const char* genericGroup = nullptr;
    const char* errorGroup = nullptr;

protected:
    int Show(int level, int buttons, const char* title, const std::string& message);
    // The help of the window's help context through the installed help system.
    void ShowHelp();
    // Takes the object of that number out of the window and deletes it.
    void RemoveNumbered(int number);
    // Texts and message values of BTN_OK, BTN_CANCEL and BTN_HELP.
    void SetDialogButtons();
};

template <typename... Args>
int DTUI_ErrorBoxEx(DTUI_WINDOW* window, int buttons, const char* key, const Args&... args) {
    return window->Message(2, buttons, window->Text("ERT_ERROR"), window->Text(key), args...);
}
template <typename... Args>
int DTUI_ErrorBox(DTUI_WINDOW* window, const char* key, const Args&... args) {
    return DTUI_ErrorBoxEx(window, 1, key, args...);
}
template <typename... Args>
int DTUI_WarningBoxEx(DTUI_WINDOW* window, int buttons, const char* key, const Args&... args) {
    return window->Message(1, buttons, window->Text("ERT_WARNING"), window->Text(key), args...);
}
template <typename... Args>
int DTUI_WarningBox(DTUI_WINDOW* window, const char* key, const Args&... args) {
    return DTUI_WarningBoxEx(window, 1, key, args...);
}

class DTUI_MODAL_DIALOG : public DTUI_WINDOW {
public:
    DTUI_MODAL_DIALOG(const char* name, const char* textGroup, int flags);
    DTUI_MODAL_DIALOG(int left, int top, int width, int height, const char* textGroup, int flags);

    // The button set-up; it does not repeat the text groups.
    void SetTextGroups() override { SetButtons(); }
    virtual void SetButtons() { SetDialogButtons(); }
    virtual int OkPressed() { return CanClose() ? 1 : 0; }
    virtual int CancelPressed() { return 1; }
    // Shows the help of the window's help context; 0 (the dialog stays).
    virtual int HelpPressed();
    virtual int CanClose() { return 1; }

    // 1 OK, 2 Cancel, 4 Help, 8 the fourth button (10004), 0 when closed by other means.
    int DoModal();

private:
    void MakeModal();
};

class DTUI_DIALOG : public DTUI_WINDOW {
public:
    DTUI_DIALOG(const char* name, const char* textGroup, int flags);

    // 10001, 10002 and 10003 call OkPressed, CancelPressed and HelpPressed.
    int Event(const zkit::UI_EVENT& event) override;
    virtual int OkPressed();
    virtual int CancelPressed();
    virtual int HelpPressed();
};

// The path of the current resource file after opening `path` read-only unless it is already the
// current one and was read (a null path changes nothing). A file that cannot be read prints
// "Warning - error finding file '%s'\n" (flags 1) or "Error - error finding file '%s'\n" and
// ends the process with 1 (flags 2); the path becomes the current one all the same.
const char* DTUI_ResourceFile(const char* path, int flags);
// No resource file, no default storage (tests).
void DTUI_ResourceFile_reset();

// 1 after giving a button its value and the send-message flag (send non-zero) or taking the flag
// away; 0 for a null object.
int ZSetMessage(zkit::UI_WINDOW_OBJECT* object, int value, int send);
// 1 normal, 2 greyed, 3 view only; other states change nothing.
void ZSetState(zkit::UI_WINDOW_OBJECT* object, int state);
// 0 for a null manager or window, or a window that could not be read; else centred, added, 1.
int ZAddObject(zkit::UI_WINDOW_MANAGER* windowManager, zkit::UIW_WINDOW* window);

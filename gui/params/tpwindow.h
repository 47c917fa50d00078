// Parameter windows and popup buttons. A TpParametersWindow is a modal dialog of parameter groups
// with one working toolpath record: it passes the action codes to its groups, stores a group and
// reloads them all after each change, and on Cancel goes back to the level, record and summary it
// had when it was shown. A POPUP_BUTTON in a group opens such a window (a "PWIN_..." resource) on
// the same record: OK stores the popup's groups into the outer record and reloads the outer
// window; Cancel reloads the popup from the record, dropping what was typed.
#pragma once

#include <memory>
#include <string>

#include "gui/params/pg.h"
#include "gui/toolkit/dtbutton.h"
#include "gui/toolkit/dtwindow.h"
#include "model/toolpath.h"

// The event a popup button sends itself when pressed.
inline constexpr int POPUP_BUTTON_PRESSED = 11101;

// Registers the parameter classes before the window below it reads its resource.
struct PARAMETER_CLASSES_FIRST {
    PARAMETER_CLASSES_FIRST() { RegisterParameterClasses(); }
};

class TpParametersWindow : private PARAMETER_CLASSES_FIRST, public DTUI_MODAL_DIALOG {
public:
    static constexpr std::size_t kSummaryMax = 80;

    // Loads the resource (texts of WIN_TP_PARAMETERS), takes out the maximize and system buttons,
    // tells the groups the window is built, and titles it with its own text.
    explicit TpParametersWindow(const char* name);

    void* Information(int request, void* data, int objectId = 0) override;
    // Shown: the level, record and summary are saved for Cancel. Laid out: the OK and Cancel
    // buttons are spread over the width (ButtonSplit).
    int Event(const zkit::UI_EVENT& event) override;
    int OkPressed() override { return 1; }
    int CancelPressed() override { return Restore(); }

    virtual void SendEventToChildren(const zkit::UI_EVENT& event);
    virtual void Broadcast(int request, void* argument);
    // Where OK ends and Cancel begins, as a share of the width less 16; 0 leaves the buttons.
    virtual double ButtonSplit() const { return 0.5; }
    // Cancel: the saved level to the groups, the saved record loaded, the saved summary; 1.
    int Restore();
    // The OK and Cancel buttons laid out for the window's width.
    void LayoutButtons();
    // The first direct child that is a button of that class name, or null.
    static zkit::UI_WINDOW_OBJECT* FindChildByClass(zkit::UIW_WINDOW* window, const char* className);

    TOOLPATH_RECORD& WorkingRecord() { return working; }
    const std::string& Summary() const { return summary; }
    int SavedLevel() const { return savedLevel; }

protected:
    std::string summary;      // at most 80 characters
    TOOLPATH_RECORD working;  // the record the groups load from and store into
    int savedLevel = CHANGE_LEVEL_NONE;
    TOOLPATH_RECORD saved;
    std::string savedSummary;

private:
    int HighestLevel();
};

class POPUP_BUTTON : public DTUI_BUTTON {
public:
    POPUP_BUTTON(int left, int top, int width, const char* text, const char* bitmap, unsigned buttonFlags,
                 unsigned flags);
    explicit POPUP_BUTTON(const zkit::UIW_BUTTON& stored);
    ~POPUP_BUTTON() override;
    // The object-table function of its type id.
    static const zkit::UI_NEW_FUNCTION New;

    // The action codes to the window (a disabled button neither stores nor validates it), and the
    // requests PBR_* of pg.h.
    void* Information(int request, void* data, int objectId = 0) override;
    // POPUP_BUTTON_PRESSED runs the window on the root window's record.
    int Event(const zkit::UI_EVENT& event) override;

    void Bind(PG* owner, int eventCode);
    // The window's summary as the button's text, when there is one.
    void ShowSummary();
    TpParametersWindow* Window() const { return window_; }
    PG* Owner() const { return owner_; }

private:
    // A window the button made (PBR_CREATE_WINDOW) is its own; one it is given (PBR_SET_WINDOW)
    // stays its maker's, who may give it another in its place.
    void SetWindow(TpParametersWindow* window, bool own);

    PG* owner_ = nullptr;                        // the group told after OK
    TpParametersWindow* window_ = nullptr;       // the popup window
    std::unique_ptr<TpParametersWindow> owned_;  // the window the button made, if any
    int eventCode_ = 0;                          // the event sent to the owner after OK
};

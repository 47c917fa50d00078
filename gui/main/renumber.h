// The renumbering dialog (WIN_RENUMBER): all toolpaths, or those whose numbers lie in a range,
// get consecutive numbers from a first one. The main window fills the range from the selection;
// the dialog refuses a first number that would run into the numbers around the range.
#pragma once

#include "gui/toolkit/dtwindow.h"

struct RENUMBER_RANGE {
    int specified = 0;  // 1: only From..To; 0: all toolpaths
    int From = 0;
    int To = 0;         // 0: no upper end
    int First = 0;      // 0: not given
    int before = 0;     // the last toolpath before the first selected one
    int after = 0;      // the first unselected toolpath after the first selected one
    int count = 0;      // the selected toolpaths
    int last = 0;       // the last toolpath of the list
};

// The radio buttons' events.
enum : int {
    RENUM_ALL_EVENT = 10101,
    RENUM_SPECIFIED_EVENT = 10102,
};

class RENUMBER_WINDOW : public DTUI_MODAL_DIALOG {
public:
    RENUMBER_WINDOW();
    using DTUI_MODAL_DIALOG::Get;

    // Every text of the window, with the buttons.
    void SetButtons() override;
    int Event(const zkit::UI_EVENT& event) override;
    // 1 to accept; 0 after the error box ERR_BADRANGE or ERR_BADFIRST.
    int CanClose() override;
    // Both 1; a null range does nothing.
    int Set(const RENUMBER_RANGE* range);
    int Get(RENUMBER_RANGE* range) const;

    zkit::UI_WINDOW_OBJECT* fromPrompt = nullptr;   // 11
    zkit::UI_WINDOW_OBJECT* toPrompt = nullptr;     // 12
    zkit::UI_WINDOW_OBJECT* from = nullptr;         // 9
    zkit::UI_WINDOW_OBJECT* to = nullptr;           // 8
    zkit::UI_WINDOW_OBJECT* first = nullptr;        // 7
    zkit::UI_WINDOW_OBJECT* all = nullptr;          // 3, RAD_ALL
    zkit::UI_WINDOW_OBJECT* specified = nullptr;    // 4, RAD_SPECIFIED

private:
    // The range's prompts and fields: 1 normal, 2 greyed.
    void SetRangeState(int state);

    int before_ = 0, after_ = 0, count_ = 0, last_ = 0;
};

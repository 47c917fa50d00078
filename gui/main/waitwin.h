// The wait window (a title, a message and a spinner that lets the screen breathe while the main
// window loads, saves or checks a work zone) and the one-line wait message placed inside the
// main window's upper left corner.
#pragma once

#include "gui/kit/widgets.h"
#include "gui/toolkit/dtwindow.h"

class WAIT_WINDOW : public DTUI_DIALOG {
public:
    // The spinner's frames, shown in turn.
    static constexpr const char* kFrames[] = {"|", "/", "-", "\\"};

    WAIT_WINDOW(const char* title, const char* message);

    // Sets what is given (a null text is left as it is), puts the window on the screen when it
    // is not there, and steps the spinner.
    void Set(const char* title, const char* message);
    // reset: the spinner empty and its count 0; else the next frame. Then the queued events run
    // for a moment.
    void Progress(int reset);

    zkit::UI_WINDOW_OBJECT* messageField;  // child 4, null when the resource lacks it
    zkit::UI_WINDOW_OBJECT* spinnerField;  // child 5, likewise
    int counter = 0;                       // steps since the last reset

private:
    void SetTitle(const char* title);
};

class WAIT_MESSAGE_WINDOW : public zkit::UIW_WINDOW {
public:
    // Inside the parent's upper left corner, or at the screen's without a parent.
    WAIT_MESSAGE_WINDOW(const char* text, zkit::UI_WINDOW_OBJECT* parent);

    zkit::UIW_TEXT* textField;  // a child
};

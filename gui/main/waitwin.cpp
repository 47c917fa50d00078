/*
 * Puts up two notices for long work: a dialog read from the resource WIN_WAIT and a bordered
 * single line built in code. The dialog's field pointers are looked up once in the constructor,
 * and Set and Progress write through them later. Each Progress call ends by repainting and pumping
 * events, so the window is drawn while its caller is still busy.
 */
#include "gui/main/waitwin.h"

#include <cstring>
#include <memory>

#include "gui/kit/window_manager.h"
#include "gui/main/wintro.h"
#include "gui/params/winhelp.h"
#include "gui/toolkit/managers.h"

using namespace zkit;

namespace {
// The kit's text flags of the message: whole length, no wrap.
constexpr unsigned kMessageTextFlags = 1 | 512;
}  // namespace

WAIT_WINDOW::WAIT_WINDOW(const char* title, const char* message)
    : DTUI_DIALOG("WIN_WAIT", nullptr, DTW_EXIT_ON_LOAD_ERROR | DTW_CENTER) {
    for (int number : {static_cast<int>(NUMID_MAXIMIZE), static_cast<int>(NUMID_MINIMIZE), static_cast<int>(NUMID_SYSTEM)})
        RemoveNumbered(number);
    // The fields are the resource's; setting the text of a missing one does nothing.
    messageField = Get(4);
    spinnerField = Get(5);
    SetTitle(title);
    SetObjectText(messageField, message);
    SetObjectText(spinnerField, "");
}

void WAIT_WINDOW::SetTitle(const char* title) {
    if (!title) return;
    if (UI_WINDOW_OBJECT* line = Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TITLE); }))
        SetObjectText(line, title);
}

void WAIT_WINDOW::Set(const char* title, const char* message) {
    SetTitle(title);
    SetObjectText(messageField, message);
    // Set may be called again for each new message, so the window is added only when the manager
    // does not hold it yet.
    if (UI_WINDOW_MANAGER* windows = window_manager(); windows && !windows->Holds(this)) windows->Add(this);
    Progress(1);
}

void WAIT_WINDOW::Progress(int reset) {
    if (reset) {
        counter = 0;
        SetObjectText(spinnerField, "");
    } else {
        // At count 5 the remainder is 1, which shows "/"; the divisor must match the length of
        // kFrames.
        SetObjectText(spinnerField, kFrames[counter % 4]);
        ++counter;
    }
    app_repaint();
    // Event handlers can run inside this call, in the middle of the caller's work.
    if (UI_WINDOW_MANAGER* windows = window_manager()) ZPumpEvents(windows, 100);
}

WAIT_MESSAGE_WINDOW::WAIT_MESSAGE_WINDOW(const char* text, UI_WINDOW_OBJECT* parent) {
    Add(std::make_unique<UIW_BORDER>());
    const int length = static_cast<int>(std::strlen(text ? text : ""));
    // The frame takes a cell on each side of the text.
    if (parent) region = {1, 2, 1 + length + 1, 2 + 2};
    else region = {0, 0, length + 1, 2};
    Event(UI_EVENT(S_INITIALISE));
    // So far the region is relative to the parent. A text of 6 characters spans columns 1 to 8,
    // and a parent starting at column 10 moves that to 11 to 18.
    if (parent) {
        region.left += parent->region.left;
        region.right += parent->region.left;
        region.top += parent->region.top;
        region.bottom += parent->region.top;
    }
    textField = Add(std::make_unique<UIW_TEXT>(0, 0, length, 1, text ? text : "", length, kMessageTextFlags));
    ZSetState(textField, 3);
}

// Small operations that the main window's commands and the windows of gui/main share: children
// found by number (menu items too), the questions with "to all" answers, the texts of rows, and
// the empty-text tests used throughout the program.
#pragma once

#include <memory>

#include "gui/kit/menus.h"
#include "gui/toolkit/msgbox.h"

class DTUI_WZITEM;
class ZWZ_ITEM;

// Answers of the four-way questions.
enum : int {
    ASK_YES = -2998,
    ASK_NO = -2997,
    ASK_YES_TO_ALL = -2995,
    ASK_NO_TO_ALL = -2993,
};

// The object of that number id in the window's tree, menus included (the kit's find request);
// null when missing.
zkit::UI_WINDOW_OBJECT* GetChildByNumber(zkit::UI_WINDOW_OBJECT* window, int number);
// The child's text and state (DTUI_WINDOW::SetObjectState); nothing when it is missing.
void SetChildText(zkit::UI_WINDOW_OBJECT* window, int number, const char* text, int state);
// The same, and the event the child sends when chosen.
void SetChildTextEvent(zkit::UI_WINDOW_OBJECT* window, int number, const char* text, int event);
// A pop-up item that sends the event code (0: a sub-menu's header, which sends nothing).
std::unique_ptr<zkit::UIW_POP_UP_ITEM> new_popup_item(const char* text, int event);

// 1 for a null or empty text, else 0.
int IsEmptyString(const char* text);
// The text made empty; the buffer.
char* ClearString(char* buffer);

// The next row when its item is a sub-toolpath, else null.
DTUI_WZITEM* sub_toolpath_row(const DTUI_WZITEM* row);
// A toolpath or sub-toolpath item (false for null) / a row of one.
bool is_toolpath_item(const ZWZ_ITEM* item);
bool is_toolpath_row(const DTUI_WZITEM* row);

// The labels of the four answers, from GENERIC.
void add_yes_no_all_buttons(ZGP_MESSAGE_BOX& box);
// Yes (the default), No, Yes to all, No to all: the answer's value, 0 when the box was closed.
// The format is checked against its arguments.
template <typename... Args>
int ask_yes_no_all(const char* title, const char* format, const Args&... args) {
    ZGP_MESSAGE_BOX box(title, "EXCLAMATION", format, args...);
    add_yes_no_all_buttons(box);
    return box.DoModal();
}
// MESS_ERASE_FILE about a file.
int ask_erase_file(const char* title, const char* fileName);
// MESS_ERASE_ZONE about a work zone, titled ERT_WARNING.
int ask_erase_zone(const char* zone);

// Debugging aids with no caller: a box titled "Pause" with "Yeah yeah", and a matrix printed on
// the standard output, its title line and four rows.
template <typename... Args>
void debug_pause_box(const char* format, const Args&... args) {
    ZGP_MESSAGE_BOX box("Pause", nullptr, format, args...);
    box.AddButton("Yeah yeah", 1, 1);
    box.DoModal();
}
void print_matrix(const char* title, const float matrix[16]);

// The viewer's running file of a work zone: the directory and VISURUNFILE (at most 610
// characters; empty when longer). Its presence says that a viewer works on the zone.
const char* viewer_running_file(const char* directory);

// The lock-file wait, in the menu log when TVK_MENU_DEBUG_LOCKFILES is on: 0 always.
int lock_wait_trace(long user, const char* name, int seconds);

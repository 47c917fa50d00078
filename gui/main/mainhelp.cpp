/*
 * Shared helpers for the main window and its dialogs: finding and relabelling children by number,
 * classifying list rows, asking the four-way questions, and a few file and debugging aids. The
 * child setters all go through GetChildByNumber and do nothing when it finds no child. The erase
 * questions go through ask_yes_no_all, which takes its buttons from add_yes_no_all_buttons.
 */
#include "gui/main/mainhelp.h"

#include <cstdio>
#include <string>

#include "gui/main/wzitemlist.h"
#include "gui/toolkit/dtwindow.h"
#include "helpers/menulog.h"
#include "helpers/menutools.h"
#include "model/cfgdbase.h"
#include "model/zwzitem.h"

using namespace zkit;

UI_WINDOW_OBJECT* GetChildByNumber(UI_WINDOW_OBJECT* window, int number) {
    if (!window) return nullptr;
    return static_cast<UI_WINDOW_OBJECT*>(window->Information(I_GET_NUMBERID_OBJECT, &number));
}

void SetChildText(UI_WINDOW_OBJECT* window, int number, const char* text, int state) {
    if (UI_WINDOW_OBJECT* child = GetChildByNumber(window, number)) DTUI_WINDOW::SetObjectState(child, text, state);
}

void SetChildTextEvent(UI_WINDOW_OBJECT* window, int number, const char* text, int event) {
    if (UI_WINDOW_OBJECT* child = GetChildByNumber(window, number)) DTUI_WINDOW::SetObjectMessage(child, text, event, 0);
}

std::unique_ptr<UIW_POP_UP_ITEM> new_popup_item(const char* text, int event) {
    // Without BTF_SEND_MESSAGE the item sends nothing, which is what event 0 asks for.
    const unsigned flags = BTF_NO_TOGGLE | (event ? unsigned{BTF_SEND_MESSAGE} : 0u);
    return std::make_unique<UIW_POP_UP_ITEM>(text ? text : "", 0, flags, 0, USER_FUNCTION{}, event);
}

int IsEmptyString(const char* text) { return !text || !*text ? 1 : 0; }

char* ClearString(char* buffer) {
    if (buffer) *buffer = '\0';
    return buffer;
}

// The neighbour is found through the row's parent list, so a row whose parent is no ZDLIST gives
// null, as does the last row.
DTUI_WZITEM* sub_toolpath_row(const DTUI_WZITEM* row) {
    if (!row) return nullptr;
    auto* list = dynamic_cast<const ZDLIST*>(row->parent);
    auto* next = list ? dynamic_cast<DTUI_WZITEM*>(list->Next(row)) : nullptr;
    return next && next->Item() && next->Item()->Type() == ZWZ_SUB_TOOLPATH ? next : nullptr;
}

bool is_toolpath_item(const ZWZ_ITEM* item) { return item && item->IsToolpath(); }

bool is_toolpath_row(const DTUI_WZITEM* row) { return row && is_toolpath_item(row->Item()); }

void add_yes_no_all_buttons(ZGP_MESSAGE_BOX& box) {
    // The trailing 1 marks Yes as the default button.
    box.AddButton(DTUI_WINDOW::GroupText("GENERIC", "BTN_YES"), ASK_YES, 1);
    box.AddButton(DTUI_WINDOW::GroupText("GENERIC", "BTN_NO"), ASK_NO);
    box.AddButton(DTUI_WINDOW::GroupText("GENERIC", "BTN_YESTOALL"), ASK_YES_TO_ALL);
    box.AddButton(DTUI_WINDOW::GroupText("GENERIC", "BTN_NOTOALL"), ASK_NO_TO_ALL);
}

int ask_erase_file(const char* title, const char* fileName) {
    // A null name becomes empty because the format expects a text argument.
    return ask_yes_no_all(title, DTUI_WINDOW::GroupText("GENERIC", "MESS_ERASE_FILE"), fileName ? fileName : "");
}

int ask_erase_zone(const char* zone) {
    return ask_yes_no_all(DTUI_WINDOW::GroupText("ERROR SYSTEM", "ERT_WARNING"),
                          DTUI_WINDOW::GroupText("GENERIC", "MESS_ERASE_ZONE"), zone ? zone : "");
}

void print_matrix(const char* title, const float matrix[16]) {
    std::printf("%s\n", title ? title : "");
    // Four consecutive values make a line: row 1 prints elements 4 to 7.
    for (int row = 0; row < 4; ++row)
        std::printf("%f %f %f %f\n", matrix[4 * row], matrix[4 * row + 1], matrix[4 * row + 2], matrix[4 * row + 3]);
    std::fflush(stdout);
}

// The text lives in a static string that the next call overwrites, so copy it to keep it. No
// separator is inserted between the two parts; the directory has to bring its own.
const char* viewer_running_file(const char* directory) {
    static std::string path;
    path = std::string(directory ? directory : "") + zcfg_dbase().Get("VISURUNFILE");
    if (path.size() > 610) path.clear();
    return path.c_str();
}

int lock_wait_trace(long, const char* name, int seconds) {
    if (!env_switch_on("TVK_MENU_DEBUG_LOCKFILES")) return 0;
    const char* lock = name ? name : "";
    // The sign of `seconds` selects the message: 5 reports a wait of 5 seconds, -2 an error code,
    // and 0 that the lock was obtained.
    if (seconds > 0) menu_debugf("Waiting for '%s' for %d seconds\n", lock, seconds);
    else if (seconds < 0) menu_debugf("Lockfile '%s' - error code %d\n", lock, seconds);
    else menu_debugf("Lockfile '%s' - OK\n", lock);
    return 0;
}

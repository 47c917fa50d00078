/*
 * Handles the user's and the disk's side of opening, locking and deleting work zones. A control
 * panel button sends an event that the window passes to the main window as a new one. The lock
 * window works on a question owned by its caller: Set reads the lock's record into the texts, and
 * Unlock deletes the file and writes the outcome back into that question. The directory walk is
 * one recursive function behind a checked entry point. For the file buttons, registration saves
 * the toolkit's maker and puts a wrapper in its place, which calls the saved maker and then
 * attaches the chooser.
 */
#include "gui/main/zonelife.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/tvkerr.h"
#include "gui/kit/event_manager.h"
#include "gui/kit/window_manager.h"
#include "gui/main/mainwin.h"
#include "gui/main/wintro.h"
#include "gui/params/winhelp.h"
#include "gui/toolkit/dso.h"
#include "gui/toolkit/filebutton.h"
#include "gui/toolkit/msgbox.h"
#include "gui/toolkit/objtable.h"
#include "model/zonefns.h"
#include "model/zonelock.h"

using namespace zkit;

namespace {

constexpr int kLoadFlags = DTW_WARN_ON_LOAD_ERROR | DTW_CENTER;

// The control panel's buttons and the events they send.
struct PanelButton {
    int id;
    const char* key;
    int event;
};
constexpr PanelButton kPanelButtons[] = {
    {8, "BTN_WZNEW", CMD_WZ_CREATE},
    {6, "BTN_WZCHANGE", CMD_WZ_CHANGE},
    {10, "BTN_WZRST", CMD_WZ_RESET},
    // The program ends at once, without the quit question.
    {9, "BTN_WZQUIT", L_EXIT},
};

// The lock window's texts, and the children that show the lock file's record.
constexpr std::pair<int, const char*> kLockTexts[] = {
    {1, "GRP_DETAILS"}, {5, "GRP_UNLOCK"}, {9, "PMT_WZ"}, {14, "PMT_WHO"}, {13, "PMT_MACHINE"},
    {10, "PMT_DATE"},   {8, "TXT_DETAILS"}, {12, "TXT_UNLOCK"}, {2, "BTN_CLOSE"},
};
// Child numbers inside the stored window WIN_LOCK; they have to agree with the numbers given
// there.
enum : int { kLockDirectory = 11, kLockUser = 16, kLockHost = 15, kLockDate = 17, kLockClose = 2, kLockButton = 18 };

// The directory's subdirectories by name, links and other entries left out; false when it
// cannot be listed.
bool subdirectories(const std::string& path, std::vector<std::string>& names) {
    // The path must already end with "/", because each entry's name is appended to it directly.
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Following these two would send the walk into the same directory again, or up out of the
        // tree.
        if (name == "." || name == "..") continue;
        struct stat status{};
        // lstat: a link to a directory leads out of the tree.
        if (::lstat((path + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) names.push_back(name);
    }
    ::closedir(dir);
    // readdir gives no fixed order; sorting makes the walk visit the directories the same way each
    // time.
    std::sort(names.begin(), names.end());
    return true;
}

// A result of 1 ends the loop over the siblings, not the work above it. With subdirectories a, b
// and c and a 1 for b, c is left out, yet in post-order the parent still gets its callback. In
// pre-order, b's own subdirectories are walked before its 1 reaches the parent.
int walk(const std::string& path, int order, walk_callback callback, void* data, int depth) {
    int result = 0;
    if (order != WALK_POST_ORDER) {
        result = callback(path.c_str(), depth, data);
        if (result == 2) return 2;
    }
    // The names are collected and the directory closed before going deeper, so no level keeps a
    // handle open and a callback may delete directories without disturbing a listing in progress.
    std::vector<std::string> names;
    if (!subdirectories(path, names)) return -1;
    for (const std::string& name : names) {
        const int below = walk(path + name + "/", order, callback, data, depth + 1);
        // A 2 goes straight up through the levels, so in post-order the directories above get no
        // callback.
        if (below == 2) return 2;
        if (below == 1) break;
    }
    if (order == WALK_POST_ORDER) result = callback(path.c_str(), depth, data);
    return result;
}

// The toolkit's own functions of the file-button rows, kept when the program gives its own.
UI_NEW_FUNCTION toolkit_file_button = nullptr;
UI_NEW_FUNCTION toolkit_directory_button = nullptr;

// The request of a pressed button, run by the main window's chooser; the answer goes back to the button.
void open_program_chooser(ZBITMAP_BUTTON& button) {
    // Without a main window or its chooser the press has no effect.
    MAIN_WINDOW* main = main_window();
    if (!main || !main->chooser) return;
    ChooserRequest request;
    request.requestor = &button;
    request.event = button.requestEvent;
    request.mode = button.requestMode;
    request.shortcuts = button.requestShortcuts;
    request.filter = button.requestFilter;
    request.path = button.requestPath;
    main->chooser->Run(&request);
}

// An object of another class, or a null one, passes through unchanged, since the cast then gives
// null.
std::unique_ptr<UI_WINDOW_OBJECT> connected(std::unique_ptr<UI_WINDOW_OBJECT> object) {
    if (auto* button = dynamic_cast<ZBITMAP_BUTTON*>(object.get())) button->chooser = open_program_chooser;
    return object;
}

std::unique_ptr<UI_WINDOW_OBJECT> NewFileButton(const char* name, const UI_STORAGE* file, const StoredObject* stored,
                                                const UI_ITEM* objects, const UI_USER_TABLE* users) {
    return connected(toolkit_file_button(name, file, stored, objects, users));
}

std::unique_ptr<UI_WINDOW_OBJECT> NewDirectoryButton(const char* name, const UI_STORAGE* file,
                                                     const StoredObject* stored, const UI_ITEM* objects,
                                                     const UI_USER_TABLE* users) {
    return connected(toolkit_directory_button(name, file, stored, objects, users));
}

// The toolkit's maker is saved before the wrapper is registered, because the wrapper calls it. On
// a second registration the row already holds the wrapper; saving that would make it call itself
// without end. A missing row or one without a maker is left alone, so the wrapper is not installed
// with nothing to call.
void register_button(int classId, UI_NEW_FUNCTION own, UI_NEW_FUNCTION& toolkit) {
    const UI_ITEM* row = find_object_row(ZObjectTable(), classId);
    if (!row || !row->newFunction) return;
    if (row->newFunction != own) toolkit = row->newFunction;
    ZRegisterObjectClass(classId, own);
}

}  // namespace

// --- CTRLPNL_WINDOW -------------------------------------------------------------------------------

CTRLPNL_WINDOW::CTRLPNL_WINDOW(MAIN_WINDOW* owner) : DTUI_WINDOW("WIN_CTRLPNL", "WIN_CTRLPNL", kLoadFlags), main(owner) {
    RemoveNumbered(NUMID_MINIMIZE);
    // Called from the constructor, this runs the version of this class, even if a derived class
    // overrides it.
    SetTextGroups();
}

CTRLPNL_WINDOW::~CTRLPNL_WINDOW() = default;

void CTRLPNL_WINDOW::SetTextGroups() {
    DTUI_WINDOW::SetTextGroups();
    SetObjectText(this, Text("TTL_WIN_CTRLPNL"));
    SetObjectText(Get(5), Text("GRP_CTRLS"));
    for (const PanelButton& b : kPanelButtons) SetChildTextAndEvent(this, b.id, Text(b.key), b.event);
}

int CTRLPNL_WINDOW::Event(const UI_EVENT& event) {
    switch (event.type) {
    case CMD_WZ_CREATE:
    case CMD_WZ_CHANGE:
    case CMD_WZ_RESET:
    case 11015:
        // The new event carries the type alone. With no main window the command is dropped but
        // still answered as handled.
        if (main) main->Event(UI_EVENT(event.type));
        return event.type;
    default: return DTUI_WINDOW::Event(event);
    }
}

// --- LOCK_WINDOW ----------------------------------------------------------------------------------

LOCK_WINDOW::LOCK_WINDOW() : DTUI_MODAL_DIALOG("WIN_LOCK", "WIN_LOCK", kLoadFlags) {
    SetButtons();
    // The window starts without a question, and Unlock does nothing until Set has been given one
    // that has a lock.
    Set(nullptr);
}

LOCK_WINDOW::~LOCK_WINDOW() = default;

void LOCK_WINDOW::SetButtons() {
    SetObjectText(this, Text("TTL_WIN_LOCK"));
    for (const auto& [id, key] : kLockTexts) SetObjectText(Get(id), Text(key));
    SetChildTextAndEvent(this, kLockButton, Text("BTN_UNLOCK"), kLockUnlock);
    // Closing the window keeps the lock: the work zone is not opened.
    SetChildTextAndEvent(this, kLockClose, Text("BTN_CLOSE"), DTUI_CANCEL_EVENT);
}

// The question is kept by pointer and written to by Unlock, so it has to live as long as the
// window may use it.
int LOCK_WINDOW::Set(ZONE_LOCK_QUESTION* asked) {
    question = asked;
    ZONE_LOCK_INFO info;
    info.Clear();
    if (asked && asked->lock) zone_lock_read_record(*asked->lock, info);
    const std::pair<int, const char*> shown[] = {
        {kLockDirectory, info.Directory()}, {kLockUser, info.User()}, {kLockHost, info.Host()}, {kLockDate, info.Date()}};
    for (const auto& [id, text] : shown) SetObjectText(Get(id), text);
    return 1;
}

int LOCK_WINDOW::Event(const UI_EVENT& event) {
    if (event.type != kLockUnlock) return DTUI_MODAL_DIALOG::Event(event);
    Unlock();
    return event.type;
}

void LOCK_WINDOW::Unlock() {
    if (!question || !question->lock) return;
    const char* path = question->lock->Path();
    // Exactly the lock file: its name is never a pattern.
    if (std::remove(path) != 0) {
        DTUI_ErrorBox(this, "ERR_CANTDELETE", path);
        return;
    }
    // Set after the file is gone, so the caller can take 1 to mean that the deletion succeeded.
    question->unlocked = 1;
    // The dialog is ended by an event at the back of the queue, behind those already waiting, and
    // not from within this call.
    if (UI_EVENT_MANAGER* events = event_manager()) events->Put(UI_EVENT(DTUI_OK_EVENT), Q_END);
}

// --- helpers --------------------------------------------------------------------------------------

int walk_directory(const char* path, int order, walk_callback callback, void* data) {
    if (!path || !*path || !callback) return -1;
    // The recursion relies on the closing slash: "zones/a" becomes "zones/a/", and its
    // subdirectory b is then "zones/a/b/".
    std::string start = path;
    if (start.back() != '/') start += '/';
    return walk(start, order, callback, data, 0);
}

// Tries a real file instead of reading permission bits, so a full set of causes, such as a
// read-only file system, shows up as 4. The name is reserved for this test: a file already there
// under it is emptied and deleted.
int can_write_in_directory(const char* directory) {
    const std::string path = zone_path(directory, "tvktest0.tmp");
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return 4;
    std::fclose(f);
    std::remove(path.c_str());
    return 0;
}

int ask_critical_error(const char* text) {
    if (!window_manager() || !event_manager()) {
        tvk::report_error(text);
        return 0;
    }
    // The text goes in as an argument of "%s", so a percent sign in it is shown as it stands.
    ZGP_MESSAGE_BOX box("TVK Critical Error", "HAND", "%s", text ? text : "");
    box.AddButton(DTUI_WINDOW::GroupText(nullptr, "BTN_ABORT"), 1, 1);
    box.AddButton(DTUI_WINDOW::GroupText(nullptr, "BTN_IGNORE"), 2);
    // Only the Abort button's code 1 gives 1; any other result of the box counts as Ignore.
    return box.DoModal() == 1 ? 1 : 0;
}

void register_file_button_classes() {
    register_button(3507, NewFileButton, toolkit_file_button);
    register_button(3509, NewDirectoryButton, toolkit_directory_button);
}

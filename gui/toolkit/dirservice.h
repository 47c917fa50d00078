// The file and directory chooser window: the current directory's ancestors and subdirectories,
// the drive list ("/" here), the files of the current filter, a selection field and OK and Cancel,
// with a row of shortcut buttons below. It navigates by changing the process's current directory
// and puts the saved one back whenever it answers, loses the focus or goes. Its requestor gets
// the kind event negated (-6003 a file, -6004 a directory) carrying the chosen path.
#pragma once

#include <functional>
#include <string>

#include "gui/kit/widgets.h"

namespace zkit {
class UIW_VT_LIST;
class UIW_COMBO_BOX;
class UIW_STRING;
class UI_PAINTER;
}  // namespace zkit

// Kinds of choice.
enum : int {
    DSO_CHOOSE_FILE = 6003,
    DSO_CHOOSE_DIRECTORY = 6004,
};

// Events of the window; the path or text they carry is the event's text.
enum : int {
    DSO_ACCEPT = 6001,          // OK, a double-clicked file, the accept callbacks
    DSO_CLOSE = 6002,           // Cancel, or the requestor: close without answer
    DSO_GO_DRIVE = 6005,        // a drive entry
    DSO_GO_DIRECTORY = 6007,    // a directory entry: its full path
    DSO_TAKE_FILE = 6008,       // a file entry: its name
    DSO_USE_FILTER = 6009,      // a filter entry: its pattern
    DSO_APPLY_TEXT = 6010,      // the selection field confirmed, or the requestor: the typed path
    DSO_REFILL_FILES = 6011,    // the "Show files" check box
};

// Requests of Information.
enum : int {
    DSO_SHOW = 6001,            // show the window
    DSO_SET_REQUESTOR = 6002,   // data: the object
    DSO_SET_KIND = 6003,        // data: const int*
    DSO_SET_FILTER = 6004,      // data: const char* pattern
    DSO_SET_FILTER_LIST = 6005, // data: const char* list
    DSO_SET_START_PATH = 6006,  // data: const char* or null
    DSO_TEXT_DIRECTORIES = 6007,
    DSO_TEXT_FILES = 6008,
    DSO_TEXT_DRIVES = 6009,
    DSO_TEXT_SHOW_FILES = 6010,
    DSO_TEXT_FILTER = 6011,
    DSO_TEXT_SELECTION = 6012,
    DSO_TEXT_TITLE = 6013,
    DSO_TEXT_OK = 6014,
    DSO_TEXT_CANCEL = 6015,
    DSO_ADD_SHORTCUT = 6016,    // data: a button, taken over by the shortcut row
    DSO_REMOVE_SHORTCUT = 6017, // data: a button or null (every one); the row deletes it
};

// Item types of the entries.
enum : int {
    DSO_ITEM_ANCESTOR = 1,
    DSO_ITEM_CURRENT = 2,
    DSO_ITEM_SUBDIRECTORY = 3,
    DSO_ITEM_FIXED_DRIVE = 4,
    DSO_ITEM_NETWORK_DRIVE = 5,
    DSO_ITEM_REMOVABLE_DRIVE = 6,
    DSO_ITEM_FILE = 7,
};

// Paths hold at most this many characters everywhere in the chooser.
inline constexpr std::size_t kDsoPathLimit = 610;
// Filters and filter entries hold at most this many characters (the request's filter size).
inline constexpr std::size_t kDsoFilterLimit = 100;

// The text shown for a directory (path ending with a separator); the answer is copied at once.
using DSO_LABEL_CALLBACK = std::function<const char*(const char* path)>;
// Yes (non-zero) or no for a path.
using DSO_ACCEPT_CALLBACK = std::function<int(const char* path)>;

// One entry of the directory, drive or file list: the label is for display only, the real path
// (or name) is kept beside it.
class DSO_ENTRY : public zkit::UIW_BUTTON {
public:
    DSO_ENTRY(int itemType, std::string label, std::string realPath, zkit::USER_FUNCTION function);
    int itemType;      // DSO_ITEM_*
    std::string path;  // directories: the full path with its separator; files: the name
};

class DIRECTORY_SERVICE : public zkit::UIW_WINDOW {
public:
    DIRECTORY_SERVICE();
    ~DIRECTORY_SERVICE() override;
    const char* ClassName() const override { return "DIRECTORY_SERVICE"; }
    void* Information(int request, void* data, int objectId = 0) override;
    int Event(const zkit::UI_EVENT& event) override;
    // The groups are laid out in mini-cells; the painter is given cells.
    void DrawItem(zkit::UI_PAINTER& painter, const zkit::UI_REGION& place) override;

    // The number of chooser windows alive.
    static int Count() { return count_; }

    DSO_LABEL_CALLBACK labelCallback;
    DSO_ACCEPT_CALLBACK enterCallback;   // accept the directory just entered
    DSO_ACCEPT_CALLBACK infoCallback;    // accept the directory chosen again while it is current
    int navigationAllowed = 1;           // 0: directory and drive entries do nothing
    std::string savedDirectory;          // the process's directory when built or last shown
    std::string currentDirectory;        // where the window stands, with its separator
    std::string startPath;               // where the window opens
    int kind = 0;                        // DSO_CHOOSE_FILE, DSO_CHOOSE_DIRECTORY or 0
    zkit::UI_WINDOW_OBJECT* requestor = nullptr;  // receives the answers, not owned
    int filterChanged = 0;

    // The parts, for the requestor and tests.
    zkit::UIW_VT_LIST& DirectoryList() { return *directoryList_; }
    zkit::UIW_COMBO_BOX& DriveList() { return *driveList_; }
    zkit::UIW_VT_LIST& FileList() { return *fileList_; }
    zkit::UIW_COMBO_BOX& FilterList() { return *filterList_; }
    zkit::UIW_STRING& Selection() { return *selection_; }
    zkit::UIW_BUTTON& ShowFiles() { return *showFiles_; }
    zkit::UIW_GROUP& ShortcutRow() { return *shortcutRow_; }
    // The current filter: the filter list's text, "*.*" when empty.
    std::string CurrentFilter() const;

    // Goes to a path: 1 when it is not a final choice, else 0.
    int GoToPath(const std::string& text);

private:
    void FillDirectories();
    void FillDrives();
    void FillFiles(bool forced);
    void FillFilterList(const std::string& list);
    void SetCurrentFilter(const std::string& pattern);
    void Show();
    void BackToSaved();
    void BackToWindow();
    // Queues an event for this window carrying a text.
    void Post(int code, const std::string& text = {});
    template <typename Action>
    void WithWaitCursor(Action action);

    zkit::UIW_GROUP* directories_ = nullptr;
    zkit::UIW_GROUP* files_ = nullptr;
    zkit::UIW_GROUP* shortcutRow_ = nullptr;
    std::unique_ptr<zkit::UI_WINDOW_OBJECT> shortcutRowKept_;  // the row while it is out of the window
    zkit::UIW_VT_LIST* directoryList_ = nullptr;
    zkit::UIW_COMBO_BOX* driveList_ = nullptr;
    zkit::UIW_VT_LIST* fileList_ = nullptr;
    zkit::UIW_COMBO_BOX* filterList_ = nullptr;
    zkit::UIW_STRING* selection_ = nullptr;
    zkit::UIW_BUTTON* showFiles_ = nullptr;
    zkit::UI_WINDOW_OBJECT* drivesPrompt_ = nullptr;
    zkit::UI_WINDOW_OBJECT* filterPrompt_ = nullptr;
    zkit::UI_WINDOW_OBJECT* selectionPrompt_ = nullptr;
    zkit::UIW_BUTTON* ok_ = nullptr;
    zkit::UIW_BUTTON* cancel_ = nullptr;
    std::string currentFilter_ = "*.*";

    static int count_;
};

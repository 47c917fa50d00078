/*
 * Lets the user pick a file or directory by moving the process's current directory along with what
 * the window shows. Callbacks of the list entries, the check box and the selection field only
 * queue events through Post; Event handles them later, and moves go through GoToPath, which enters
 * the directory, refills the lists and rewrites the selection field. A caller sets requestor,
 * kind, filter and start path through Information before DSO_SHOW. Acceptance reads the selection
 * field, so whatever changes the choice must write it there first. savedDirectory is where the
 * process belongs outside the chooser, currentDirectory where the window stands.
 */
#include "gui/toolkit/dirservice.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/dirfuns.h"
#include "gui/kit/event_manager.h"
#include "gui/kit/fields.h"
#include "gui/kit/lists.h"
#include "gui/kit/paint.h"
#include "gui/kit/widgets.h"
#include "gui/kit/window_manager.h"
#include "helpers/filefns.h"

using namespace zkit;
namespace fs = std::filesystem;

int DIRECTORY_SERVICE::count_ = 0;

namespace {

// Tree entries stay first in the directory list.
constexpr unsigned short kTreeEntry = 0x2000;
// Entries are drawn flat and never toggle.
constexpr unsigned kEntryButtonFlags = BTF_NO_TOGGLE | BTF_NO_3D;
// Drive entries are numbered from this; "/" is the only drive here.
constexpr int kFirstDriveNumber = 10100;
// Mini-cells per cell.
constexpr int kMiniCells = 10;
// Rows the window takes on a character display: its 18 rows of objects, the title and the frame.
constexpr int kTextRows = 21;

// Either character makes a text a pattern: GoToPath turns it into the filter, and DSO_ACCEPT does
// not send it to the requestor.
bool has_wildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

std::string with_separator(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// The process's current directory with its separator; empty when it cannot be read.
std::string process_directory() { return with_separator(dir_current()); }

// Testing and moving are one step: success leaves the whole process in the directory, so a caller
// must not use this as a mere check. An empty name fails without touching the process.
bool enter(const std::string& directory) { return !directory.empty() && dir_change(directory.c_str()) == 0; }

// Drives are not part of a path here: an "x:" prefix read from a stored path is dropped.
std::string without_drive(std::string text) {
    // "c:/work" becomes "/work". The cast is needed because isalpha is undefined for negative char
    // values, which bytes of non-ASCII names can be.
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') text.erase(0, 2);
    return text;
}

// A bitmap of a plain shape, so that each entry type has a picture of its own.
UI_BITMAP shape(int width, int height, unsigned char colour, int inset) {
    // Pixels start as 0 and only the inner rectangle is coloured, so inset is the width of the
    // border left at 0: 16 by 12 with inset 2 colours 12 by 8.
    UI_BITMAP b{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width * height), 0)};
    for (int y = inset; y < height - inset; ++y)
        for (int x = inset; x < width - inset; ++x) b.pixels[static_cast<std::size_t>(y * width + x)] = colour;
    return b;
}

// The table follows the order of the DSO_ITEM_ values, type 1 at index 0; a new type needs a
// picture here and a wider clamp. It is built once, on the first call, and the returned reference
// stays valid until the program ends.
const UI_BITMAP& item_bitmap(int itemType) {
    static const UI_BITMAP bitmaps[] = {
        shape(16, 12, BROWN, 2),  shape(16, 12, YELLOW, 1), shape(15, 12, BROWN, 1),    shape(16, 9, DARKGRAY, 1),
        shape(16, 9, GREEN, 1),   shape(16, 9, CYAN, 1),    shape(15, 13, WHITE, 2),
    };
    // A type outside 1 to 7 gets the nearest picture instead of reading past the table.
    return bitmaps[std::clamp(itemType, 1, 7) - 1];
}

// Right and bottom are inclusive, so they are made exclusive before dividing and inclusive again
// after: a right edge of 539 gives 540 / 10 - 1 = 53.
UI_REGION cells_of(const UI_REGION& minicells) {
    return {minicells.left / kMiniCells, minicells.top / kMiniCells, (minicells.right + 1) / kMiniCells - 1,
            (minicells.bottom + 1) / kMiniCells - 1};
}

// The label is what is shown and sorted by; the name is what paths are built from. They differ
// when labelCallback supplies a text.
struct Listed {
    std::string label;
    std::string name;
};

// Compares without regard to case, so "alpha" comes before "Beta". Labels differing only in case
// count as equal, and std::sort promises no order between them.
void sort_by_label(std::vector<Listed>& entries) {
    std::sort(entries.begin(), entries.end(), [](const Listed& a, const Listed& b) {
        return std::lexicographical_compare(a.label.begin(), a.label.end(), b.label.begin(), b.label.end(),
                                            [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) <
                                                                        std::tolower(static_cast<unsigned char>(y)); });
    });
}

}  // namespace

DSO_ENTRY::DSO_ENTRY(int type, std::string label, std::string realPath, USER_FUNCTION function)
    : UIW_BUTTON(0, 0, 22, std::move(label), kEntryButtonFlags, 0, std::move(function)), itemType(type),
      path(std::move(realPath)) {
    SetBitmap(item_bitmap(type));
}

// Builds the fixed parts once. The raw member pointers only observe: the groups and the window own
// the objects, so these pointers stay good as long as the parts are not removed.
DIRECTORY_SERVICE::DIRECTORY_SERVICE() : UIW_WINDOW(17, 6, 90, 19) {
    woAdvancedFlags |= 0x40;
    add_decorations(*this, "File Service", false, false);

    // The shortcut row starts outside the window, owned by shortcutRowKept_, and joins it when the
    // first shortcut is added. shortcutRow_ points to it in both places.
    auto row = std::make_unique<UIW_GROUP>(0, 140, 540, 20, "", WOF_MINICELL);
    shortcutRow_ = row.get();
    shortcutRowKept_ = std::move(row);

    directories_ = Add(std::make_unique<UIW_GROUP>(0, 0, 540, 140, "Directories", WOF_MINICELL));
    directoryList_ = directories_->Add(std::make_unique<UIW_VT_LIST>(0, 1, 53, 12));
    directoryList_->SetScrollBar(directories_->Add(std::make_unique<UIW_SCROLL_BAR>(53, 1, 1, 12, SBF_VERTICAL)));
    drivesPrompt_ = directories_->Add(std::make_unique<UIW_PROMPT>(21, 13, "Drives:"));
    driveList_ = directories_->Add(std::make_unique<UIW_COMBO_BOX>(34, 13, 19, 17));

    files_ = Add(std::make_unique<UIW_GROUP>(550, 0, 330, 140, "Files:", WOF_MINICELL));
    fileList_ = files_->Add(std::make_unique<UIW_VT_LIST>(0, 1, 32, 12));
    fileList_->SetScrollBar(files_->Add(std::make_unique<UIW_SCROLL_BAR>(32, 1, 1, 12, SBF_VERTICAL)));
    showFiles_ = files_->Add(std::make_unique<UIW_BUTTON>(
        1, 13, 14, "Show files", BTF_CHECK_BOX, 0, [this](UI_WINDOW_OBJECT&, const UI_EVENT&, int code) {
            if (code == L_SELECT) Post(DSO_REFILL_FILES);
            return code;
        }));
    // FillFiles reads this bit as the state of the check box, so files are listed from the start.
    showFiles_->woStatus |= WOS_SELECTED;
    filterPrompt_ = files_->Add(std::make_unique<UIW_PROMPT>(16, 13, "Filter:"));
    filterList_ = files_->Add(std::make_unique<UIW_COMBO_BOX>(23, 13, 9, 7));

    selectionPrompt_ = Add(std::make_unique<UIW_PROMPT>(1, 16, "Selection"));
    // The right edge is inclusive: 37 cells from column 1 end at column 37.
    selectionPrompt_->region.right = 1 + 37 - 1;
    selection_ = Add(std::make_unique<UIW_STRING>(
        1, 17, 54, "", static_cast<int>(kDsoPathLimit), 0, 0, [this](UI_WINDOW_OBJECT& field, const UI_EVENT&, int code) {
            if (code == L_SELECT) Post(DSO_APPLY_TEXT, field.text);
            return code;
        }));
    ok_ = Add(std::make_unique<UIW_BUTTON>(65, 15, 22, "OK", BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0, USER_FUNCTION{},
                                           DSO_ACCEPT));
    cancel_ = Add(std::make_unique<UIW_BUTTON>(65, 17, 22, "Cancel", BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0,
                                               USER_FUNCTION{}, DSO_CLOSE));
    ok_->SetBitmap(shape(32, 32, GREEN, 4));
    cancel_->SetBitmap(shape(32, 32, RED, 4));

    ++count_;
    // Set here as well as in Show, so that the destructor has a directory to return to even if the
    // window was never shown.
    savedDirectory = process_directory();
    woAdvancedFlags |= WOAF_NO_DESTROY | WOAF_MODAL;
    // Needs driveList_, so it comes after the parts are built. The other lists wait for a move or
    // a filter request.
    FillDrives();
}

// Puts the process back where it was, then takes the window out of the manager so that no pointer
// to it remains there.
DIRECTORY_SERVICE::~DIRECTORY_SERVICE() {
    BackToSaved();
    if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Subtract(this);
    --count_;
}

// Queued at the end instead of handled at once, because the handlers refill the lists and so
// destroy the entries whose callbacks call this. Handling at once would delete an entry while its
// own callback is running. Without an event manager nothing is sent.
void DIRECTORY_SERVICE::Post(int code, const std::string& text) {
    UI_EVENT event(code);
    event.text = text;
    event.target = this;
    if (UI_EVENT_MANAGER* events = event_manager()) events->Put(event, Q_END);
}

// Runs the action before returning, so callers may capture locals by reference and read results
// straight afterwards. The action also runs when there is no event manager, just without the
// cursor change.
template <typename Action>
void DIRECTORY_SERVICE::WithWaitCursor(Action action) {
    UI_EVENT_MANAGER* events = event_manager();
    if (events) events->DeviceState(DEVICE_MOUSE, D_WAIT_CURSOR);
    action();
    if (events) events->DeviceState(DEVICE_MOUSE, D_NORMAL_CURSOR);
}

// Changes only the process's directory; currentDirectory keeps the window's place, so BackToWindow
// can return to it.
void DIRECTORY_SERVICE::BackToSaved() {
    if (!savedDirectory.empty()) dir_change(savedDirectory.c_str());
}

void DIRECTORY_SERVICE::BackToWindow() {
    if (!currentDirectory.empty()) dir_change(currentDirectory.c_str());
}

std::string DIRECTORY_SERVICE::CurrentFilter() const { return currentFilter_.empty() ? "*.*" : currentFilter_; }

// Splits the typed text into a directory to enter and a remaining file part, then refreshes the
// lists and the selection field. A result of 1 tells DSO_APPLY_TEXT not to accept yet. The file
// part is not checked for existence, so the name of a new file can be a final choice with result
// 0.
int DIRECTORY_SERVICE::GoToPath(const std::string& typed) {
    const std::string text = without_drive(tvk::normalise_separators(typed));
    // A path longer than the chooser holds is refused, never cut: the window stays where it is.
    if (text.size() > kDsoPathLimit) return 1;
    int result = 0;
    std::string filePart;
    // The whole text is tried as a directory first, so "/home/src" is entered even without a final
    // separator instead of being split into "/home/" and "src". A directory is final unless a file
    // is wanted.
    if (!text.empty() && path_is_directory(text.c_str()) && enter(text)) {
        if (kind == DSO_CHOOSE_FILE) result = 1;
    } else {
        // Cut after the last separator: "src/main.c" gives "src/" and "main.c". Without a
        // separator there is no directory to enter, and the text is a file part in the process's
        // current directory.
        const std::size_t slash = text.rfind('/');
        std::string directory = slash == std::string::npos ? "" : text.substr(0, slash + 1);
        filePart = slash == std::string::npos ? text : text.substr(slash + 1);
        if (!directory.empty() && !enter(directory)) {
            // Climb to the nearest ancestor that can be entered.
            result = 1;
            // The file part belonged to a directory that was not reached, so it must not be
            // attached to the ancestor.
            filePart.clear();
            // Each round drops the last component: "/a/b/c/" becomes "/a/b/", then "/a/", then
            // "/", while "x/y/" becomes "x/", then ".". Stopping at "/" and "." ends the loop even
            // if these cannot be entered.
            do {
                while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
                const std::size_t up = directory.rfind('/');
                // A relative path climbs no higher than where the window stands.
                directory = up == std::string::npos ? "." : up == 0 ? "/" : directory.substr(0, up + 1);
            } while (!enter(directory) && directory != "/" && directory != ".");
        }
    }
    if (has_wildcard(filePart)) {
        SetCurrentFilter(filePart);
        filePart.clear();
        result = 1;
    }
    // Taken from the process, not from the typed text, so relative paths and climbs end up as the
    // place really reached. It must be set before the lists are filled, since they read it.
    const std::string here = process_directory();
    if (!here.empty()) currentDirectory = here;
    FillDirectories();
    FillFiles(false);
    // In "/home/src/", the file part "main.c" shows as "/home/src/main.c". Text starting with a
    // dot is shown as typed.
    selection_->DataSet((!text.empty() && text[0] == '.' ? text : currentDirectory + filePart).c_str());
    SetCurrent(selection_);
    return result;
}

// Lists the root and each ancestor down to the current directory, then the sorted subdirectories.
// The tree entries come from the text of currentDirectory alone, so the way up is there even when
// the directory cannot be read.
void DIRECTORY_SERVICE::FillDirectories() {
    directoryList_->Destroy();
    // Shared by tree and subdirectory entries. The cast to DSO_ENTRY holds because only such
    // entries are given this callback.
    const auto onDirectory = [this](UI_WINDOW_OBJECT& entry, const UI_EVENT&, int code) {
        // The entry keeps its real path: a label may hold blanks or other words.
        if (navigationAllowed && (code == L_SELECT || code == L_DOUBLE_SELECT))
            Post(DSO_GO_DIRECTORY, static_cast<DSO_ENTRY&>(entry).path);
        return code;
    };
    // The callback's text is copied before anything else runs, so it may reuse its buffer. Null,
    // or no callback, gives the plain name.
    const auto label = [this](const std::string& path, const std::string& name) {
        const char* text = labelCallback ? labelCallback(path.c_str()) : nullptr;
        return text ? std::string(text) : name;
    };
    DSO_ENTRY* current = nullptr;
    std::string path = "/";
    // Uses path by reference, so the caller must extend it before the call. The last entry added
    // remains in current and becomes the selected row.
    const auto addTree = [&](const std::string& shown, bool last) {
        auto entry = std::make_unique<DSO_ENTRY>(last ? DSO_ITEM_CURRENT : DSO_ITEM_ANCESTOR, shown, path, onDirectory);
        entry->userFlags |= kTreeEntry;
        current = directoryList_->Add(std::move(entry));
    };
    std::vector<std::string> components;
    // Starts at 1 to skip the leading separator: "/home/src/" gives "home" and "src", and "/"
    // gives nothing, which makes the root itself the current entry.
    for (std::size_t at = 1; at < currentDirectory.size();) {
        const std::size_t end = currentDirectory.find('/', at);
        components.push_back(currentDirectory.substr(at, end - at));
        at = end == std::string::npos ? currentDirectory.size() : end + 1;
    }
    addTree("/", components.empty());
    for (std::size_t i = 0; i < components.size(); ++i) {
        path += components[i] + "/";
        addTree(label(path, components[i]), i + 1 == components.size());
    }

    std::vector<Listed> subdirectories;
    // Passing an error code keeps the iterator from throwing: an unreadable directory gives no
    // subdirectories, and an error midway ends the loop with those already found.
    std::error_code error;
    for (fs::directory_iterator it(currentDirectory.empty() ? "." : currentDirectory, error), end; !error && it != end;
         it.increment(error)) {
        // Kept apart from error so that one entry whose type cannot be read is skipped without
        // ending the listing. Links to directories count as directories, since is_directory
        // follows them.
        std::error_code kindError;
        if (!it->is_directory(kindError)) continue;
        const std::string name = it->path().filename().string();
        if (name == "." || name == "..") continue;
        subdirectories.push_back({label(currentDirectory + name + "/", name), name});
    }
    sort_by_label(subdirectories);
    for (const Listed& sub : subdirectories)
        directoryList_->Add(std::make_unique<DSO_ENTRY>(DSO_ITEM_SUBDIRECTORY, sub.label,
                                                        currentDirectory + sub.name + "/", onDirectory));
    if (current) directoryList_->SetCurrentRow(current);
}

void DIRECTORY_SERVICE::FillDrives() {
    driveList_->List().Destroy();
    auto drive = std::make_unique<DSO_ENTRY>(DSO_ITEM_FIXED_DRIVE, "/", "/",
                                             [this](UI_WINDOW_OBJECT& entry, const UI_EVENT&, int code) {
                                                 if (code == L_SELECT && navigationAllowed)
                                                     Post(DSO_GO_DRIVE, static_cast<DSO_ENTRY&>(entry).path);
                                                 return code;
                                             });
    drive->numberID = kFirstDriveNumber;
    // The only drive is current from the start; choosing it would post a move to it.
    driveList_->AddEntry(std::move(drive));
}

// With the box cleared, an unforced call leaves the list untouched and a forced one empties it.
// Moves and filter changes call unforced; the check box event forces, so that clearing the box
// removes the files.
void DIRECTORY_SERVICE::FillFiles(bool forced) {
    const bool shown = showFiles_->woStatus & WOS_SELECTED;
    if (!shown && !forced) return;
    fileList_->Destroy();
    if (!shown || currentDirectory.empty()) return;
    const std::string filter = CurrentFilter();
    std::vector<Listed> names;
    std::error_code error;
    for (fs::directory_iterator it(currentDirectory, error), end; !error && it != end; it.increment(error)) {
        // An entry whose type cannot be read does not count as a directory, so it is still listed
        // if its name matches.
        std::error_code kindError;
        if (it->is_directory(kindError)) continue;
        const std::string name = it->path().filename().string();
        // Patterns match without regard to case; the names keep theirs.
        if (wildcard_match(filter.c_str(), name.c_str(), 0)) names.push_back({name, name});
    }
    sort_by_label(names);
    for (const Listed& file : names)
        fileList_->Add(std::make_unique<DSO_ENTRY>(
            DSO_ITEM_FILE, file.name, file.name, [this](UI_WINDOW_OBJECT& entry, const UI_EVENT&, int code) {
                if (code != L_SELECT && code != L_DOUBLE_SELECT) return code;
                Post(DSO_TAKE_FILE, static_cast<DSO_ENTRY&>(entry).path);
                // Queued after DSO_TAKE_FILE, which writes the selection field that DSO_ACCEPT
                // reads; in the other order the previous selection would be accepted.
                if (code == L_DOUBLE_SELECT) Post(DSO_ACCEPT);
                return code;
            }));
}

// Replaces the offered filters and makes the first one current. A list without patterns leaves the
// current filter empty, which CurrentFilter reads as "*.*".
void DIRECTORY_SERVICE::FillFilterList(const std::string& list) {
    filterList_->List().Destroy();
    // Cut to kDsoFilterLimit before splitting, so a pattern lying across the limit is shortened
    // and later ones are dropped.
    const std::string text = list.substr(0, std::min(list.size(), kDsoFilterLimit));
    std::string first;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find_first_of(" |,:;", at), text.size());
        // Skips the empty pieces between adjoining separators: "*.c, *.h" gives the pieces "*.c",
        // an empty one and "*.h", and two entries are added.
        if (end > at) {
            const std::string part = text.substr(at, end - at);
            if (first.empty()) first = part;
            filterList_->AddEntry(std::make_unique<UIW_STRING>(
                0, 0, 10, part, static_cast<int>(kDsoFilterLimit), 0, WOF_VIEW_ONLY | 0x800,
                [this](UI_WINDOW_OBJECT& entry, const UI_EVENT&, int code) {
                    if (code == L_SELECT) Post(DSO_USE_FILTER, entry.text);
                    return code;
                }));
        }
        at = end + 1;
    }
    SetCurrentFilter(first);
}

void DIRECTORY_SERVICE::SetCurrentFilter(const std::string& pattern) {
    // Set only by a real change and not cleared again by this class.
    if (pattern != currentFilter_) filterChanged = 1;
    currentFilter_ = pattern;
    filterList_->text = pattern;
    FillFiles(false);
}

void DIRECTORY_SERVICE::Show() {
    if (woStatus & WOS_READ_ERROR) {
        std::printf("Error reading DSO from datfile.\n");
        std::fflush(stdout);
        return;
    }
    // Must come before GoToPath, which moves the process; afterwards the caller's directory could
    // no longer be read.
    savedDirectory = process_directory();
    GoToPath(startPath);
    SetCurrent(selection_);
    if (UI_WINDOW_MANAGER* windows = window_manager()) {
        windows->Center(this);
        windows->Add(this);
    }
}

// The request decides what data points to, and a wrong type is not detected. Text requests treat
// null as an empty string; numbers not handled here go to the base window.
void* DIRECTORY_SERVICE::Information(int request, void* data, int objectId) {
    const char* text = static_cast<const char*>(data);
    // Returns null so that each text request can finish in one statement; a missing object is
    // ignored.
    const auto setText = [&](UI_WINDOW_OBJECT* object) {
        if (object) object->text = text ? text : "";
        return nullptr;
    };
    switch (request) {
    case DSO_SHOW:
        Show();
        return nullptr;
    case DSO_SET_REQUESTOR:
        requestor = static_cast<UI_WINDOW_OBJECT*>(data);
        return nullptr;
    case DSO_SET_KIND: {
        kind = data ? *static_cast<const int*>(data) : 0;
        const bool tick = kind == DSO_CHOOSE_FILE;
        const bool ticked = showFiles_->woStatus & WOS_SELECTED;
        // Ticked for files, cleared for directories; other kinds leave the box alone. The toggle
        // is right only because the states are known to differ. The refill event is handled
        // directly, so the list agrees with the box before the request returns.
        if ((kind == DSO_CHOOSE_FILE || kind == DSO_CHOOSE_DIRECTORY) && tick != ticked) {
            showFiles_->woStatus ^= WOS_SELECTED;
            Event(UI_EVENT(DSO_REFILL_FILES));
        }
        return nullptr;
    }
    case DSO_SET_FILTER:
        SetCurrentFilter(text ? text : "");
        return nullptr;
    case DSO_SET_FILTER_LIST:
        FillFilterList(text ? text : "");
        return nullptr;
    case DSO_SET_START_PATH:
        startPath = text ? text : "";
        return nullptr;
    case DSO_TEXT_DIRECTORIES: return setText(directories_);
    case DSO_TEXT_FILES: return setText(files_);
    case DSO_TEXT_DRIVES: return setText(drivesPrompt_);
    case DSO_TEXT_SHOW_FILES: return setText(showFiles_);
    case DSO_TEXT_FILTER: return setText(filterPrompt_);
    case DSO_TEXT_SELECTION: return setText(selectionPrompt_);
    case DSO_TEXT_OK: return setText(ok_);
    case DSO_TEXT_CANCEL: return setText(cancel_);
    case DSO_TEXT_TITLE:
        // The window's own text and its title object, when there is one, are set together so that
        // they do not differ.
        setText(this);
        return setText(Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TITLE); }));
    case DSO_ADD_SHORTCUT: {
        auto* button = static_cast<UI_WINDOW_OBJECT*>(data);
        if (!button) return nullptr;
        // Shifted one unit right and down inside the row's frame.
        button->region.left += 1;
        button->region.right += 1;
        button->region.top += 1;
        button->region.bottom += 1;
        // Ownership passes to the row here, so the button must come from new and the caller must
        // not delete it.
        shortcutRow_->Add(std::unique_ptr<UI_WINDOW_OBJECT>(button));
        // Only the first shortcut finds the row still held; moving it into the window empties
        // shortcutRowKept_, and later shortcuts skip this.
        if (shortcutRowKept_) Add(std::move(shortcutRowKept_));
        return button;
    }
    case DSO_REMOVE_SHORTCUT: {
        if (auto* button = static_cast<UI_WINDOW_OBJECT*>(data)) {
            shortcutRow_->Subtract(button);
        } else {
            while (UI_WINDOW_OBJECT* first = shortcutRow_->First()) shortcutRow_->Subtract(first);
        }
        // An empty row leaves the window and is held again for the next shortcut. The second test
        // matters when the row is already out: assigning then would replace its only owner and
        // leave shortcutRow_ dangling.
        if (shortcutRow_->ChildCount() == 0 && !shortcutRowKept_) shortcutRowKept_ = Subtract(shortcutRow_);
        return nullptr;
    }
    default:
        return UIW_WINDOW::Information(request, data, objectId);
    }
}

int DIRECTORY_SERVICE::Event(const UI_EVENT& event) {
    switch (event.type) {
    case DSO_CLOSE: {
        // The requestor and kind are copied and cleared before the requestor is told, so a nested
        // DSO_CLOSE finds nobody to tell again. DSO_ACCEPT also sees from the cleared requestor
        // that the window was closed during its answer. For a file choice the event is -6003
        // without a path.
        UI_WINDOW_OBJECT* told = requestor;
        const int answer = -kind;
        requestor = nullptr;
        kind = 0;
        if (told) told->Event(UI_EVENT(answer));
        if (UI_EVENT_MANAGER* events = event_manager()) {
            // Both go to the front of the queue, so the one put last is read first: S_ADD_OBJECT
            // with this window comes before S_CLOSE.
            events->Put(UI_EVENT(S_CLOSE), Q_BEGIN);
            events->Put(UI_EVENT(S_ADD_OBJECT, this), Q_BEGIN);
        }
        // A window taken off the screen is not told that it lost the focus.
        BackToSaved();
        return event.type;
    }
    case DSO_GO_DRIVE:
    case DSO_GO_DIRECTORY: {
        const std::string path = event.text;
        DSO_ACCEPT_CALLBACK* ask = nullptr;
        // After a move to "/home/src/" the selection field holds that same text, so choosing the
        // entry again means the user wants the directory itself: infoCallback is asked without a
        // move. Any other path is entered first, then enterCallback is asked.
        if (path != selection_->text) {
            WithWaitCursor([&] { GoToPath(path); });
            ask = &enterCallback;
        } else {
            ask = &infoCallback;
        }
        // Drive entries never ask. An unset callback counts as no.
        if (event.type == DSO_GO_DIRECTORY && *ask && (*ask)(path.c_str())) Post(DSO_ACCEPT, path);
        return event.type;
    }
    case DSO_TAKE_FILE:
        // currentDirectory ends with its separator, so the bare name can be appended.
        selection_->DataSet((currentDirectory + event.text).c_str());
        return event.type;
    case DSO_USE_FILTER:
        WithWaitCursor([&] { SetCurrentFilter(event.text); });
        FillFiles(false);
        return event.type;
    case DSO_REFILL_FILES:
        FillFiles(true);
        return event.type;
    case DSO_APPLY_TEXT: {
        int result = 0;
        WithWaitCursor([&] { result = GoToPath(event.text); });
        // Only a final file choice is accepted at once. A directory, a filter or a failed move
        // just updates the window, and a directory choice still needs OK.
        if (result == 1 || kind != DSO_CHOOSE_FILE) return event.type;
        return Event(UI_EVENT(DSO_ACCEPT));
    }
    // Offers the selection to the requestor. An answer of -1 refuses it as a final choice, and the
    // window goes to that path instead; any other answer ends the handling. An empty text or a
    // pattern skips the requestor and goes straight to GoToPath.
    case DSO_ACCEPT: {
        const std::string choice = selection_->text;
        if (!choice.empty() && !has_wildcard(choice)) {
            if (!requestor) return event.type;
            int answer = 0;
            // Copied because the requestor may close the window while answering, which clears the
            // member.
            UI_WINDOW_OBJECT* asked = requestor;
            WithWaitCursor([&] {
                // The requestor must run in the directory it knows, not in the one being browsed,
                // or its relative paths would resolve elsewhere.
                BackToSaved();
                UI_EVENT told(-kind);
                told.text = choice;
                answer = asked->Event(told);
                // Closed by the answer: the process stays in the saved directory.
                if (requestor) BackToWindow();
            });
            if (answer != -1) return event.type;
        }
        WithWaitCursor([&] { GoToPath(choice); });
        return event.type;
    }
    case S_LOST_FOCUS: {
        const int code = UIW_WINDOW::Event(event);
        // Other windows then work in the saved directory while the chooser is not in use.
        BackToSaved();
        return code;
    }
    default:
        return UIW_WINDOW::Event(event);
    }
}

// Swaps the groups' mini-cell regions for cell regions, draws, and swaps them back.
void DIRECTORY_SERVICE::DrawItem(UI_PAINTER& painter, const UI_REGION& place) {
    // The painter lays out in cells: hand it the groups in cells for the drawing only.
    std::vector<std::pair<UI_WINDOW_OBJECT*, UI_REGION>> saved;
    for (UI_WINDOW_OBJECT* group : {static_cast<UI_WINDOW_OBJECT*>(directories_), static_cast<UI_WINDOW_OBJECT*>(files_),
                                    static_cast<UI_WINDOW_OBJECT*>(shortcutRow_)}) {
        if (!(group->woFlags & WOF_MINICELL)) continue;
        saved.emplace_back(group, group->region);
        // A region from 550 to 879 across and 0 to 139 down becomes 55 to 87 and 0 to 13; the
        // extra row below then makes the bottom 14.
        group->region = cells_of(group->region);
        // A character cell has no room for a frame line between the rows: the frame goes below the last one.
        if (group != shortcutRow_) group->region.bottom += 1;
    }
    // The window's cells hold its objects when the frame and the title take cells of their own.
    UI_REGION shown = place;
    // Only ever enlarges: with the top at row 6 the bottom is at least 6 + 21 - 1 = 26.
    shown.bottom = std::max(place.bottom, place.top + kTextRows - 1);
    painter.DrawDefault(*this, shown);
    // Without this the next drawing would divide the already converted regions by ten again.
    for (auto& [group, region] : saved) group->region = region;
}

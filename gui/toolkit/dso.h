// The chooser request and the object that runs it: a requestor fills a request (mode, filter,
// start path, shortcut buttons) and hands it to a DSO_OBJECT, which shows its chooser window,
// checks the accepted path against the mode, keeps the window open with an error text when the
// check fails, and otherwise closes it, remembers the path and sends it to the requestor.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gui/kit/object.h"
#include "gui/toolkit/dirservice.h"

class ZDROPDOWN_BUTTON;
class ERROR_SYSTEM;

// Modes of a request (0 means FILE_ANY).
enum : int {
    DSO_FILE_OLD = 1,        // an existing file
    DSO_FILE_NEW = 2,        // a new file
    DSO_FILE_ANY = 3,        // a file, new or existing
    DSO_DIRECTORY_OLD = 4,   // an existing directory
    DSO_DIRECTORY_NEW = 5,   // a new directory
    DSO_DIRECTORY_ANY = 6,   // a directory, new or existing
};

// Shortcut bits.
enum : int {
    DSO_SHORTCUT_STARTUP = 0x01,
    DSO_SHORTCUT_PREVIOUS = 0x02,
    DSO_SHORTCUT_SURFACE = 0x04,
    DSO_SHORTCUT_BLOCK = 0x08,
    DSO_SHORTCUT_GAMME = 0x10,
    DSO_SHORTCUT_KEEP = 0x20,  // keep the shortcut buttons as they are
};

// A shortcut button's choice is told with this event.
inline constexpr int kDsoShortcutChosen = 10001;

struct ChooserRequest {
    zkit::UI_WINDOW_OBJECT* requestor = nullptr;  // receives the result event, may be null
    int event = zkit::E_NONE;   // code of the result event; -2 after a reset
    int mode = 0;               // DSO_*; 0 means DSO_FILE_ANY
    int shortcuts = 0;          // DSO_SHORTCUT_* bits
    std::string filter;         // patterns separated by any of " |,:;", at most 100 characters
    std::string path;           // start path; after a successful check the accepted path
    DSO_LABEL_CALLBACK labelCallback;
    DSO_ACCEPT_CALLBACK enterCallback;
    DSO_ACCEPT_CALLBACK infoCallback;

    void Reset();
};

// Kinds of a path.
enum : int {
    DSO_PATH_DENIED = 0,
    DSO_PATH_MISSING = 1,
    DSO_PATH_FILE = 2,
    DSO_PATH_DIRECTORY = 3,
    DSO_PATH_OTHER = 4,
};

class DSO_OBJECT : public zkit::UI_WINDOW_OBJECT {
public:
    static constexpr int kShortcutSlots = 5;
    static constexpr int kPreviousPaths = 4;

    explicit DSO_OBJECT(const ChooserRequest* request = nullptr);
    ~DSO_OBJECT() override;

    // Copies the whole request, or resets it (event 0) for null.
    void SetRequest(const ChooserRequest* given);
    void SetFilter(const char* text);
    // Shows the chooser for the request (or the current one for null); the answer comes as an event. 0.
    int Run(const ChooserRequest* given = nullptr);
    // -6003 / -6004 carrying a path: the check; 10001 carrying a shortcut button: its choice.
    int Event(const zkit::UI_EVENT& event) override;

    static int PathKind(const char* path);
    // The text of a key in the chooser's texts; the key itself when there is none and fallback is set.
    static const char* Text(const char* key, int fallback = 1);

    void AddShortcuts();
    ZDROPDOWN_BUTTON* AddShortcutList(const char* label, const char* list);
    ZDROPDOWN_BUTTON* AddShortcutPrevious(const char* label, const std::vector<std::string>& paths);
    void RemoveShortcut(ZDROPDOWN_BUTTON* button);
    static void RememberPath(const char* path);
    void SetLabelCallback(DSO_LABEL_CALLBACK function);
    void SetEnterCallback(DSO_ACCEPT_CALLBACK function);
    void SetInfoCallback(DSO_ACCEPT_CALLBACK function);
    // Sends the chooser the path as if typed into its selection field and confirmed.
    void Select(const char* path);

    DIRECTORY_SERVICE& Chooser() { return *chooser; }
    const ChooserRequest& Request() const { return request; }
    ZDROPDOWN_BUTTON* Shortcut(int slot) const { return shortcutButtons[static_cast<std::size_t>(slot)]; }

    // The choices of the shortcut buttons (not owned, may be null): lists of paths separated by
    // any of ";, ".
    static const char* startupList;
    static const char* surfaceList;
    static const char* blockList;
    static const char* gammeList;
    // The last accepted directories, newest first.
    static const std::vector<std::string>& PreviousPaths();

private:
    void ShortcutChosen(ZDROPDOWN_BUTTON* button);
    void ReportError(const std::string& path, const char* key);
    ZDROPDOWN_BUTTON* AddShortcut(const char* label);

    std::unique_ptr<DIRECTORY_SERVICE> chooser;
    ChooserRequest request;
    // Held by the chooser's shortcut row, which deletes them; null when free.
    std::array<ZDROPDOWN_BUTTON*, kShortcutSlots> shortcutButtons{};
};

// The label of a work-zone directory (path ending with a separator): its name, with the
// description of its workzone.txt; one process-wide buffer, valid until the next call.
const char* dso_workzone_label(const char* path);

// Forgets the previous paths, the state of the chooser texts and the chooser's own error system (tests).
void dso_reset();

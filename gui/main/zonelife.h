// The windows and helpers of the work-zone lifecycle: the control panel shown while no work zone
// is open (WIN_CTRLPNL), the lock window that says who holds a work zone and lets the user break
// the lock (WIN_LOCK), the walk of a directory tree that the destruction of a work zone makes, the
// write test of a work-zone directory, the model's question of a critical error asked in a message
// box, and the file and directory buttons of the stored windows opening the program's chooser.
#pragma once

#include <string>

#include "gui/toolkit/dtwindow.h"

class MAIN_WINDOW;
class ZONE_LOCK;

// The lock window's button that breaks the lock.
inline constexpr int kLockUnlock = 13001;

class CTRLPNL_WINDOW : public DTUI_WINDOW {
public:
    explicit CTRLPNL_WINDOW(MAIN_WINDOW* main);
    ~CTRLPNL_WINDOW() override;

    void SetTextGroups() override;
    // New, open, reset (and 11015) go on to the main window as events of their own.
    int Event(const zkit::UI_EVENT& event) override;

    MAIN_WINDOW* main;  // not owned
};

// The question of one lock found: the lock (it did not create its file) and whether the user
// removed that file.
struct ZONE_LOCK_QUESTION {
    ZONE_LOCK* lock = nullptr;  // not owned
    int unlocked = 0;
};

class LOCK_WINDOW : public DTUI_MODAL_DIALOG {
public:
    LOCK_WINDOW();
    ~LOCK_WINDOW() override;

    void SetButtons() override;
    // Shows who holds the lock, read from its file; null empties the four texts. 1.
    int Set(ZONE_LOCK_QUESTION* question);
    // 13001 breaks the lock; the rest goes to the dialog.
    int Event(const zkit::UI_EVENT& event) override;
    // The lock file deleted: the question says so and the dialog ends as with OK. A file that
    // cannot be deleted is said, and the window stays.
    void Unlock();

    ZONE_LOCK_QUESTION* question = nullptr;  // not owned
};

// Orders of walk_directory.
enum : int {
    WALK_PRE_ORDER = 0,
    WALK_POST_ORDER = 1,
};
// Results of a walk's callback: 0 go on, 1 end this level, 2 stop the walk.
using walk_callback = int (*)(const char* path, int depth, void* data);
// Calls the callback on the directory and on every directory below it, the path ending with "/":
// before its subdirectories (pre-order) or after them (post-order). Symbolic links are never
// followed: a link to a directory is no directory of the tree. The last callback result, 2 when a
// callback stopped the walk, -1 for an empty path or a directory that cannot be listed.
int walk_directory(const char* path, int order, walk_callback callback, void* data);

// 0 when a file can be made in the directory (tvktest0.tmp, made and deleted again), else 4.
int can_write_in_directory(const char* directory);

// The question of a critical error of the work-zone model in a box titled "TVK Critical Error":
// 1 Abort, 0 Ignore (also without a window manager, after the report).
int ask_critical_error(const char* text);

// The file (3507) and directory (3509) buttons of the windows read from now on open the main
// window's chooser when pressed.
void register_file_button_classes();

// The work list: the operations of the open work zone that are marked to be computed, one row
// each, ordered by item then by operation. The user drops rows, puts them back, saves the batch
// file under a chosen name, and runs now, runs through the batch queue, or closes; whatever ends
// the dialog, the rows that remain become the zone's set of operations to do (Get).
#pragma once

#include "gui/toolkit/dtbutton.h"
#include "gui/toolkit/dtwindow.h"
#include "helpers/units.h"

class ZPROJECT;
class ZWZ_ITEM;
class ZWZ_LIST;
class ZBITMAP_BUTTON;

inline constexpr const char* kWorkListGroup = "WIN_WORKLIST";

// Children of WIN_WORKLIST.
enum : int {
    WL_GROUP_LIST = 1,
    WL_GROUP_FILE = 2,
    WL_PROMPT_FILE = 3,
    WL_FILE = 4,
    WL_SAVE = 5,
    WL_CLOSE = 6,
    WL_LIST = 9,
    WL_REMOVE = 10,
    WL_CLEAR = 11,
    WL_HEAD_DESCRIPTION = 12,
    WL_HEAD_NUMBER = 29,
    WL_EXECUTE = 30,
    WL_RESTORE = 31,
    WL_EXECUTE_DAEMON = 34,
};

// The window's own commands.
enum : int {
    WL_CMD_REMOVE = 11400,
    WL_CMD_CLEAR = 11401,
    WL_CMD_RESTORE = 11402,
    WL_CMD_SAVE = 11403,
};

// Columns of a row's texts, in cells from its left edge.
enum : int {
    WLI_FIRST_COLUMN = 4,
    WLI_SECOND_COLUMN = 10,
    WLI_THIRD_COLUMN = 40,
};

class WORKLIST_ITEM : public ZDLIST_ITEM, public UNITS_SCALED {
public:
    WORKLIST_ITEM(int operation, ZWZ_ITEM* item);

    void DrawItem(zkit::UI_PAINTER& painter, const zkit::UI_REGION& place) override;
    // The three texts of the row, as drawn.
    struct Texts {
        std::string first, second, third;
    };
    Texts RowTexts() const;

    int Operation() const { return operation_; }
    ZWZ_ITEM* Item() const { return item_; }

private:
    int operation_;
    ZWZ_ITEM* item_;  // not owned
};

class WORKLIST_LIST : public ZDLIST {
public:
    using ZDLIST::ZDLIST;
    ~WORKLIST_LIST() override;

    // Every row again: one per operation with ZIS_TODO of the list (none without one).
    void Fill(ZWZ_LIST* items);
    // The list redrawn, through its owner when it has one.
    void Redraw();
};

class WORKLIST_WINDOW : public DTUI_MODAL_DIALOG {
public:
    // daemon 0: no button of the batch queue.
    explicit WORKLIST_WINDOW(int daemon);

    void SetTextGroups() override;
    int Event(const zkit::UI_EVENT& event) override;

    // 1.
    int Set(ZPROJECT* project);
    // 0 without a project, else 1: the work file, and the rows as the zone's operations to do.
    int Get(ZPROJECT* project);

    WORKLIST_LIST* List() const;
    ZBITMAP_BUTTON* FileField() const;

    void Remove();
    void Clear();
    void Restore();
    void Save();

    int daemon;

private:
    ZPROJECT* project_ = nullptr;  // not owned
};

// Gives the object table's row 3518 the work list.
void register_worklist_class();

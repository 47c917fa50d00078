// The dialogs of the rest-material and stock operations: the stock of a rest-material update
// (WIN_RDM_MAJ), the limit curve of a rest-material limit (WIN_RDM_LIMIT), how the stock-init item
// builds the stock (WIN_VDB_INIT) and its list of stock files (WIN_VDB_FILES).
#pragma once

#include <memory>
#include <string>

#include "gui/toolkit/dtwindow.h"
#include "model/values.h"

class DSO_OBJECT;
class DTUI_NUMBER;
class PG_FILE_VIEW_LIST;
class ZoneFileComboBox;
class ZPGFILE_LIST;
class ZWZ_ITEM;

// Events of the dialogs.
enum : int {
    RDM_AUTO_TOGGLED = 10102,   // WIN_RDM_MAJ: "Auto" pressed
    RDM_FIELD_LEFT = 10104,     // WIN_RDM_MAJ: the stock field was left
    VDB_FILES_BUTTON = 10100,   // WIN_VDB_INIT: BTN_CADFILES; WIN_VDB_FILES: BTN_FILEADD
    VDB_FILE_CHOSEN = 10101,    // WIN_VDB_FILES: the chooser's answer
    VDB_MODE_SURFACES = 10102,  // WIN_VDB_INIT: the radio buttons
    VDB_MODE_OFFSET = 10103,
    VDB_MODE_FILES = 10104,
    VDB_FILE_EDIT = 10102,      // WIN_VDB_FILES: BTN_FILEEDIT (no action)
    VDB_FILE_DELETE = 10103,
};

// The rest-material update: the stock it assumes and the automatic value.
struct RDM_MAJ_PAIR {
    UNIT_VALUE stock;
    UNIT_VALUE automatic;
};

class RDM_MAJ_WINDOW : public DTUI_MODAL_DIALOG {
public:
    using DTUI_MODAL_DIALOG::Get;
    RDM_MAJ_WINDOW();
    void SetTextGroups() override;
    int Event(const zkit::UI_EVENT& event) override;
    // 0 without a pair, else 1.
    virtual int Set(const RDM_MAJ_PAIR* pair);
    int Run() { return DoModal(); }
    // The stock only: 1.
    virtual int Get(RDM_MAJ_PAIR& pair);
    bool AutoChecked() const;

    DTUI_NUMBER* stock = nullptr;          // 7
    zkit::UI_WINDOW_OBJECT* automatic = nullptr;  // 8, "Auto"

private:
    RDM_MAJ_PAIR pair_;
};

struct RDM_LIMIT_ARGS {
    ZWZ_ITEM* item = nullptr;  // a rest-material limit
    std::string zoneDir;
    std::string dataDir;       // relative to the zone directory
    int changed = 0;           // out
};

class RDM_LIMIT_WINDOW : public DTUI_MODAL_DIALOG {
public:
    using DTUI_MODAL_DIALOG::Get;
    static constexpr std::size_t kDirectoryMax = 611;
    RDM_LIMIT_WINDOW();
    void SetTextGroups() override;
    // 0 without args, else 1.
    int Set(const RDM_LIMIT_ARGS* args);
    int Run() { return DoModal(); }
    int CanClose() override;
    int Get(RDM_LIMIT_ARGS& args);

    ZoneFileComboBox* files = nullptr;  // 10

private:
    RDM_LIMIT_ARGS args_;
    std::string dataDir_;
    std::string atSet_;  // the limit file at Set
};

class VDB_FILES_WINDOW : public DTUI_MODAL_DIALOG {
public:
    using DTUI_MODAL_DIALOG::Get;
    VDB_FILES_WINDOW();
    ~VDB_FILES_WINDOW() override;
    void SetTextGroups() override;
    int Event(const zkit::UI_EVENT& event) override;
    // The rows, one per entry (copied): 1.
    int Set(const ZPGFILE_LIST& list);
    int Run() { return DoModal(); }
    int CanClose() override;
    // The list emptied and refilled with copies of the rows' entries, in row order: 1.
    int Get(ZPGFILE_LIST& list) const;
    // A chosen path as a new stock-file row.
    void AddFile(const char* path);
    void DeleteFiles();

    PG_FILE_VIEW_LIST* files = nullptr;  // 2
    std::unique_ptr<DSO_OBJECT> chooser;
};

class VDB_INIT_WINDOW : public DTUI_MODAL_DIALOG {
public:
    using DTUI_MODAL_DIALOG::Get;
    VDB_INIT_WINDOW();
    ~VDB_INIT_WINDOW() override;
    void SetTextGroups() override;
    int Event(const zkit::UI_EVENT& event) override;
    int Set(ZWZ_ITEM* item);
    int Run() { return DoModal(); }
    int CanClose() override;
    int Get(ZWZ_ITEM* item);
    // The mode of the selected radio button (1, 2 or 3).
    int SelectedMode() const;
    // The stock-file dialog, made on first use.
    VDB_FILES_WINDOW& FilesWindow();
    void EditFiles();

    zkit::UI_WINDOW_OBJECT* radios[3] = {};  // 11, 12, 13
    zkit::UI_WINDOW_OBJECT* filesButton = nullptr;  // 14
    DTUI_NUMBER* offset = nullptr;                  // 15
    std::unique_ptr<VDB_FILES_WINDOW> filesWindow;
    int mode = 1;

private:
    void ShowMode(int mode);
};

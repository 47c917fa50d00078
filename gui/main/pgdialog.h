// The part-geometry dialogs: the dialog of a work zone's part geometry (WIN_PG: its geometry files
// with add, edit and delete, surfaces or curves, the gap, the scale and a configured shell
// command), the dialogs that add a file (WIN_PGFILEADD) and edit one (WIN_PGFILEEDIT), and the
// list view of geometry files they and the stock dialog show (object classes 3508 and 3519).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/toolkit/dtbutton.h"
#include "gui/toolkit/dtwindow.h"
#include "helpers/units.h"

class DTUI_NUMBER;
class ZBITMAP_BUTTON;
class ZCONFIG;
class ZPARTGM;
class ZPGFILE;
class ZPGFILE_LIST;
namespace zkit {
class UIW_COMBO_BOX;
}

// Events of the part-geometry dialog.
enum : int {
    PGW_FILE_ADD = 11300,
    PGW_FILE_EDIT = 11302,
    PGW_FILE_DELETE = 11304,
    PGW_SHELL = 11305,
    PGW_SURFACES = 11306,
    PGW_CURVES = 11307,
};

// One row: a geometry file, with the bitmap of its computation state.
class PG_FILE_VIEW_ITEM : public ZDLIST_ITEM, public UNITS_SCALED {
public:
    // The row owns its entry.
    explicit PG_FILE_VIEW_ITEM(std::unique_ptr<ZPGFILE> entry);
    ~PG_FILE_VIEW_ITEM() override;
    void DrawItem(zkit::UI_PAINTER& painter, const zkit::UI_REGION& place) override;
    ZPGFILE* Entry() const { return entry_.get(); }
    // The texts of the row's columns: name, type, format and (surfaces and limit curves) stock.
    std::vector<std::pair<int, std::string>> Columns() const;
    // The bitmaps of a computation state.
    static const char* UpBitmap(int status);
    static const char* DownBitmap(int status);

private:
    std::unique_ptr<ZPGFILE> entry_;
};

class PG_FILE_VIEW_LIST : public ZDLIST {
public:
    PG_FILE_VIEW_LIST(int left, int top, int width, int height, unsigned windowFlags = 0, unsigned flags = 0,
                      unsigned listFlags = 0);
    ~PG_FILE_VIEW_LIST() override;
    // Every row again, one per entry (a copy) of the list; none without a list: 1.
    int Fill(const ZPGFILE_LIST* files);
    void InsertRow(std::unique_ptr<PG_FILE_VIEW_ITEM> row);
    PG_FILE_VIEW_ITEM* Row(ZDLIST_ITEM* row) const { return static_cast<PG_FILE_VIEW_ITEM*>(row); }
};

void register_pg_file_view_class();

struct PG_ARGS {
    ZCONFIG* config = nullptr;
    ZPARTGM* geometry = nullptr;
    int done = 0;            // the part geometry was computed already
    int commentChanged = 0;  // out: a file's comment changed
    int lock = 0;            // out: 1 lock the computed toolpaths, 0 compute them again
};

struct PGFILE_ARGS {
    ZPGFILE* entry = nullptr;
    int curves = 0;
};

// The base of the add and edit dialogs: the stock and the comment of a file.
class PGFILE_WINDOW : public DTUI_MODAL_DIALOG {
public:
    PGFILE_WINDOW(const char* resource, const char* group, const char* titleKey);
    using DTUI_MODAL_DIALOG::Get;
    void SetTextGroups() override;
    virtual int Set(const PGFILE_ARGS& args);
    int Run() { return DoModal(); }
    virtual int Get(ZPGFILE& entry);

    zkit::UI_WINDOW_OBJECT* stock = nullptr;     // DST_STOCK
    zkit::UI_WINDOW_OBJECT* comments = nullptr;  // TXT_COMMENTS

protected:
    PGFILE_ARGS args_;
    const char* titleKey_;
};

class PGFILEADD_WINDOW : public PGFILE_WINDOW {
public:
    PGFILEADD_WINDOW();
    using DTUI_MODAL_DIALOG::Get;
    int Set(const PGFILE_ARGS& args) override;
    int Get(ZPGFILE& entry) override;
    int CanClose() override;
    // A type or a format chosen.
    void ChooseType(int type);
    void ChooseFormat(int format);

    ZBITMAP_BUTTON* file = nullptr;           // FILE_FILENAME
    zkit::UIW_COMBO_BOX* types = nullptr;     // CMB_FILETYPE
    zkit::UIW_COMBO_BOX* formats = nullptr;   // CMB_FILEFORMAT
    // The formats offered, in their order: number and display text.
    std::vector<std::pair<int, std::string>> offered;

private:
    void Refilter();
    int format_ = 1;
};

// The import formats of the configuration, in the order of the "Import-order" section when there
// is one (only those with an order above 0, the highest first); else in section order.
std::vector<std::pair<int, std::string>> import_formats_offered();

class PGFILEEDIT_WINDOW : public PGFILE_WINDOW {
public:
    PGFILEEDIT_WINDOW();
    int Set(const PGFILE_ARGS& args) override;
};

class PG_WINDOW : public DTUI_MODAL_DIALOG {
public:
    PG_WINDOW();
    ~PG_WINDOW() override;
    using DTUI_MODAL_DIALOG::Get;

    void SetTextGroups() override;
    int Set(const PG_ARGS* args);
    int Run() { return DoModal(); }
    int CanClose() override;
    int Get(PG_ARGS& args);
    int Event(const zkit::UI_EVENT& event) override;

    PG_FILE_VIEW_LIST* files = nullptr;            // child 6
    zkit::UI_WINDOW_OBJECT* info = nullptr;        // the group GRP_PGINFO (20)
    zkit::UI_WINDOW_OBJECT* gapPrompt = nullptr;   // 34
    zkit::UI_WINDOW_OBJECT* gap = nullptr;         // 35
    zkit::UI_WINDOW_OBJECT* scalePrompt = nullptr; // 23
    DTUI_NUMBER* scale = nullptr;                  // made in the place of 25
    int curves = 0;
    std::unique_ptr<PGFILEADD_WINDOW> addWindow;
    std::unique_ptr<PGFILEEDIT_WINDOW> editWindow;

private:
    bool Shown(const zkit::UI_WINDOW_OBJECT* field) const;
    void AddFile();
    void EditFile();
    void DeleteFiles();
    void RunShell();
    void ChooseKind(int wantCurves);
    // The rows' entries, copied.
    void RowsInto(ZPGFILE_LIST& list) const;

    PG_ARGS args_;
    std::unique_ptr<ZPGFILE> scratch_;
};

// The post-processing windows: the window of a simple or composite post-processing (WIN_PP_COMP)
// with its ordered toolpath list, the dialog that adds toolpaths to it by number
// (WIN_PP_COMP_ADD), the editor of a row's cutter number (built in code), the choice of the
// post-processor from a post-processor list (WIN_PPSELECT) and the question whether several
// toolpaths are post-processed one by one or as one composite (WIN_PP_METHOD).
#pragma once

#include <memory>
#include <string>

#include "gui/toolkit/dtbutton.h"
#include "gui/toolkit/dtwindow.h"
#include "helpers/units.h"
#include "model/ppcomp.h"

class DTUI_NUMBER;
class ZWZ_ITEM;
class ZWZ_LIST;
namespace zkit {
class UIW_COMBO_BOX;
}

// Events of the windows.
enum : int {
    PPC_CHOOSE_PP = 15001,
    PPC_ADD = 15002,
    PPC_DELETE = 15003,
    PPC_UP = 15004,
    PPC_DOWN = 15005,
    PPC_ROW_DOUBLE = 15006,  // data: the row
    PPC_START = 15007,
    PPC_FRAME = 15009,
    PPC_TIME = 15010,
    PPC_LEVEL = 15011,
    PPS_LIST_FILE = 11501,
    PPS_SET_DEFAULT = 11502,
    PPS_ROW_SELECTED = 11503,
    PPS_ROW_DOUBLE = 11504,  // data: the row
    PPM_CLASSIC = 11000,
    PPM_COMPOSITE = 11001,
};

// 1 when both texts are given and equal, or both are null; else 0.
int StrEqualOrBothNull(const char* a, const char* b);

// --- the post-processor choice ----------------------------------------------------------------------

class PPSELECT_ITEM : public ZDLIST_ITEM {
public:
    explicit PPSELECT_ITEM(const ZMPP_ENTRY* entry);
    void DrawItem(zkit::UI_PAINTER& painter, const zkit::UI_REGION& place) override;
    const ZMPP_ENTRY* Entry() const { return static_cast<const ZMPP_ENTRY*>(Data()); }
};

class PP_SELECT_LIST : public ZDLIST {
public:
    using ZDLIST::ZDLIST;
    PPSELECT_ITEM* Row(ZDLIST_ITEM* row) const { return static_cast<PPSELECT_ITEM*>(row); }
};

class PPSELECT_WINDOW : public DTUI_MODAL_DIALOG {
public:
    using DTUI_MODAL_DIALOG::Get;
    PPSELECT_WINDOW();
    ~PPSELECT_WINDOW() override;
    void SetTextGroups() override;
    int Event(const zkit::UI_EVENT& event) override;
    // The rows of the list, the list file loaded again, the entry selected: 1.
    int Set(const ZMPP_LIST* list, const ZMPP_ENTRY* entry);
    int Run() { return DoModal(); }
    // The first selected row into the entry (left as it was without one); the caller's list
    // replaced by the one shown: 1.
    int Get(ZMPP_LIST* list, ZMPP_ENTRY* entry);
    void Fill(const ZMPP_LIST& list);
    void Select(const ZMPP_ENTRY* entry);
    // The load's result; the rows refilled on success only.
    int LoadList(const char* fileName);

    const ZMPP_LIST& OwnList() const { return *own_; }
    zkit::UI_WINDOW_OBJECT* defaultField = nullptr;  // 7
    PP_SELECT_LIST* list = nullptr;                  // 10
    zkit::UI_WINDOW_OBJECT* fileField = nullptr;     // 14

private:
    std::unique_ptr<ZMPP_LIST> own_;
    ZMPP_ENTRY chosen_;
};

class PP_METHOD_WINDOW : public DTUI_MODAL_DIALOG {
public:
    using DTUI_MODAL_DIALOG::Get;
    PP_METHOD_WINDOW();
    void SetTextGroups() override;
    int Event(const zkit::UI_EVENT& event) override;
    int Run() { return DoModal(); }
    // The choice: 0 none, 1 classic, 2 composite; kept between runs.
    int Get() const { return choice_; }

private:
    int choice_ = 0;
};

// --- the post-processing window ---------------------------------------------------------------------

struct PP_COMP_ARGS {
    static constexpr std::size_t kNameBaseSize = 64;
    PPCOMP_INFO* record = nullptr;  // not owned
    ZWZ_LIST* items = nullptr;
    ZMPP_LIST* postProcessors = nullptr;
    std::string nameBase;
};

class PP_COMP_ITEM : public ZDLIST_ITEM, public UNITS_SCALED {
public:
    explicit PP_COMP_ITEM(ZWZ_ITEM* item);
    void DrawItem(zkit::UI_PAINTER& painter, const zkit::UI_REGION& place) override;
    // The four texts of the row: number, command name, description, cutter number.
    struct Texts {
        std::string number, command, description, cutter;
    };
    Texts RowTexts() const;
    ZWZ_ITEM* Item() const { return item_; }

    int cutterNumber = 0;

private:
    ZWZ_ITEM* item_;  // not owned
};

class PP_COMP_LIST : public ZDLIST {
public:
    PP_COMP_LIST(int left, int top, int width, int height, unsigned windowFlags = 0, unsigned flags = 0,
                 unsigned listFlags = 0);
    PP_COMP_ITEM* Row(ZDLIST_ITEM* row) const { return static_cast<PP_COMP_ITEM*>(row); }
    // The row that holds the item, or null.
    PP_COMP_ITEM* RowOf(const ZWZ_ITEM* item) const;
};

// Gives the object table's rows 3515 and 3521 their lists.
void register_post_processing_classes();

class CUTTER_NUMBER_EDIT_WINDOW : public DTUI_MODAL_DIALOG {
public:
    using DTUI_MODAL_DIALOG::Get;
    // The one editor of the program, made on first use.
    static CUTTER_NUMBER_EDIT_WINDOW& Instance();
    CUTTER_NUMBER_EDIT_WINDOW();
    int Event(const zkit::UI_EVENT& event) override;
    void SetValue(int value);
    int GetValue() const;
    int Run() { return DoModal(); }

    DTUI_NUMBER* field = nullptr;

private:
    bool selected_ = false;
};

struct PP_COMP_ADD_ARGS {
    ZWZ_LIST* items = nullptr;
    PP_COMP_LIST* list = nullptr;
    std::string text;
};

class PP_COMP_ADD_WINDOW : public DTUI_MODAL_DIALOG {
public:
    using DTUI_MODAL_DIALOG::Get;
    PP_COMP_ADD_WINDOW();
    void SetTextGroups() override;
    int Set(const PP_COMP_ADD_ARGS& args);
    int Run() { return DoModal(); }
    int CanClose() override;
    std::string Get() const;

    zkit::UI_WINDOW_OBJECT* field = nullptr;  // 5

private:
    PP_COMP_ADD_ARGS args_;
};

class PP_COMP_WINDOW : public DTUI_MODAL_DIALOG {
public:
    using DTUI_MODAL_DIALOG::Get;
    explicit PP_COMP_WINDOW(const char* resource = "WIN_PP_COMP");
    ~PP_COMP_WINDOW() override;
    void SetTextGroups() override;
    int Event(const zkit::UI_EVENT& event) override;
    // composite 0: the simple post-processing of the toolpaths of the record's list.
    int Set(const PP_COMP_ARGS& args, int composite);
    int Run() { return DoModal(); }
    int CanClose() override;
    int Get(PP_COMP_ARGS& args);
    // The rows of the numbers of the text (blank separated), at the end.
    void Fill(const char* text, int selected);
    void FillFrames();
    void MoveUp();
    void MoveDown();
    void DeleteRows();
    void AddRows();
    void ChoosePostProcessor();
    void EditCutterNumber(PP_COMP_ITEM* row);
    bool Checked(int id) const;

    PP_COMP_LIST* list = nullptr;                 // 26
    zkit::UI_WINDOW_OBJECT* ppText = nullptr;     // 5
    zkit::UI_WINDOW_OBJECT* nameField = nullptr;  // 59
    zkit::UI_WINDOW_OBJECT* namePrompt = nullptr; // 58
    zkit::UI_WINDOW_OBJECT* nameGroup = nullptr;  // the group of the name field
    DTUI_NUMBER* start[3] = {};                   // 42, 43, 62
    DTUI_NUMBER* time = nullptr;                  // 52
    zkit::UIW_COMBO_BOX* frames = nullptr;        // 45
    std::unique_ptr<PPSELECT_WINDOW> selectWindow;
    std::unique_ptr<PP_COMP_ADD_WINDOW> addWindow;
    int composite = 0;

private:
    void Check(int id, bool on);
    void ShowPostProcessor();
    void StartChanged();
    void FrameChanged();
    void TimeChanged();

    PP_COMP_ARGS args_;
};

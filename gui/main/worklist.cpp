/*
 * Shows which operations of a project are marked to do, one row for each pair of item and
 * operation, and lets the user thin them out. Set stores the project and fills the rows from its
 * ZIS_TODO flags. Remove, Clear and Restore change only the rows; the flags stay as they are until
 * Get clears them and sets them again from the rows that are left. Rows point at the project's own
 * items, so the project has to outlive them. Set has to come before Restore and Save, which work
 * on the project it stored.
 */
#include "gui/main/worklist.h"

#include "foundation/crenom.h"
#include "gui/kit/paint.h"
#include "gui/main/mainhelp.h"
#include "gui/main/wzitemlist.h"
#include "gui/params/winhelp.h"
#include "gui/toolkit/filebutton.h"
#include "gui/toolkit/msgbox.h"
#include "gui/toolkit/objtable.h"
#include "helpers/filefns.h"
#include "helpers/format.h"
#include "model/ppcomp.h"
#include "model/project.h"
#include "model/rdmdata.h"
#include "model/tpdetails.h"
#include "model/zconfig.h"
#include "model/zwzlist.h"

using namespace zkit;

namespace {

// The list's default events; the window handles none of them.
constexpr int kRowEvents[] = {19900, 19901, 19902, 19903};

// The button flags of a row: as the item view's rows.
constexpr unsigned kRowButtonFlags = 81;

// A length held in millimetres as the display shows it.
float display_length(double millimetres) {
    // Divides by the length of the display unit, then applies the scale: with a unit factor of
    // 25.4 and a scale of 1, 50.8 mm gives 2.
    return static_cast<float>(set_default_scale(0) * (millimetres / unit_factor(set_default_unit(0))));
}

const char* wl_text(const char* key) { return DTUI_WINDOW::GroupText(kWorkListGroup, key); }

}  // namespace

// --- rows -----------------------------------------------------------------------------------------

WORKLIST_ITEM::WORKLIST_ITEM(int operation, ZWZ_ITEM* item)
    : ZDLIST_ITEM(item, "bmpCalc", "bmpCalcS", nullptr, -2, -2, kRowButtonFlags, 0, 0),
      operation_(operation),
      item_(item) {}

// Works the texts out from the item at each call, so a redraw picks up changed details. Toolpath
// operations use all three columns, the others only the first. A row without an item, or with an
// operation that has no case here, stays blank.
WORKLIST_ITEM::Texts WORKLIST_ITEM::RowTexts() const {
    Texts t;
    if (!item_) return t;
    // Null for an item that is not a toolpath: the number and type columns then stay empty, while
    // the third is still filled.
    const ZM_TOOLPATH_DETAILS* d = item_->IsToolpath() ? item_->ToolpathDetails() : nullptr;
    const auto toolpath = [&](const std::string& third) {
        if (d) {
            t.first = tool_number_text(d->Number());
            t.second = d->TypeName();
        }
        t.third = third;
    };
    switch (operation_) {
    case ZOT_PG_ACTIVATE: t.first = wl_text("ACTIVATE"); break;
    case ZOT_TP_CALC: toolpath(wl_text("CALCULATE")); break;
    case ZOT_TP_MODEDIT: toolpath(wl_text("MODEDIT")); break;
    case ZOT_TP_COLCHK: toolpath(wl_text("COLCHK")); break;
    case ZOT_TP_RSTUPDATE:
        toolpath(toolkit::format_text(wl_text("RDMMAJ"), d ? static_cast<double>(display_length(d->increment_value.Value())) : 0.0));
        break;
    case ZOT_TP_STKUPDATE: toolpath(wl_text("VDBMAJ")); break;
    case ZOT_TP_PP: {
        // An empty entry counts as none, and both show the PPNOTFOUND text.
        const ZMPP_ENTRY* entry = d ? d->PpEntry() : nullptr;
        toolpath(entry && !entry->IsEmpty() ? entry->Comment() : wl_text("PPNOTFOUND"));
        break;
    }
    case ZOT_PP_COMPOSITE: t.first = wl_text("PPCOMP"); break;
    case ZOT_RST_INIT: t.first = wl_text("RDMINIT"); break;
    case ZOT_RST_RESET: t.first = wl_text("RDMRAM"); break;
    case ZOT_RST_SMOOTH: t.first = wl_text("RDMLSG"); break;
    case ZOT_RST_LIMIT: {
        // The type is checked before the file is asked for; an item of another type gives an empty
        // name in the text.
        const RDMLIM_INFO* limit = item_->Type() == ZWZ_RST_LIMIT ? item_->RestLimitFile() : nullptr;
        t.first = toolkit::format_text(wl_text("RDMLIMIT"), limit ? limit->Name() : "");
        break;
    }
    case ZOT_STK_INIT: {
        const VDBINI_INFO* stock = item_->Type() == ZWZ_STK_INIT ? item_->StockInfo() : nullptr;
        // Without stock information the mode is 0, which selects the VDBINI_UKN text. Modes 1 and
        // 2 can therefore only come from an existing stock, which is why its offset can be read
        // below without another null check.
        const int mode = stock ? stock->mode : 0;
        const char* modeText = wl_text(mode == 1 ? "VDBINI_SF" : mode == 2 ? "VDBINI_OFF" : mode == 3 ? "VDBINI_CAD" : "VDBINI_UKN");
        t.first = mode == 1 || mode == 2
                      ? toolkit::format_text("%s: %s %.2f", wl_text("VDBINI"), modeText,
                                             static_cast<double>(display_length(stock->offset.Value())))
                      : toolkit::format_text("%s: %s", wl_text("VDBINI"), modeText);
        break;
    }
    default: break;
    }
    return t;
}

void WORKLIST_ITEM::DrawItem(UI_PAINTER& painter, const UI_REGION& place) {
    const UI_STYLE palette = painter.RowStyle(*this);
    const BUTTON_BITMAP* shown = State() ? downBitmap : upBitmap;
    if (shown && !shown->glyph.empty()) put_row_text(painter, place, 0, shown->glyph, palette);
    const Texts t = RowTexts();
    put_row_text(painter, place, WLI_FIRST_COLUMN, t.first, palette);
    put_row_text(painter, place, WLI_SECOND_COLUMN, t.second, palette);
    put_row_text(painter, place, WLI_THIRD_COLUMN, t.third, palette);
}

// --- the list -------------------------------------------------------------------------------------

WORKLIST_LIST::~WORKLIST_LIST() = default;

// Replaces all rows. They follow the order of the items and, within an item, the operation number:
// an item with operations 2 and 5 to do gets two adjoining rows. A null list just leaves the
// window's list empty.
void WORKLIST_LIST::Fill(ZWZ_LIST* items) {
    while (ZDLIST_ITEM* row = First()) UIW_WINDOW::Subtract(row);
    // The old scroll position could lie beyond the end of the new rows.
    topRow = 0;
    if (items)
        for (ZWZ_ITEM* item = items->First(); item; item = item->Next())
            for (int op = 0; op < ZOT_LAST; ++op)
                if (item->HasOperationFlags(op, ZIS_TODO)) Add(nullptr, std::make_unique<WORKLIST_ITEM>(op, item));
    Redraw();
}

// Asks the parent to redisplay when there is one, else the list itself.
void WORKLIST_LIST::Redraw() {
    UI_WINDOW_OBJECT* owner = parent ? parent : this;
    owner->Event(UI_EVENT(S_REDISPLAY));
}

// Has to run before the window is read from its resource. List() gives null for a child of any
// other class, and the window's methods then pass over the rows.
void register_worklist_class() { ZRegisterObjectClass(3518, new_stored_list<WORKLIST_LIST>); }

// --- the window -----------------------------------------------------------------------------------

WORKLIST_WINDOW::WORKLIST_WINDOW(int daemonFlag)
    : DTUI_MODAL_DIALOG("WIN_WORKLIST", kWorkListGroup, DTW_WARN_ON_LOAD_ERROR), daemon(daemonFlag) {
    woAdvancedFlags |= WOAF_NO_DESTROY;
    SetTextGroups();
}

void WORKLIST_WINDOW::SetTextGroups() {
    SetObjectText(this, Text("TTL_WORKLIST"));
    static const struct {
        int number;
        const char* key;
        int event;
    } children[] = {
        {WL_GROUP_LIST, "GRP_WORKLIST", 0},  {WL_GROUP_FILE, "GRP_WORKFILE", 0}, {WL_PROMPT_FILE, "PMT_WORKFILE", 0},
        {WL_HEAD_NUMBER, "PMT_TPNO", 0},     {WL_HEAD_DESCRIPTION, "PMT_TPDESC", 0},
        {WL_SAVE, "BTN_SAVE", WL_CMD_SAVE},  {WL_REMOVE, "BTN_REMOVE", WL_CMD_REMOVE},
        {WL_CLEAR, "BTN_CLEAR", WL_CMD_CLEAR}, {WL_RESTORE, "BTN_RESTORE", WL_CMD_RESTORE},
        {WL_EXECUTE, "BTN_EXEC", DTUI_OK_EVENT}, {WL_EXECUTE_DAEMON, "BTN_EXE_DEMON", DTUI_FOURTH_EVENT},
        {WL_CLOSE, "BTN_CLOSE", DTUI_CANCEL_EVENT},
    };
    // An event of 0 in the table marks a child that gets only its text.
    for (const auto& c : children) {
        if (c.event) SetChildTextEvent(this, c.number, Text(c.key), c.event);
        else SetChildText(this, c.number, Text(c.key), 0);
    }
    if (ZBITMAP_BUTTON* file = FileField()) file->SetFilter("*.bat");
    // Without the daemon its button goes, and the execute button moves to that button's left edge.
    // The move has to come first, as it reads the region of the button about to be removed.
    if (!daemon) {
        UI_WINDOW_OBJECT* daemonButton = GetChildByNumber(this, WL_EXECUTE_DAEMON);
        UI_WINDOW_OBJECT* execute = GetChildByNumber(this, WL_EXECUTE);
        if (daemonButton && execute) {
            // Taken before the left edge changes, since it depends on both edges. An execute
            // button at 20 to 31 is 12 wide; moved to left edge 5 it ends at 16.
            const int width = execute->region.Width();
            execute->region.left = daemonButton->region.left;
            execute->region.right = execute->region.left + width - 1;
        }
        if (daemonButton) RemoveNumbered(WL_EXECUTE_DAEMON);
    }
}

// Looked up at each call; null when the child is absent or of another class, so callers check the
// result.
WORKLIST_LIST* WORKLIST_WINDOW::List() const {
    return dynamic_cast<WORKLIST_LIST*>(GetChildByNumber(const_cast<WORKLIST_WINDOW*>(this), WL_LIST));
}

ZBITMAP_BUTTON* WORKLIST_WINDOW::FileField() const {
    return dynamic_cast<ZBITMAP_BUTTON*>(GetChildByNumber(const_cast<WORKLIST_WINDOW*>(this), WL_FILE));
}

// Stores the pointer even when it is null; Restore then empties the list and Save does nothing.
int WORKLIST_WINDOW::Set(ZPROJECT* project) {
    project_ = project;
    WORKLIST_LIST* list = List();
    ZBITMAP_BUTTON* file = FileField();
    if (!project) {
        if (file) file->SetPath("");
        if (list) list->Fill(nullptr);
        return 1;
    }
    if (file) file->SetPath(project->Config().WorkFile());
    if (list) {
        list->SetDefaults(nullptr, kRowEvents[0], kRowEvents[1], kRowEvents[2], kRowEvents[3], "", "");
        list->Fill(&project->List());
    }
    return 1;
}

// Carries the window's state back into the project; a null project gives 0 and nothing is touched.
int WORKLIST_WINDOW::Get(ZPROJECT* project) {
    if (!project) return 0;
    if (ZBITMAP_BUTTON* file = FileField()) {
        std::string path = file->Path();
        if (path.size() > kButtonPathMax) path.resize(kButtonPathMax);
        project->Config().SetWorkFile(path.c_str());
    }
    // Clearing every mark first is what makes a removed row count. If operations 1 and 3 of an
    // item were to do and row 3 was removed, only 1 is marked again below.
    for (ZWZ_ITEM* item = project->List().First(); item; item = item->Next())
        for (int op = 0; op < ZOT_LAST; ++op) item->ClearOperationBits(op, ZIS_TODO);
    if (WORKLIST_LIST* list = List())
        for (ZDLIST_ITEM* row = list->First(); row; row = list->Next(row)) {
            // The cast is unchecked and relies on the rows being the WORKLIST_ITEM objects that
            // Fill makes.
            auto* work = static_cast<WORKLIST_ITEM*>(row);
            if (work->Item()) work->Item()->SetOperationState(work->Operation(), ZIS_TODO, 0);
        }
    return 1;
}

// The four list commands end here and return their own code. Everything else, the execute and
// close events included, goes on to DTUI_WINDOW.
int WORKLIST_WINDOW::Event(const UI_EVENT& event) {
    switch (event.type) {
    case WL_CMD_REMOVE: Remove(); return event.type;
    case WL_CMD_CLEAR: Clear(); return event.type;
    case WL_CMD_RESTORE: Restore(); return event.type;
    case WL_CMD_SAVE: Save(); return event.type;
    default: return DTUI_WINDOW::Event(event);
    }
}

void WORKLIST_WINDOW::Remove() {
    WORKLIST_LIST* list = List();
    if (!list) return;
    for (ZDLIST_ITEM* row = list->First(); row;) {
        // Fetched before the row is taken out, because a subtracted row can no longer lead to its
        // successor.
        ZDLIST_ITEM* next = list->Next(row);
        if (row->State()) list->UIW_WINDOW::Subtract(row);
        row = next;
    }
    list->Redraw();
}

void WORKLIST_WINDOW::Clear() {
    if (WORKLIST_LIST* list = List()) list->Fill(nullptr);
}

// Reads the project's marks again, so rows taken out by Remove or Clear come back as long as Get
// has not run since.
void WORKLIST_WINDOW::Restore() {
    if (WORKLIST_LIST* list = List()) list->Fill(project_ ? &project_->List() : nullptr);
}

void WORKLIST_WINDOW::Save() {
    ZBITMAP_BUTTON* file = FileField();
    const std::string path = file ? file->Path() : "";
    if (!project_) return;
    // The question comes up only for a file that already exists, and the answer No leaves both the
    // file and the configuration as they were.
    if (!path.empty() && !file_missing_or_dir(path.c_str()) &&
        ZMsgBox(Text("DBT_SAVEWORKLIST"), Text("DBM_OVERWRITEFILE"), ZMB_YES | ZMB_NO | ZMB_HELP | ZMB_QUESTION) == ZMB_NO)
        return;
    // An empty path goes straight to the error box without a write being tried.
    if (path.empty() || project_->List().WriteBatchFile(path.c_str()) != 0) DTUI_ErrorBox(this, "ERR_SAVEERROR", path);
    project_->Config().SetWorkFile(path.c_str());
}

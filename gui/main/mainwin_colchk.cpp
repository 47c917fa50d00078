// The main window's collision-check commands and the sub-toolpaths a check makes.
#include "gui/main/mainwin.h"

#include "gui/main/mainhelp.h"
#include "helpers/menulog.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/wzdata.h"
#include "model/zwzitem.h"
#include "model/zwzlist.h"

using namespace zkit;

namespace {

// The main window's texts, which the boxes of these commands take.
constexpr const char* kMainTexts = "WIN_MAIN";

DTUI_WZITEM* as_row(ZDLIST_ITEM* row) { return static_cast<DTUI_WZITEM*>(row); }

// Fallbacks for a toolpath that has no values of its own: with nothing stored, precision becomes
// 1.0 and overlap 1.0 * 5.0 = 5.0.
constexpr double kDefaultPrecision = 1.0;
constexpr double kOverlapPerPrecision = 5.0;

}  // namespace

// Needs exactly one selected row, and a toolpath one. A row of another kind ends the loop at once,
// so its message wins over the one about too many rows.
void MAIN_WINDOW::CollisionCheck(int activate) {
    if (!itemView) return;
    int count = 0;
    DTUI_WZITEM* chosen = nullptr;
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        if (!is_toolpath_row(as_row(r))) {
            DTUI_ErrorBox(this, "WRN_BADTPSELECTED");
            return;
        }
        chosen = as_row(r);
        ++count;
    }
    if (count == 0) DTUI_ErrorBox(this, "WRN_NOTPSELECTED");
    else if (count > 1) DTUI_ErrorBox(this, "WRN_ONLYONETP");
    else CollisionCheckOn(chosen, activate);
}

// Returns 1 only when new settings reached the item through TVKSubtract; a refusal, a cancelled
// dialog or unchanged settings give 0. With activate set, the dialog prepares a check and missing
// values get defaults; without it, the dialog opens only if results of an earlier check can be
// loaded.
int MAIN_WINDOW::CollisionCheckOn(DTUI_WZITEM* row, int activate) {
    ZWZ_ITEM* item = row ? row->Item() : nullptr;
    ZM_TOOLPATH_DETAILS* details = item ? item->ToolpathDetails() : nullptr;
    if (!details) return 0;
    if (activate) {
        // The settings of a check that is queued or running must stay as they are until it ends.
        if (item->HasOperationFlags(ZOT_TP_COLCHK, ZIS_SUBMITTED | ZIS_EXECUTING)) {
            DTUI_ErrorBox(this, "ERR_NOTWHILSTEXEC");
            return 0;
        }
        if (!ViewerCheck()) return 0;
    }
    TakeUndoSnapshot();

    const HOLDER_INFO& h = details->Holder();
    COLCHK_SETTINGS s;
    s.holderFile = h.HolderFile();
    s.mode = h.Mode();
    s.precision = h.Precision();
    s.stockAllowance = h.StockAllowance();
    s.overlap = h.Overlap();
    s.toolLength = h.ToolLength();
    s.holderRadius = h.HolderRadius();
    s.shankRadius = h.ShankRadius();
    s.useHolderRadius = h.UseHolderRadius();
    s.cornerRadius = details->cutter.corner.Value();
    s.bodyRadius = details->cutter.body.Value();
    s.scale = static_cast<float>(project->Config().PartScale());
    s.subToolpath = item->Type() == ZWZ_SUB_TOOLPATH ? 1 : 0;
    s.shankTouched = 0;
    // -1 stays in both limits when no results can be loaded.
    s.minLength = -1.0;
    s.maxDepth = -1.0;

    TOOL_LIMITS limits;
    // Load returns 0 on success, and the results are found by the toolpath's file number.
    const bool results = limits.Load(details->FileNumber()) == 0;
    if (results) {
        s.shankTouched = limits.shankTouched != 0 ? 1 : 0;
        s.maxDepth = limits.maxDepth;
        s.minLength = limits.minLength;
    }
    if (!activate && !results) {
        DTUI_ErrorBox(this, "ERR_NO_COLCHK_RESULTS");
        return 0;
    }
    // Mode 0 means no check is set up yet. It is turned into 1 before the dialog opens, so
    // accepting the defaults as they stand would look like no change; fresh lets that case
    // through.
    bool fresh = false;
    if (activate) {
        if (s.mode == 0) {
            fresh = true;
            s.mode = 1;
        } else if (s.subToolpath && s.mode == 4) {
            // Mode 4 makes a sub-toolpath, which a sub-toolpath cannot have in turn.
            s.mode = 1;
        }
        // Zero counts as not set. The order matters, since overlap is derived from the final
        // precision: a stored precision of 2 with no overlap gives 10.
        if (s.precision == 0) s.precision = kDefaultPrecision;
        if (s.overlap == 0) s.overlap = s.precision * kOverlapPerPrecision;
        if (s.toolLength == 0) s.toolLength = s.cornerRadius;
        // The cutter's body radius stands in when the holder is given by its radius or no shank
        // radius is stored.
        s.shankRadius = h.UseHolderRadius() || h.ShankRadius() == 0 ? s.bodyRadius : h.ShankRadius();
    }

    // The window is made once and kept for later calls, so Set must refill it before each Run.
    if (!colchkWindow) colchkWindow = std::make_unique<COLCHK_WINDOW>();
    colchkWindow->Set(s);
    if (colchkWindow->Run() != 1) return 0;
    // Compared as the dialog gives them back: a holder given by its radius has no shank radius.
    COLCHK_SETTINGS before = s;
    // Without this, a toolpath with no holder file and a shank radius of 6 would differ from the
    // dialog's -1 and count as changed though nothing was edited.
    if (before.useHolderRadius || before.holderFile.empty()) {
        before.useHolderRadius = 1;
        before.holderFile.clear();
        before.shankRadius = -1;
    }
    colchkWindow->Get(s);
    if (s.SameSettings(before) && !fresh) return 0;
    // Leaving mode 4 makes TVKSubtract delete the sub-toolpath, so the user must agree while
    // nothing has been altered yet.
    if (before.mode == 4 && s.mode != 4 && DTUI_WarningBoxEx(this, ZMB_YES | ZMB_NO, "WRN_SUBTP_WILL_BE_DELETED") != ZMB_YES)
        return 0;
    TVKSubtract(row, s);
    return 1;
}

// Stores the settings in the toolpath, marks its check as to be done, and brings the sub-toolpath
// in line with the mode: mode 4 has one, the other modes have none. The row must hold an item with
// toolpath details, as CollisionCheckOn ensures.
void MAIN_WINDOW::TVKSubtract(DTUI_WZITEM* row, const COLCHK_SETTINGS& s) {
    ZWZ_ITEM* item = row->Item();
    ZM_TOOLPATH_DETAILS* details = item->ToolpathDetails();
    if (s.mode != 1) ObjTpChanged(item, 3);
    wz_data_touch(WDS_TP_COL_CHECK_PARAMS, item);
    item->SetOperationEnabled(ZOT_TP_COLCHK, 1);
    // A check cannot be due on a path whose calculation is invalid, so it takes over that state
    // instead.
    item->SetOperationState(ZOT_TP_COLCHK, item->HasOperationFlags(ZOT_TP_CALC, ZIS_INVALID) ? ZIS_INVALID : ZIS_TODO, 0);

    HOLDER_INFO& h = details->Holder();
    h.SetMode(s.mode);
    h.SetHolderFile(s.holderFile.c_str());
    h.SetPrecision(static_cast<float>(s.precision));
    h.SetStockAllowance(static_cast<float>(s.stockAllowance));
    h.SetToolLength(static_cast<float>(s.toolLength));
    h.SetShankRadius(static_cast<float>(s.shankRadius));
    h.SetOverlap(static_cast<float>(s.overlap));
    h.SetHolderRadius(static_cast<float>(s.holderRadius));
    h.SetUseHolderRadius(s.useHolderRadius);

    DTUI_WZITEM* subRow = sub_toolpath_row(row);
    ZWZ_ITEM* sub = subRow ? subRow->Item() : nullptr;
    if (s.mode == 4) {
        // An existing sub-toolpath is kept and only reported as changed below; a second one is
        // never added.
        if (!subRow) {
            auto* made = new ZWZ_ITEM(nullptr, ZWZ_TOOLPATH, 1);
            made->CopyConstruct(item);
            made->SetType(ZWZ_SUB_TOOLPATH);
            ZM_TOOLPATH_DETAILS* own = made->ToolpathDetails();
            own->SetSubToolpath(1);
            // The new item goes directly behind its toolpath in both the list and the view,
            // because moving and pasting find the toolpath in the row before. With no next item it
            // is appended.
            ZDLIST_ITEM* next = itemView ? itemView->Next(row) : nullptr;
            ZWZ_ITEM* nextItem = next ? as_row(next)->Item() : nullptr;
            if (nextItem) project->List().Insert(nextItem, made);
            else project->List().Append(made);
            if (itemView) itemView->Add(next, std::make_unique<DTUI_WZITEM>(made, "bmp_SubItem", "bmp_SubItemS"));
            own->Holder().SetMode(0);
            own->SetNumber(wz_secondary_item_key(details->Number()));
            // The copy brought the toolpath's operations along; these are switched off because the
            // sub-toolpath gets its path from the parent's check.
            for (int op : {ZOT_TP_COLCHK, ZOT_TP_CALC, ZOT_TP_MODEDIT}) made->SetOperationEnabled(op, 0);
            // DeleteItems passes over generated items when it deletes posted files.
            made->SetGeneratedSubItem(1);
            made->SetOperationEnabled(ZOT_TP_RSTUPDATE, 0);
            own->more_option2 = 0;
            own->stock_model.thickness.Clear();
            made->SetOperationEnabled(ZOT_TP_STKUPDATE, 0);
            own->more_option1 = 0;
            wz_data_touch(WDS_TP_PATH_PARAMS, made);
            sub = made;
        }
        ObjTpChanged(sub, 4);
    } else if (subRow) {
        menu_debugf("TVKSubtract(%d)\n", subRow->ListIndex());
        // The row leaves the view before its item is deleted, so the view keeps no row for a freed
        // item. Remove only unlinks the item, hence the delete.
        std::unique_ptr<UI_WINDOW_OBJECT> gone = itemView->Subtract(subRow);
        delete project->List().Remove(sub);
        ShowRow(row);
    }
    ClearSeriesStates();
    Refresh();
    if (project->Config().DirectUpdate()) SaveWorkzone();
}

// Works on the whole selection and passes over rows that are not toolpaths, where CollisionCheck
// would refuse them.
void MAIN_WINDOW::RemoveCollisionCheck() {
    if (!itemView) return;
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        DTUI_WZITEM* row = as_row(r);
        if (!is_toolpath_row(row)) continue;
        ZWZ_ITEM* item = row->Item();
        // Back at mode 0, the next activated check counts as fresh and starts again from mode 1.
        item->ToolpathDetails()->Holder().SetMode(0);
        item->ClearOperationFlags(ZOT_TP_COLCHK);
        item->SetOperationEnabled(ZOT_TP_COLCHK, 0);
        item->SetInSync(0);
    }
    Refresh();
    if (project->Config().DirectUpdate()) SaveWorkzone();
}

// The main window's rest-material and stock commands: the init, reset, smoothing and limit items,
// the stock init item, and the rest-material and stock updates of toolpaths. A work zone that
// updates a model also holds the item that initialises it.
#include "gui/main/mainwin.h"

#include <algorithm>
#include <memory>

#include "gui/main/mainhelp.h"
#include "gui/main/rdmdialog.h"
#include "gui/toolkit/msgbox.h"
#include "model/project.h"
#include "model/rdmdata.h"
#include "model/status.h"
#include "model/tpdetails.h"
#include "model/wzdata.h"
#include "model/zconfig.h"
#include "model/zwzitem.h"
#include "model/zwzlist.h"

using namespace zkit;

namespace {

// The section of the texts of these commands: the main window's own.
[[maybe_unused]] constexpr const char* kMainTexts = "WIN_MAIN";

// The states of an operation that is neither to do nor under way nor done.
constexpr int kStartedOrDone = ZIS_TODO | ZIS_SUBMITTED | ZIS_EXECUTING | ZIS_DONE;

// Unchecked downcast: the rows this file adds to the item view are DTUI_WZITEM objects, and a row
// of another class would break every caller.
DTUI_WZITEM* as_row(ZDLIST_ITEM* row) { return static_cast<DTUI_WZITEM*>(row); }

// The update added to a toolpath: invalid along with its computation, else to do.
void mark_update(ZWZ_ITEM* item, int op) {
    // Callers give the same treatment to a toolpath that already has the update, so adding it
    // twice just puts it to do again.
    item->SetOperationEnabled(op, 1);
    if (item->HasOperationFlags(ZOT_TP_CALC, ZIS_INVALID)) item->SetOperationState(op, ZIS_INVALID, 0);
    else item->SetOperationState(op, ZIS_TODO, 1);
}

}  // namespace

// Inserts the item into the project list and the view at the same place, ahead of the item at
// index 0 in a series and at index 1 otherwise. The caller gives the item up. Without a view only
// the list changes.
void MAIN_WINDOW::InsertInitItem(ZWZ_ITEM* item) {
    ZWZ_LIST& list = project->List();
    ZWZ_ITEM* before = list.Get(project->Mode() == ZPROJECT_SERIES ? 0 : 1);
    list.Insert(before, item);
    if (!itemView) return;
    // The row goes before the row of the same neighbour, which keeps the view in the order of the
    // list.
    itemView->Add(RowOfItem(before), std::make_unique<DTUI_WZITEM>(item));
    itemView->Event(UI_EVENT(S_CHANGED));
    Refresh();
}

// The counterpart of InsertInitItem for the end of the list; the null position stands for "after
// the last row".
void MAIN_WINDOW::AppendRestItem(ZWZ_ITEM* item) {
    project->List().Append(item);
    if (!itemView) return;
    itemView->Add(nullptr, std::make_unique<DTUI_WZITEM>(item));
    itemView->Event(UI_EVENT(S_CHANGED));
    Refresh();
}

// Rest-material work needs an initialise item, so when the list has none the user is told and the
// command that adds one is sent. With one present this does nothing, and callers may call it
// freely.
void MAIN_WINDOW::EnsureRestInit() {
    if (project->List().First(ZWZ_RST_INIT)) return;
    InfoBox("DBT_RDMINI", "DBM_RDMINIADD");
    Event(UI_EVENT(CMD_RDM_INIT));
}

// With direct update off the edit stays in memory; Execute then saves the zone itself before a
// run.
void MAIN_WINDOW::SaveWhenDirect() {
    if (project->Config().DirectUpdate()) SaveWorkzone();
}

// Goes over the selected toolpaths twice: first to gather the values the dialog opens with, then,
// once it is accepted, to mark each one. Nothing is written to a toolpath before the acceptance.
void MAIN_WINDOW::AddRestUpdate() {
    if (!(project->Flags() & 1)) return;
    int count = 0;
    RDM_MAJ_PAIR pair;
    for (ZDLIST_ITEM* r = itemView ? itemView->First(1) : nullptr; r; r = itemView->Next(r, 1)) {
        if (!is_toolpath_row(as_row(r))) continue;
        const ZM_TOOLPATH_DETAILS* details = as_row(r)->Item()->ToolpathDetails();
        UNIT_VALUE margin;
        details->LengthWithMargin(margin);
        // Keeps the smallest margin. The first toolpath always sets it, so the pair's initial
        // value never competes: margins 12, 8 and 10 give 12, then 8, and stay at 8.
        if (count == 0 || margin.Float() < pair.automatic.Float()) pair.automatic = margin;
        // Only toolpaths that already have the update propose a stock value; if several do, the
        // last one in the view wins.
        if (details->more_option2 == 1) pair.stock = details->stock_model.thickness;
        ++count;
    }
    if (count == 0) {
        DTUI_ErrorBox(this, "WRN_NOTPSELECTED");
        return;
    }
    ZWZ_ITEM* init = project->List().First(ZWZ_RST_INIT);
    // An initialisation in none of these states, for example one in error, has to run again before
    // updates can build on it. One that is waiting, running or done is left alone.
    if (init && !init->HasOperationFlags(ZOT_RST_INIT, kStartedOrDone)) {
        init->SetOperationState(ZOT_RST_INIT, ZIS_TODO, 0);
        Refresh();
    }
    if (!restUpdateWindow) restUpdateWindow = std::make_unique<RDM_MAJ_WINDOW>();
    restUpdateWindow->Set(&pair);
    if (restUpdateWindow->Run() != 1) return;
    restUpdateWindow->Get(pair);
    // No test of itemView is needed here: without a view the count above is zero and the method
    // has returned.
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        if (!is_toolpath_row(as_row(r))) continue;
        ZWZ_ITEM* item = as_row(r)->Item();
        ZM_TOOLPATH_DETAILS* details = item->ToolpathDetails();
        wz_data_touch(WDS_TP_RST_UPDATE_PARAMS, item);
        item->SetInSync(0);
        mark_update(item, ZOT_TP_RSTUPDATE);
        details->more_option2 = 1;
        // Zero means "leave as it is": entering 0.5 gives every selected toolpath 0.5, while 0
        // lets each keep its own thickness.
        if (pair.stock.Value() != 0.0) details->stock_model.thickness = pair.stock;
    }
    EnsureRestInit();
    Refresh();
    ClearSeriesStates();
    SaveWhenDirect();
}

void MAIN_WINDOW::RemoveRestUpdate() { RemoveUpdates(ZOT_TP_RSTUPDATE); }

// The stock counterpart of AddRestUpdate. It has no values to ask for, so the first pass only
// looks for one selected toolpath and stops there.
void MAIN_WINDOW::AddStockUpdate() {
    if (!(project->Flags() & 1)) return;
    bool any = false;
    for (ZDLIST_ITEM* r = itemView ? itemView->First(1) : nullptr; r && !any; r = itemView->Next(r, 1))
        any = is_toolpath_row(as_row(r));
    if (!any) {
        DTUI_ErrorBox(this, "WRN_NOTPSELECTED");
        return;
    }
    ZWZ_ITEM* init = project->List().First(ZWZ_STK_INIT);
    if (init && !init->HasOperationFlags(ZOT_STK_INIT, kStartedOrDone)) {
        const int answer = DTUI_WarningBoxEx(this, ZMB_YES | ZMB_NO | ZMB_CANCEL, "WRN_NOVDBINICALC");
        // Yes puts the initialisation to do again, No goes on without touching it, and any other
        // answer leaves before anything has changed.
        if (answer != ZMB_YES && answer != ZMB_NO) return;
        if (answer == ZMB_YES) {
            init->SetOperationState(ZOT_STK_INIT, ZIS_TODO, 0);
            wz_data_touch(WDS_STOCK_MODEL_PARAMS, init);
        }
    }
    if (!init) {
        InfoBox("DBT_VDBINI", "DBM_VDBINIADD");
        // The null row asks for a new item, which is allowed here because the list has just been
        // found to hold none.
        AddStockInit(nullptr);
    }
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        if (!is_toolpath_row(as_row(r))) continue;
        ZWZ_ITEM* item = as_row(r)->Item();
        item->SetInSync(0);
        wz_data_touch(WDS_TP_STK_UPDATE_PARAMS, item);
        mark_update(item, ZOT_TP_STKUPDATE);
        // more_option1 records the stock update as more_option2 records the rest-material one;
        // RemoveUpdates relies on the same pairing.
        item->ToolpathDetails()->more_option1 = 1;
    }
    Refresh();
    ClearSeriesStates();
    SaveWhenDirect();
}

void MAIN_WINDOW::RemoveStockUpdate() { RemoveUpdates(ZOT_TP_STKUPDATE); }

// Shared by both removals; op must be ZOT_TP_RSTUPDATE or ZOT_TP_STKUPDATE, since anything but the
// first is taken as the stock update. Without a view or a selection no toolpath changes.
void MAIN_WINDOW::RemoveUpdates(int op) {
    for (ZDLIST_ITEM* r = itemView ? itemView->First(1) : nullptr; r; r = itemView->Next(r, 1)) {
        if (!is_toolpath_row(as_row(r))) continue;
        ZWZ_ITEM* item = as_row(r)->Item();
        // What depended on the update is marked first.
        item->SetOperationState(op, ZIS_TODO, 1);
        // Wipes the to-do state set just above. Left in place, it would be turned into a submitted
        // task by the next Execute.
        item->ClearOperationFlags(op);
        item->SetOperationEnabled(op, 0);
        item->SetInSync(0);
        ZM_TOOLPATH_DETAILS* details = item->ToolpathDetails();
        (op == ZOT_TP_RSTUPDATE ? details->more_option2 : details->more_option1) = 0;
    }
    Refresh();
    if (project->Flags() & 1) SaveWhenDirect();
}

// Adds the single initialise item. A given row means the item exists already, and as it has
// nothing to edit only an explanation is shown. Saving is left to the caller, as in AddRestLimit.
void MAIN_WINDOW::AddRestInit(DTUI_WZITEM* row) {
    if (!(project->Flags() & 1)) return;
    if (row) {
        InfoBox("DBT_RDMINI", "DBM_RDMINI");
        return;
    }
    if (project->List().First(ZWZ_RST_INIT)) {
        // The text is its own key.
        DTUI_ErrorBox(this, "Initialise instruction is already on the list.");
        return;
    }
    auto* item = new ZWZ_ITEM(new RDMINI_INFO(), ZWZ_RST_INIT, 1);
    wz_data_touch(WDS_REST_MATERIAL_INIT_PARAMS, item);
    item->SetOperationState(ZOT_RST_INIT, ZIS_TODO, 0);
    InsertInitItem(item);
    ClearSeriesStates();
}

void MAIN_WINDOW::AddRestReset(DTUI_WZITEM* row) { AddRestItem(row, ZWZ_RST_RESET); }
void MAIN_WINDOW::AddRestSmooth(DTUI_WZITEM* row) { AddRestItem(row, ZWZ_RST_SMOOTH); }

// Reset and smoothing differ only in their info object, data section and operation, all chosen
// from type; any type other than ZWZ_RST_RESET is handled as smoothing. With an existing row the
// item is not modified, and only the presence of an initialise item is ensured.
void MAIN_WINDOW::AddRestItem(DTUI_WZITEM* row, int type) {
    if (!(project->Flags() & 1)) return;
    bool changed = false;
    if (!row) {
        const bool reset = type == ZWZ_RST_RESET;
        auto* item = reset ? new ZWZ_ITEM(new RDMRST_INFO(), type, 1) : new ZWZ_ITEM(new RDMSMG_INFO(), type, 1);
        wz_data_touch(reset ? WDS_REST_MATERIAL_RESET_PARAMS : WDS_REST_MATERIAL_SMOOTH_PARAMS, item);
        item->SetOperationState(reset ? ZOT_RST_RESET : ZOT_RST_SMOOTH, ZIS_TODO, 0);
        project->List().Append(item);
        Event(UI_EVENT(CMD_UPDATE_TITLE));
        changed = true;
    }
    EnsureRestInit();
    ClearSeriesStates();
    if (changed) SaveWhenDirect();
}

// Edits the limit item of the row, or creates one when row is null. Both cases share the dialog
// and the closing steps.
void MAIN_WINDOW::AddRestLimit(DTUI_WZITEM* row) {
    if (!(project->Flags() & 1)) return;
    ZWZ_ITEM* item = row ? row->Item() : nullptr;
    // Owns a new item until the dialog is accepted, so each early return below frees it; it stays
    // empty when an existing item is edited.
    std::unique_ptr<ZWZ_ITEM> fresh;
    if (!item) {
        fresh = std::make_unique<ZWZ_ITEM>(new RDMLIM_INFO(), ZWZ_RST_LIMIT, 1);
        item = fresh.get();
    }
    if (!item->RestLimitFile()) return;
    RDM_LIMIT_ARGS args;
    args.item = item;
    args.zoneDir = project->ZoneDir();
    args.dataDir = project->Config().DataDir();
    if (!restLimitWindow) restLimitWindow = std::make_unique<RDM_LIMIT_WINDOW>();
    restLimitWindow->Set(&args);
    if (restLimitWindow->Run() != 1) return;  // a new item goes with `fresh`
    restLimitWindow->Get(args);
    int changed = args.changed;
    if (fresh) {
        // After the release the list holds the object, and item still points to it for the steps
        // below.
        AppendRestItem(fresh.release());
        changed = 1;
    }
    if (!changed) return;
    if (!project->List().First(ZWZ_RST_INIT)) {
        InfoBox("DBT_RDMINI", "DBM_RDMINIADD");
        AddRestInit(nullptr);
    }
    wz_data_touch(WDS_REST_MATERIAL_LIMIT_PARAMS, item);
    item->SetInSync(0);
    item->SetOperationState(ZOT_RST_LIMIT, ZIS_TODO, 0);
    Refresh();
    ClearSeriesStates();
    SaveWhenDirect();
}

// The dialog works on a separate item, never on the one in the list, so a cancel leaves the
// project as it was and the old and new values can be compared afterwards.
void MAIN_WINDOW::AddStockInit(DTUI_WZITEM* row) {
    if (!(project->Flags() & 1)) return;
    ZWZ_ITEM* item = row ? row->Item() : nullptr;
    if (row && (!item || !item->StockInfo())) return;
    std::unique_ptr<ZWZ_ITEM> edited;
    if (item) {
        edited = std::make_unique<ZWZ_ITEM>(nullptr, ZWZ_NONE, 0);
        edited->CopyConstruct(item);
    } else if (project->List().First(ZWZ_STK_INIT)) {
        // Reached only without a row: a second stock initialisation is refused, while editing the
        // existing one is allowed.
        DTUI_ErrorBox(this, "ERR_VDBINIAGAIN");
        return;
    } else {
        edited = std::make_unique<ZWZ_ITEM>(new VDBINI_INFO(), ZWZ_STK_INIT, 1);
    }
    if (!stockInitWindow) stockInitWindow = std::make_unique<VDB_INIT_WINDOW>();
    stockInitWindow->Set(edited.get());
    if (stockInitWindow->Run() != 1) return;  // the copy, or the new item, goes with `edited`
    stockInitWindow->Get(edited.get());
    bool changed = true;
    if (item) {
        // The comparison has to come before the copy; after it the two would be equal and no edit
        // would count as a change.
        changed = !edited->StockInfo()->Equals(*item->StockInfo());
        item->StockInfo()->CopyFrom(edited->StockInfo());
    } else {
        item = edited.release();
        InsertInitItem(item);
    }
    if (!changed) return;
    // The toolpaths computed on the stock model, and the stock updates done, are out of date.
    for (ZWZ_ITEM* other = project->List().First(); other; other = other->Next()) {
        if (!other->IsToolpath() || !other->ToolpathDetails()) continue;
        // Only results that are done become to do again. A toolpath not using the stock model
        // keeps its computation, though its finished stock update is still reset.
        if (other->ToolpathDetails()->UsesStockModel() && other->OperationFlags(ZOT_TP_CALC) == ZIS_DONE)
            other->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
        if (other->OperationFlags(ZOT_TP_STKUPDATE) == ZIS_DONE) other->SetOperationState(ZOT_TP_STKUPDATE, ZIS_TODO, 0);
    }
    item->SetInSync(0);
    item->SetOperationState(ZOT_STK_INIT, ZIS_TODO, 0);
    Refresh();
    ClearSeriesStates();
    SaveWhenDirect();
}

// The main window's move, copy, paste and delete of items: the items taken into the paste list,
// the drop before a row or at the end, the cancel of a pending drop, and the delete with the files
// the post-processing made.
#include "gui/main/mainwin.h"

#include <algorithm>
#include <memory>
#include <vector>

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
[[maybe_unused]] constexpr const char* kMainTexts = "WIN_MAIN";

// The drop cursor of a pending move or copy, and the plain one after it.
constexpr int kDropCursor = -1211;
constexpr int kPlainCursor = D_NORMAL_CURSOR;

DTUI_WZITEM* as_row(ZDLIST_ITEM* row) { return static_cast<DTUI_WZITEM*>(row); }

int item_type(const DTUI_WZITEM* row) { return row && row->Item() ? row->Item()->Type() : 0; }

void set_cursor(int image) {
    if (UI_EVENT_MANAGER* events = event_manager())
        if (UI_DEVICE* mouse = events->GetDevice(DEVICE_MOUSE)) mouse->Event(UI_EVENT(image));
}

// The list index of the first composite post-processing that uses the toolpath, or -1.
int composite_using(const ZWZ_LIST& list, const ZWZ_ITEM* toolpath) {
    int index = 0;
    for (const ZWZ_ITEM* other = list.First(); other; other = other->Next(), ++index)
        if (other->PpCompUsesToolpath(toolpath)) return index;
    return -1;
}

// Only what a post-processing produced is put back to be done again.
void post_processing_to_do(ZWZ_ITEM* item) {
    if (item->OperationFlags(ZOT_TP_PP) != 0) item->SetOperationState(ZOT_TP_PP, ZIS_TODO, 0);
}

}  // namespace

// Every sub-row of a selected row selected too; the selection then holds no item that cannot be
// moved or copied: the part geometry, the starts of the rest material and of the stock, a
// sub-toolpath without its toolpath.
bool MAIN_WINDOW::SelectionMovable() const {
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        const int type = item_type(as_row(r));
        if (type == ZWZ_PART_GEOMETRY || type == ZWZ_RST_INIT || type == ZWZ_STK_INIT) return false;
        if (type == ZWZ_SUB_TOOLPATH) {
            ZDLIST_ITEM* before = itemView->Previous(r);
            if (!before || !before->State()) return false;
        }
    }
    return true;
}

void MAIN_WINDOW::SelectSubRows() {
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1))
        if (DTUI_WZITEM* sub = sub_toolpath_row(as_row(r))) sub->SetState(1);
}

int MAIN_WINDOW::SelectionTaken(bool warnNone, const char* badKey) {
    if (!itemView || !CurrentRow()) {
        if (warnNone) DTUI_WarningBox(this, "WRN_NOTPSELECTED");
        else DTUI_ErrorBox(this, "WRN_NOTPSELECTED");
        return 0;
    }
    if (!SelectionMovable()) {
        DTUI_ErrorBox(this, badKey);
        return 0;
    }
    return 1;
}

void MAIN_WINDOW::MoveItems() {
    if (!SelectionTaken(true, "ERR_CUTBADSELECT")) return;
    ZWZ_LIST& list = project->List();
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        const ZWZ_ITEM* toolpath = as_row(r)->Item();
        if (item_type(as_row(r)) != ZWZ_TOOLPATH) continue;
        if (const int index = composite_using(list, toolpath); index >= 0) {
            menu_debugf("Used in %d (zero-based)\n", index);
            DTUI_ErrorBox(this, "ERR_MOVEUSEDTP", toolpath->ToolpathDetails()->Number());
            return;
        }
    }
    if (!NotWhileExecuting() || !ViewerCheck()) return;
    PutBackMovedItems();
    TakeUndoSnapshot();
    pasteList->Clear();
    SelectSubRows();
    // The list's order before the move: a cancelled move puts its items back in it.
    movedFrom.clear();
    for (ZWZ_ITEM* item = list.First(); item; item = item->Next()) movedFrom.emplace_back(item, item->CompositeId());
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        ZWZ_ITEM* item = as_row(r)->Item();
        if (!item) continue;
        pasteList->Append(list.Remove(item));
        if (item->Type() == ZWZ_TOOLPATH && item->OperationFlags(ZOT_TP_PP) != 0) {
            item->SetOperationState(ZOT_TP_PP, ZIS_TODO, 0);
            menu_debugf("Reset PP\n");
        }
    }
    FillView();
    BeginPaste(3);
}

void MAIN_WINDOW::CopyItems() {
    if (!SelectionTaken(false, "ERR_COPYBADSELECT")) return;
    if (!NotWhileExecuting() || !ViewerCheck()) return;
    PutBackMovedItems();
    TakeUndoSnapshot();
    pasteList->Clear();
    SelectSubRows();
    AppendCopiesOfSelection([](ZWZ_ITEM& copy, ZM_TOOLPATH_DETAILS* details) {
        if (!details) return;
        // A copy has no model edit, updates neither the rest material nor the stock, and is
        // post-processed again under its own number.
        copy.SetOperationEnabled(ZOT_TP_MODEDIT, 0);
        if (copy.OperationEnabled(ZOT_TP_PP)) copy.SetOperationState(ZOT_TP_PP, ZIS_TODO, 0);
        copy.SetGeneratedSubItem(1);
        copy.SetOperationEnabled(ZOT_TP_RSTUPDATE, 0);
        details->more_option2 = 0;
        copy.SetOperationEnabled(ZOT_TP_STKUPDATE, 0);
        details->more_option1 = 0;
    });
    if (UI_EVENT_MANAGER* events = event_manager()) events->Put(UI_EVENT(CMD_PASTE_COPY), Q_END);
}

void MAIN_WINDOW::AppendCopiesOfSelection(const std::function<void(ZWZ_ITEM&, ZM_TOOLPATH_DETAILS*)>& adjust) {
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        const ZWZ_ITEM* from = as_row(r)->Item();
        if (!from) continue;
        auto copy = std::make_unique<ZWZ_ITEM>(nullptr, ZWZ_NONE, 1);
        copy->CopyConstruct(from);
        adjust(*copy, copy->IsToolpath() ? copy->ToolpathDetails() : nullptr);
        pasteList->Append(copy.release());
    }
}

void MAIN_WINDOW::BeginPaste(int kind) {
    set_cursor(kDropCursor);
    pasteKind = kind;
}

void MAIN_WINDOW::PasteItems(DTUI_WZITEM* row) {
    if (pasteKind == 0 || !itemView) return;
    ZWZ_ITEM* before = row ? row->Item() : nullptr;
    if (before && before->Type() == ZWZ_PART_GEOMETRY) return;
    if (before && before->Type() == ZWZ_SUB_TOOLPATH) {
        if (AskYesNo("DBT_INVALID_PASTE", "WRN_CANNOT_INSERT_BEFORE_SUBTP", 0) == ZMB_NO) return;
        // A toolpath and its sub-toolpath stay together: the drop goes before the toolpath.
        auto* previous = row ? as_row(itemView->Previous(row)) : nullptr;
        if (item_type(previous) != ZWZ_TOOLPATH) return;
        row = previous;
        before = row->Item();
    }
    for (ZDLIST_ITEM* r = itemView->First(); r; r = itemView->Next(r)) r->SetState(0);

    ZWZ_LIST& list = project->List();
    DTUI_WZITEM* added = nullptr;
    while (ZWZ_ITEM* item = pasteList->First()) {
        item->SetInSync(0);
        wz_data_touch(WDS_TP_PATH_PARAMS, item);
        post_processing_to_do(item);
        if (item->Type() == ZWZ_TOOLPATH) item->ToolpathDetails()->SetNumber(0);
        if (item->Type() == ZWZ_SUB_TOOLPATH) item->ToolpathDetails()->SetNumber(wz_secondary_item_key(1));
        list.Insert(before, pasteList->Remove(item));
        added = as_row(itemView->Add(row, std::make_unique<DTUI_WZITEM>(item)));
        if (pasteKind == 2 && added) added->SetState(1);
    }
    movedFrom.clear();
    list.RenumberToolpaths();

    set_cursor(kPlainCursor);
    itemView->Information(I_CHANGED_FLAGS, nullptr);
    if (DTUI_WZITEM* last = as_row(itemView->Last())) ShowRow(last);

    if (pasteKind == 2) {
        HideWaitMessage();
        CheckSingletonItems();
        if (project->Mode() == ZPROJECT_WORKZONE) {
            multiEditPending = 1;
            if (UI_EVENT_MANAGER* events = event_manager()) events->Put(UI_EVENT(CMD_EDIT_EDIT), Q_END);
        } else {
            ClearSeriesStates();
        }
    } else {
        SaveEdits();
    }
    pasteKind = 0;
}

void MAIN_WINDOW::CancelPaste() {
    if (pasteKind == 0) return;
    HideWaitMessage();
    // Moved items live only in the paste list: they go back where they were, so that neither a
    // save nor a later command can lose them.
    PutBackMovedItems();
    set_cursor(kPlainCursor);
    pasteKind = 0;
}

void MAIN_WINDOW::PutBackMovedItems() {
    if (pasteKind != 3) return;
    ZWZ_LIST& list = project->List();
    const auto inList = [&list](const ZWZ_ITEM* wanted) {
        for (const ZWZ_ITEM* i = list.First(); i; i = i->Next())
            if (i == wanted) return true;
        return false;
    };
    const auto moved = [this](const ZWZ_ITEM* wanted) {
        for (const ZWZ_ITEM* i = pasteList->First(); i; i = i->Next())
            if (i == wanted) return true;
        return false;
    };
    // Each moved item goes before the first item after it in the old order that is still in the
    // list (an item deleted meanwhile is passed over); the others go at the end.
    const auto idTaken = [&list](int id) {
        for (const ZWZ_ITEM* i = list.First(ZWZ_PP_COMPOSITE); i; i = i->Next(ZWZ_PP_COMPOSITE))
            if (i->CompositeId() == id) return true;
        return false;
    };
    // A composite keeps its id, which names its files, unless another took it meanwhile.
    for (auto at = movedFrom.begin(); at != movedFrom.end(); ++at) {
        ZWZ_ITEM* item = at->first;
        if (!moved(item)) continue;
        const auto anchor = std::find_if(at + 1, movedFrom.end(), [&](const auto& i) { return !moved(i.first) && inList(i.first); });
        pasteList->Remove(item)->SetCompositeId(idTaken(at->second) ? 0 : at->second);
        list.Insert(anchor == movedFrom.end() ? nullptr : anchor->first, item);
    }
    while (ZWZ_ITEM* item = pasteList->First()) list.Append(pasteList->Remove(item));
    movedFrom.clear();
    pasteKind = 0;
    set_cursor(kPlainCursor);
    if (!itemView) return;
    std::vector<const ZWZ_ITEM*> selected;
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) selected.push_back(as_row(r)->Item());
    FillView();
    for (const ZWZ_ITEM* item : selected)
        if (DTUI_WZITEM* row = RowOfItem(item)) row->SetState(1);
}

void MAIN_WINDOW::ForgetPaste() {
    if (pasteKind != 0) set_cursor(kPlainCursor);
    pasteList->Clear();
    movedFrom.clear();
    pasteKind = 0;
}

void MAIN_WINDOW::DeleteItems() {
    if (!itemView || !CurrentRow()) {
        DTUI_ErrorBox(this, "WRN_NOTPSELECTED");
        return;
    }
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        const int type = item_type(as_row(r));
        if (type == ZWZ_PART_GEOMETRY || type == ZWZ_RST_INIT || type == ZWZ_STK_INIT) {
            DTUI_ErrorBox(this, "ERR_DELBADSELECT");
            return;
        }
        if (const ZWZ_ITEM* item = as_row(r)->Item(); item && item->AnyOperationHas(ZIS_SUBMITTED | ZIS_EXECUTING)) {
            DTUI_ErrorBox(this, "ERR_DELWHILSTEXEC");
            return;
        }
    }
    SelectSubRows();
    ZWZ_LIST& list = project->List();
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        const ZWZ_ITEM* toolpath = as_row(r)->Item();
        if (!is_toolpath_item(toolpath)) continue;
        if (const int index = composite_using(list, toolpath); index >= 0) {
            const int number = toolpath->ToolpathDetails()->Number();
            menu_debugf("TP-Delete : TP%d is used by item #%d\n", number, index + 1);
            DTUI_ErrorBox(this, "ERR_DELUSEDTP", number);
            return;
        }
    }
    if (!ViewerCheck()) return;
    if (AskYesNo("DBT_EDITDELETE", "DBM_REALLYDELETE", 0) != ZMB_YES) return;

    TakeUndoSnapshot();
    int yesToAll = 0, noToAll = 0;
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        const ZWZ_ITEM* item = as_row(r)->Item();
        if (!is_toolpath_item(item) || item->IsGeneratedSubItem()) continue;
        const ZM_TOOLPATH_DETAILS* details = item->ToolpathDetails();
        DeletePostedFiles(project->ZoneDir(), details->Number(), details->FileNumber(), yesToAll, noToAll);
    }
    for (ZDLIST_ITEM* r = itemView->First(1); r;) {
        ZDLIST_ITEM* next = itemView->Next(r, 1);
        const std::unique_ptr<UI_WINDOW_OBJECT> row = itemView->UIW_WINDOW::Subtract(r);
        if (ZWZ_ITEM* item = as_row(r)->Item()) {
            // Those that depended on it are marked before it goes.
            if (item->MainOperation() != ZOT_NONE) item->SetOperationState(item->MainOperation(), ZIS_TODO, 1);
            delete list.Remove(item);
        }
        r = next;
    }
    ClearSeriesStates();
    Event(UI_EVENT(CMD_UPDATE_TITLE));
    SaveEdits();
}

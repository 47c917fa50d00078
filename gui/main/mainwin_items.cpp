// The main window's item editing: undo, selection, the edit of toolpaths (through the operation
// window), of the part geometry and of the other items, and the lock of computed toolpaths.
#include "gui/main/mainwin.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "gui/kit/window_manager.h"
#include "gui/main/mainhelp.h"
#include "gui/main/pgdialog.h"
#include "gui/params/wop.h"
#include "gui/toolkit/msgbox.h"
#include "helpers/format.h"
#include "helpers/menulog.h"
#include "helpers/menutools.h"
#include "helpers/units.h"
#include "model/cfgdbase.h"
#include "model/partgeom.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/wzdata.h"
#include "model/zwzitem.h"
#include "model/zwzlist.h"

using namespace zkit;

namespace {

// The main window's texts, which the questions of these commands take.
constexpr const char* kMainTexts = "WIN_MAIN";

// The wildcard of a new toolpath's defaults.
constexpr float kNewWildcardReal = 99999.0f;
constexpr const char* kNewWildcardText = "**";
// The type of a new toolpath without one before it: a curve geometry mills along curves.
constexpr int kDefaultType = 204;
constexpr int kDefaultCurveType = 730;
// The group list of a multiple edit is kept in a buffer of this size.
constexpr std::size_t kGroupListMax = 200;

// The cast is unchecked, so it may be given only rows of the item view. A null row stays null,
// which CurrentRow relies on when nothing is selected.
DTUI_WZITEM* as_row(ZDLIST_ITEM* row) { return static_cast<DTUI_WZITEM*>(row); }

// The toolpath's own fields that a generated sub-toolpath keeps when it follows its toolpath.
struct SubToolpathOwn {
    // The copies are held by value, so they outlast the overwriting of the record they were taken
    // from.
    explicit SubToolpathOwn(const ZM_TOOLPATH_DETAILS& d)
        : comment(d.comment), cdesc(d.cdesc), sub(d.IsSubToolpath()), cppnum(d.cppnum), frrapid(d.frrapid),
          frapproach(d.frapproach), frcut(d.frcut), spindle(d.spindle), holder(d.Holder()) {}
    // Restore writes back exactly what the constructor took. A further field to keep needs a
    // member, an initializer and a line here, or it takes the parent toolpath's value.
    void Restore(ZM_TOOLPATH_DETAILS& d) const {
        d.comment = comment;
        d.cdesc = cdesc;
        d.SetSubToolpath(sub);
        d.cppnum = cppnum;
        d.frrapid = frrapid;
        d.frapproach = frapproach;
        d.frcut = frcut;
        d.spindle = spindle;
        d.Holder() = holder;
    }
    std::string comment, cdesc;
    int sub;
    int cppnum;
    UNIT_VALUE frrapid, frapproach, frcut, spindle;
    HOLDER_INFO holder;
};

// A collision check stays valid while there is none, or while the corner radius stays within the
// tool length it was made for.
bool collision_check_valid(const ZM_TOOLPATH_DETAILS& d) {
    // Mode 0 means there is no check to lose. Otherwise equality still passes: with a tool length
    // of 5, a corner radius of 5 keeps the check and 5.1 does not.
    return d.Holder().Mode() == 0 || d.cutter.corner.Value() <= d.Holder().ToolLength();
}

// Keeps the names of the running list that the other list holds, each followed by one blank.
std::string intersect_groups(const std::string& running, const std::string& other) {
    // Names are compared whole. With "A AB " running and "AB C " as the other list, "A" is found
    // only inside "AB" and drops out, while "AB" is kept, so the result is "AB ".
    std::string kept;
    std::size_t at = 0;
    while (at < running.size()) {
        const std::size_t end = running.find(' ', at);
        const std::string name = running.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? running.size() : end + 1;
        if (name.empty()) continue;
        // A hit inside a longer name does not end the search. It goes on one character further,
        // since the whole name may still follow.
        for (std::size_t p = other.find(name); p != std::string::npos; p = other.find(name, p + 1)) {
            const bool starts = p == 0 || other[p - 1] == ' ';
            const std::size_t after = p + name.size();
            if (starts && (after == other.size() || other[after] == ' ')) {
                // The blank is counted too, so the list stays at 199 characters or fewer. A name
                // that does not fit is left out, but a shorter one after it may still go in.
                if (kept.size() + name.size() + 1 < kGroupListMax) kept += name + " ";
                break;
            }
        }
    }
    return kept;
}

// Items are compared by address, so a copy with equal contents does not count as a member.
bool in_list(const ZWZ_LIST& list, const ZWZ_ITEM* item) {
    for (const ZWZ_ITEM* i = list.First(); i; i = i->Next())
        if (i == item) return true;
    return false;
}

}  // namespace

// The window is made on first use and then shared by single edits, multiple edits and validation.
// Calling Edit for another toolpath replaces what it was working on, so read the entries you need
// before that.
WOP& MAIN_WINDOW::OperationWindow() {
    if (!operationWindow) operationWindow = std::make_unique<WOP>();
    return *operationWindow;
}

// With several rows selected this is the last of them. It is null without an item view or a
// selection, so callers must test it.
DTUI_WZITEM* MAIN_WINDOW::CurrentRow() const { return itemView ? as_row(itemView->Last(1)) : nullptr; }

void MAIN_WINDOW::Undo() {
    if (!(project->Flags() & 1)) return;
    if (project->Config().DirectUpdate()) {
        DTUI_ErrorBox(this, "ERR_DUCANTUNDO");
        return;
    }
    if (!undoAvailable) return;
    project->Close(undoProject.get());
    // There is a single step of undo: a second call does nothing until TakeUndoSnapshot has run
    // again. SaveWorkzone clears the flag as well.
    undoAvailable = 0;
    Event(UI_EVENT(CMD_UPDATE_TITLE));
}

// Call this before making the change, while the project still holds the state to return to. It is
// the same Close call as in Undo with the two projects exchanged.
void MAIN_WINDOW::TakeUndoSnapshot() {
    undoProject->Close(project.get());
    undoAvailable = 1;
}

void MAIN_WINDOW::SelectAll() {
    if (!itemView) return;
    const bool series = project->Mode() == ZPROJECT_SERIES;
    for (ZDLIST_ITEM* row = itemView->First(); row; row = itemView->Next(row)) {
        const ZWZ_ITEM* item = as_row(row)->Item();
        // Outside a series the part geometry's row is actively deselected, even if it was selected
        // before. Rows without an item are selected in either mode.
        row->SetState(series || !item || item->Type() != ZWZ_PART_GEOMETRY ? 1 : 0);
    }
    Refresh();
}

void MAIN_WINDOW::DeselectAll() {
    if (!itemView) return;
    for (ZDLIST_ITEM* row = itemView->First(); row; row = itemView->Next(row)) row->SetState(0);
    Refresh();
}

void MAIN_WINDOW::EditByType(DTUI_WZITEM* row) {
    // A missing row or a row without an item gives type 0 here, so the switch needs no null test
    // of its own.
    const ZWZ_ITEM* item = row ? row->Item() : nullptr;
    switch (item ? item->Type() : 0) {
    case ZWZ_PART_GEOMETRY: EditPartGeometry(row); break;
    case ZWZ_TOOLPATH:
    case ZWZ_SUB_TOOLPATH: EditItem(row); break;
    case ZWZ_RST_INIT: AddRestInit(row); break;
    case ZWZ_RST_RESET: AddRestReset(row); break;
    case ZWZ_RST_SMOOTH: AddRestSmooth(row); break;
    case ZWZ_RST_LIMIT: AddRestLimit(row); break;
    case ZWZ_STK_INIT: AddStockInit(row); break;
    case ZWZ_PP_COMPOSITE: PostProcess(1, row); break;
    case ZWZ_COMMENT_ITEM: AddComment(row); break;
    default: break;
    }
}

// One selected toolpath goes to EditByType. Several go through a change mask: the dialog fills the
// operation window here, and the changes are applied later by ApplyEdits, reached through a queued
// event that carries the change level.
void MAIN_WINDOW::EditToolpath() {
    DTUI_WZITEM* current = CurrentRow();
    if (!current) {
        DTUI_ErrorBox(this, "WRN_NOTPSELECTED");
        return;
    }
    int count = 0;
    bool orphan = false;
    std::string groups;
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        DTUI_WZITEM* row = as_row(r);
        if (!is_toolpath_row(row)) continue;
        // One locked toolpath refuses the whole edit. The test runs before the dialog opens, so
        // nothing has been changed by then.
        if (row->Item()->HasOperationFlags(ZOT_TP_CALC, ZIS_LOCKED)) {
            DTUI_ErrorBox(this, "ERR_EDITLOCKED");
            return;
        }
        const std::string own = OperationGroupList(*row->Item()->ToolpathDetails());
        // The first toolpath sets the list, cut to 199 characters, and each further one can only
        // shorten it. What remains are the groups common to the selected toolpaths.
        groups = count == 0 ? own.substr(0, kGroupListMax - 1) : intersect_groups(groups, own);
        ++count;
        if (row->Item()->Type() == ZWZ_SUB_TOOLPATH) {
            // Only the row directly above is looked at. A sub-toolpath selected without that row
            // counts as edited on its own, and the mask is told so.
            ZDLIST_ITEM* before = itemView->Previous(r);
            if (!before || !before->State()) orphan = true;
        }
    }
    // A pending multiple edit takes the mask path even when one toolpath or none is selected.
    if (count <= 1 && !multiEditPending) {
        EditByType(current);
        return;
    }
    // The mask is a member because ApplyEdits needs it after this method has returned.
    if (!changeMask) changeMask = std::make_unique<TPD_MASK>();
    changeMask->Reset();
    changeMask->SetSubToolpath(orphan ? 1 : 0);
    // This string must live until the dialog closes, as the window is given a pointer to its
    // characters.
    const std::string extra = env_switch_on("TVK_MENU_MULTI_EDIT") ? groups : std::string();
    WOP& wop = OperationWindow();
    wop.EditMultiple(*changeMask, project.get(), extra.c_str());
    if (wop.DoModal() != 1) return;
    const int level = QueryChangeLevel(&wop);
    if (UI_EVENT_MANAGER* events = event_manager()) {
        UI_EVENT apply(CMD_APPLY_EDITS);
        // The level itself travels in the pointer field. The receiver must cast it back through
        // std::intptr_t and must not dereference it.
        apply.data = reinterpret_cast<void*>(static_cast<std::intptr_t>(level));
        events->Put(apply, Q_END);
    }
}

void MAIN_WINDOW::ApplyEdits(int level) {
    if (!changeMask) return;
    WOP& wop = OperationWindow();
    // The mask has to be read first: the loop loads one toolpath after another into the same
    // window and would overwrite the entries of the multiple edit.
    wop.StoreInto(*changeMask);
    ShowWait("DBT_APPLYING_EDITS", "DBM_PLEASE_WAIT");
    bool invalid = false;
    for (ZDLIST_ITEM* r = itemView ? itemView->First(1) : nullptr; r; r = itemView->Next(r, 1)) {
        DTUI_WZITEM* row = as_row(r);
        if (!is_toolpath_row(row)) continue;
        ZDLIST_ITEM* next = itemView->Next(r);
        // Selecting the sub-toolpath below makes this same loop reach it next, so it receives the
        // edits together with its toolpath.
        if (next && as_row(next)->Item() && as_row(next)->Item()->Type() == ZWZ_SUB_TOOLPATH) next->SetState(1);
        StepWait();
        ZWZ_ITEM* item = row->Item();
        ZM_TOOLPATH_DETAILS* details = item->ToolpathDetails();
        // The order matters: load the toolpath, lay the masked changes over it, then write the
        // result back. Without the load, values of the toolpath before would be stored here.
        wop.Edit(details, project.get(), details->Number());
        wop.ApplyMask(*changeMask);
        wop.StoreInto(*details);
        if (multiEditPending) {
            item->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
            wz_data_touch(WDS_TP_PATH_PARAMS, item);
            wz_data_touch(WDS_TP_PP_PARAMS, item);
        }
        // Each toolpath starts from the common level again, so an invalid one does not raise the
        // level of those after it.
        int own = level;
        if (wop.Validate(0) == 3) {
            own = kLevelInvalid;
            invalid = true;
        }
        ObjTpChanged(item, own);
    }
    HideWait();
    if (invalid) DTUI_WarningBox(this, "WRN_INVALIDTPS");
    if (multiEditPending) {
        multiEditPending = 0;
        SaveEdits();
    }
    Event(UI_EVENT(CMD_UPDATE_TITLE));
}

// A row without an item, or no row at all, asks for a new toolpath. It is modelled on the last one
// in the list, or on defaults if there is none.
void MAIN_WINDOW::EditItem(DTUI_WZITEM* row) {
    if (!(project->Flags() & 1)) return;
    WOP& wop = OperationWindow();
    // The operation window is shared, so a second edit is ignored while the window manager still
    // holds it.
    if (UI_WINDOW_MANAGER* windows = window_manager(); windows && windows->Holds(&wop)) return;

    ZWZ_ITEM* item = row ? row->Item() : nullptr;
    // Until the item is appended to the list, this pointer owns it, so each early return below
    // discards the new toolpath.
    std::unique_ptr<ZWZ_ITEM> fresh;
    if (!item) {
        auto* details = new ZM_TOOLPATH_DETAILS();
        const ZWZ_ITEM* last = project->List().Last(ZWZ_TOOLPATH);
        if (last && last->ToolpathDetails()) {
            details->CopyFrom(last->ToolpathDetails());
            // The copied holder is reset because its collision check belonged to the other
            // toolpath. With mode 0, collision_check_valid finds nothing to invalidate.
            details->Holder().SetMode(0);
            details->Holder().SetToolLength(0);
        } else {
            const ZPARTGM* geometry = project->PartGeometry();
            const int type = geometry && geometry->CurveFlag() ? kDefaultCurveType : kDefaultType;
            details->SetDefaults(type, ZCONFIG::FilePath(), set_default_unit(0), kNewWildcardReal, kNewWildcardText);
        }
        // After a last toolpath numbered 7 the new one gets 8; the first toolpath gets 1. File
        // number 0 makes SaveWorkzone skip it when deleting posted files.
        details->SetNumber(last && last->ToolpathDetails() ? last->ToolpathDetails()->Number() + 1 : 1);
        details->SetFileNumber(0);
        // These are the update flags ObjTpChanged reads, so a new toolpath does not inherit
        // updates of the rest material or the stock model.
        details->more_option1 = 0;
        details->more_option2 = 0;
        details->stock_model.thickness.Clear();
        fresh = std::make_unique<ZWZ_ITEM>(details, ZWZ_TOOLPATH, 1);
        item = fresh.get();
        wz_data_touch(WDS_TP_PP_PARAMS, item);
        item->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
    }
    ZM_TOOLPATH_DETAILS* details = item->ToolpathDetails();
    wop.Edit(details, project.get(), details->Number());
    if (wop.DoModal() != 1) return;  // a new item goes with `fresh`
    // The state is tested after the dialog, so a running or locked toolpath can still be looked
    // at. Nothing has been stored yet, and the entries are dropped.
    if (item->AnyOperationHas(ZIS_SUBMITTED | ZIS_EXECUTING)) {
        DTUI_ErrorBox(this, "ERR_EDITWHILSTEXEC");
        return;
    }
    if (item->HasOperationFlags(ZOT_TP_CALC, ZIS_LOCKED)) {
        DTUI_ErrorBox(this, "ERR_EDITLOCKED");
        return;
    }
    const int level = QueryChangeLevel(&wop);
    menu_debugf("Edit level %d\n", level);
    wop.StoreInto(*details);
    if (fresh) {
        // The list takes ownership here. This comes before ObjTpChanged, which would otherwise
        // find the item missing and append it itself.
        project->List().Append(fresh.release());
        FillView();
    }
    ObjTpChanged(item, level);

    ZWZ_ITEM* recheck = nullptr;
    ZDLIST_ITEM* subRow = row && itemView ? itemView->Next(row) : nullptr;
    ZWZ_ITEM* sub = subRow ? as_row(subRow)->Item() : nullptr;
    if (sub && sub->Type() == ZWZ_SUB_TOOLPATH && sub->ToolpathDetails()) {
        ZM_TOOLPATH_DETAILS* own = sub->ToolpathDetails();
        // The own fields must be saved before the parent's record is assigned and put back before
        // ObjTpChanged evaluates the details.
        const SubToolpathOwn kept(*own);
        own->AssignToolpathRecord(*details);
        kept.Restore(*own);
        ObjTpChanged(sub, level);
        if (!collision_check_valid(*own)) {
            sub->SetOperationState(ZOT_TP_COLCHK, ZIS_INVALID, 0);
            recheck = sub;
        }
    }
    // The parent is tested after its sub-toolpath, so when both checks are invalid it is the
    // parent that is offered for a new check.
    if (!collision_check_valid(*details)) {
        item->SetOperationState(ZOT_TP_COLCHK, ZIS_INVALID, 0);
        recheck = item;
    }
    ClearSeriesStates();
    Refresh();
    if (recheck && AskYesNo("ERR_INVALID_COLCHECK", "QN_INVALID_COLCHECK", 0) == ZMB_YES) {
        // The row is looked up afresh, because the view may have been refilled since the edit
        // began. It is then the one selected row when the collision check starts.
        if (DTUI_WZITEM* again = RowOfItem(recheck)) {
            DeselectAll();
            again->SetState(1);
        }
        CollisionCheck(1);
    }
}

// Brings an item's operations in line with changed details. The level tests are not exclusive: a
// level passes through each block whose threshold it reaches, so a higher one includes the work of
// the lower ones.
void MAIN_WINDOW::ObjTpChanged(ZWZ_ITEM* item, int level) {
    ZM_TOOLPATH_DETAILS* details = item ? item->ToolpathDetails() : nullptr;
    if (!details) return;
    ZWZ_LIST& list = project->List();

    // The rest material and the stock model the toolpath reads, or updates (the update flags).
    struct Update {
        int op, flag, uses, initType;
        const char *title, *text;
    };
    // Mind the pairing: more_option2 belongs to the rest material and more_option1 to the stock
    // model.
    const Update updates[] = {
        {ZOT_TP_RSTUPDATE, details->more_option2, details->UsesRestMaterial(), ZWZ_RST_INIT, "DBT_RDMINI", "DBM_RDMINIADD"},
        {ZOT_TP_STKUPDATE, details->more_option1, details->UsesStockModel(), ZWZ_STK_INIT, "DBT_VDBINI", "DBM_VDBINIADD"},
    };
    for (const Update& u : updates) {
        bool needed = u.uses != 0;
        if (u.flag == 1) {
            item->SetOperationEnabled(u.op, 1);
            needed = true;
        } else {
            item->ClearOperationFlags(u.op);
            item->ClearOperationCommand(u.op);
        }
        // Reading alone is enough to need the initial item. With flag 0, a use of 1 and no such
        // item in the list, the user is told and the matching add command opens.
        if (!needed || list.First(u.initType)) continue;
        InfoBox(u.title, u.text);
        if (u.initType == ZWZ_RST_INIT) AddRestInit(nullptr);
        else AddStockInit(nullptr);
    }

    details->Evaluate(project->Config().DefaultComment(), project->ZoneDir());

    bool changed = false;
    // An item not yet in the list is appended and its level is ignored.
    if (!in_list(list, item)) {
        menu_debugf("ObjTpChanged - adding new thang.\n");
        list.Append(item);
        Event(UI_EVENT(CMD_UPDATE_TITLE));
        changed = true;
    } else {
        if (level >= CHANGE_LEVEL_TEXT) {
            item->SetInSync(0);
            changed = true;
            wz_data_touch(WDS_TP_INFO, item);
        }
        if (level >= CHANGE_LEVEL_OUTPUT) {
            wz_data_touch(WDS_TP_PP_PARAMS, item);
            if (item->OperationEnabled(ZOT_TP_PP)) item->SetOperationState(ZOT_TP_PP, ZIS_TODO, 1);
            // A composite output built from this toolpath is out of date as well and has to be
            // made again.
            for (ZWZ_ITEM* other = list.First(ZWZ_PP_COMPOSITE); other; other = other->Next(ZWZ_PP_COMPOSITE))
                if (other->PpCompUsesToolpath(item)) other->SetOperationState(ZOT_PP_COMPOSITE, ZIS_TODO, 0);
        }
        if (level >= CHANGE_LEVEL_COMPUTE) {
            const int rest = item->OperationFlags(ZOT_TP_RSTUPDATE);
            const int stock = item->OperationFlags(ZOT_TP_STKUPDATE);
            wz_data_touch(WDS_TP_PATH_PARAMS, item);
            item->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 1);
            constexpr int kRedo = ZIS_DONE | ZIS_ERROR | ZIS_INVALID;
            if (rest & kRedo) item->SetOperationState(ZOT_TP_RSTUPDATE, ZIS_TODO, 1);
            if (stock & kRedo) item->SetOperationState(ZOT_TP_STKUPDATE, ZIS_TODO, 1);
        }
        if (level >= kLevelInvalid) {
            wz_data_invalidate(WDS_TP_PATH_PARAMS, item);
            for (int op = 0; op < ZOT_LAST; ++op)
                if (item->OperationEnabled(op)) item->SetOperationState(op, ZIS_INVALID, 0);
        }
    }
    ClearSeriesStates();
    if (changed) {
        Refresh();
        if (project->Config().DirectUpdate()) SaveWorkzone();
    }
}

void MAIN_WINDOW::EditPartGeometry(DTUI_WZITEM* row) {
    if (!(project->Flags() & 1)) return;
    if (row && row->Item() && row->Item()->AnyOperationHas(ZIS_SUBMITTED | ZIS_EXECUTING)) {
        DTUI_ErrorBox(this, "ERR_EDITWHILSTEXEC");
        return;
    }
    ZPARTGM* geometry = project->PartGeometry();
    if (!geometry) return;
    PG_ARGS args;
    args.config = &project->Config();
    args.geometry = geometry;
    args.done = project->PartGeometryDone();
    if (!partGeometryWindow) partGeometryWindow = std::make_unique<PG_WINDOW>();
    partGeometryWindow->Set(&args);
    if (partGeometryWindow->Run() != 1) return;

    // The old values are copied just before Get takes over the entries. The comparisons of files,
    // scale and gap below depend on them.
    const ZPARTGM before(geometry);
    const float scale = project->Config().PartScale();
    partGeometryWindow->Get(args);

    ZWZ_ITEM* part = project->List().First(ZWZ_PART_GEOMETRY);
    // Only toolpaths whose calculation is done are locked; the others keep their state.
    if (args.lock)
        for (ZWZ_ITEM* item = project->List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
            if (item->HasOperationFlags(ZOT_TP_CALC, ZIS_DONE)) item->SetOperationState(ZOT_TP_CALC, ZIS_LOCKED, 0);
    const bool scaleChanged = project->Config().PartScale() != scale;
    if (part && (!geometry->files.Equals(before.files) || scaleChanged)) {
        part->SetInSync(0);
        wz_data_touch(WDS_PART_GEOMETRY_PARAMS, part);
        part->SetOperationState(ZOT_PG_ACTIVATE, ZIS_TODO, 1);
    }
    if (scaleChanged) geometry->complete_reactivation = 1;
    if (part && args.commentChanged) part->SetInSync(0);
    // Each toolpath, sub-toolpaths included, is validated again under the new gap. Answer 3 makes
    // it invalid, any other answer has it computed again.
    if (geometry->gap.Value() != before.gap.Value()) {
        if (part) part->SetInSync(0);
        bool invalid = false;
        WOP& wop = OperationWindow();
        for (ZWZ_ITEM* item = project->List().First(); item; item = item->Next()) {
            if (!item->IsToolpath() || !item->ToolpathDetails()) continue;
            ZM_TOOLPATH_DETAILS* details = item->ToolpathDetails();
            // The window serves as a validator here and is not shown.
            wop.Edit(details, project.get(), details->Number());
            if (wop.Validate(0) == 3) {
                ObjTpChanged(item, kLevelInvalid);
                invalid = true;
            } else {
                ObjTpChanged(item, CHANGE_LEVEL_COMPUTE);
            }
        }
        if (invalid) DTUI_WarningBox(this, "WRN_INVALIDTPS");
    }
    if (UI_EVENT_MANAGER* events = event_manager()) events->Put(UI_EVENT(CMD_UPDATE_TITLE), Q_END);
    if (project->Config().DirectUpdate()) SaveWorkzone();
}

// Without an item view the count is 0, which LockToolpaths reports as nothing selected.
int MAIN_WINDOW::CountSelectedToolpathsWith(int bits) const {
    int count = 0;
    for (ZDLIST_ITEM* r = itemView ? itemView->First(1) : nullptr; r; r = itemView->Next(r, 1))
        if (const DTUI_WZITEM* row = as_row(r); is_toolpath_row(row) && row->Item()->AnyOperationHas(bits)) ++count;
    return count;
}

void MAIN_WINDOW::LockToolpaths(int, int lock) {
    const int count = CountSelectedToolpathsWith(lock ? ZIS_DONE : ZIS_LOCKED);
    if (count == 0) {
        DTUI_ErrorBox(this, lock ? "ERR_NO_CALC_TPS_SELECTED" : "ERR_NO_LOCKED_TPS_SELECTED");
        return;
    }
    const std::string question = toolkit::format_text(GroupText(kMainTexts, lock ? "QTN_CONFIRM_LOCK" : "QTN_CONFIRM_UNLOCK"), count);
    ZGP_MESSAGE_BOX box(GroupText(kMainTexts, lock ? "DBT_CONFIRM_LOCK" : "DBT_CONFIRM_UNLOCK"), "QUESTION", "%s", question.c_str());
    box.AddButton(Text("BTN_YES"), ZMB_YES, 1);
    box.AddButton(Text("BTN_NO"), ZMB_NO);
    if (box.DoModal() != ZMB_YES) return;
    for (ZDLIST_ITEM* r = itemView ? itemView->First(1) : nullptr; r; r = itemView->Next(r, 1)) {
        ZWZ_ITEM* item = as_row(r)->Item();
        if (!item) continue;
        if (lock && item->HasOperationFlags(ZOT_TP_CALC, ZIS_DONE)) {
            item->SetOperationState(ZOT_TP_CALC, ZIS_LOCKED, 0);
        } else if (!lock && item->HasOperationFlags(ZOT_TP_CALC, ZIS_LOCKED)) {
            // The lock bit is cleared before the new state is set. An unlocked toolpath does not
            // return to DONE but has to be computed again.
            item->ClearOperationBits(ZOT_TP_CALC, ZIS_LOCKED);
            item->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
        }
    }
    ClearSeriesStates();
    Refresh();
}

// The main window's model-edit, post-processing, comment and recompute commands, and the batch
// monitor.
#include "gui/main/mainwin.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/crenom.h"
#include "foundation/expand.h"
#include "gui/kit/event_manager.h"
#include "gui/main/ppwindows.h"
#include "helpers/filefns.h"
#include "helpers/menulog.h"
#include "model/cfgdbase.h"
#include "model/partgeom.h"
#include "model/ppcomp.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/wzdata.h"
#include "model/zwzitem.h"
#include "model/zwzlist.h"

using namespace zkit;

namespace {

// The main window's texts, which the boxes of these commands take.
constexpr const char* kMainTexts = "WIN_MAIN";

// The cast is unchecked, so it holds only for lists whose rows really are DTUI_WZITEM, which is
// what this code adds to itemView.
DTUI_WZITEM* as_row(ZDLIST_ITEM* row) { return static_cast<DTUI_WZITEM*>(row); }

// Dereferences the toolpath details without a test, so callers first make sure that the row or
// item is a toolpath.
int file_number_of(const ZWZ_ITEM* item) { return item->ToolpathDetails()->FileNumber(); }
const char* number_text_of(const ZWZ_ITEM* item) { return tool_number_text(item->ToolpathDetails()->Number()); }

// The toolpath's file of that suffix in the directory.
std::string zone_file(const char* directory, const ZWZ_ITEM* item, const char* suffix) {
    // A null directory, such as an unset environment variable gives, becomes an empty prefix,
    // because building a std::string from a null pointer is undefined. No separator is put between
    // directory and file name here.
    return std::string(directory ? directory : "") + tool_file_name(file_number_of(item), suffix);
}

// A done operation set back to do, its dependants left as they are.
void done_to_todo(ZWZ_ITEM* item, int op) {
    // The test keeps operations in other states, such as invalid or executing ones, from being
    // turned into work to do.
    if (item->HasOperationFlags(op, ZIS_DONE)) item->SetOperationState(op, ZIS_TODO, 0);
}

}  // namespace

// Puts the kept ".xyz" file of each selected toolpath back as its ".res" file, then resets the
// operation states that depended on the replaced result. A failure is reported for its own row and
// the loop goes on with the next, so some toolpaths can be restored while others are not.
void MAIN_WINDOW::RestoreOriginal() {
    if (!(project->Flags() & 1) || !itemView) return;
    int count = 0;
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        if (!is_toolpath_row(as_row(r))) continue;
        ++count;
        // Selecting the sub-toolpath row along with its toolpath makes the second pass, which
        // walks the selected rows again, take it in as well.
        if (DTUI_WZITEM* sub = sub_toolpath_row(as_row(r))) sub->SetState(1);
    }
    if (count == 0) {
        DTUI_ErrorBox(this, "WRN_NOTPSELECTED");
        return;
    }
    if (DTUI_WarningBoxEx(this, ZMB_YES | ZMB_NO, "WRN_RESTOREORIGINAL") != ZMB_YES) return;
    const char* zone = std::getenv("TVKZONE");
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        DTUI_WZITEM* row = as_row(r);
        if (!is_toolpath_row(row)) continue;
        ZWZ_ITEM* item = row->Item();
        const std::string kept = zone_file(zone, item, ".xyz");
        // Without a kept file there is nothing to go back to, so the row is left before its
        // current result is touched.
        if (file_missing_or_dir(kept.c_str())) {
            DTUI_ErrorBox(this, "ERR_CANTRESTORE", number_text_of(item));
            continue;
        }
        const std::string result = zone_file(zone, item, ".res");
        // The current result is set aside under its own name plus "~", so a result ending in
        // ".res" waits as ".res~" until the kept file is in place.
        const std::string backup = result + "~";
        menu_debugf("Restoring [%s]\n", result);
        menu_debugf("Move [%s] -> [%s]..", result, backup);
        int moved = file_move(result.c_str(), backup.c_str());
        menu_debugf("... %d\n", moved);
        bool restored = false;
        // The file functions return 0 on success. The kept file is moved only once the current
        // result has been set aside, and the backup is deleted only after that second move has
        // worked.
        if (moved == 0) {
            menu_debugf("Move [%s] -> [%s]..", kept, result);
            moved = file_move(kept.c_str(), result.c_str());
            menu_debugf("... %d\n", moved);
            if (moved == 0) {
                restored = true;
                menu_debugf("Deleting [%s]...", backup);
                menu_debugf("...%d\n", file_delete(backup.c_str()));
            } else {
                // The second move failed, so the backup goes back under its old name and the
                // toolpath has a result file again.
                file_move(backup.c_str(), result.c_str());
            }
        }
        // Leaving here keeps the operation states as they were, since they must change only when
        // the result file has really been exchanged.
        if (!restored) {
            DTUI_ErrorBox(this, "ERR_ERRORRESTORING", number_text_of(item));
            continue;
        }
        wz_data_touch(WDS_TP_RES_FILE, item);
        // Post-processing and, below, the collision check were done on the result just replaced,
        // so they must run again. The model edit itself is cleared and disabled, as its outcome is
        // gone.
        done_to_todo(item, ZOT_TP_PP);
        item->ClearOperationFlags(ZOT_TP_MODEDIT);
        item->SetOperationEnabled(ZOT_TP_MODEDIT, 0);
        done_to_todo(item, ZOT_TP_COLCHK);
        ZDLIST_ITEM* before = itemView->Previous(r);
        // A sub-toolpath is calculated again only if the row just before it is selected too; on
        // its own it keeps its calculation state.
        if (item->Type() == ZWZ_SUB_TOOLPATH && before && before->State()) done_to_todo(item, ZOT_TP_CALC);
    }
    Refresh();
    if (project->Config().DirectUpdate()) SaveWorkzone();
}

// Makes the edited results final by deleting the kept ".xyz" files of the selected toolpaths.
// RestoreOriginal needs those files, so it can no longer bring the earlier results back; hence the
// question first. Operation states are not changed.
void MAIN_WINDOW::AcceptModification() {
    if (!(project->Flags() & 1) || !itemView) return;
    int count = 0;
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) count += is_toolpath_row(as_row(r)) ? 1 : 0;
    if (count == 0) {
        DTUI_WarningBoxEx(this, ZMB_OK, "WRN_NOTPSELECTED");
        return;
    }
    if (DTUI_WarningBoxEx(this, ZMB_YES | ZMB_NO, "WRN_CONFIRMMODIF") != ZMB_YES) return;
    const char* zone = std::getenv("TVKZONE");
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        if (!is_toolpath_row(as_row(r))) continue;
        const std::string kept = zone_file(zone, as_row(r)->Item(), ".xyz");
        if (file_delete(kept.c_str()) != 0) DTUI_ErrorBox(this, "ERR_ERRORACCEPTING", kept);
    }
    Refresh();
    if (project->Config().DirectUpdate()) SaveWorkzone();
}

// Drops model edits still to do on the selected toolpaths by deleting their ".edt" files and
// disabling the operation. It refuses outright if any selected toolpath has a submitted or
// executing operation.
void MAIN_WINDOW::CancelModification() {
    if (!(project->Flags() & 1) || !itemView) return;
    if (CountSelectedToolpathsWith(ZIS_SUBMITTED | ZIS_EXECUTING) > 0) {
        DTUI_ErrorBox(this, "ERR_OP_NOT_POSS_WHILST_EXEC");
        return;
    }
    int count = 0;
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        if (!is_toolpath_row(as_row(r))) continue;
        ZWZ_ITEM* item = as_row(r)->Item();
        if (!item->OperationEnabled(ZOT_TP_MODEDIT) || !item->HasOperationFlags(ZOT_TP_MODEDIT, ZIS_TODO)) continue;
        // The question comes up once, at the first row that qualifies, when nothing has been
        // changed yet, so answering no leaves everything as it was. Later rows see a count above 0
        // and skip it.
        if (count++ == 0 && DTUI_WarningBoxEx(this, ZMB_YES | ZMB_NO, "WRN_CANCELMODEDIT") != ZMB_YES) return;
        const std::string edit = zone_file(project->ZoneDir(), item, ".edt");
        if (file_missing_or_dir(edit.c_str())) continue;
        // If the edit file cannot be deleted, the operation stays enabled and to do, so state and
        // file still agree.
        if (file_delete(edit.c_str()) != 0) {
            DTUI_ErrorBox(this, "ERR_ERRORCANCELING", number_text_of(item));
            continue;
        }
        item->ClearOperationFlags(ZOT_TP_MODEDIT);
        item->SetOperationEnabled(ZOT_TP_MODEDIT, 0);
    }
    // The count stays 0 when toolpaths were selected but none had an enabled model edit to do, and
    // also when no toolpath was selected.
    if (count == 0) {
        DTUI_ErrorBox(this, "ERR_NO_ME_TP_SELECTED");
        return;
    }
    Refresh();
    if (project->Config().DirectUpdate()) SaveWorkzone();
}

// Runs the post-processor window on the record and returns its answer. The window is created at
// first use and kept for later calls, so Set must load it afresh each time; only the answer 1
// reads the values back.
int MAIN_WINDOW::RunPpWindow(PPCOMP_INFO& record, int composite) {
    if (!ppCompWindow) ppCompWindow = std::make_unique<PP_COMP_WINDOW>("WIN_PP_COMP");
    PP_COMP_ARGS args;
    args.record = &record;
    args.items = &project->List();
    args.postProcessors = &project->PpList();
    // The name base is the project's code, 64 characters at most.
    args.nameBase = std::string(project->Details().Code()).substr(0, PP_COMP_ARGS::kNameBaseSize);
    ppCompWindow->Set(args, composite);
    const int answer = ppCompWindow->Run();
    if (answer == 1) ppCompWindow->Get(args);
    return answer;
}

// Edits the row's own post-processing record if it has one, otherwise prepares a new one from the
// selected toolpaths. After the window is confirmed, a composite gets its own list item, while the
// plain case copies the settings into each selected toolpath.
void MAIN_WINDOW::PostProcess(int composite, DTUI_WZITEM* row) {
    if (!(project->Flags() & 1) || !itemView) return;
    ZWZ_ITEM* own = row ? row->Item() : nullptr;
    // Owns a new record until a composite item takes it over; on every other way out it is freed
    // here. The plain pointer beside it only refers to whichever record is in use.
    std::unique_ptr<PPCOMP_INFO> fresh;
    PPCOMP_INFO* record = own ? own->PpCompInfo() : nullptr;
    if (!record) {
        fresh = std::make_unique<PPCOMP_INFO>();
        record = fresh.get();
        std::string list;
        for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1))
            if (is_toolpath_row(as_row(r))) list += std::string(number_text_of(as_row(r)->Item())) + " ";
        // The list holds the selected toolpath numbers, each followed by a space, such as "3 7 ".
        // An empty or rejected list ends the command before the window opens.
        if (list.empty() || record->SetToolpathList(list.c_str()) != 0) {
            DTUI_ErrorBox(this, "ERR_PPCOMPNOTP");
            return;
        }
        if (composite) {
            // A new composite starts from the settings of the last composite in the project, if
            // there is one; its toolpath list stays that of the present selection.
            if (const ZWZ_ITEM* last = project->List().Last(ZWZ_PP_COMPOSITE)) {
                const PPCOMP_INFO* from = last->PpCompInfo();
                record->options = from->options;
                record->SetName(from->Name());
                record->SetPpEntry(&from->PpEntry());
            }
        } else {
            const ZM_TOOLPATH_DETAILS* selected = nullptr;
            const ZM_TOOLPATH_DETAILS* unselected = nullptr;
            // Walks all rows, not just selected ones, and each match overwrites the one before.
            // With post-processing enabled on selected rows 2 and 5 and unselected row 8, row 5
            // supplies the defaults; row 8 would do so only if no selected row qualified.
            for (ZDLIST_ITEM* r = itemView->First(); r; r = itemView->Next(r)) {
                const ZWZ_ITEM* item = as_row(r)->Item();
                if (!is_toolpath_item(item) || !item->OperationEnabled(ZOT_TP_PP)) continue;
                (r->State() ? selected : unselected) = item->ToolpathDetails();
            }
            if (const ZM_TOOLPATH_DETAILS* from = selected ? selected : unselected) {
                record->options = from->options;
                record->SetPpEntry(from->PpEntry());
            }
        }
    }
    // A runPpWindow that is set stands in for the real window and must follow the same convention:
    // 1 means confirmed, anything else ends the command.
    if ((runPpWindow ? runPpWindow(*record, composite) : RunPpWindow(*record, composite)) != 1) return;
    if (own && own->AnyOperationHas(ZIS_SUBMITTED | ZIS_EXECUTING)) {
        DTUI_ErrorBox(this, "ERR_EDITWHILSTEXEC");
        return;
    }
    if (composite) {
        ZWZ_ITEM* item = own;
        if (!item) {
            // Ownership of the record passes to the new item here. The item goes into the
            // project's list first, since the new row is built on the pointer that Append returns.
            item = project->List().Append(new ZWZ_ITEM(fresh.release(), ZWZ_PP_COMPOSITE, 1));
            itemView->Add(nullptr, std::make_unique<DTUI_WZITEM>(item));
            itemView->Event(UI_EVENT(S_CHANGED));
        }
        wz_data_touch(WDS_COMP_PP_PARAMS, item);
        item->SetInSync(0);
        item->SetOperationState(ZOT_PP_COMPOSITE, ZIS_TODO, 0);
    } else {
        for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
            ZWZ_ITEM* item = as_row(r)->Item();
            if (!is_toolpath_item(item)) continue;
            ZM_TOOLPATH_DETAILS* details = item->ToolpathDetails();
            details->CopyPpTriple(&record->PpEntry());
            wz_data_touch(WDS_TP_PP_DAT_FILE, item);
            details->options = record->options;
            item->SetInSync(0);
            item->SetOperationEnabled(ZOT_TP_PP, 1);
            // Post-processing needs a valid calculation, so it becomes invalid where the
            // calculation is invalid and to do otherwise.
            item->SetOperationState(ZOT_TP_PP, item->HasOperationFlags(ZOT_TP_CALC, ZIS_INVALID) ? ZIS_INVALID : ZIS_TODO, 0);
        }
    }
    CheckCutterNumbers();
    ClearSeriesStates();
    Refresh();
    if (project->Config().DirectUpdate()) SaveWorkzone();
}

// Compares each pair of toolpaths that share a non-zero cppnum and stops at the first whose
// cutters differ in corner or body. Two toolpaths numbered 4 with bodies 10 and 12 conflict; with
// equal corner and body they do not. The cutter list opens only if the user says yes.
void MAIN_WINDOW::CheckCutterNumbers() {
    bool conflict = false;
    for (const ZWZ_ITEM* a = project->List().First(); a && !conflict; a = a->Next()) {
        if (!is_toolpath_item(a) || a->ToolpathDetails()->cppnum == 0) continue;
        const ZM_TOOLPATH_DETAILS& da = *a->ToolpathDetails();
        for (const ZWZ_ITEM* b = a->Next(); b && !conflict; b = b->Next()) {
            if (!is_toolpath_item(b) || b->ToolpathDetails()->cppnum != da.cppnum) continue;
            const ZM_TOOLPATH_DETAILS& db = *b->ToolpathDetails();
            conflict = db.cutter.corner.Value() != da.cutter.corner.Value() || db.cutter.body.Value() != da.cutter.body.Value();
        }
    }
    if (conflict && AskYesNo("DBT_CUTTER_NUMBER_CONFLICT", "QTN_CUTTER_NUMBER_CONFLICT", 0) == ZMB_YES) CutterList();
}

// Disables post-processing on the selected rows without asking first, and marks their items as out
// of sync.
void MAIN_WINDOW::RemovePostProcessing() {
    if (!itemView) return;
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        ZWZ_ITEM* item = as_row(r)->Item();
        if (!item) continue;
        item->ClearOperationFlags(ZOT_TP_PP);
        item->SetOperationEnabled(ZOT_TP_PP, 0);
        item->SetInSync(0);
    }
    Refresh();
    if (project->Config().DirectUpdate()) SaveWorkzone();
}

void MAIN_WINDOW::AddComment(DTUI_WZITEM* row) {
    if (!(project->Flags() & 1) || !itemView) return;
    ZWZ_ITEM* own = row ? row->Item() : nullptr;
    ZWZ_COMMENT* comment = own ? own->CommentText() : nullptr;
    char buffer[WZCMT_WINDOW::kTextSize] = {};
    // Copying one character less than the zero-filled buffer holds guarantees a terminating zero,
    // however long the comment is.
    if (comment) std::strncpy(buffer, comment->Text(), sizeof buffer - 1);
    if (!commentWindow) commentWindow = std::make_unique<WZCMT_WINDOW>();
    commentWindow->Set(buffer);
    if (commentWindow->Run() != 1) return;
    commentWindow->Get(buffer);
    // With no comment to edit, the text goes into a new item, which takes ownership of the comment
    // object. An existing comment is rewritten only if its text changed; otherwise the command
    // ends without a refresh.
    if (!comment) {
        auto made = std::make_unique<ZWZ_COMMENT>();
        made->SetText(buffer);
        ZWZ_ITEM* item = project->List().Append(new ZWZ_ITEM(made.release(), ZWZ_COMMENT_ITEM, 1));
        itemView->Add(nullptr, std::make_unique<DTUI_WZITEM>(item));
        itemView->Event(UI_EVENT(S_CHANGED));
    } else if (std::strcmp(buffer, comment->Text()) != 0) {
        comment->SetText(buffer);
    } else {
        return;
    }
    Refresh();
}

// Sets the enabled operations of the selected items back to do. A first pass only gathers facts
// about the selection, so that all refusals and questions come before any operation state changes.
void MAIN_WINDOW::Recalculate() {
    if (!(project->Flags() & 1) || !itemView) return;
    bool invalid = false, orphan = false, running = false, done = false, geometry = false;
    int count = 0;
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        if (DTUI_WZITEM* sub = sub_toolpath_row(as_row(r))) sub->SetState(1);
        const ZWZ_ITEM* item = as_row(r)->Item();
        if (!item) continue;
        ++count;
        invalid = invalid || item->AnyOperationHas(ZIS_INVALID);
        running = running || item->AnyOperationHas(ZIS_SUBMITTED | ZIS_EXECUTING);
        done = done || item->AnyOperationHas(ZIS_DONE);
        geometry = geometry || item->Type() == ZWZ_PART_GEOMETRY;
        // A sub-toolpath counts as an orphan when the row before it is missing or unselected,
        // because it cannot be recalculated apart from that row.
        if (item->Type() == ZWZ_SUB_TOOLPATH) {
            ZDLIST_ITEM* before = itemView->Previous(r);
            orphan = orphan || !before || !before->State();
        }
    }
    // Only the first reason that applies is shown: a selection both invalid and running reports
    // the invalid state.
    const char* refused = count == 0 ? "WRN_NOTPSELECTED"
                          : invalid  ? "ERR_RECALCINVLD"
                          : orphan   ? "ERR_RECALCSUBITEM"
                          : running  ? "ERR_RECALCEXEC"
                                     : nullptr;
    if (refused) {
        DTUI_ErrorBox(this, refused);
        return;
    }
    bool again = true;
    // Part geometry in the selection takes precedence over the question about done items, and its
    // yes recalculates everything selected, since "again" stays true.
    if (geometry) {
        if (AskYesNo("DBT_RECALC", "DBM_PGRECALC", 0) != ZMB_YES) return;
        if (ZPARTGM* partGeometry = project->PartGeometry()) partGeometry->complete_reactivation = 1;
    } else if (done) {
        const int answer = AskYesNo("DBT_RECALC", "DBM_WZIRECALC", 2);
        // Yes recalculates done items too, no leaves them out and handles the rest, and any other
        // answer cancels the command.
        if (answer != ZMB_YES && answer != ZMB_NO) return;
        again = answer == ZMB_YES;
    }
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        ZWZ_ITEM* item = as_row(r)->Item();
        if (!item || !item->MainOperationEnabled()) continue;
        // The main operation decides for the whole item: if it is done and done items are to be
        // kept, the item's other operations are left alone too.
        if (item->HasOperationFlags(item->MainOperation(), ZIS_DONE) && !again) continue;
        for (int op = 0; op < ZOT_LAST; ++op) {
            if (!item->OperationEnabled(op)) continue;
            // Unlike done_to_todo, this passes 1 as the last argument, so dependants are not left
            // as they are.
            item->SetOperationState(op, ZIS_TODO, 1);
            wz_data_touch(wz_operation_recalc_source(op), item);
        }
    }
    ClearSeriesStates();
    Refresh();
    if (project->Config().DirectUpdate()) SaveWorkzone();
}

void MAIN_WINDOW::BatchMonitor() {
    // Windows of other programs cannot be looked for here: the monitor is started each time.
    std::string command = zcfg_dbase().Get("BATCH MONITOR");
    // The built-in command is used only when the configuration has no entry, and only then is the
    // text expanded here, to resolve $TVKBIN. A configured command is passed on as it stands.
    if (command.empty()) {
        command = "$TVKBIN/qmonitor";
        tvk::expand_text(command, 1024, false);
    }
    tvk::TVKexec(command.c_str(), Text("TTL_WIN_DAEMON"), 0);
}

// The main window's running of the computations: the execute command and its work list, the local
// and the daemon run, the run status, the 5-second watch of the run, the stop button and the
// states read again.
#include "gui/main/mainwin.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/dirfuns.h"
#include "foundation/environ.h"
#include "foundation/wsystem.h"
#include "gui/kit/window_manager.h"
#include "gui/main/execdaemon.h"
#include "gui/main/worklist.h"
#include "gui/toolkit/managers.h"
#include "gui/toolkit/menuitem.h"
#include "gui/toolkit/msgbox.h"
#include "helpers/filefns.h"
#include "helpers/menulog.h"
#include "helpers/menutools.h"
#include "model/cfgdbase.h"
#include "model/partgeom.h"
#include "model/project.h"
#include "model/rdmdata.h"
#include "model/tpdetails.h"
#include "model/wzdata.h"
#include "model/zonerec.h"
#include "model/zwzlist.h"

using namespace zkit;

namespace {

// The texts of the run's messages: the main window's.
constexpr const char* kRunTexts = "WIN_MAIN";
const char* run_text(const char* key) { return DTUI_WINDOW::GroupText(kRunTexts, key); }

// The part-geometry change marker of the zone records.
constexpr int kGeometryMarker = 90;

bool contains_on(const char* key) { return zcfg_dbase().IsOn(key); }

// A submitted operation counts as running even before it starts, so the poll and the clean-up
// after a run both cover it.
bool running(const ZWZ_ITEM* item, int op) { return item->HasOperationFlags(op, ZIS_SUBMITTED | ZIS_EXECUTING) != 0; }

}  // namespace

// Gives the console of a run its place and size. CALCSIZE reads as width*height@x,y:
// "640*400@20,30" makes a 640 by 400 window at 20,30.
void calc_console_hook(const char*, tvk::StartupRecord& record) {
    int width = 0, height = 0, x = 0, y = 0;
    const char* size = zcfg_dbase().Get("CALCSIZE");
    // All four numbers must be read. "640*400" yields only two, and the defaults then replace
    // those as well, so a half-read setting is never mixed with them.
    if (!size || std::sscanf(size, "%d*%d@%d,%d", &width, &height, &x, &y) != 4) {
        width = 300;
        height = 100;
        x = 10;
        y = 10;
    }
    record.x = x;
    record.y = y;
    record.width = width;
    record.height = height;
    record.buffer_columns = 80;
    record.buffer_rows = 200;
    record.fill_attribute = 0xF0;
    // The flags say which fields of the record count; one filled in above without its flag would
    // be ignored.
    record.use_flags = tvk::kUsePosition | tvk::kUseSize | tvk::kUseBuffer | tvk::kUseFillAttribute;
}

// A child process starts in its parent's current directory, so this changes there, starts the
// command and changes back. Returns the process id, or -1 when the directory cannot be entered; an
// empty directory means the current one.
int run_in_directory(const char* directory, const char* command, const char* title, int flags) {
    std::string here;
    if (!IsEmptyString(directory)) {
        here = dir_current();
        // A run never starts anywhere else than in the directory it was meant for.
        if (dir_change(directory) != 0) return -1;
    }
    const int pid = tvk::TVKexec(command, title, flags);
    // Done whether or not the start succeeded, because the current directory belongs to the whole
    // program and relative paths elsewhere depend on it.
    if (!here.empty()) dir_change(here.c_str());
    return pid;
}

// Shows the work list and starts what it leaves to do: answer 1 runs locally or through the queue,
// 8 through a daemon. Series and empty projects are turned away first.
void MAIN_WINDOW::ExecuteQuery() {
    if (project->Mode() == ZPROJECT_NONE) return;
    if (project->Mode() == ZPROJECT_SERIES) {
        DTUI_ErrorBox(this, "ERR_NOTZONEEXEC");
        return;
    }
    if (!workList) workList = std::make_unique<WORKLIST_WINDOW>(useBatch);
    workList->Set(project.get());
    const int answer = workList->DoModal();
    // Read back before the answer is looked at, so the choices made in the work list are kept even
    // when no run is started.
    workList->Get(project.get());
    Refresh();
    if (answer != 1 && answer != 8) return;
    if (!AnyItemHas(ZIS_TODO)) {
        DTUI_ErrorBox(this, "ERR_NOTHINGTODO");
        return;
    }
    const int started = answer == 8 ? ExecuteByDaemon() : Execute(contains_on("USEQUEUE") ? 1 : 0);
    if (started) Refresh();
}

// 1 when a run may start beside those of the mode going (IsExecuting), with part geometry to
// compute with; else 0 after the error box.
int MAIN_WINDOW::MayStart(int mode) {
    // The configuration switch lifts the refusal, allowing several runs side by side.
    if (IsExecuting(mode) && !contains_on("MULTIPLE EXECUTE")) {
        DTUI_ErrorBox(this, "ERR_EXECWHILSTEXEC");
        return 0;
    }
    const ZPARTGM* part = project->PartGeometry();
    if (!part || !part->files.First()) {
        DTUI_ErrorBox(this, "ERR_EXECNOPG");
        return 0;
    }
    return 1;
}

// Saves the zone, builds the command, marks the work as submitted and starts the process. Returns
// 0 when it stops before any state has changed, and 1 afterwards, even if the start itself fails,
// so that ExecuteQuery redraws the rows.
int MAIN_WINDOW::Execute(int useQueue) {
    if (!MayStart(0)) return 0;
    for (ZWZ_ITEM* item = project->List().First(); item; item = item->Next()) item->ForgetCommands();
    // The run works from the saved file. With direct update the edits have been saved as they were
    // made; otherwise they are saved now, and a failed save stops the run.
    if (!project->Config().DirectUpdate() && !SaveWorkzone()) return 0;

    // The work file is named from the zone's directory, where the run starts, so that no blank of
    // the zone's path reaches the command; the run options come from CALCPARAMS alone.
    RUN_OPTIONS options;
    options.input = zcfg_dbase().Get("CALCPARAMS") ? zcfg_dbase().Get("CALCPARAMS") : "";
    if (!parse_run_options(options)) {
        DTUI_ErrorBox(this, "Execute parse failed: %s", options.input);
        return 0;
    }
    std::string command;
    if (useQueue) {
        command = zcfg_dbase().Get("BATCHQUEUE") ? zcfg_dbase().Get("BATCHQUEUE") : "";
    } else {
        // The work file the save wrote: named from the zone when it lies there; one elsewhere is
        // run by its path, which must hold no blank (it would split the command).
        const std::string zone = project->ZoneDir(), work = project->Config().WorkFile();
        // With the zone "/my data/z1/" and the work file "/my data/z1/a.wex" the command is
        // "./a.wex", free of the blank. A work file outside the zone keeps its full path and must
        // pass the test below.
        command = work.compare(0, zone.size(), zone) == 0 ? "./" + work.substr(zone.size()) : work;
        if (command.find(' ') != std::string::npos) {
            DTUI_ErrorBox(this, "ERR_WEXSTARTFAILED", command);
            return 0;
        }
    }
    if (!options.command.empty()) command += " " + options.command;

    // Moves every operation in state from to state to, storing only the items that changed. It
    // serves in both directions: to-do work becomes submitted before the start, and goes back if
    // the start fails.
    const auto submitted = [this](int from, int to) {
        for (ZWZ_ITEM* item = project->List().First(); item; item = item->Next()) {
            bool changed = false;
            for (int op = 0; op < ZOT_LAST; ++op)
                if (item->HasOperationFlags(op, from)) {
                    item->SetOperationState(op, to, 0);
                    changed = true;
                }
            if (changed) {
                item->StoreAllOperationStates();
                item->SetInSync(1);
            }
        }
    };
    // Comes before the start, so the states stored here cannot be written after the process has
    // begun its work.
    submitted(ZIS_TODO, ZIS_SUBMITTED);

    // Must be set before the process is created, as the hook fills in the startup record used for
    // it.
    tvk::set_process_start_hook(calc_console_hook);
    runProcessId = run_in_directory(project->ZoneDir(), command.c_str(), options.title.c_str(), options.flags);
    menu_debugf("Execute(%s) = %d\n", command, runProcessId);
    if (runProcessId == -1) {
        // Nothing runs: what was submitted is to do again, and nothing blocks the next edit.
        tvk::set_process_start_hook(nullptr);
        // Zero means no local run. Left at -1, the id would make CancelRun report an interrupted
        // run although none was started.
        runProcessId = 0;
        submitted(ZIS_SUBMITTED, ZIS_TODO);
        DTUI_ErrorBox(this, "ERR_WEXSTARTFAILED", command);
        return 1;
    }
    SetTvktravExecuteStatus(1);
    // The terminal gives the run no window of its own to be given the small icon.
    ZPumpEvents(window_manager(), 100);
    return 1;
}

// Hands the zone to a daemon instead of starting a process. It leaves runProcessId alone, so
// PollRunningCalc follows such a run only through the states of its items.
int MAIN_WINDOW::ExecuteByDaemon() {
    if (!MayStart(1)) return 0;
    if (!execDaemon) execDaemon = std::make_unique<EXEC_DAEMON_WINDOW>();
    const char* startup = zcfg_dbase().Get("BATCH STARTUP");
    if (!execDaemon->QueryDaemons(startup ? startup : "")) {
        // Puts the execute command in the event queue rather than calling it, so the work list
        // comes back only after this call has returned.
        if (UI_EVENT_MANAGER* events = event_manager()) events->Put(UI_EVENT(CMD_EXEC));
        return 0;
    }
    if (execDaemon->DoModal() != 1) {
        // A cancelled daemon choice leads back to the work list. That call does its own refresh
        // and may start a run itself, hence the 0 returned here.
        ExecuteQuery();
        return 0;
    }
    EXEC_OPTIONS options;
    options.Clear();
    execDaemon->Get(options);
    // The commands are made before the save and the hand-over; any result but 0 abandons the run.
    if (project->List().CreateCommands(project->ZoneDir()) != 0) return 0;
    if (!project->Config().DirectUpdate() && !SaveWorkzone()) return 0;
    Event(UI_EVENT(CMD_QMONITOR));
    // Any setting other than 2 takes the display from the environment, or an empty text when
    // DISPLAY is not set; with 2 the text from the dialog stands.
    if (options.display != 2) {
        const char* display = std::getenv("DISPLAY");
        options.display_text = display ? display : "";
    }
    // The daemon takes only a zone with its identity; the first look-up of the zone's temporary
    // directory draws one.
    if (!file_exists((std::string(project->ZoneDir()) + "workzone.num").c_str())) {
        reset_temp_directory();
        Wgetenv("TMP");
    }
    project->List().DaemonExecute(project->ZoneDir(), options);
    return 1;
}

// Shows the run status, where 1 is running, 2 interrupted and 3 idle. Every value but 1 also ends
// the run: results are read, unfinished work is put back to do, and failed tasks may be added
// again.
void MAIN_WINDOW::SetTvktravExecuteStatus(int status) {
    menu_debugf("SetTvktravExecuteStatus(%d)\n", status);
    runStatus = status;
    if (statusBar) {
        const char* key = status == 1 ? "STR_RUNNING" : status == 2 ? "STR_INTERRUPTED" : status == 3 ? "STR_IDLE" : nullptr;
        statusBar->SetText(key ? DTUI_TVKSTATBAR::Text(key) : "??");
        statusBar->ShowStop(status == 1 ? 1 : 0);
    }
    if (status == 1) return;
    if (contains_on("DELETE BATCH")) file_delete(project->Config().WorkFile());

    menu_debugf("Checking results\n");
    for (ZWZ_ITEM* item = project->List().First(); item; item = item->Next()) {
        if (item->AnyOperationHas(ZIS_SUBMITTED | ZIS_EXECUTING)) {
            // Results are read before leftovers are reset, so a task that finished since the last
            // poll keeps its outcome.
            item->ReadAllCalcStatus();
            if (item->IsToolpath())
                item->ToolpathDetails()->Evaluate(project->Config().DefaultComment(), project->ZoneDir());
        }
        // Whatever still counts as running has no process behind it any more. If a computation is
        // done but its post-processing was only submitted, the first stays done and the second
        // becomes to do.
        for (int op = 0; op < ZOT_LAST; ++op)
            if (running(item, op)) {
                menu_debugf("%s setting back to 'C-'\n", zwz_item_label(item->ListIndex(), item->Type()));
                item->SetOperationState(op, ZIS_TODO, 0);
                item->StoreOperationState(op);
            }
        // A stored model-edit status on a toolpath without that operation shows that it does
        // exist, so it is switched on and its state taken over.
        if (item->IsToolpath() && !item->OperationEnabled(ZOT_TP_MODEDIT) &&
            item->ReadOperationStatus(ZOT_TP_MODEDIT, 0) != WS_NOSTATUS) {
            item->SetOperationEnabled(ZOT_TP_MODEDIT, 1);
            item->UpdateOperationStatus(ZOT_TP_MODEDIT, 0);
        }
    }
    menu_debugf("Results checked\n");

    if (newErrorFlag) {
        // Cleared before the question, so the same errors are not asked about again when the next
        // run ends.
        newErrorFlag = 0;
        if (DTUI_ErrorBoxEx(this, ZMB_YES | ZMB_NO, "ERR_ADDFAILEDTASKS") == ZMB_YES)
            for (ZWZ_ITEM* item = project->List().First(); item; item = item->Next())
                for (int op = 0; op < ZOT_LAST; ++op)
                    if (item->HasOperationFlags(op, ZIS_ERROR)) item->SetOperationState(op, ZIS_TODO, 0);
    }
    Event(UI_EVENT(CMD_UPDATE_TITLE));
    Event(UI_EVENT(kMainTimerEvent));
}

// Stops the local run. An id of 0 means there is none; -1 stands for a run without a process to
// kill, which is simply reported as interrupted.
void MAIN_WINDOW::CancelRun() {
    if (runProcessId == 0) return;
    int killed = 0;
    if (runProcessId != -1) {
        killed = tvk::TVKkill(runProcessId);
        menu_debugf("TVKkill(%d)=%d\n", runProcessId, killed);
    }
    // Has to be noted before the id is cleared on the next line.
    const bool known = runProcessId == -1;
    runProcessId = 0;
    if (killed == 1 || known) {
        DTUI_WarningBox(this, "WRN_WEXCANCEL");
        SetTvktravExecuteStatus(2);
    }
}

// The watch of the run never runs inside a dialog or a message box: it waits until the main
// window is alone again.
void MAIN_WINDOW::TimerTick() {
    if (UI_WINDOW_MANAGER* windows = window_manager(); windows && windows->Count() > 1) return;
    ++ticksWatched;
    // The three checks are called separately and not joined in one condition, because the first to
    // report a change would keep the others from running in this tick.
    const int polled = PollRunningCalc();
    const int edited = CheckEditedToolpaths();
    const int geometry = CheckGeometryChanged();
    if (!polled && !edited && !geometry) return;
    Refresh();
    // The save refuses while a local run goes, with an error box: the tick does not ask it then,
    // and saves on the tick that sees the run end.
    const bool refused = IsExecuting(1) && !contains_on("MULTIPLE EXECUTE");
    if (project->Config().DirectUpdate() && !refused) SaveWorkzone();
}

// Detects the end of the local process, then rereads the operations still running. Returns 1 when
// an item changed, which makes TimerTick refresh and perhaps save.
int MAIN_WINDOW::PollRunningCalc() {
    if (runProcessId != 0 && runProcessId != -1 && tvk::TVKisalive(runProcessId) != 1) {
        // Cleared before the status changes, so that a poll reached from there would not handle
        // the same end twice.
        runProcessId = 0;
        SetTvktravExecuteStatus(3);
    }
    int anyChanged = 0;
    for (ZWZ_ITEM* item = project->List().First(); item; item = item->Next()) {
        bool changed = false;
        for (int op = 0; op < ZOT_LAST; ++op) {
            if (!running(item, op)) continue;
            const int before = item->OperationFlags(op);
            item->UpdateOperationStatus(op, 0);
            const int after = item->OperationFlags(op);
            menu_debugf("Update(%s : %s) %X -> %X\n", zwz_item_label(item->ListIndex(), item->Type()),
                        wz_operation_type_name(op), before, after);
            if (before == after) continue;
            changed = true;
            // Only remembered here; the question about failed tasks waits until the run is over,
            // in SetTvktravExecuteStatus.
            if (after & ZIS_ERROR) newErrorFlag = 1;
        }
        if (changed) {
            RefreshItem(item);
            anyChanged = 1;
        }
    }
    return anyChanged;
}

// Looks for edit files in the zone directory and puts the model edit of their toolpaths to do.
// Does nothing during a run or without a project.
int MAIN_WINDOW::CheckEditedToolpaths() {
    if (IsExecuting(0) || project->Mode() == ZPROJECT_NONE) return 0;
    int changed = 0;
    for (const std::string& path : tvk::list_directory(std::string(project->ZoneDir()) + "outil*.edt")) {
        const int number = wz_tool_number_of_file(path.c_str());
        ZWZ_ITEM* found = nullptr;
        // The match is by file number, and generated sub-items are passed over so that the file
        // goes to the main toolpath.
        for (ZWZ_ITEM* item = project->List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
            if (!item->IsGeneratedSubItem() && item->ToolpathDetails()->FileNumber() == number) {
                found = item;
                break;
            }
        // An edit applies to a computed path, so files whose toolpath is unknown or not done are
        // ignored.
        if (!found || !found->HasOperationFlags(ZOT_TP_CALC, ZIS_DONE)) continue;
        wz_data_touch(WDS_TP_EDT_FILE, found);
        // The file is found again on each tick. The first marks the operation and returns 1; the
        // next finds it to do and reports nothing, which avoids a refresh and save every time.
        if (!found->HasOperationFlags(ZOT_TP_MODEDIT, ZIS_TODO | ZIS_SUBMITTED)) {
            found->SetOperationState(ZOT_TP_MODEDIT, ZIS_TODO, 1);
            changed = 1;
        }
        // The finished output was made from the path before this edit, so it has to be produced
        // again.
        if (found->HasOperationFlags(ZOT_TP_PP, ZIS_DONE)) {
            found->SetOperationState(ZOT_TP_PP, ZIS_TODO, 0);
            changed = 1;
        }
    }
    return changed;
}

// Reacts to a changed part geometry, signalled by 0 or 2 in the marker record. The user is told,
// then computed toolpaths are either locked or, where their transform no longer fits, invalidated.
int MAIN_WINDOW::CheckGeometryChanged() {
    if (IsExecuting(0) || project->Mode() != ZPROJECT_WORKZONE) return 0;
    char marker[257] = {};
    int value = 1;
    wz_zone_open();
    if (zone_record_read(0, kGeometryMarker, marker, sizeof marker) >= 0 && std::sscanf(marker, "%d", &value) == 1 &&
        (value == 0 || value == 2)) {
        // The marker is replaced by 1 while the zone is still open, so one change is handled once
        // and not on every tick.
        zone_record_delete(0, kGeometryMarker);
        zone_record_write(-1, kGeometryMarker, "1");
    } else {
        // A missing or unreadable marker, or any other number, is treated as no change.
        value = 1;
    }
    wz_zone_close();
    if (value != 0 && value != 2) return 0;

    bool lock = false;
    if (env_switch_on("TVK_MENU_LOCK_ITEMS")) {
        for (;;) {
            ZGP_MESSAGE_BOX box(run_text("DBT_GEOM_CHANGED"), "EXCLAMATION", "%s", run_text("DBM_VISU_CHANGED_GEOM"));
            box.AddButton(run_text("BTN_TPRECALC"), 1, 1);
            box.AddButton(run_text("BTN_TPLOCK"), 2);
            box.AddButton(run_text("BTN_EXPLAIN_LOCK"), 3);
            const int answer = box.DoModal();
            // Button 3 shows the explanation and asks again. Only button 2 locks; any other answer
            // takes the recalculation path.
            if (answer != 3) {
                lock = answer == 2;
                break;
            }
            ZGP_MESSAGE_BOX explain(run_text("DBT_EXPLAIN_LOCK"), "ASTERISK", "%s", run_text("DBM_EXPLAIN_LOCK"));
            explain.AddButton(run_text("BTN_ISEE"), 1, 1);
            explain.DoModal();
        }
    } else {
        InfoBox("DBT_GEOM_CHANGED", "DBM_VISU_CHANGED_GEOM");
    }
    ZPARTGM* part = project->PartGeometry();
    if (part) part->CurrentMachine();
    int changed = 0;
    if (lock) {
        LockComputedToolpaths();
        changed = 1;
    } else {
        for (ZWZ_ITEM* item = project->List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
            if (part && transform_changed(*item->ToolpathDetails(), part->matrix)) {
                item->SetOperationState(ZOT_TP_CALC, ZIS_INVALID, 0);
                wz_data_invalidate(WDS_TP_PATH_PARAMS, item);
                changed = 1;
            }
        if (project->PartGeometryDone()) {
            ZWZ_ITEM* geometry = project->List().First(ZWZ_PART_GEOMETRY);
            // To do with 1 marks what depends on the activation, as in RemoveUpdates; the next
            // line restores the activation itself to done, since the geometry is already in place.
            geometry->SetOperationState(ZOT_PG_ACTIVATE, ZIS_TODO, 1);
            geometry->SetOperationState(ZOT_PG_ACTIVATE, ZIS_DONE, 0);
            geometry->SetInSync(1);
        }
    }
    // From here on the geometry item is known to be done. The rest-material initialisation is then
    // flagged as not made, and the result is 1 even if no toolpath was touched.
    if (!project->PartGeometryDone()) return changed;
    if (ZWZ_ITEM* rest = project->List().First(ZWZ_RST_INIT)) rest->RdmIniInfo()->initialised = 0;
    if (part) part->ReadMachine();
    wz_data_touch(WDS_PART_GEOMETRY_FILES, project->List().First(ZWZ_PART_GEOMETRY));
    return 1;
}

// Locks finished computations only; toolpaths still to do, invalid or in error keep their state
// and can be computed later.
void MAIN_WINDOW::LockComputedToolpaths() {
    for (ZWZ_ITEM* item = project->List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
        if (item->HasOperationFlags(ZOT_TP_CALC, ZIS_DONE)) item->SetOperationState(ZOT_TP_CALC, ZIS_LOCKED, 0);
}

void MAIN_WINDOW::RefreshStatus() {
    for (ZWZ_ITEM* item = project->List().First(); item; item = item->Next()) {
        // An item with unsaved edits and nothing running is skipped, because the stored status
        // would overwrite states changed in memory.
        if (!item->AnyOperationHas(ZIS_SUBMITTED | ZIS_EXECUTING) && !item->InSync()) continue;
        for (int op = 0; op < ZOT_LAST; ++op)
            if (item->OperationEnabled(op)) item->UpdateOperationStatus(op, 0);
    }
    Refresh();
}

// The same rule as RefreshStatus for a single item, but reading all its statuses and redrawing
// only its row. A null item is ignored.
void MAIN_WINDOW::RereadItem(ZWZ_ITEM* item) {
    if (!item || (!item->AnyOperationHas(ZIS_SUBMITTED | ZIS_EXECUTING) && !item->InSync())) return;
    item->ReadAllCalcStatus();
    RefreshItem(item);
}

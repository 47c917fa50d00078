// The operations' command lines, the recompute batch file, the command entries of the batch
// queue, and where each operation's calculation state is read and written:
//
//   op  read                                   absent  written
//   1   the part geometry's state (and files)          the complete-reactivation flag only
//   2   toolpath key CO, first value           999     CO := {state, 0}
//   3   toolpath record 5                      998     record 5 := "%d"
//   4   toolpath record 6                      998     deleted, then "%d" when the state is 4 or less
//   5   key CR / 6 key CS, first value         999     CR / CS := {state, 0}
//   7   toolpath record 4                      998     deleted, then "%d" when the state is 4 or less
//   8   record 2 of the composite record file  998     record 2 := "%d"
//   9   zone key RE (2 also marks the init)    999     RE := {state, 0}
//   10  zone key RE                            999     not written
//   11, 12  always 2                                   not written
//   13  zone key CB                            999     CB := {state, 0}
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "foundation/cfile.h"
#include "foundation/crenom.h"
#include "foundation/sformat.h"
#include "foundation/tvkerr.h"
#include "helpers/filefns.h"
#include "helpers/menulog.h"
#include "helpers/menutools.h"
#include "model/cfgdbase.h"
#include "model/daemonjob.h"
#include "model/partgeom.h"
#include "model/ppcomp.h"
#include "model/rdmdata.h"
#include "model/tpdetails.h"
#include "model/wzdata.h"
#include "model/zonerec.h"
#include "model/zwzbatch_entry.h"
#include "model/zwzlist.h"

namespace {

std::string label(const ZWZ_ITEM* item) { return zwz_item_label(item->ListIndex(), item->Type()); }

// A configured command word; none when the key is not set, so no line runs a bare argument.
bool configured(const char* key, std::string& out) {
    out = zcfg_dbase().Get(key);
    return !out.empty();
}

// The post-processor entry as the installation's list has it, its words quoted.
bool pp_words(const ZMPP_ENTRY& entry, const ZMPP_LIST* installed, std::string* name, std::string* file) {
    // A missing list is refused just like an entry that is not in it, so a post-processor reaches
    // a command line only when the installation lists it.
    if (entry.IsEmpty() || !installed || !installed->Find(entry)) {
        tvk::report_error(tvk::sformat("The post-processor \"%s %s\" is not in the installed list%s%s.", entry.Name(),
                                       entry.File(), installed ? " " : "", installed ? installed->FileName() : "")
                              .c_str());
        return false;
    }
    // The name is optional because the composite command passes on the file alone. Either word can
    // be refused by batch_word, and the caller then gets false.
    return (!name || batch_word(entry.Name(), *name)) && batch_word(entry.File(), *file);
}

// The operations of an item in the order the command entries and daemon jobs take them.
std::vector<int> queue_operations(const ZWZ_ITEM* item) {
    // The main operation comes first and the follow-up operations of a toolpath come after it.
    // CreateCommands and DaemonExecute both go through this list, so jobs are added in the order
    // in which their entries were made. The batch file goes by ascending operation number instead.
    std::vector<int> ops{item->MainOperation()};
    if (item->IsToolpath())
        for (int op : {ZOT_TP_MODEDIT, ZOT_TP_COLCHK, ZOT_TP_PP, ZOT_TP_RSTUPDATE, ZOT_TP_STKUPDATE}) ops.push_back(op);
    return ops;
}

}  // namespace

// ---- command lines ----

int ZWZ_ITEM::BuildCommandLine(int op, const ZMPP_LIST* installed, std::string& line) const {
    // Two outcomes must stay apart: 0 with an empty line means there is nothing to run, while 23
    // means a command was refused. The batch writer skips the first and gives up the whole file
    // for the second.
    line.clear();
    // Null for an item that is not a toolpath or has no data. The toolpath cases below then leave
    // the line empty and return 0.
    const ZM_TOOLPATH_DETAILS* d = IsToolpath() && data_ ? static_cast<const ZM_TOOLPATH_DETAILS*>(data_) : nullptr;
    const std::string number = d ? tool_number_text(d->Number()) : "";
    std::string command;
    // Returns 0 even when no line is built, so that a case can return it directly: a key that is
    // not configured is no failure.
    auto with_number = [&](const char* key) {
        if (d && configured(key, command)) line = command + " " + number;
        return 0;
    };
    switch (op) {
    case ZOT_PG_ACTIVATE: line = zcfg_dbase().Get("ACTIVATE"); return 0;
    case ZOT_TP_CALC:
        // A sub-toolpath gets no calculation command of its own, nor does a toolpath without a
        // command name.
        if (d && !d->IsSubToolpath() && d->CommandName()[0] != '\0') line = tvk::sformat("%s %s", d->CommandName(), number.c_str());
        return 0;
    case ZOT_TP_MODEDIT: return with_number("ME");
    case ZOT_TP_COLCHK:
        if (d && configured("COLCHK", command))
            line = command + " " + number + " " + tool_number_text(wz_secondary_item_key(d->Number()));
        return 0;
    case ZOT_TP_RSTUPDATE: return with_number("RDMMAJ");
    case ZOT_TP_STKUPDATE: return with_number("VDBMAJ");
    case ZOT_TP_PP: {
        if (!d) return 0;
        std::string name, file;
        if (!pp_words(*d->PpEntry(), installed, &name, &file)) return 23;
        line = name + " " + number + " " + file;
        return 0;
    }
    case ZOT_PP_COMPOSITE: {
        if (type_ != ZWZ_PP_COMPOSITE || !data_ || !configured("PPCOMP", command)) return 0;
        std::string file;
        if (!pp_words(PpCompInfo()->PpEntry(), installed, nullptr, &file)) return 23;
        line = tvk::sformat("%s %d %s", command.c_str(), composite_id_, file.c_str());
        return 0;
    }
    case ZOT_RST_INIT: {
        // The type is tested before the cast, because only an item of this type holds RDMINI_INFO
        // data. Once that data is marked initialised, the command under RDMRST is used in place of
        // RDMINI.
        const bool again = type_ == ZWZ_RST_INIT && data_ && static_cast<const RDMINI_INFO*>(data_)->initialised;
        line = zcfg_dbase().Get(again ? "RDMRST" : "RDMINI");
        return 0;
    }
    case ZOT_RST_RESET: line = zcfg_dbase().Get("RDMRST"); return 0;
    case ZOT_RST_SMOOTH: line = zcfg_dbase().Get("RDMSMG"); return 0;
    case ZOT_RST_LIMIT: {
        if (type_ != ZWZ_RST_LIMIT || !data_ || !configured("RDMLIM", command)) return 0;
        std::string name;
        // A file name is user data: one quoted word, or no line.
        if (!batch_word(RestLimitFile()->Name(), name)) return 23;
        line = command + " " + name;
        return 0;
    }
    case ZOT_STK_INIT:
        // %f writes six decimals, so an offset of 1.5 goes out as 1.500000.
        if (type_ == ZWZ_STK_INIT && data_ && configured("VDBINI", command))
            line = tvk::sformat("%s %f", command.c_str(), StockInfo()->offset.Value());
        return 0;
    default: return 0;
    }
}

const char* ZWZ_ITEM::CommandLine(int op, const ZMPP_LIST* installed) const {
    static std::string line;
    // A refused command and one with nothing to run both come out as an empty text here;
    // BuildCommandLine tells them apart. The next call, on whatever item, overwrites the text.
    if (BuildCommandLine(op, installed, line) != 0) line.clear();
    return line.c_str();
}

int ZWZ_ITEM::WriteTvktravDotBatEntries(std::FILE* file, const ZMPP_LIST* installed) const {
    if (!file) return 5;
    // In a batch file, call brings control back after another batch script has ended. Without it
    // the lines after the first such script would not run.
    const std::string call = std::string("call ") + zcfg_dbase().Get("INTERPRETER");
    int result = 0;
    for (int op = 0; op < ZOT_LAST; ++op) {
        if (!HasOperationFlags(op, ZIS_TODO)) continue;
        std::string line;
        // A refusal is remembered but does not end the loop, so one pass also tries, and reports
        // on, the operations after it. A write failure below returns 7 at once and outweighs it.
        if (BuildCommandLine(op, installed, line) != 0) {
            result = 23;
            continue;
        }
        if (line.empty()) continue;
        menu_debugf("WriteTvktravDotBatEntries(%s,%s)\n", wz_operation_type_name(op).c_str(), line.c_str());
        if (file_write_line(file, tvk::sformat("%s %s", call.c_str(), line.c_str()).c_str()) != 0) return 7;
    }
    return result;
}

int ZWZ_LIST::WriteBatchFile(const char* path) {
    if (!path || !*path) return 7;
    // The old file goes first: if anything fails from here on, no batch file is left, rather than
    // one with outdated commands.
    file_delete(path);
    // Written whole under another name, so a run never starts half a file.
    const std::string temporary = std::string(path) + ".tmp";
    tvk::UniqueFile f = tvk::open_file(temporary.c_str(), "w");
    if (!f) return 7;
    int result = 0;
    // Only a non-zero result is taken over, so an item that succeeds does not wipe out the 23 of
    // an earlier one. A 7 replaces a 23 and ends the loop, since nothing more can be written.
    for (const ZWZ_ITEM* item = First(); item && result != 7; item = item->Next()) {
        const int written = item->WriteTvktravDotBatEntries(f.get(), installed_);
        if (written != 0) result = written;
    }
    if (result != 7 && env_switch_on("TVK_PAUSE") && file_write_line(f.get(), "PAUSE") != 0) result = 7;
    // Closed in every case, because the file is moved or deleted next. A failed close turns into 7
    // only when no earlier result stands.
    const bool closed = tvk::close_file(f);
    if (result == 0 && !closed) result = 7;
    // A refused line leaves no batch file: the operations after it may rely on its result.
    if (result != 0 || file_move(temporary.c_str(), path) != 0) {
        file_delete(temporary.c_str());
        if (result == 23)
            tvk::report_error(tvk::sformat("The batch file %s is not written: an operation's command was refused.", path)
                                  .c_str());
        // A result still 0 at this point means that the move failed, and that is answered with 7.
        return result != 0 ? result : 7;
    }
    return 0;
}

// ---- command entries and daemon jobs ----

int ZWZ_ITEM::CreateCommands(const char* zone_dir, const ZMPP_LIST* installed) {
    int result = 0;
    for (int op : queue_operations(this)) {
        // A slot of -1 has no entry yet. Operations that already have one are passed over, so a
        // repeated call adds only what is missing. The test for a positive number comes first
        // because op is used as an index.
        if (op <= 0 || !HasOperationFlags(op, ZIS_TODO) || ops_[op].command != -1) continue;
        std::string line;
        if (BuildCommandLine(op, installed, line) != 0) {
            result = 23;
            continue;
        }
        const int number = zwz_command_add(line.c_str(), zone_dir ? zone_dir : "");
        // Only a positive entry number is stored. Otherwise the slot stays at -1 and a later call
        // tries again.
        if (number > 0) SetOperationCommand(op, number);
        else result = 23;
    }
    return result;
}

int ZWZ_LIST::CreateCommands(const char* zone_dir) {
    int result = 0;
    // A failing item does not stop the others; their entries are still created and the list
    // answers 23.
    for (ZWZ_ITEM* item = First(); item; item = item->Next())
        if (item->CreateCommands(zone_dir, installed_) != 0) result = 23;
    return result;
}

int ZWZ_LIST::DaemonExecute(const char* zone_dir, const EXEC_OPTIONS& options) {
    // What each item held before, so a submission that fails leaves no trace.
    struct Before {
        ZWZ_ITEM* item;
        ZWZ_OPERATION_TABLE table;
        int in_sync;
        std::vector<int> ops;
    };
    std::vector<Before> before;
    DAEMON_JOB_LIST jobs;
    const std::string daemon_command = zcfg_dbase().Get("DAEMONCMD");
    bool refused = false;
    for (ZWZ_ITEM* item = First(); item; item = item->Next()) {
        // The copy is taken before the loop below changes any bits, as it is what a failed
        // submission is rolled back to.
        Before saved{item, item->Operations(), item->InSync(), {}};
        for (int op : queue_operations(item)) {
            // Only operations with a queue entry are submitted, so CreateCommands has to run
            // first. The job's task is the daemon command followed by the entry's number, for
            // example 12, and not the command line itself.
            if (op <= 0 || !item->HasOperationFlags(op, ZIS_TODO) || item->OperationCommand(op) == -1) continue;
            DAEMON_JOB job;
            if (job.SetTask(tvk::sformat("%s %d", daemon_command.c_str(), item->OperationCommand(op)).c_str()) != 0)
                refused = true;
            jobs.Add(job);
            saved.ops.push_back(op);
            item->SetOperationState(op, ZIS_SUBMITTED, 0);
        }
        // Items that contributed no job are not kept, so a rollback does not touch them.
        if (!saved.ops.empty()) before.push_back(std::move(saved));
    }
    // With nothing to submit the answer is 0, the same as for a successful submission.
    if (before.empty()) return 0;
    for (DAEMON_JOB& job : jobs.Jobs()) {
        menu_debugf("DaemonExecute(%s)\n", job.Task());
        if (job.SetZoneDirectory(zone_dir ? zone_dir : "") != 0 || job.SetMachine(options.machine.c_str()) != 0 ||
            job.SetRequestText(options.display_text.c_str()) != 0)
            refused = true;
        job.start_time = options.start_time;
        job.flags |= options.display;
    }
    // All jobs go or none: a single text refused by its job keeps the whole list from being
    // submitted.
    if (!refused && jobs.Submit() == 0) return 0;
    // Nothing runs them: the states are put back and their entries no longer wait.
    for (const Before& b : before) {
        b.item->RestoreOperations(b.table, b.in_sync);
        for (int op : b.ops) {
            // The release needs the entry number, so it comes before the slot is cleared. The
            // restored table still holds that number, because it was saved with the entry in
            // place.
            zwz_command_release(b.item->OperationCommand(op));
            b.item->ClearOperationCommand(op);
        }
    }
    return 23;
}

// ---- operation states ----

int ZWZ_ITEM::ReadOperationStatus(int op, int skip_files) {
    ZM_TOOLPATH_DETAILS* d = IsToolpath() && data_ ? static_cast<ZM_TOOLPATH_DETAILS*>(data_) : nullptr;
    // Stays in force when the item's type or data does not fit the operation;
    // UpdateOperationStatus then leaves the bits alone.
    int state = WS_STATUSERROR;
    switch (op) {
    case ZOT_PG_ACTIVATE:
        // The argument is turned round: skip_files says what to leave out, while ReadCalcStatus is
        // given 1 when it is 0.
        if (type_ == ZWZ_PART_GEOMETRY && data_) state = PartGeometry()->ReadCalcStatus(skip_files ? 0 : 1);
        break;
    case ZOT_TP_CALC: state = d ? d->ReadState(TP_STATE::CALC) : WS_STATUSERROR; break;
    case ZOT_TP_MODEDIT: state = d ? d->ReadState(TP_STATE::MODEL_EDIT) : WS_NOSTATUS; break;
    case ZOT_TP_COLCHK: state = d ? d->ReadState(TP_STATE::COL_CHECK) : WS_NOSTATUS; break;
    case ZOT_TP_RSTUPDATE: state = d ? d->ReadState(TP_STATE::RST_UPDATE) : WS_STATUSERROR; break;
    case ZOT_TP_STKUPDATE: state = d ? d->ReadState(TP_STATE::STK_UPDATE) : WS_STATUSERROR; break;
    case ZOT_TP_PP: state = d ? d->ReadState(TP_STATE::POST_PROCESS) : WS_NOSTATUS; break;
    case ZOT_PP_COMPOSITE: state = PPCOMP_INFO::ReadState(composite_id_); break;
    case ZOT_RST_INIT:
        if (type_ == ZWZ_RST_INIT && data_) state = RdmIniInfo()->ReadState();
        break;
    case ZOT_RST_RESET:
        if (type_ == ZWZ_RST_RESET && data_) state = RestResetInfo()->ReadState();
        break;
    case ZOT_RST_SMOOTH:
    case ZOT_RST_LIMIT: state = WS_CALCULATED; break;
    case ZOT_STK_INIT:
        if (type_ == ZWZ_STK_INIT && data_) state = StockInfo()->ReadState();
        break;
    default: break;
    }
    menu_debugf("%s ReadOperationStatus(%s)=%s\n", label(this).c_str(), wz_operation_type_name(op).c_str(),
                zwz_op_state_name(state).c_str());
    return state;
}

void ZWZ_ITEM::UpdateOperationStatus(int op, int skip_files) {
    if (!OperationEnabled(op)) return;
    const int state = ReadOperationStatus(op, skip_files);
    menu_debugf("UpdateOperationStatus(%s,%d) ROS=%s\n", wz_operation_type_name(op).c_str(), skip_files,
                zwz_op_state_name(state).c_str());
    // No state recorded, or none readable (a journal held by a run): the bits stay.
    if (state == WS_NOSTATUS || state == WS_STATUSERROR) return;
    const int bits = ws_state_to_bits(state);
    // A submitted operation stays submitted while its record still says to calculate.
    if (!(HasOperationFlags(op, ZIS_SUBMITTED) && bits == ZIS_TODO)) SetOperationState(op, bits, 0);
    // Runs at each refresh that finds the operation done, not only when its state has just
    // changed.
    if (bits & ZIS_DONE) UpdateOutputItemsStatus(this, op);
}

void ZWZ_ITEM::ReadAllCalcStatus() {
    menu_debugf("Item #%d ReadAllCalcStatus()\n", ListIndex());
    const ZM_TOOLPATH_DETAILS* d = IsToolpath() && data_ ? static_cast<const ZM_TOOLPATH_DETAILS*>(data_) : nullptr;
    // The journal is loaded once for all the reads of the loop below. If that fails the loop still
    // runs, and nothing is closed afterwards.
    const bool journal = d && tp_journal_open(d->Number()) == 0;
    for (int op = 0; op < ZOT_LAST; ++op) UpdateOperationStatus(op, 0);
    if (journal) tp_journal_close();
    // The queue is asked after the records, so its answer has the last word: an entry still
    // waiting puts the operation back to submitted, whatever its record said. An entry that is
    // finished, failed or free gives up the slot, and one that is being calculated keeps both slot
    // and bits.
    for (int op = 0; op < ZOT_LAST; ++op) {
        const int command = ops_[op].command;
        if (command == -1) continue;
        const int a = GetOpStat(op);
        menu_debugf("Batch status(%s,%d)=%d\n", wz_operation_type_name(op).c_str(), command, a);
        if (a == WS_CALCULATED || a == WS_CALCERROR || a == WS_NOSTATUS) ClearOperationCommand(op);
        else if (a == WS_TOCALCULATE) SetOperationState(op, ZIS_SUBMITTED, 0);
    }
}

int ZWZ_ITEM::GetOpStat(int op) const {
    const int command = ops_[op].command;
    if (command == -1) return WS_NOSTATUS;
    // An entry that cannot be read reads as all zeros: the slot keeps its number and bits.
    int status = 0, free_field = 0;
    zwz_command_get(command, status, free_field);
    menu_debugf("GetOpStat(%s): get_command(%d) returns cle=%d status=%s\n", wz_operation_type_name(op).c_str(),
                command, free_field, zwz_op_state_name(status).c_str());
    // The status of a free entry no longer speaks for this operation. WS_NOSTATUS makes
    // ReadAllCalcStatus drop the slot.
    return free_field == 1 ? WS_NOSTATUS : status;
}

void ZWZ_ITEM::SetCommandStatus(int op, int state) const {
    const int command = ops_[op].command;
    if (state == WS_CALCULATING || state == WS_NOSTATUS || command == -1) return;
    int old = 0;
    if (zwz_command_set_status(command, state, old) != 1)
        menu_debugf("set_command(%d) status from %d to %d\n", command, old, state);
}

void ZWZ_ITEM::StoreOperationState(int op) {
    // While an operation is executing, neither its record nor its queue entry is written from
    // here, so the bits held in memory do not replace what the run records.
    if (HasOperationFlags(op, ZIS_EXECUTING)) return;
    const int state = bits_to_ws_state(ops_[op].bits);
    const ZM_TOOLPATH_DETAILS* d = IsToolpath() && data_ ? static_cast<const ZM_TOOLPATH_DETAILS*>(data_) : nullptr;
    switch (op) {
    case ZOT_PG_ACTIVATE:
        if (type_ == ZWZ_PART_GEOMETRY && data_) PartGeometry()->StoreCalcStatus(state);
        break;
    case ZOT_TP_CALC:
        if (d) d->StoreState(TP_STATE::CALC, state);
        break;
    case ZOT_TP_MODEDIT:
        if (d) d->StoreState(TP_STATE::MODEL_EDIT, state);
        break;
    case ZOT_TP_COLCHK:
        if (d) d->StoreState(TP_STATE::COL_CHECK, state);
        break;
    case ZOT_TP_RSTUPDATE:
        if (d) d->StoreState(TP_STATE::RST_UPDATE, state);
        break;
    case ZOT_TP_STKUPDATE:
        if (d) d->StoreState(TP_STATE::STK_UPDATE, state);
        break;
    case ZOT_TP_PP:
        if (d) d->StoreState(TP_STATE::POST_PROCESS, state);
        break;
    case ZOT_PP_COMPOSITE:
        // StoreState needs only the number, not the item's data, so the type test alone keeps
        // other items from writing a composite's record.
        if (type_ == ZWZ_PP_COMPOSITE) PPCOMP_INFO::StoreState(composite_id_, state);
        break;
    case ZOT_RST_INIT:
        if (type_ == ZWZ_RST_INIT && data_) RdmIniInfo()->StoreState(state);
        break;
    case ZOT_STK_INIT:
        if (type_ == ZWZ_STK_INIT && data_) StockInfo()->StoreState(state);
        break;
    // Reset, smoothing and limit end up here: no record is written for them, but the queue entry
    // below is still brought up to date.
    default: break;
    }
    // SetCommandStatus tests again and also holds back WS_CALCULATING, so that state does not
    // reach the queue from here.
    if (state != WS_NOSTATUS && ops_[op].command != -1) SetCommandStatus(op, state);
}

// Executing operations are skipped one by one inside StoreOperationState, so a toolpath whose
// calculation is running still gets the states of its other operations stored.
void ZWZ_ITEM::StoreAllOperationStates() {
    StoreOperationState(main_op_);
    if (IsToolpath())
        for (int op : {ZOT_TP_PP, ZOT_TP_RSTUPDATE, ZOT_TP_STKUPDATE, ZOT_TP_MODEDIT, ZOT_TP_COLCHK}) StoreOperationState(op);
}

/*
 * Checks how the items of a work zone list turn their pending operations into work and get their
 * states back. An operation carries state bits (ZIS_...); from these come command lines, which go
 * into a batch file or into entries of the command table. The outcome is stored as WS_... values,
 * in records or in table entries, and reading it sets the bits anew. The last test goes the whole
 * way: write the batch file, run it, read the states. Items appended to a list are left to it,
 * while items outside one are deleted by the test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/wsystem.h"
#include "helpers/strtable.h"
#include "model/cfgdbase.h"
#include "model/daemonjob.h"
#include "model/partgeom.h"
#include "model/ppcomp.h"
#include "model/rdmdata.h"
#include "model/tests/zwzlist_fixture.h"
#include "model/tpdetails.h"
#include "model/tpparams.h"
#include "model/wzdata.h"
#include "model/zwzbatch_entry.h"
#include "model/zwzlist.h"
#include "zonefiles/fileinfo.h"

namespace {

using BatchTest = ItemZone;

// One item of each kind is built and asked for its lines. An operation that does not belong to the
// item, such as a calculation for a part geometry, gives an empty line and no error report.
TEST_F(BatchTest, CommandLinesOfEveryOperation) {
    ZWZ_LIST list;
    list.SetPostProcessors(&installed);
    ZWZ_ITEM* pg = list.Append(new ZWZ_ITEM(new ZPARTGM(), ZWZ_PART_GEOMETRY, 1));
    ZWZ_ITEM* tp = list.Append(toolpath(5));
    // 10005 is sub toolpath 1 of toolpath 5 and appears as 5.1 in a command. It has no calculation
    // line of its own, though it does have one for a model edit.
    ZWZ_ITEM* sub = list.Append(toolpath(10005, ZWZ_SUB_TOOLPATH));
    auto* comp_info = new PPCOMP_INFO();
    const ZMPP_ENTRY entry("isopost", "ISO", "iso.dat");
    comp_info->SetPpEntry(&entry);
    ZWZ_ITEM* comp = list.Append(new ZWZ_ITEM(comp_info, ZWZ_PP_COMPOSITE, 1));
    ZWZ_ITEM* init = list.Append(new ZWZ_ITEM(new RDMINI_INFO(), ZWZ_RST_INIT, 1));
    ZWZ_ITEM* reset = list.Append(new ZWZ_ITEM(new RDMRST_INFO(), ZWZ_RST_RESET, 1));
    ZWZ_ITEM* smooth = list.Append(new ZWZ_ITEM(new RDMSMG_INFO(), ZWZ_RST_SMOOTH, 1));
    ZWZ_ITEM* limit = list.Append(rest_limit("a b&c"));
    auto* stock_info = new VDBINI_INFO();
    // The offset is printed with six decimals, so 2.5 becomes 2.500000.
    stock_info->offset.SetFloat(2.5f);
    ZWZ_ITEM* stock = list.Append(new ZWZ_ITEM(stock_info, ZWZ_STK_INIT, 1));

    struct Case {
        const ZWZ_ITEM* item;
        int op;
        const char* line;
    } const cases[] = {
        {pg, ZOT_PG_ACTIVATE, "pgactiv"},
        {tp, ZOT_TP_CALC, "zrough 5"},
        {tp, ZOT_TP_MODEDIT, "modedit 5"},
        {tp, ZOT_TP_COLCHK, "colchk 5 5.1"},
        {tp, ZOT_TP_RSTUPDATE, "rdmupdate 5"},
        {tp, ZOT_TP_STKUPDATE, "stkupdate 5"},
        {tp, ZOT_TP_PP, "\"isopost\" 5 \"iso.dat\""},
        {sub, ZOT_TP_CALC, ""},
        {sub, ZOT_TP_MODEDIT, "modedit 5.1"},
        {comp, ZOT_PP_COMPOSITE, "ppcomp 1 \"iso.dat\""},
        {init, ZOT_RST_INIT, "rdminit"},
        {reset, ZOT_RST_RESET, "rdmreset"},
        {smooth, ZOT_RST_SMOOTH, "rdmsmooth"},
        {limit, ZOT_RST_LIMIT, "rdmlimit \"a b&c\""},
        {stock, ZOT_STK_INIT, "stkinit 2.500000"},
        {tp, ZOT_NONE, ""},
        {pg, ZOT_TP_CALC, ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.item->CommandLine(c.op, &installed), c.line) << c.op;
    // The same operation yields another command once the item is marked as initialised.
    init->RdmIniInfo()->initialised = 1;
    EXPECT_STREQ(init->CommandLine(ZOT_RST_INIT), "rdmreset") << "computed before: a reset";
    // The limit file stays one word for the command processor, whatever it holds.
    EXPECT_EQ(tvk::split_command_line(limit->CommandLine(ZOT_RST_LIMIT)),
              (std::vector<std::string>{"rdmlimit", "a b&c"}));
    EXPECT_TRUE(reports.errors.empty());
}

TEST_F(BatchTest, WordsThatCannotBeQuotedOrUnknownPostProcessorsRefuseTheLine) {
    // Starts with a text so that the check below sees the refused call empty it; a caller never
    // keeps an old line.
    std::string line = "unchanged";
    // The quote within the name would end the quoted word early, and the command processor would
    // take the & after it as the start of a second command. The line is refused with 23.
    ZWZ_ITEM* limit = rest_limit("a\"&rm x\"");
    EXPECT_EQ(limit->BuildCommandLine(ZOT_RST_LIMIT, nullptr, line), 23);
    EXPECT_EQ(line, "");
    EXPECT_STREQ(limit->CommandLine(ZOT_RST_LIMIT), "");
    delete limit;

    ZWZ_ITEM* tp = toolpath(3);
    // The name and file of a post-processor become a command, so they must match an entry of the
    // installed list. This one is not in it.
    const ZMPP_ENTRY other("rm", "", "-rf");
    tp->ToolpathDetails()->CopyPpTriple(&other);
    EXPECT_EQ(tp->BuildCommandLine(ZOT_TP_PP, &installed, line), 23);
    EXPECT_TRUE(reports.error_contains("not in the installed list"));
    const ZMPP_ENTRY listed("isopost", "", "iso.dat");
    tp->ToolpathDetails()->CopyPpTriple(&listed);
    EXPECT_EQ(tp->BuildCommandLine(ZOT_TP_PP, nullptr, line), 23) << "no list to check against";
    EXPECT_EQ(tp->BuildCommandLine(ZOT_TP_PP, &installed, line), 0);
    delete tp;
}

// The lines follow the order of the list and, within an item, put the calculation before the
// post-processing, whatever order the states were set in. The finished part geometry is left out,
// and so is the sub toolpath, whose calculation has no line.
TEST_F(BatchTest, TheBatchFileHoldsThePendingOperationsInOrder) {
    ZWZ_LIST list;
    list.SetPostProcessors(&installed);
    ZWZ_ITEM* pg = list.Append(new ZWZ_ITEM(new ZPARTGM(), ZWZ_PART_GEOMETRY, 1));
    pg->SetOperationState(ZOT_PG_ACTIVATE, ZIS_DONE, 0);
    ZWZ_ITEM* tp = list.Append(toolpath(3));
    tp->SetOperationState(ZOT_TP_PP, ZIS_TODO, 0);
    tp->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
    ZWZ_ITEM* sub = list.Append(toolpath(10003, ZWZ_SUB_TOOLPATH));
    sub->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
    list.Append(new ZWZ_ITEM(new RDMSMG_INFO(), ZWZ_RST_SMOOTH, 1))->SetOperationState(ZOT_RST_SMOOTH, ZIS_TODO, 0);

    const std::string path = zone.file("tvktrav.bat");
    const std::string lines =
        "call shellrun01 zrough 3\n"
        "call shellrun01 \"isopost\" 3 \"iso.dat\"\n"
        "call shellrun01 rdmsmooth\n";
    {
        // OFF and 1 are the two settings tried: the first adds nothing, the second ends the file
        // with PAUSE.
        testkit::ScopedEnv pause("TVK_PAUSE", "OFF");
        ASSERT_EQ(list.WriteBatchFile(path.c_str()), 0);
        EXPECT_EQ(testkit::read_file(path), lines);
    }
    {
        testkit::ScopedEnv pause("TVK_PAUSE", "1");
        ASSERT_EQ(list.WriteBatchFile(path.c_str()), 0);
        EXPECT_EQ(testkit::read_file(path), lines + "PAUSE\n");
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // A refused line leaves no batch file at all.
    list.Append(rest_limit("bad\"name"))->SetOperationState(ZOT_RST_LIMIT, ZIS_TODO, 0);
    // The file written just before must go too. Otherwise a batch that no longer matches the list
    // would be left to run.
    EXPECT_EQ(list.WriteBatchFile(path.c_str()), 23);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // The list still holds the refused line, yet the result is 7 and not 23: a path that cannot be
    // written is reported ahead of it.
    EXPECT_EQ(list.WriteBatchFile(zone.file("no/such/dir.bat").c_str()), 7);
    EXPECT_EQ(tp->WriteTvktravDotBatEntries(nullptr), 5);
}

TEST_F(BatchTest, StatesReadBackFromTheRecords) {
    ZWZ_ITEM* tp = toolpath(3);
    ZM_TOOLPATH_DETAILS* d = tp->ToolpathDetails();
    // Enabled so that the check without a record further down tests the missing record and not a
    // disabled operation.
    tp->SetOperationEnabled(ZOT_TP_MODEDIT, 1);

    struct Case {
        int before;  // the bits before
        int record;  // key CO; -1 none
        // What the bits become. A record still to be calculated leaves a submitted operation
        // waiting, but turns a finished one back into one to do.
        int after;
    } const cases[] = {
        {ZIS_SUBMITTED, WS_CALCULATED, ZIS_DONE},
        {ZIS_SUBMITTED, WS_TOCALCULATE, ZIS_SUBMITTED},
        {ZIS_DONE, WS_TOCALCULATE, ZIS_TODO},
        {ZIS_TODO, WS_CALCERROR, ZIS_ERROR},
        {ZIS_SUBMITTED, WS_CALCULATING, ZIS_EXECUTING},
        // Not readable (a journal a run holds, or no record yet): the bits stay.
        {ZIS_DONE, -1, ZIS_DONE},
    };
    for (const Case& c : cases) {
        tp->SetOperationState(ZOT_TP_CALC, c.before, 0);
        int rec = 0;
        // Removes the record of the case before, so that the cases with -1 really find none.
        journal_co_delete(3, rec);
        if (c.record >= 0) {
            ASSERT_EQ(d->StoreState(TP_STATE::CALC, c.record), 0);
        }
        tp->UpdateOperationStatus(ZOT_TP_CALC, 0);
        EXPECT_EQ(tp->OperationFlags(ZOT_TP_CALC), c.after) << c.before << " " << c.record;
    }
    // A model edit without its record keeps its bits.
    tp->SetOperationState(ZOT_TP_MODEDIT, ZIS_DONE, 0);
    EXPECT_EQ(tp->ReadOperationStatus(ZOT_TP_MODEDIT, 0), WS_NOSTATUS);
    tp->UpdateOperationStatus(ZOT_TP_MODEDIT, 0);
    EXPECT_EQ(tp->OperationFlags(ZOT_TP_MODEDIT), ZIS_DONE);
    // A disabled operation is not read.
    tp->SetOperationEnabled(ZOT_TP_PP, 0);
    // Stored so that there is something to read: were the operation not disabled, this record
    // would turn its bits into ZIS_TODO.
    ASSERT_EQ(d->StoreState(TP_STATE::POST_PROCESS, WS_TOCALCULATE), 0);
    tp->UpdateOperationStatus(ZOT_TP_PP, 0);
    EXPECT_EQ(tp->OperationFlags(ZOT_TP_PP), 0);
    delete tp;

    // A rest-material init read as calculated is an init done: its next line resets.
    ZWZ_ITEM init(new RDMINI_INFO(), ZWZ_RST_INIT, 1);
    init.SetMainOperationEnabled(1);
    ASSERT_EQ(init.RdmIniInfo()->StoreState(WS_CALCULATED), 0);
    init.ReadAllCalcStatus();
    EXPECT_EQ(init.OperationFlags(ZOT_RST_INIT), ZIS_DONE);
    EXPECT_STREQ(init.CommandLine(ZOT_RST_INIT), "rdmreset");
}

// Five pending operations get entries 1 to 5 in the command table. The entries are then changed as
// a run might leave them, and reading the states must update both the bits and the link from
// operation to entry.
TEST_F(BatchTest, CommandEntriesFollowTheirStatus) {
    std::unique_ptr<ZWZ_ITEM> item(toolpath(4));
    ZWZ_ITEM& tp = *item;
    for (int op : {ZOT_TP_CALC, ZOT_TP_MODEDIT, ZOT_TP_COLCHK, ZOT_TP_RSTUPDATE, ZOT_TP_STKUPDATE})
        tp.SetOperationState(op, ZIS_TODO, 0);
    ASSERT_EQ(tp.CreateCommands("/w/z1", &installed), 0);
    // Main operation first, then 3, 4, 7, 5, 6.
    EXPECT_EQ(tp.OperationCommand(ZOT_TP_CALC), 1);
    EXPECT_EQ(tp.OperationCommand(ZOT_TP_MODEDIT), 2);
    EXPECT_EQ(tp.OperationCommand(ZOT_TP_COLCHK), 3);
    EXPECT_EQ(tp.OperationCommand(ZOT_TP_RSTUPDATE), 4);
    EXPECT_EQ(tp.OperationCommand(ZOT_TP_STKUPDATE), 5);
    // Post-processing is not pending, so it gets no entry; -1 stands for none.
    EXPECT_EQ(tp.OperationCommand(ZOT_TP_PP), -1);
    ASSERT_EQ(tp.CreateCommands("/w/z1", &installed), 0);
    EXPECT_EQ(tp.OperationCommand(ZOT_TP_CALC), 1) << "an operation keeps its entry";

    int old = 0;
    // Entry 2 is the model edit, now calculated, entry 3 the collision check, now failed, and
    // entry 4 the rest update, now released. Entry 1 stays waiting.
    ASSERT_EQ(zwz_command_set_status(2, WS_CALCULATED, old), 0);
    ASSERT_EQ(zwz_command_set_status(3, WS_CALCERROR, old), 0);
    ASSERT_EQ(zwz_command_release(4), 0);
    tp.SetOperationCommand(ZOT_TP_STKUPDATE, 99);  // beyond the last entry: cannot be read
    EXPECT_EQ(tp.GetOpStat(ZOT_TP_CALC), WS_TOCALCULATE);
    EXPECT_EQ(tp.GetOpStat(ZOT_TP_RSTUPDATE), WS_NOSTATUS) << "released";
    EXPECT_EQ(tp.GetOpStat(ZOT_TP_STKUPDATE), 0) << "unreadable: all zeros";
    EXPECT_EQ(tp.GetOpStat(ZOT_TP_PP), WS_NOSTATUS) << "no entry";

    // The waiting calculation becomes submitted and keeps entry 1. The operations whose entry is
    // finished, failed or released lose their link. An entry that cannot be read changes neither
    // link nor bits, so nothing is concluded from it.
    tp.ReadAllCalcStatus();
    EXPECT_EQ(tp.OperationFlags(ZOT_TP_CALC), ZIS_SUBMITTED);
    EXPECT_EQ(tp.OperationCommand(ZOT_TP_CALC), 1);
    EXPECT_EQ(tp.OperationCommand(ZOT_TP_MODEDIT), -1);
    EXPECT_EQ(tp.OperationCommand(ZOT_TP_COLCHK), -1);
    EXPECT_EQ(tp.OperationCommand(ZOT_TP_RSTUPDATE), -1);
    EXPECT_EQ(tp.OperationCommand(ZOT_TP_STKUPDATE), 99);
    EXPECT_EQ(tp.OperationFlags(ZOT_TP_STKUPDATE), ZIS_TODO);

    // The state stored goes to the entry too, unless the entry is released.
    tp.SetCommandStatus(ZOT_TP_CALC, WS_CALCULATED);
    int status = 0, free_field = 0;
    ASSERT_EQ(zwz_command_get(1, status, free_field), 0);
    EXPECT_EQ(status, WS_CALCULATED);
    // Points the model edit at entry 4, released above. Its status must stay as it was, because a
    // released entry no longer belongs to the operation.
    tp.SetOperationCommand(ZOT_TP_MODEDIT, 4);
    tp.SetCommandStatus(ZOT_TP_MODEDIT, WS_CALCERROR);
    ASSERT_EQ(zwz_command_get(4, status, free_field), 0);
    EXPECT_EQ(status, WS_TOCALCULATE);
    EXPECT_EQ(free_field, 1);
}

TEST_F(BatchTest, ACommandOrZoneThatDoesNotFitIsRefusedNotCut) {
    // The file name alone has 35 characters, one more than the command field takes, even before
    // the command word and the quotes are added.
    ZWZ_ITEM* limit = rest_limit("a_limit_curve_name_that_is_long.cur");
    limit->SetOperationState(ZOT_RST_LIMIT, ZIS_TODO, 0);
    EXPECT_EQ(limit->CreateCommands("/w/z1"), 23);
    EXPECT_EQ(limit->OperationCommand(ZOT_RST_LIMIT), -1);
    EXPECT_TRUE(reports.error_contains("longer than the 34 characters"));
    const std::string zone70(70, 'z');
    ZWZ_ITEM* tp = toolpath(3);
    tp->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
    EXPECT_EQ(tp->CreateCommands(zone70.c_str()), 23);
    // 70 characters are refused and 69 accepted. The entry is number 1, so the two refused
    // attempts used up none.
    EXPECT_EQ(tp->CreateCommands(zone70.substr(1).c_str()), 0) << "69 characters fit";
    EXPECT_EQ(tp->OperationCommand(ZOT_TP_CALC), 1);
    delete limit;
    delete tp;
}

TEST_F(BatchTest, AFailedSubmissionPutsTheOperationsBack) {
    // The submission is meant to fail here: the test relies on no batch server answering at this
    // local port.
    testkit::ScopedEnv server("TVK_BATCH_SERVER", "127.0.0.1:1");
    testkit::FakeClock clock;
    zone.write("workzone.num", "abcdef01\n");
    ZWZ_LIST list;
    ZWZ_ITEM* tp = list.Append(toolpath(3));
    tp->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
    // A finished operation takes no part in the submission, and its bits must come through the
    // failure unchanged.
    tp->SetOperationState(ZOT_TP_PP, ZIS_DONE, 0);
    ASSERT_EQ(list.CreateCommands("/w/z1"), 0);
    // Kept now, because the item forgets its entry when the submission fails, and the entry itself
    // is still to be examined.
    const int command = tp->OperationCommand(ZOT_TP_CALC);
    ASSERT_GT(command, 0);
    // After the failure the calculation is to do again and has no entry, so it can be submitted
    // anew. The old entry is marked free, which keeps it from being run later.
    EXPECT_EQ(list.DaemonExecute(zone.str().c_str(), EXEC_OPTIONS()), 23);
    EXPECT_EQ(tp->OperationFlags(ZOT_TP_CALC), ZIS_TODO);
    EXPECT_EQ(tp->OperationCommand(ZOT_TP_CALC), -1);
    int status = 0, free_field = 0;
    ASSERT_EQ(zwz_command_get(command, status, free_field), 0);
    EXPECT_EQ(free_field, 1) << "the entry no longer waits";
    EXPECT_EQ(tp->OperationFlags(ZOT_TP_PP), ZIS_DONE);
}

TEST_F(BatchTest, StoringStatesWritesWhereTheyAreRead) {
    ZWZ_ITEM* tp = toolpath(6);
    ZM_TOOLPATH_DETAILS* d = tp->ToolpathDetails();
    // Puts a record there first; without it the removal checked below would prove nothing.
    ASSERT_EQ(d->StoreState(TP_STATE::COL_CHECK, WS_CALCULATED), 0);
    tp->SetOperationEnabled(ZOT_TP_COLCHK, 1);
    // No bits: 998, the record goes and nothing is written.
    tp->StoreOperationState(ZOT_TP_COLCHK);
    EXPECT_EQ(d->ReadState(TP_STATE::COL_CHECK), WS_NOSTATUS);
    tp->SetOperationState(ZOT_TP_CALC, ZIS_SUBMITTED, 0);
    // With both bits set the error wins over done. A submitted operation is stored as still to be
    // calculated, since it has no result yet.
    tp->SetOperationState(ZOT_TP_STKUPDATE, ZIS_ERROR | ZIS_DONE, 0);
    tp->SetOperationState(ZOT_TP_MODEDIT, ZIS_EXECUTING, 0);
    // A value that the executing state would not produce, so a write by the call below would be
    // noticed.
    ASSERT_EQ(d->StoreState(TP_STATE::MODEL_EDIT, WS_CALCERROR), 0);
    tp->StoreAllOperationStates();
    EXPECT_EQ(d->ReadState(TP_STATE::CALC), WS_TOCALCULATE);
    EXPECT_EQ(d->ReadState(TP_STATE::STK_UPDATE), WS_CALCERROR);
    EXPECT_EQ(d->ReadState(TP_STATE::MODEL_EDIT), WS_CALCERROR) << "an executing operation is left alone";
    delete tp;
}

// The batch file of a mixed work zone run through the command processor, with an interpreter
// that records each operation as calculated; the states are then read back from the records.
struct BatchRun : ItemZone {
    // Static because the constructor calls it to build the argument for ItemZone, before the base
    // object exists.
    static std::string interpreter() { return testkit::binary_dir() + "/model/zwzrun"; }
    BatchRun() : ItemZone(interpreter()) {}
};

// The sub toolpath is pending but has no line, so it shows what happens to an operation the batch
// never ran. The limit's name has a blank and an &, which must reach the interpreter as part of
// one argument.
TEST_F(BatchRun, TheBatchFileRunsAndTheStatesAreReadBack) {
    ZWZ_LIST list;
    list.SetPostProcessors(&installed);
    ZWZ_ITEM* tp = list.Append(toolpath(3));
    tp->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
    tp->SetOperationState(ZOT_TP_PP, ZIS_TODO, 0);
    ZWZ_ITEM* sub = list.Append(toolpath(10003, ZWZ_SUB_TOOLPATH));
    sub->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
    ZWZ_ITEM* smooth = list.Append(new ZWZ_ITEM(new RDMSMG_INFO(), ZWZ_RST_SMOOTH, 1));
    smooth->SetOperationState(ZOT_RST_SMOOTH, ZIS_TODO, 0);
    ZWZ_ITEM* limit = list.Append(rest_limit("my limit&more.cur"));
    limit->SetOperationState(ZOT_RST_LIMIT, ZIS_TODO, 0);

    const std::string batch = zone.file("tvktrav.bat");
    ASSERT_EQ(list.WriteBatchFile(batch.c_str()), 0);
    const std::string call = "call " + interpreter() + " ";
    EXPECT_EQ(testkit::read_file(batch), call + "zrough 3\n" + call + "\"isopost\" 3 \"iso.dat\"\n" + call +
                                             "rdmsmooth\n" + call + "rdmlimit \"my limit&more.cur\"\n");

    // Started, the pending operations are submitted.
    for (ZWZ_ITEM* item = list.First(); item; item = item->Next())
        for (int op = 1; op < ZOT_LAST; ++op)
            if (item->HasOperationFlags(op, ZIS_TODO)) item->SetOperationState(op, ZIS_SUBMITTED, 0);
    // Keeps the output of the command processor out of the test's own. The capture redirects the
    // file descriptor, so it covers child processes too, and it must be ended before the assertion
    // on the status can leave the test.
    testing::internal::CaptureStdout();
    const int status = tvk::run_and_wait({testkit::binary_dir() + "/tools/cmd", "/C", batch});
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0);
    // The log parts the arguments with a bar. The quotes are gone, and "my limit&more.cur" is a
    // single argument with its blank and & intact.
    EXPECT_EQ(testkit::read_file(zone.file("zwzrun.log")),
              "zrough|3\nisopost|3|iso.dat\nrdmsmooth\nrdmlimit|my limit&more.cur\n");

    // Only the records written by the interpreter can turn the submitted operations into finished
    // ones, as nothing in this process has set them so.
    for (ZWZ_ITEM* item = list.First(); item; item = item->Next()) item->ReadAllCalcStatus();
    EXPECT_EQ(tp->OperationFlags(ZOT_TP_CALC), ZIS_DONE);
    EXPECT_EQ(tp->OperationFlags(ZOT_TP_PP), ZIS_DONE);
    EXPECT_EQ(smooth->OperationFlags(ZOT_RST_SMOOTH), ZIS_DONE);
    EXPECT_EQ(limit->OperationFlags(ZOT_RST_LIMIT), ZIS_DONE);
    EXPECT_EQ(sub->OperationFlags(ZOT_TP_CALC), ZIS_SUBMITTED) << "no line ran it; no record says otherwise";
}

}  // namespace

/*
 * Checks the error protocol that links the programs of a chain. Starting a run writes the
 * program's identification into a marker file, the normal end deletes it, and a marker still
 * present makes the next start stop unless mode 1 is used; error texts collect in a separate
 * report file. Replaced files and deferred actions take effect at the normal end and are dropped
 * by a stop. The fixture imitates successive processes by resetting the module's state while the
 * zone's files stay in place.
 */
#include "calc/lib/runreport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/errfuns.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"
#include "testkit/calcrun.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

const std::string kZrough = "@(#)zrough\t1.44 12/21/99 TARVEK VERSION\"";
const std::string kPlunge = "@(#)plungemill\t2.01 03/04/00 TARVEK VERSION\"";

// The zone outlives new_process, so a later program in the same test finds the files an earlier
// one left behind.
class RunReport : public ::testing::Test {
protected:
    void SetUp() override { new_process(kZrough); }
    void TearDown() override { calc::reset_run_report(); }
    // The next program of the chain: a process of its own.
    void new_process(const std::string& id) {
        // The reset must come first: state kept from the previous program would otherwise make the
        // next report_start do nothing.
        calc::reset_run_report();
        calc::set_tvksccs(id);
    }
    std::string marker() const { return zone.tmp_file("erreur.tmp"); }
    std::string report() const { return zone.tmp_file("tvkerror.prg"); }
    // Runs the body as a program's main sequence; true when it ran to its end.
    bool run(const std::function<void()>& body, int exit_code = 0) {
        // Set after the body returns, so a ProgramStop leaves it false. The expected exit code is
        // 0 by default even for a stopped run, since the marker tells the chain about the failure.
        bool ended = false;
        EXPECT_EQ(calc::run_program([&] {
                      body();
                      ended = true;
                  }),
                  exit_code);
        return ended;
    }
    testkit::CalcZone zone;
};

TEST_F(RunReport, StartWritesTheMarkerAndTheEndDeletesIt) {
    testkit::write_file(zone.tmp_file("journal"), "old run\n");
    // The identification is padded to 80 characters in memory, but the marker file gets it without
    // the trailing blanks.
    EXPECT_EQ(calc::tvksccs().size(), 80u);
    EXPECT_TRUE(run([] { calc::report_start(0); }));
    EXPECT_EQ(testkit::read_file(marker()), " " + kZrough + "\n");
    EXPECT_FALSE(fs::exists(zone.tmp_file("journal")));
    calc::report_end();
    EXPECT_FALSE(fs::exists(marker()));
    EXPECT_EQ(zone.console.text(), "");
    calc::report_end();  // a missing marker is no error
}

TEST_F(RunReport, AFailedProgramStopsTheNextOne) {
    EXPECT_FALSE(run([] {
        calc::report_start(0);
        // The trailing blanks are cut, and the text goes both to the report file and to the
        // console.
        calc::report_error("level.tmp ???   ");
        tvk::program_stop();
    }));
    EXPECT_EQ(testkit::read_file(marker()), " " + kZrough + "\n");
    EXPECT_EQ(testkit::read_file(report()), " level.tmp ???\n");
    EXPECT_EQ(zone.console.lines(), (std::vector<std::string>{" level.tmp ???", "Stop - Program terminated."}));

    new_process(kPlunge);
    zone.console.clear();
    testkit::write_file(zone.tmp_file("journal"), "chain journal\n");
    // The refused start takes the program name from the marker and leaves that marker alone; the
    // journal is deleted all the same.
    EXPECT_FALSE(run([] { calc::report_start(0); }));
    EXPECT_EQ(zone.console.lines(), (std::vector<std::string>{
                                        " A previous error has been detected. Previous program was:",
                                        " -  " + kZrough,
                                        "Stop - Program terminated.",
                                    }));
    EXPECT_EQ(testkit::read_file(marker()), " " + kZrough + "\n");  // the failed program's, as it was
    EXPECT_FALSE(fs::exists(zone.tmp_file("journal")));
}

TEST_F(RunReport, AnEmptyMarkerNamesAnUnknownProgram) {
    // The marker's existence is what counts: a blank line still stops the run, just without a name
    // to show.
    testkit::write_file(marker(), "\n");
    EXPECT_FALSE(run([] { calc::report_start(0); }));
    EXPECT_EQ(zone.console.lines()[1], " - <unknown>");
    EXPECT_EQ(testkit::read_file(marker()), "\n");
}

TEST_F(RunReport, ModeOneReplacesAMarkerSilently) {
    testkit::write_file(marker(), " " + kPlunge + "\n");
    EXPECT_TRUE(run([] { calc::report_start(1); }));
    EXPECT_EQ(testkit::read_file(marker()), " " + kZrough + "\n");
    EXPECT_EQ(zone.console.text(), "");
}

TEST_F(RunReport, ASecondStartDoesNothing) {
    calc::report_start(0);
    // Written after the first start, which would have deleted it; it survives the second start
    // because that call does nothing in the same process.
    testkit::write_file(zone.tmp_file("journal"), "this run\n");
    calc::report_end();
    calc::report_start(0);
    EXPECT_TRUE(fs::exists(zone.tmp_file("journal")));
    EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(RunReport, NumberedErrorsAddThreeLinesAndStop) {
    // A fixed clock makes the date line comparable; one-digit parts are padded with a blank, as in
    // 5/ 3/2001 - 14: 7: 9.
    testkit::FakeClock clock(testkit::local_time(2001, 3, 5, 14, 7, 9));
    testkit::write_file(report(), " earlier\n");
    EXPECT_FALSE(run([] { calc::report_error_number(42, "nb > 1000  "); }));
    // 12345 does not fit the four-column number field and prints as asterisks. The marker left by
    // the call before does not block this one, because the protocol has already started in this
    // process.
    EXPECT_FALSE(run([] { calc::report_error_number(12345, "too wide"); }));
    const std::string entry = " 5/ 3/2001 - 14: 7: 9\n Error number   42 : nb > 1000\n in program : " + kZrough + "\n";
    EXPECT_EQ(testkit::read_file(report()), " earlier\n" + entry +
                                                " 5/ 3/2001 - 14: 7: 9\n Error number **** : too wide\n in program : " +
                                                kZrough + "\n");
    // It starts the protocol when the program has not: the marker names the failed program.
    EXPECT_EQ(testkit::read_file(marker()), " " + kZrough + "\n");
    std::vector<std::string> console = zone.console.lines();
    ASSERT_GE(console.size(), 5u);
    EXPECT_EQ(console[0], " *** The following error(s) occurred ***");
    EXPECT_EQ(console[2], " Error number   42 : nb > 1000");
    EXPECT_EQ(console[4], "Stop - Program terminated.");
}

// The chain reads the error report, not the console: library stops of a run land there too.
TEST_F(RunReport, RunTimeAndFatalErrorsOfTheLibrariesReachTheReport) {
    // The file ends after four bytes, so reading a record from it fails inside the library and not
    // in calc code.
    testkit::write_file(zone.tmp_file("cut.bin"), std::string("\x4b\x0c\x01\x02", 4));
    EXPECT_FALSE(run([&] {
        calc::report_start(0);
        tvk::unit_open_binary(20, zone.tmp_file("cut.bin"), false);
        float x = 0.0f;
        const tvk::ReadItem items[] = {&x};
        tvk::unit_read_record(20, items);
    }));
    EXPECT_NE(testkit::read_file(report()).find("cut.bin): record cut short"), std::string::npos);
    EXPECT_TRUE(fs::exists(marker()));
    fs::remove(marker());
    new_process(kZrough);
    // 6 and 31 are the lengths of the two texts, and 12 replaces the percent sign.
    EXPECT_FALSE(run([] { fatal_error1_f("ecores", 6, "Error writing to file on unit %", 31, 12); }));
    EXPECT_NE(testkit::read_file(report()).find(" Fatal error in ecores :\n Error writing to file on unit 12\n"),
              std::string::npos);
    // A stop with its own text, outside a run, stays on the console.
    zone.console.clear();
    EXPECT_THROW(tvk::program_stop("nn > 5000"), tvk::ProgramStop);
    EXPECT_EQ(testkit::read_file(report()).find("nn > 5000"), std::string::npos);
}

// A replaced file of the work zone is whole or as it was: the old one until the normal end.
TEST_F(RunReport, ReplacedFilesAreRenamedAtTheNormalEndOnly) {
    const std::string res = zone.zone_file("outil4.res");
    testkit::write_file(res, "previous\n");
    auto write = [&](bool end) {
        return run([&] {
            calc::report_start(0);
            int status = 0;
            // Inside a run pending_name yields the path plus .new, so the previous file is
            // untouched while the new text is written. replace_at_end then registers the unit for
            // the rename.
            tvk::opensq(8, calc::pending_name(res + "   "), tvk::mode_value(tvk::OpenMode::create), status);
            calc::replace_at_end(8);
            tvk::unit_write_line(8, "new");
            if (!end) tvk::program_stop();
            calc::report_end();
        });
    };
    EXPECT_FALSE(write(false));
    EXPECT_EQ(testkit::read_file(res), "previous\n");
    EXPECT_FALSE(fs::exists(res + ".new"));
    // The stopped run left its marker, which would make the next report_start stop.
    fs::remove(marker());
    new_process(kZrough);
    EXPECT_TRUE(write(true));
    EXPECT_EQ(testkit::read_file(res), "new\n");
    EXPECT_FALSE(fs::exists(res + ".new"));
    // Outside a run the name is the file's own.
    new_process(kZrough);
    EXPECT_EQ(calc::pending_name(res + "  "), res);
}

// Journal writes wait for the normal end, run before the renames, and a stop drops them; an action
// that stops at the end keeps the previous result.
TEST_F(RunReport, WritesAtTheNormalEndOnly) {
    const std::string res = zone.zone_file("outil4.res");
    testkit::write_file(res, "previous\n");
    std::vector<std::string> done;
    auto write = [&](bool end, bool action_fails) {
        return run([&] {
            calc::report_start(0);
            int status = 0;
            tvk::opensq(8, calc::pending_name(res), tvk::mode_value(tvk::OpenMode::create), status);
            calc::replace_at_end(8);
            tvk::unit_write_line(8, "new");
            // The order is seen by looking for the .new file: it exists until the renames have
            // been done.
            calc::at_normal_end([&] { done.push_back(fs::exists(res + ".new") ? "before the renames" : "after"); });
            calc::at_normal_end([&] { if (action_fails) tvk::program_stop(); });
            EXPECT_TRUE(done.empty());
            if (!end) tvk::program_stop();
            calc::report_end();
        });
    };
    EXPECT_FALSE(write(false, false));
    EXPECT_TRUE(done.empty());
    fs::remove(marker());
    new_process(kZrough);
    // The second action stops inside report_end, so the rename does not happen, the .new file goes
    // and the marker stays to show the failure.
    EXPECT_FALSE(write(true, true));
    EXPECT_EQ(testkit::read_file(res), "previous\n");
    EXPECT_FALSE(fs::exists(res + ".new"));
    EXPECT_TRUE(fs::exists(marker()));
    fs::remove(marker());
    new_process(kZrough);
    done.clear();
    EXPECT_TRUE(write(true, false));
    EXPECT_EQ(done, std::vector<std::string>{"before the renames"});
    EXPECT_EQ(testkit::read_file(res), "new\n");
    // Outside a run an action runs at once.
    new_process(kZrough);
    done.clear();
    calc::at_normal_end([&] { done.push_back("now"); });
    EXPECT_EQ(done, std::vector<std::string>{"now"});
}

TEST_F(RunReport, ABlankMessageIsOneBlank) {
    calc::report_error("     ");
    EXPECT_EQ(testkit::read_file(report()), " \n");
}

TEST_F(RunReport, FilesThatCannotBeOpened) {
    fs::create_directory(report());  // not a file
    // Failing to open the report does not stop the program: the message and the open error both go
    // to the console.
    calc::report_error("lost");
    std::vector<std::string> console = zone.console.lines();
    ASSERT_EQ(console.size(), 2u);
    EXPECT_EQ(console[0], " lost");
    EXPECT_EQ(console[1].rfind("  Error opening tvkerror.prg. ", 0), 0u) << console[1];
    EXPECT_EQ(console[1].substr(console[1].size() - 2), " 3");  // the stream number

    // The entry inside keeps the directory from being deleted as an empty one, so the marker file
    // cannot take its place.
    fs::create_directories(marker() + "/inside");  // a directory that cannot be replaced
    zone.console.clear();
    // Without a marker only the exit code can tell the chain.
    EXPECT_FALSE(run([] { calc::report_start(1); }, 1));
    EXPECT_EQ(zone.console.lines(), (std::vector<std::string>{" " + kZrough + std::string(80 - kZrough.size(), ' '),
                                                              " Cannot open erreur.tmp", "Stop - Program terminated."}));
}

TEST_F(RunReport, ProgramNames) {
    // The name is cut to 80 characters, and setting it also writes the marker, as report_start
    // does.
    calc::set_program_name(0, std::string(90, 'n') + "   ");
    EXPECT_EQ(calc::tvksccs(), std::string(80, 'n'));
    EXPECT_EQ(testkit::read_file(marker()), " " + std::string(80, 'n') + "\n");
    calc::program_finished();
    EXPECT_FALSE(fs::exists(marker()));
}

// The real stop: exit code 0, and the marker stays for the next program.
TEST_F(RunReport, AStopEndsTheProcessWithCodeZeroAndLeavesTheMarker) {
    // The body runs in a child process, so turning off the throwing stop does not affect the other
    // tests; the marker and report it leaves on disk are checked afterwards.
    EXPECT_EXIT(
        {
            tvk::set_stop_throws(false);
            calc::report_start(0);
            calc::report_error_number(7, "stopped");
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(fs::exists(marker()));
    EXPECT_NE(testkit::read_file(report()).find(" Error number    7 : stopped\n"), std::string::npos);
}

}  // namespace

/*
 * Checks the lookup of variables and path lists through the process environment, the
 * installation's environ.cfg and the chain of further files it names in ENV. The first lookup
 * loads the chain, which then stays loaded for the process until free_environment drops it.
 * Writing a variable needs that loaded state, so tests that store values look one up first. TMP is
 * special: its value is a directory built from an identity in the zone, drawn when needed from a
 * counter the whole installation shares. Fatal errors are caught as exceptions, with their
 * messages kept for comparison.
 */
#include "foundation/environ.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "foundation/catalogues.h"
#include "foundation/expand.h"
#include "foundation/messages.h"
#include "foundation/sformat.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace fs = std::filesystem;

namespace {

// Building a std::string from null is undefined, and this marker also keeps a missing value apart
// from an empty one.
std::string text_of(const char* value) { return value ? value : "<null>"; }

class Environ : public testing::Test {
protected:
    testkit::InstallTree install;
    testkit::TempDir work;

    // A directory with an environ.cfg of its own.
    std::string env_dir(const std::string& name, const std::string& contents) {
        work.write(name + "/environ.cfg", contents);
        return work.file(name);
    }
};

// The process environment wins over the files: TVKUNITS is "mm" from the installation until the
// environment sets "inch". A pointer returned earlier is checked again after a second lookup,
// since callers may hold on to it.
TEST_F(Environ, ProcessEnvironmentComesFirstThenTheInstallationFile) {
    const char* units_value = Wgetenv("TVKUNITS");
    EXPECT_EQ(text_of(Wgetenv("TVKUNITS")), "mm");
    EXPECT_STREQ(units_value, "mm");  // still valid: the catalogue did not change
    testkit::ScopedEnv units("TVKUNITS", "inch");
    EXPECT_EQ(text_of(Wgetenv("TVKUNITS")), "inch");
    EXPECT_EQ(text_of(Wgetenv("NO_SUCH_NAME")), "<null>");
    // Without a work zone the ENV list is the installation's own directory.
    EXPECT_EQ(text_of(get_path_list("ENV")), "$TVKHOME/config");
    // Configuration files may test these.
    EXPECT_EQ(text_of(Wgetenv("WINDOWS")), "1");
    EXPECT_EQ(text_of(Wgetenv("PC")), "1");
}

// Files read later override earlier ones. C is read before B and B before A, so K ends as "A",
// while ONLY_B keeps "b" because A does not set it.
TEST_F(Environ, ChainReadsEnvDirectoriesFromTheLastSoTheFirstHasTheLastWord) {
    std::string a = env_dir("A", "[var]\nK = A\nONLY_A = a\nLIST = + A\n");
    std::string b = env_dir("B", "[var]\nK = B\nONLY_B = b\nLIST = + B\n");
    std::string c = env_dir("C", "[var]\nK = C\nLIST = + C\n");
    // The call is needed to create the directory; the contents are replaced below, once the names
    // of the other directories are known.
    std::string zone = env_dir("zone", "[var]\nK = zone\nLIST = + zone\n");
    testkit::ScopedEnv z("TVKZONE", zone.c_str());
    // The installation names the zone; the zone's own file names the rest of the chain.
    testkit::write_file(zone + "/environ.cfg",
                        "[var]\nK = zone\nLIST = start\n[path]\nENV = " + a + ";" + b + "," + c + " " + zone +
                            " $TVKHOME/config/\n");
    // Forgets anything already loaded, so that the next lookup reads the files written above.
    free_environment();
    EXPECT_EQ(text_of(Wgetenv("K")), "A");
    EXPECT_EQ(text_of(Wgetenv("ONLY_B")), "b");
    // A value that begins with "+" is added to what is there: "start" from the zone grows to
    // "start C", then "start C B", then "start C B A".
    EXPECT_EQ(text_of(Wgetenv("LIST")), "start C B A");
    std::string origin;
    EXPECT_EQ(env_origin(origin, "K", Wgetenv("K")), 0);
    EXPECT_EQ(origin, "from '" + a + "/environ.cfg' line 2");
    EXPECT_EQ(env_origin(origin, "LIST", Wgetenv("LIST")), 0);
    // A joined value is credited to the file that added to it last, here the fourth line of A's
    // file.
    EXPECT_EQ(origin, "from '" + a + "/environ.cfg' line 4");
    testkit::ScopedEnv k("K", "process");
    EXPECT_EQ(env_origin(origin, "K", Wgetenv("K")), 0);
    EXPECT_EQ(origin, "from environment");
}

// In the installation file, /if LATER is false even though the line above sets LATER, as the value
// is not in the process environment. In a file of the chain the same test is true, because values
// loaded before it, and its own earlier lines, are visible.
TEST_F(Environ, ConditionsOfTheInstallationFileSeeOnlyTheProcessEnvironment) {
    testkit::write_file(install.file("config/environ.cfg"),
                        "[var]\nLATER = 1\n/if LATER\nSEEN = yes\n/else\nSEEN = no\n/endif\n"
                        "[path]\nENV = " + env_dir("d", "[var]\n/if LATER\nSEEN2 = yes\n/endif\nLATER = 2\n/if LATER == 2\nSEEN3 = yes\n/endif\n") + "\n");
    EXPECT_EQ(text_of(Wgetenv("SEEN")), "no");
    EXPECT_EQ(text_of(Wgetenv("SEEN2")), "yes");
    EXPECT_EQ(text_of(Wgetenv("SEEN3")), "yes");  // sees the line above it
}

// Blanks before a "#" note go away with the note, while blanks between words stay. A list NAME can
// be replaced by the process variable NAMEPATH, so LISTPATH overrides LIST, and the origin text
// names that variable.
TEST_F(Environ, CatalogueValuesLoseTheirTrailingBlanks) {
    testkit::write_file(install.file("config/environ.cfg"),
                        "[var]\nPADDED = value   # note\n[path]\nENV = $TVKHOME/config\nLIST = a b   # c\n");
    EXPECT_EQ(text_of(Wgetenv("PADDED")), "value");
    EXPECT_EQ(text_of(get_path_list("LIST")), "a b");
    testkit::ScopedEnv list("LISTPATH", "from env");
    EXPECT_EQ(text_of(get_path_list("LIST")), "from env");
    std::string origin;
    EXPECT_EQ(path_origin(origin, "LIST", get_path_list("LIST")), 0);
    EXPECT_EQ(origin, "from environment 'LISTPATH'");
}

// Three stages fail with their own message: no TVKHOME, no installation file, and an installation
// file without an ENV list. A failed load is not remembered, so the next lookup tries again and
// reports the new cause.
TEST_F(Environ, MissingHomeOrBrokenChainIsFatal) {
    testkit::CaptureReports reports;
    {
        testkit::ScopedEnv home("TVKHOME", nullptr);
        EXPECT_THROW(Wgetenv("ANYTHING"), testkit::FatalStop);
        EXPECT_EQ(reports.fatals.back(), "The environment variable 'TVKHOME' is not defined\n");
    }
    fs::remove(install.file("config/environ.cfg"));
    EXPECT_THROW(Wgetenv("ANYTHING"), testkit::FatalStop);
    EXPECT_EQ(reports.fatals.back(), "Error loading '" + install.file("config/environ.cfg") + "'\n");
    testkit::write_file(install.file("config/environ.cfg"), "[var]\nX = 1\n");
    EXPECT_THROW(Wgetenv("ANYTHING"), testkit::FatalStop);
    EXPECT_EQ(reports.fatals.back(), "Error loading 'environ.cfg' files\n");
}

// A new name stays in the loaded catalogue and does not reach getenv. A name the process
// environment already has is updated there, with its references expanded: "$TVKUNITS/sub" becomes
// "mm/sub".
TEST_F(Environ, PuttingVariablesAndPathLists) {
    EXPECT_EQ(Wputenv("NEWVAR", "x"), -1);  // the chain is not loaded for this
    ASSERT_NE(Wgetenv("TVKUNITS"), nullptr);
    EXPECT_EQ(Wputenv("NEWVAR", "x   "), 0);
    EXPECT_EQ(getenv("NEWVAR"), nullptr);
    EXPECT_EQ(text_of(Wgetenv("NEWVAR")), "x");

    testkit::ScopedEnv exported("EXPORTED", "old");
    EXPECT_EQ(Wputenv("EXPORTED", "$TVKUNITS/sub"), 0);
    EXPECT_EQ(text_of(getenv("EXPORTED")), "mm/sub");

    // Unsets the variable for the test and puts back its former state afterwards, because Wputpath
    // exports it even though it was not set before.
    testkit::ScopedEnv exe("EXEPATH", nullptr);
    EXPECT_EQ(Wputpath("EXE", "/d1 $TVKHOME/bin"), 0);
    EXPECT_EQ(text_of(getenv("EXEPATH")), "/d1 " + install.home() + "/bin");

    int result = 1;
    // The by-reference form takes explicit lengths and cuts the padding from both texts: 13
    // characters give the 10 of PADDEDNAME, and the blanks inside the value remain.
    Wputenv_f("PADDEDNAME   ", 13, "v a l   ", 8, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text_of(Wgetenv("PADDEDNAME")), "v a l");
    std::string big(512, 'x');
    Wputenv_f("BIG", 3, big.c_str(), 512, result);
    EXPECT_EQ(result, -32);
}

// The stored file is written anew rather than patched: TVKUNITS, which the zone's file did not
// have, appears in it, and the blanks around the equals signs are gone.
TEST_F(Environ, StoringTheZoneFileWritesBackWhatItHolds) {
    std::string zone = env_dir("zone", "[var]\nTVKDATA = data\n");
    testkit::ScopedEnv z("TVKZONE", zone.c_str());
    free_environment();
    // Loads the chain, without which the Wputenv calls below would return -1.
    ASSERT_EQ(text_of(Wgetenv("TVKDATA")), "data");
    set_parameter_mode(1);
    EXPECT_EQ(Wputenv("TVKDATA", "other"), 0);
    EXPECT_EQ(Wputenv("TVKUNITS", "inch"), 0);
    EXPECT_EQ(store_environment_file("$TVKZONE/environ.cfg"), 0);
    EXPECT_EQ(testkit::read_file(zone + "/environ.cfg"), "[var]\nTVKUNITS=inch\nTVKDATA=other\n");
}

// A value can be set once its catalogue is loaded and the section exists; neither is created on
// demand.
TEST_F(Environ, ConfigSetNeedsTheCatalogueAndSection) {
    EXPECT_EQ(config_set("menu", "K", "v"), -1);
    work.write("menu.cfg", "[menu]\nK = old\n");
    ASSERT_EQ(load_config_file("menu.cfg", work.str().c_str()), 0);
    EXPECT_EQ(config_set("none", "K", "v"), -1);
    EXPECT_EQ(config_set("menu", "K", "new"), 0);
    EXPECT_EQ(text_of(config_get("menu", "K")), "new");
}

// Adds a work zone and the path of the shared counter. Both paths come from members of the base
// class, which are built first, and the constructor creates the zone before a test body runs.
class TempDirectory : public Environ {
protected:
    std::string zone = work.file("zone");
    std::string counter = install.file("client/tvkconf/workzone.num");
    testkit::ScopedEnv zone_env{"TVKZONE", zone.c_str()};
    TempDirectory() { fs::create_directories(zone); }
};

// The counter is hexadecimal: 1f becomes 20, padded to eight digits. The new value is written both
// to the counter and to the zone, which keeps it as its identity. A TMP in the process environment
// is ignored, and the built value has no origin to report.
TEST_F(TempDirectory, IdentityDrawnFromTheCounter) {
    testkit::ScopedEnv tmp("TMP", "/somewhere/else");
    testkit::write_file(counter, "0000001f\n");
    EXPECT_EQ(text_of(Wgetenv("TMP")), install.home() + "/tmp/00000020");
    EXPECT_TRUE(fs::is_directory(install.home() + "/tmp/00000020"));
    EXPECT_EQ(testkit::read_file(counter), "00000020\n");
    EXPECT_EQ(testkit::read_file(zone + "/workzone.num"), "00000020\n");
    std::string origin;
    EXPECT_EQ(env_origin(origin, "TMP", Wgetenv("TMP")), -1);
}

TEST_F(TempDirectory, UnreadableCounterStartsFromOne) {
    for (const char* line : {"\n", "zz\n"}) {
        // The identity is remembered by the process and also stored in the zone. Both must go, or
        // the second round would reuse the first one's identity without reading the counter.
        reset_temp_directory();
        fs::remove(zone + "/workzone.num");
        testkit::write_file(counter, line);
        EXPECT_EQ(text_of(Wgetenv("TMP")), install.home() + "/tmp/00000001") << line;
    }
}

// A zone that has an identity does not draw another, so the counter stays at zero. Trailing blanks
// in the file are ignored, and the directory is made again when it has disappeared between two
// lookups.
TEST_F(TempDirectory, ExistingIdentityIsKeptAndTheDirectoryRecreated) {
    testkit::write_file(zone + "/workzone.num", "0000abcd  \n");
    std::string expected = install.home() + "/tmp/0000abcd";
    EXPECT_EQ(text_of(Wgetenv("TMP")), expected);
    EXPECT_EQ(testkit::read_file(counter), "00000000\n");
    fs::remove_all(expected);
    EXPECT_EQ(text_of(Wgetenv("TMP")), expected);
    EXPECT_TRUE(fs::is_directory(expected));
}

TEST_F(TempDirectory, TvktmpdirWinsAndZoneChangeNeedsAReset) {
    testkit::write_file(zone + "/workzone.num", "00000005\n");
    EXPECT_EQ(text_of(Wgetenv("TMP")), install.home() + "/tmp/00000005");
    {
        testkit::ScopedEnv dir("TVKTMPDIR", "/not/created");
        EXPECT_EQ(text_of(Wgetenv("TMP")), "/not/created");
        std::string origin;
        env_origin(origin, "TMP", Wgetenv("TMP"));
        EXPECT_EQ(origin, "from environment variable TVKTMPDIR");
    }
    std::string other = work.file("other");
    fs::create_directories(other);
    testkit::write_file(other + "/workzone.num", "00000006\n");
    testkit::ScopedEnv z("TVKZONE", other.c_str());
    // The remembered identity still answers after TVKZONE has changed; the new zone's file is read
    // after the reset.
    EXPECT_EQ(text_of(Wgetenv("TMP")), install.home() + "/tmp/00000005");
    reset_temp_directory();
    EXPECT_EQ(text_of(Wgetenv("TMP")), install.home() + "/tmp/00000006");
}

TEST_F(TempDirectory, FailuresOnTheWayAreFatal) {
    testkit::CaptureReports reports;
    {
        testkit::ScopedEnv z("TVKZONE", nullptr);
        EXPECT_THROW(Wgetenv("TMP"), testkit::FatalStop);
        EXPECT_EQ(reports.fatals.back(), "TVKZONE is not defined\n");
    }
    fs::remove(counter);
    // The zone has no identity yet, so the lookup has to go to the counter, which has just been
    // removed.
    EXPECT_THROW(Wgetenv("TMP"), testkit::FatalStop);
    EXPECT_EQ(reports.fatals.back(), "Error reading '" + counter + "' file\n");
    // An identity that would lead out of TVKTMP is refused.
    testkit::write_file(zone + "/workzone.num", "../../x\n");
    EXPECT_THROW(Wgetenv("TMP"), testkit::FatalStop);
    EXPECT_EQ(reports.fatals.back(), "Error reading file '" + zone + "/workzone.num'\n");
    // Empty directories would put the run's files at the root of the file system: whoever reads
    // one of them, or the temporary directory made from them, stops.
    struct Blank {
        const char* variable;
        const char* value;
        const char* read;
        const char* fatal;
    } blanks[] = {
        {"TVKTMPDIR", "", "TMP", "TVKTMPDIR is empty: no temporary directory\n"},
        {"TVKTMPDIR", "  ", "TVKTMPDIR", "TVKTMPDIR is empty: no temporary directory\n"},
        {"TVKZONE", "", "TMP", "TVKZONE is empty: no work zone\n"},
        {"TVKZONE", " ", "TVKZONE", "TVKZONE is empty: no work zone\n"},
    };
    for (const Blank& b : blanks) {
        testkit::ScopedEnv dir(b.variable, b.value);
        // Counting the reports shows that this lookup added exactly one, so a message left by an
        // earlier case cannot pass for it.
        const std::size_t before = reports.fatals.size();
        EXPECT_THROW(Wgetenv(b.read), testkit::FatalStop) << b.variable << " read as " << b.read;
        ASSERT_EQ(reports.fatals.size(), before + 1) << b.variable;
        EXPECT_EQ(reports.fatals.back(), b.fatal);
    }
    {
        // A zone named through it is refused as well, before any file is named.
        testkit::ScopedEnv z("TVKZONE", "");
        std::string path = "$TVKZONE/base.dim";
        EXPECT_THROW(tvk::expand_text(path, 384, true), testkit::FatalStop);
        testkit::ScopedEnv dir("TVKTMPDIR", work.file("tmpdir").c_str());
        EXPECT_THROW(Wgetenv("TMP"), testkit::FatalStop) << "a set TVKTMPDIR does not hide the empty zone";
    }
    // A valid identity gets the lookup past the zone's file, so the failure comes from the empty
    // TVKTMP.
    testkit::write_file(zone + "/workzone.num", "00000005\n");
    testkit::ScopedEnv base("TVKTMP", "");
    EXPECT_THROW(Wgetenv("TMP"), testkit::FatalStop);
    EXPECT_EQ(reports.fatals.back(), "TVKTMP is empty: no temporary directory\n");
}

// Eight processes draw from one counter at the same time. Two of them reading the same old value
// would end with equal identities and a counter below 8.
TEST_F(TempDirectory, ProcessesOfDifferentZonesNeverShareAnIdentity) {
    constexpr int kZones = 8;
    std::vector<pid_t> children;
    for (int i = 0; i < kZones; ++i) {
        std::string dir = work.file(tvk::sformat("z%d", i));
        fs::create_directories(dir);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("TVKZONE", dir.c_str(), 1);
            // Leaves without unwinding the test, so the child's copies of the fixture objects do
            // not remove directories the parent and the other children still use.
            _exit(Wgetenv("TMP") ? 0 : 1);
        }
        children.push_back(pid);
    }
    // The zone files and the counter are complete once every child has ended, so the parent waits
    // before reading them.
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> ids;
    for (int i = 0; i < kZones; ++i)
        ids.insert(testkit::read_file(work.file(tvk::sformat("z%d", i)) + "/workzone.num"));
    EXPECT_EQ(ids.size(), static_cast<size_t>(kZones));
    EXPECT_EQ(testkit::read_file(counter), "00000008\n");
}

}  // namespace

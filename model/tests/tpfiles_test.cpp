/*
 * Checks, in a temporary work zone, how toolpath files are named, opened, changed and copied, and
 * how a toolpath record goes out to its set of outil files and comes back. SavePar and LoadPar
 * handle the .par file alone, while WriteMachiningFiles and LoadMachiningFiles also deal with the
 * view, limits, entry points and levels beside it. A test typically fills a record, writes it,
 * then looks at the result through the model, through the tvk reader or as raw text. Failures are
 * judged by the returned code and, where a caller passes one, by the path left in failed.
 */
#include "model/tpfiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "foundation/geometry.h"
#include "foundation/reperes.h"
#include "model/tests/tprecord_dump.h"
#include "model/toolpath.h"
#include "testkit/install.h"
#include "testkit/testkit.h"
#include "zonefiles/outildat.h"

namespace {

namespace fs = std::filesystem;

// Member order matters: zone is built from dir, and tvkzone from zone. The constructor body runs
// after the members are built and the destructor body before they are destroyed, so both frame
// resets happen while TVKZONE names this test's zone.
struct ToolpathFiles : testing::Test {
    ToolpathFiles() { tvk::reset_frames(); }
    ~ToolpathFiles() override { tvk::reset_frames(); }
    testkit::InstallTree install;  // the parameter files take their comments from its texts
    testkit::TempDir dir;
    std::string zone = dir.str();
    testkit::ScopedEnv tvkzone{"TVKZONE", zone.c_str()};  // the machine frame is the zone's
    std::string path(const char* name) const { return dir.file(name); }
};

// A directory that already ends in a slash or backslash gets no second separator, and a null or
// empty one gives the bare name. The number 30012 becomes 12.3, which fits 3 * 10000 + 12.
TEST(ToolpathFileName, Table) {
    struct {
        int number;
        const char* extension;
        const char* directory;
        const char* name;
    } cases[] = {
        {12, ".par", "/zone", "/zone/outil12.par"},     {12, ".par", "/zone/", "/zone/outil12.par"},
        {12, ".mul", "C:\\zone\\", "C:\\zone\\outil12.mul"}, {30012, ".par", "/z", "/z/outil12.3.par"},
        {7, ".lim", nullptr, "outil7.lim"},             {7, ".lim", "", "outil7.lim"},
    };
    for (const auto& c : cases) EXPECT_STREQ(toolpath_file_name(c.number, c.extension, c.directory), c.name);
}

TEST_F(ToolpathFiles, FileStates) {
    TP_FILE missing;
    EXPECT_EQ(missing.Process(path("none").c_str(), 1, 2), TPF_MISSING);
    EXPECT_EQ(missing.State(), 1);
    // A name of 700 characters is refused with a different code from that of a file that does not
    // exist.
    EXPECT_EQ(missing.Process(std::string(700, 'x').c_str()), TPF_CANNOT_OPEN);

    const std::string text = dir.write("plain.txt", "one\r\ntwo\n");
    TP_FILE plain(text.c_str());
    EXPECT_EQ(plain.Mode(), 1);
    EXPECT_EQ(plain.Kind(), 2);
    // A null path keeps the one given to the constructor. State goes from 1 before a successful
    // Process to 2 after it, then to 3 once SetText has made a change that is not yet written.
    EXPECT_EQ(plain.Process(nullptr, 1, 2), 0);
    EXPECT_EQ(plain.State(), 2);
    EXPECT_EQ(plain.Text(), "one\r\ntwo\n");
    // These arguments append: the file keeps its old lines, carriage return included, and gains
    // the new one at the end.
    plain.SetText("three\n", -1, 1);
    EXPECT_EQ(plain.State(), 3);
    EXPECT_EQ(plain.Flush(), 0);
    EXPECT_EQ(testkit::read_file(text), "one\r\ntwo\nthree\n");
    EXPECT_EQ(plain.SaveAs(text.c_str(), 1), TPF_BAD_NAME) << "saving onto itself";
    EXPECT_EQ(plain.SaveAs(std::string(612, 'n').c_str(), 1), TPF_BAD_NAME);
    EXPECT_EQ(plain.SaveAs(path("copy.txt").c_str(), 1), 0);
    // After SaveAs the object stands for the copy, so later calls work on the new path.
    EXPECT_EQ(plain.Path(), path("copy.txt"));
    EXPECT_EQ(testkit::read_file(path("copy.txt")), "one\r\ntwo\nthree\n");

    // With 1 as the third argument the object refers to the file without holding its text. SaveAs
    // must then take the bytes from disk, which is why the copy below equals the source although
    // Text is empty.
    TP_FILE reference(text.c_str(), 1, 1);
    EXPECT_EQ(reference.Process(), 0);
    EXPECT_EQ(reference.State(), 2);
    EXPECT_EQ(reference.Text(), "") << "mode 1 does not read";
    EXPECT_EQ(reference.SaveAs(path("other.txt").c_str(), 3), TPF_REJECTED) << "a copy of another kind";
    EXPECT_EQ(reference.SaveAs(path("ref.txt").c_str(), 1), 0);
    EXPECT_EQ(testkit::read_file(path("ref.txt")), testkit::read_file(text));
    // A reference has no content of its own to write, so Flush reports a text that was set on it.
    reference.SetText("changed");
    EXPECT_EQ(reference.Flush(), TPF_CHANGED_REF);
    // Flush needs the source of a reference to be still there, even when nothing was changed.
    TP_FILE gone(text.c_str(), 1, 1);
    ASSERT_EQ(gone.Process(), 0);
    fs::remove(text);
    EXPECT_EQ(gone.Flush(), TPF_CANNOT_OPEN);

    const std::string levelsText = dir.write("levels.niv", "10 0 2\r\n5 1 1\r\n");
    // A levels file has to be parsed into a value, so the reference form accepted by TP_FILE is
    // refused here.
    TP_LEVELS_FILE value(levelsText.c_str(), 1, 1);
    EXPECT_EQ(value.Process(), TPF_NO_REFERENCE);
    TP_LEVELS_FILE levels(levelsText.c_str(), 1, 2);
    EXPECT_EQ(levels.Process(), 0);
    EXPECT_EQ(levels.Value().Count(), 2) << "carriage returns read as blanks";
    // The same three numbers with the first two swapped are rejected, so their order counts.
    const std::string bad = dir.write("bad.niv", "0 10 2\n");
    TP_LEVELS_FILE damaged(bad.c_str(), 1, 2);
    EXPECT_EQ(damaged.Process(), TPF_READ_FAILED);
}

TEST_F(ToolpathFiles, ParFileRoundTripAndTheComputationReader) {
    TOOLPATH_RECORD r;
    r.SetDefaults(201, "", 1, kWildcardReal, kWildcardText);
    r.comment = "a roughing";
    // With zblock at 1 it is dzblock that the parameter file carries, so the value set next
    // survives the round trip.
    r.zblock = 1;
    r.dzblock = 2.5f;
    r.tol = 0.0125f;
    r.drive_curve.Set(zone + "/drive.crv");
    std::string failed = "untouched";
    // Unit 2 and scale 2.0 go into value 1 as 1 / 25.4 / 2, about 0.019685, which the file holds
    // as 0.01969. A successful save also empties failed.
    ASSERT_EQ(r.SavePar(12, zone.c_str(), zone.c_str(), -1, 2, 2.0f, nullptr, &failed), 0);
    EXPECT_EQ(failed, "");

    // What the computation programs read is what the model mapped, to the file's five decimals.
    tvk::ParArray seen;
    ASSERT_EQ(tvk::read_par_number(12, seen), 0);
    PAR_ARRAY mapped;
    ASSERT_EQ(par_array_from_toolpath(r, mapped, nullptr, zone.c_str(), 12), 0);
    EXPECT_NEAR(seen.values[0], 1.0 / 25.4 / 2.0, 0.000005) << "value 1 is 1 / unit factor / scale";
    EXPECT_EQ(seen.values[43], 3.0f);
    // The reader's array counts from 0 and the model's from 1, hence the i - 1. Values 1 and 44
    // are checked on their own above.
    for (int i = 2; i <= 140; ++i) {
        if (i == 44) continue;
        EXPECT_NEAR(seen.values[static_cast<std::size_t>(i - 1)], mapped.values[static_cast<std::size_t>(i)], 0.000005)
            << "value " << i;
    }
    EXPECT_EQ(seen.texts[60], "a roughing");
    EXPECT_EQ(seen.texts[63], "drive.crv") << "a curve of the work zone by its bare name";

    TOOLPATH_RECORD back;
    ASSERT_EQ(back.LoadPar(12, nullptr, zone.c_str()), 0);
    TOOLPATH_RECORD expected(r);
    // Reading derives these four fields, so they differ from the record that was saved. Unit and
    // scale come back as 0 although the file was written with 2 and 2.0.
    expected.frame_set.z1 = -99999.0f;
    expected.frame_set.boundary_stop = 5;
    expected.hsm_island_option = 2;
    expected.steptype = 1;
    expected.SetUnit(0);
    expected.SetScale(0);
    EXPECT_EQ(record_dump(back), record_dump(expected));

    TOOLPATH_RECORD viaDefaults;
    viaDefaults.SetDefaults(305, path("outil12.par").c_str(), 1, kWildcardReal, kWildcardText);
    EXPECT_EQ(viaDefaults.type, 201) << "the file's type replaces the code";
}

TEST_F(ToolpathFiles, InvalidUnitIsRefusedAndTheOldFileStays) {
    TOOLPATH_RECORD r;
    std::string failed;
    ASSERT_EQ(r.SavePar(3, zone.c_str(), nullptr, -1, 1, 1.0f, nullptr, &failed), 0);
    const std::string before = testkit::read_file(path("outil3.par"));
    for (int unit : {3, -1}) {
        EXPECT_EQ(r.SavePar(3, zone.c_str(), nullptr, -1, unit, 1.0f, nullptr, &failed), TPF_WRITE_FAILED);
        EXPECT_EQ(failed, path("outil3.par"));
    }
    EXPECT_EQ(r.SavePar(3, zone.c_str(), nullptr, -1, 1, -1.0f, nullptr, &failed), TPF_WRITE_FAILED);
    // One comparison covers the three refused saves, since no successful save lies between them
    // and the first.
    EXPECT_EQ(testkit::read_file(path("outil3.par")), before);
    // Unit and scale not set: the record's own, else the default.
    r.SetUnit(2);
    ASSERT_EQ(r.SavePar(3, zone.c_str(), nullptr, -1, 0, 0.0f, nullptr, &failed), 0);
    tvk::ParArray seen;
    ASSERT_EQ(tvk::read_par_file(path("outil3.par"), seen), 0);
    // The record's unit 2 is used and the scale falls back to 1, giving about 0.03937.
    EXPECT_NEAR(seen.values[0], 1.0 / 25.4, 0.000005);
    EXPECT_EQ(r.ReadParFile(path("outil3.par").c_str(), nullptr), 0);
    EXPECT_EQ(r.ReadParFile(path("outil4.par").c_str(), nullptr), TPF_MISSING);
}

TEST_F(ToolpathFiles, MachiningFilesOfAContouringToolpath) {
    TOOLPATH_RECORD r;
    r.SetDefaults(720, "", 1, kWildcardReal, kWildcardText);
    r.mangle = 0.0f;
    r.cutter.body = 2.0f;
    r.frame_set.xmin = 0, r.frame_set.xmax = 10, r.frame_set.ymin = 0, r.frame_set.ymax = 5;
    r.zstep.type = 3;
    ASSERT_EQ(r.zstep.levels.Read("10 0 2\n"), 0);
    // Leftovers of an earlier toolpath 5. The record has neither entry points nor a drive curve,
    // so writing has to remove both files.
    testkit::write_file(path("outil5.per"), "old points\n");
    testkit::write_file(path("outil5.cur"), "old curve\n");
    std::string failed = "untouched";
    ASSERT_EQ(r.WriteMachiningFiles(5, zone.c_str(), zone.c_str(), 0, 0, nullptr, &failed), 0);
    EXPECT_EQ(failed, "");
    // The body of 2 gives a margin of 4 on each side: x runs from 0 - 4 to 10 + 4 and y from 0 - 4
    // to 5 + 4. The rectangle is four separate segments, each starting where the one before ended.
    EXPECT_EQ(testkit::read_file(path("outil5.lim")),
              "   2   0   1    0.0000 *\n"
              "      -4.00000       -4.00000        0.00000\n"
              "      14.00000       -4.00000        0.00000\n"
              "   2   0   1    0.0000 *\n"
              "      14.00000       -4.00000        0.00000\n"
              "      14.00000        9.00000        0.00000\n"
              "   2   0   1    0.0000 *\n"
              "      14.00000        9.00000        0.00000\n"
              "      -4.00000        9.00000        0.00000\n"
              "   2   0   1    0.0000 *\n"
              "      -4.00000        9.00000        0.00000\n"
              "      -4.00000       -4.00000        0.00000\n")
        << "enlarged by the cutter diameter";
    EXPECT_FALSE(fs::exists(path("outil5.per"))) << "no entry points";
    EXPECT_FALSE(fs::exists(path("outil5.cur"))) << "no drive curve";
    EXPECT_EQ(testkit::read_file(path("outil5.niv")), r.zstep.levels.Write());
    EXPECT_TRUE(fs::exists(path("outil5.mul")));
    EXPECT_TRUE(fs::exists(path("outil5.par")));

    // Another type without a boundary has no limits curve.
    r.SetType(201);
    // The limits file written for type 720 is still in the zone, so this call has to delete it.
    ASSERT_EQ(r.WriteMachiningFiles(5, zone.c_str(), zone.c_str(), 0, 0, nullptr, &failed), 0);
    EXPECT_FALSE(fs::exists(path("outil5.lim")));

    // A boundary curve is copied; one that is missing names the failing file.
    testkit::write_file(path("bound.crv"), "boundary\n");
    r.frame_set.boundary.Set(path("bound.crv"));
    ASSERT_EQ(r.WriteMachiningFiles(5, zone.c_str(), zone.c_str(), 0, 0, nullptr, &failed), 0);
    EXPECT_EQ(testkit::read_file(path("outil5.lim")), "boundary\n");
    r.frame_set.boundary.Set(path("gone.crv"));
    // The path reported is that of the file being written, not that of the missing source curve.
    EXPECT_EQ(r.WriteMachiningFiles(5, zone.c_str(), zone.c_str(), 0, 0, nullptr, &failed), TPF_WRITE_FAILED);
    EXPECT_EQ(failed, path("outil5.lim"));
}

TEST_F(ToolpathFiles, MachiningFilesRoundTripWithAnAngle) {
    TOOLPATH_RECORD r;
    r.SetDefaults(201, "", 1, kWildcardReal, kWildcardText);
    r.mangle = 30.0f;
    float* m = r.frame_set.Matrix();
    m[12] = 5, m[13] = -2, m[14] = 1;
    r.frame_set.xmin = 0, r.frame_set.xmax = 10, r.frame_set.ymin = 0, r.frame_set.ymax = 10;
    ASSERT_EQ(r.entry_points.Read("1 2 3\n4 5 6\n"), 0);
    ASSERT_EQ(r.WriteMachiningFiles(8, zone.c_str(), zone.c_str(), 0, 0, nullptr, nullptr), 0);

    TP_VIEW_FILE written(path("outil8.mul").c_str(), 1, 2);
    ASSERT_EQ(written.Process(), 0);
    const float* w = written.Value().Matrix();
    // The factor is slightly larger than pi / 180. At 30 degrees the two angles differ by about
    // 5.5e-5, which moves the cosine and sine by more than the 1e-5 tolerance, so it must match
    // the one used in writing.
    const double a = -30.0 * 0.01745511;
    EXPECT_NEAR(w[0], std::cos(a), 1e-5) << "the view turned by minus the angle";
    EXPECT_NEAR(w[1], std::sin(a), 1e-5);
    EXPECT_EQ(testkit::read_file(path("outil8.per")), r.entry_points.Write());

    TOOLPATH_RECORD back;
    std::string failed = "untouched";
    ASSERT_EQ(back.LoadMachiningFiles(8, zone.c_str(), nullptr, &failed), 0);
    EXPECT_EQ(failed, "");
    EXPECT_EQ(back.mangle.Float(), 30.0f);
    // Loading takes the angle from the parameter file and turns the view back by it, so the matrix
    // returns to the unturned one within rounding.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(back.frame_set.Matrix()[i], m[i], 1e-4) << i;
    EXPECT_EQ(back.entry_points.Write(), r.entry_points.Write());
    EXPECT_EQ(back.zstep.type, 1) << "no levels file";
}

TEST_F(ToolpathFiles, LoadWithoutViewFileIsTheIdentity) {
    TOOLPATH_RECORD r;
    r.SetDefaults(773, "", 1, kWildcardReal, kWildcardText);
    r.mangle = 0.0f;
    ASSERT_EQ(r.entry_points.Read("1 1 1\n"), 0);
    ASSERT_EQ(r.WriteMachiningFiles(9, zone.c_str(), zone.c_str(), 0, 0, nullptr, nullptr), 0);
    fs::remove(path("outil9.mul"));
    TOOLPATH_RECORD back;
    std::string failed;
    // A missing view file only gives a warning, so the load still returns 0 and stderr is the one
    // place where the loss shows.
    testing::internal::CaptureStderr();
    EXPECT_EQ(back.LoadMachiningFiles(9, zone.c_str(), nullptr, &failed), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("outil9.mul"), std::string::npos) << "with a warning";
    EXPECT_TRUE(back.frame_set.IsIdentity());
    EXPECT_EQ(back.entry_source_option, 1) << "entry points were read";

    // The parameter file, unlike the view file, is required.
    EXPECT_EQ(back.LoadMachiningFiles(10, zone.c_str(), nullptr, &failed), TPF_MISSING);
    EXPECT_EQ(failed, path("outil10.par"));
    // A view file that exists but cannot be parsed is an error and does not fall back to the
    // identity.
    testkit::write_file(path("outil9.mul"), "1\nnot a view\n");
    EXPECT_EQ(back.LoadMachiningFiles(9, zone.c_str(), nullptr, &failed), TPF_READ_FAILED);
    EXPECT_EQ(failed, path("outil9.mul"));
}

}  // namespace

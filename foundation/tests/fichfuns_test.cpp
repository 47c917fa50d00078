/*
 * Opens numbered stream units on real files in a temporary directory, then compares statuses, exit
 * messages and the bytes left on disk. The file names start with an environment variable that the
 * fixture points at that directory, so it has to be set before the first open. Units belong to the
 * whole process rather than to a test: one stays taken until it is closed, and teardown closes
 * what a test leaves open.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/streams.h"
#include "foundation/tvkerr.h"
#include "foundation/unitio.h"
#include "testkit/bytes.h"
#include "testkit/testkit.h"

namespace {

class NumberedStreams : public ::testing::Test {
protected:
    void SetUp() override { setenv("TVK_FICH_DIR", dir.str().c_str(), 1); }
    void TearDown() override {
        // FreeUnitsAndFileTests leaves units 3 and 4 open, and also needs unit 3 to be free when
        // it starts.
        tvk::unit_close_all();
        unsetenv("TVK_FICH_DIR");
    }
    testkit::TempDir dir;
};

TEST_F(NumberedStreams, OpenModes) {
    // Starting at 9 makes the 0 below proof that the call wrote the status.
    int status = 9;
    // Mode 3 creates a missing file, and appends after the lines of an existing one.
    tvk::opensq(3, "$TVK_FICH_DIR/log.txt   ", 3, status);
    EXPECT_EQ(status, 0);
    tvk::unit_write_line(3, " one");
    tvk::unit_close(3);
    tvk::opensq(3, "$TVK_FICH_DIR/log.txt", 3, status);
    tvk::unit_write_line(3, " two");
    tvk::unit_close(3);
    EXPECT_EQ(testkit::read_file(dir.file("log.txt")), " one\n two\n");

    // Mode 1 reads from the start; mode 2 replaces.
    tvk::opensq2(4, "$TVK_FICH_DIR/log.txt", 1, status);
    std::string line;
    EXPECT_EQ(tvk::unit_read_line(4, line), 0);
    EXPECT_EQ(line, " one");
    tvk::unit_close(4);
    // A negative mode opens like its positive value, so -2 replaces both earlier lines. The sign
    // matters on failure, where -1 ends the process and 1 returns a status.
    tvk::opensq(4, "$TVK_FICH_DIR/log.txt", -2, status);
    EXPECT_EQ(status, 0);
    tvk::unit_write_line(4, " new");
    tvk::unit_close(4);
    EXPECT_EQ(testkit::read_file(dir.file("log.txt")), " new\n");

    tvk::opensq(5, "$TVK_FICH_DIR/missing.txt", 1, status);
    EXPECT_EQ(status, 3);
    // A failed open leaves the unit free, and reading mode does not create the file.
    EXPECT_FALSE(tvk::unit_in_use(5));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.txt")));
    tvk::opensq(5, "     ", 2, status);
    EXPECT_EQ(status, 1);
    tvk::opensq(5, "$TVK_FICH_DIR/no/such/dir/x", 2, status);
    EXPECT_EQ(status, 1);
}

TEST_F(NumberedStreams, FatalOpens) {
    // The death test matches its pattern against the child's standard error only, hence the
    // redirection. The expected exit code is 0 even for a fatal stop.
    EXPECT_EXIT(
        {
            dup2(2, 1);  // the stop prints on the standard output
            int status = 0;
            tvk::opensq(3, "$TVK_FICH_DIR/missing.txt", -1, status);
        },
        ::testing::ExitedWithCode(0), "Fatal error in opensq :.*\n.*Fichier .*missing.txt iomode= 1, err= 3");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            int status = 0;
            tvk::opensq(3, "$TVK_FICH_DIR/x.txt", 4, status);
        },
        ::testing::ExitedWithCode(0), "Fatal error in opensq\\(.*x.txt\\) :.*\n mode=4");
}

TEST_F(NumberedStreams, FreeUnitsAndFileTests) {
    // Numbering starts at 3, so with 3 and 4 taken the next free unit is 5.
    EXPECT_EQ(tvk::free_unit(), 3);
    int status = 0;
    tvk::opensq(3, "$TVK_FICH_DIR/a", 3, status);
    tvk::opensq(4, "$TVK_FICH_DIR/b", 3, status);
    EXPECT_EQ(tvk::free_unit(), 5);
    int exists = -1;
    tvk::path_file_exists_f("$TVK_FICH_DIR/a", exists);
    EXPECT_EQ(exists, 1);
    tvk::path_file_exists_f("$TVK_FICH_DIR/zz", exists);
    EXPECT_EQ(exists, 0);
}

TEST_F(NumberedStreams, BinaryRecordStreams) {
    int status = 9;
    testkit::write_file(dir.file("old.bin"), "junk");
    tvk::open_unformatted_f(10, "$TVK_FICH_DIR/old.bin", 2, status);
    EXPECT_EQ(status, 0);
    const tvk::WriteItem xyz[] = {1.0f, 2.0f, 3.0f};
    tvk::unit_write_record(10, xyz);
    tvk::unit_close(10);
    testkit::Bytes b;
    // The 12 on each side of the data is its length in bytes: three floats of 4.
    b.u8(0x4B).u8(12).f32(1).f32(2).f32(3).u8(12).u8(0x82);
    EXPECT_EQ(testkit::read_file(dir.file("old.bin")), b.str());

    tvk::open_unformatted_f(10, "$TVK_FICH_DIR/old.bin", 1, status);
    EXPECT_EQ(status, 0);
    float x = 0, y = 0, z = 0;
    const tvk::ReadItem back[] = {&x, &y, &z};
    EXPECT_EQ(tvk::unit_read_record(10, back), 0);
    // z is right only if x and y before it were read at their proper size.
    EXPECT_EQ(z, 3.0f);

    status = 0;
    tvk::open_unformatted_f(11, "$TVK_FICH_DIR/none.bin", 1, status);
    EXPECT_EQ(status, tvk::kInvalidFilename);
    EXPECT_FALSE(tvk::unit_in_use(11));
}

}  // namespace

// The modes of the information-file engine, and an image read without write-back.
#include "zonefiles/infofile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/lock.h"
#include "foundation/recfile.h"
#include "foundation/tvkerr.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

// One typed key and the text lines.
const tvk::InfoKind kKind = {
    {{"??", tvk::InfoShape::kNone}, {"NB", tvk::InfoShape::kInt}, {"", tvk::InfoShape::kText}}, 20, 8, 4};
const tvk::InfoTarget kLine3 = {2, 3};

class InfoModes : public ::testing::Test {
protected:
    void TearDown() override {
        engine.reset();
        tvk::fb_reset();
        tvk::lock_reset();
    }
    tvk::InfoName name(const std::string& base) const {
        tvk::InfoName n;
        EXPECT_EQ(tvk::info_names(dir.str(), base, base, n), tvk::kOk);
        return n;
    }
    // Writes a text line in file mode, with an engine of its own.
    void write(const tvk::InfoName& n, const std::string& text) const {
        tvk::InfoEngine writer(kKind);
        int rec = 0;
        writer.set(n, rec, kLine3, text);
        ASSERT_EQ(rec, 1);
    }
    std::string read(const tvk::InfoTarget& t, int& rec, const std::string& base) {
        std::string value;
        engine.get(name(base), rec, t, value);
        return value;
    }

    testkit::TempDir dir;
    tvk::InfoEngine engine{kKind};
};

TEST_F(InfoModes, ReadsComeFromTheImage) {
    write(name("a"), "as read");
    ASSERT_EQ(engine.read_image(name("a")), tvk::kOk);
    EXPECT_TRUE(engine.image_loaded());
    // Another writer of the same process changes the file: the image does not follow.
    {
        tvk::InfoEngine other(kKind);
        int rec = 1;
        other.set(name("a"), rec, kLine3, "rewritten");
        ASSERT_EQ(rec, 1);
    }
    int rec = 0;
    EXPECT_EQ(read(kLine3, rec, "a"), "as read");
    EXPECT_EQ(rec, 1);
    rec = 0;
    engine.find(name("a"), rec, kLine3);
    EXPECT_EQ(rec, 1);
    int size = 0;
    rec = 1;
    engine.record_size(name("a"), rec, size);
    EXPECT_EQ(size, 81);
    EXPECT_EQ(engine.end_memory(), tvk::kOk);
    EXPECT_FALSE(engine.image_loaded());
    rec = 0;
    EXPECT_EQ(read(kLine3, rec, "a"), "rewritten");
}

// Every change is refused and reaches neither the image nor the file, then or at the end.
TEST_F(InfoModes, ChangesAreRefusedAndNothingIsWrittenBack) {
    using Engine = tvk::InfoEngine;
    using Name = tvk::InfoName;
    struct Case {
        const char* what;
        void (*change)(Engine&, const Name&, int& rec);
        int rec;
    };
    const Case cases[] = {
        {"set of a new line", [](Engine& e, const Name& n, int& rec) { e.set(n, rec, {2, 4}, "new"); }, 0},
        {"rewrite", [](Engine& e, const Name& n, int& rec) { e.set(n, rec, kLine3, "other"); }, 1},
        {"typed key", [](Engine& e, const Name& n, int& rec) { e.set(n, rec, {1, -1}, std::string(4, 7)); }, 0},
        {"delete", [](Engine& e, const Name& n, int& rec) { e.remove(n, rec, kLine3); }, 0},
        {"delete after", [](Engine& e, const Name& n, int& rec) { e.remove_after(n, rec); }, 0},
        {"delete of the file", [](Engine& e, const Name& n, int& rec) { e.remove_file(n, rec); }, 0},
    };
    const tvk::InfoName a = name("a");
    write(a, "kept");
    const std::string before = testkit::read_file(a.file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(engine.read_image(a), tvk::kOk);
        int rec = c.rec;
        c.change(engine, a, rec);
        EXPECT_EQ(rec, tvk::kInvalidOperation);
        rec = 0;
        EXPECT_EQ(read(kLine3, rec, "a"), "kept");
        rec = 0;
        engine.find(a, rec, {2, 4});
        EXPECT_EQ(rec, tvk::kEndOfFile);
        EXPECT_EQ(testkit::read_file(a.file), before);
        EXPECT_EQ(engine.end_memory(), tvk::kOk);
        EXPECT_EQ(testkit::read_file(a.file), before);
        EXPECT_FALSE(fs::exists(a.file + "~"));
    }
}

// The file stays locked while its image is read, as in memory mode.
TEST_F(InfoModes, HoldsTheLockUntilTheEnd) {
    const tvk::InfoName a = name("a");
    write(a, "x");
    ASSERT_EQ(engine.read_image(a), tvk::kOk);
    EXPECT_TRUE(fs::exists(a.lock));
    EXPECT_EQ(engine.end_memory(), tvk::kOk);
    EXPECT_FALSE(fs::exists(a.lock));
    EXPECT_EQ(engine.end_memory(), tvk::kNotOpen);
}

// Reading a file that does not exist leaves nothing behind.
TEST_F(InfoModes, MissingFileLeavesNothing) {
    const tvk::InfoName a = name("a");
    ASSERT_EQ(engine.read_image(a), tvk::kOk);
    int rec = 0;
    EXPECT_EQ(read(kLine3, rec, "a"), "");
    EXPECT_EQ(rec, tvk::kEndOfFile);
    EXPECT_EQ(engine.end_memory(), tvk::kOk);
    EXPECT_FALSE(fs::exists(a.file));
    EXPECT_FALSE(fs::exists(a.lock));
}

// Naming another file frees the image and reads that one, again without write-back.
TEST_F(InfoModes, AnotherFileIsReadTheSameWay) {
    const tvk::InfoName a = name("a"), b = name("b");
    write(a, "in a");
    write(b, "in b");
    const std::string a_before = testkit::read_file(a.file), b_before = testkit::read_file(b.file);
    ASSERT_EQ(engine.read_image(a), tvk::kOk);
    int rec = 0;
    EXPECT_EQ(read(kLine3, rec, "b"), "in b");
    EXPECT_EQ(rec, 1);
    EXPECT_FALSE(fs::exists(a.lock));
    EXPECT_TRUE(fs::exists(b.lock));
    // The image in hand is b's; a change of it is still refused.
    std::string value;
    rec = 0;
    engine.mem_get(rec, kLine3, value);
    EXPECT_EQ(value, "in b");
    rec = 0;
    engine.set(b, rec, kLine3, "changed");
    EXPECT_EQ(rec, tvk::kInvalidOperation);
    EXPECT_EQ(engine.end_memory(), tvk::kOk);
    EXPECT_EQ(testkit::read_file(a.file), a_before);
    EXPECT_EQ(testkit::read_file(b.file), b_before);
}

// A load after a read takes the file with write-back, and a read after a load writes back first.
TEST_F(InfoModes, LoadAndReadReplaceEachOther) {
    const tvk::InfoName a = name("a");
    write(a, "first");
    ASSERT_EQ(engine.read_image(a), tvk::kOk);
    ASSERT_EQ(engine.load(a), tvk::kOk);
    int rec = 1;
    engine.set(a, rec, kLine3, "second");
    EXPECT_EQ(rec, 1);
    ASSERT_EQ(engine.read_image(a), tvk::kOk);
    rec = 0;
    EXPECT_EQ(read(kLine3, rec, "a"), "second");
    rec = 1;
    engine.set(a, rec, kLine3, "third");
    EXPECT_EQ(rec, tvk::kInvalidOperation);
    EXPECT_EQ(engine.end_memory(), tvk::kOk);
    rec = 0;
    EXPECT_EQ(read(kLine3, rec, "a"), "second");
}

// A close in memory mode lets the file and its lock go but not the image: end_memory takes the
// lock again and writes the image back.
TEST_F(InfoModes, ACloseInMemoryModeKeepsTheImage) {
    const tvk::InfoName a = name("a");
    write(a, "first");
    ASSERT_EQ(engine.open(a), tvk::kOk);
    ASSERT_EQ(engine.load(a), tvk::kOk);
    EXPECT_EQ(engine.close(), tvk::kOk);
    EXPECT_FALSE(fs::exists(a.lock));
    EXPECT_TRUE(engine.image_loaded());
    int rec = 1;
    engine.set(a, rec, kLine3, "second");
    EXPECT_EQ(rec, 1);
    EXPECT_EQ(engine.close(), tvk::kNotOpen);
    EXPECT_EQ(engine.end_memory(), tvk::kOk);
    EXPECT_FALSE(engine.image_loaded());
    EXPECT_FALSE(fs::exists(a.lock));
    rec = 0;
    EXPECT_EQ(read(kLine3, rec, "a"), "second");
    EXPECT_EQ(rec, 1);
}

}  // namespace

// The modes of the information-file engine, and an image read without write-back.
#include "zonefiles/infofile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/lock.h"
#include "foundation/recfile.h"
#include "foundation/tvkerr.h"
#include "testkit/procs.h"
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

// A change goes to the file under the image, byte for byte as file mode makes it, while the image
// stays the picture of the file as it was read; end_memory then writes nothing.
TEST_F(InfoModes, ChangesGoToTheFileAndNothingIsWrittenBack) {
    using Engine = tvk::InfoEngine;
    using Name = tvk::InfoName;
    const tvk::InfoTarget nb = {1, -1}, line4 = {2, 4};
    struct Case {
        const char* what;
        void (*change)(Engine&, const Name&, int& rec);
        int rec;                 // handed in
        int result;              // handed back
        tvk::InfoTarget target;  // what the file holds afterwards
        int found;
        std::string value;
    };
    const Case cases[] = {
        {"set of a new line", [](Engine& e, const Name& n, int& rec) { e.set(n, rec, {2, 4}, "new"); }, 0, 3,
         line4, 3, "new"},
        {"rewrite", [](Engine& e, const Name& n, int& rec) { e.set(n, rec, kLine3, "other"); }, 1, 1, kLine3, 1,
         "other"},
        {"typed key", [](Engine& e, const Name& n, int& rec) { e.set(n, rec, {1, -1}, std::string(4, 7)); }, 2, 2,
         nb, 2, std::string(4, 7)},
        {"delete of a key", [](Engine& e, const Name& n, int& rec) { e.remove(n, rec, kLine3); }, 0, 0, kLine3,
         tvk::kEndOfFile, ""},
        {"delete of a record", [](Engine& e, const Name& n, int& rec) { e.remove(n, rec, {1, -1}); }, 2, 2, nb,
         tvk::kEndOfFile, ""},
        {"delete after", [](Engine& e, const Name& n, int& rec) { e.remove_after(n, rec); }, 1, 1, nb,
         tvk::kEndOfFile, ""},
    };
    // a is changed under its image, b by file mode alone.
    const tvk::InfoName a = name("a"), b = name("b");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const tvk::InfoName& n : {a, b}) {
            fs::remove(n.file);
            write(n, "kept");
            tvk::InfoEngine writer(kKind);
            int rec = 0;
            writer.set(n, rec, nb, std::string(4, 1));
            ASSERT_EQ(rec, 2);
        }
        ASSERT_EQ(engine.read_image(a), tvk::kOk);
        int rec = c.rec;
        c.change(engine, a, rec);
        EXPECT_EQ(rec, c.result);
        {
            tvk::InfoEngine file_mode(kKind);
            rec = c.rec;
            c.change(file_mode, b, rec);
            ASSERT_EQ(rec, c.result);
        }
        const std::string changed = testkit::read_file(b.file);
        // On the disk at once, and the file stays open and locked under the image.
        EXPECT_EQ(testkit::read_file(a.file), changed);
        EXPECT_TRUE(fs::exists(a.lock));
        EXPECT_TRUE(engine.image_loaded());
        rec = 0;
        EXPECT_EQ(read(kLine3, rec, "a"), "kept");
        EXPECT_EQ(rec, 1);
        rec = 0;
        EXPECT_EQ(read(nb, rec, "a"), std::string(4, 1));
        EXPECT_EQ(rec, 2);
        rec = 0;
        engine.find(a, rec, line4);
        EXPECT_EQ(rec, tvk::kEndOfFile);

        EXPECT_EQ(engine.end_memory(), tvk::kOk);
        EXPECT_EQ(testkit::read_file(a.file), changed);
        EXPECT_FALSE(fs::exists(a.file + "~"));
        EXPECT_FALSE(fs::exists(a.lock));
        rec = 0;
        EXPECT_EQ(read(c.target, rec, "a"), c.value);
        EXPECT_EQ(rec, c.found);
    }
}

// A delete of the whole file ends the image unwritten and leaves no file, no lock and no image.
TEST_F(InfoModes, DeleteOfTheFileEndsTheImage) {
    const tvk::InfoName a = name("a"), b = name("b");
    for (const tvk::InfoName* named : {&a, &b}) {
        SCOPED_TRACE(named->label);
        for (const tvk::InfoName& n : {a, b}) {
            fs::remove(n.file);
            write(n, "kept");
        }
        const std::string a_before = testkit::read_file(a.file);
        ASSERT_EQ(engine.read_image(a), tvk::kOk);
        int rec = 0;
        engine.remove_file(*named, rec);
        EXPECT_EQ(rec, tvk::kOk);
        EXPECT_FALSE(fs::exists(named->file));
        EXPECT_FALSE(fs::exists(named->lock));
        EXPECT_FALSE(fs::exists(a.lock));
        EXPECT_FALSE(engine.image_loaded());
        EXPECT_EQ(engine.end_memory(), tvk::kNotOpen);
        if (named != &a) {
            EXPECT_EQ(testkit::read_file(a.file), a_before);
        }
    }
}

// Where no lock can be made the file takes no change, under an image as in file mode.
TEST_F(InfoModes, WhereNoLockCanBeMadeChangesAreRefused) {
    const tvk::InfoName a = name("a");
    write(a, "kept");
    const std::string before = testkit::read_file(a.file);
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(a.file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    if (::geteuid() != 0) fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::remove);
    int code = testkit::run_unprivileged([&] {
        if (engine.read_image(a) != tvk::kOk) return 1;
        int rec = 1;
        engine.set(a, rec, kLine3, "not kept");
        if (rec != tvk::kBusy) return 2;
        engine.remove(a, rec = 0, kLine3);
        if (rec != tvk::kBusy) return 3;
        engine.remove_after(a, rec = 0);
        if (rec != tvk::kBusy) return 4;
        std::string value;
        engine.get(a, rec = 0, kLine3, value);
        if (value != "kept") return 5;
        return engine.end_memory() == tvk::kOk ? 0 : 6;
    });
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(testkit::read_file(a.file), before);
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
    // The image in hand is b's, and as for a a change goes to the file and not to the image.
    rec = 1;
    engine.set(b, rec, kLine3, "changed");
    EXPECT_EQ(rec, 1);
    const std::string b_changed = testkit::read_file(b.file);
    EXPECT_NE(b_changed, b_before);
    std::string value;
    rec = 0;
    engine.mem_get(rec, kLine3, value);
    EXPECT_EQ(value, "in b");
    EXPECT_EQ(engine.end_memory(), tvk::kOk);
    EXPECT_EQ(testkit::read_file(a.file), a_before);
    EXPECT_EQ(testkit::read_file(b.file), b_changed);
    rec = 0;
    EXPECT_EQ(read(kLine3, rec, "b"), "changed");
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
    EXPECT_EQ(rec, 1);
    rec = 0;
    EXPECT_EQ(read(kLine3, rec, "a"), "second");
    const std::string written = testkit::read_file(a.file);
    // A load after it reads the file afresh, and the image read before is not written back.
    ASSERT_EQ(engine.load(a), tvk::kOk);
    rec = 0;
    EXPECT_EQ(read(kLine3, rec, "a"), "third");
    ASSERT_EQ(engine.read_image(a), tvk::kOk);
    EXPECT_EQ(engine.end_memory(), tvk::kOk);
    EXPECT_EQ(testkit::read_file(a.file), written);
    rec = 0;
    EXPECT_EQ(read(kLine3, rec, "a"), "third");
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

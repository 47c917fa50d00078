/*
 * Checks the readers of holder files, text files whose sections open with '#' and a number:
 * section 2 carries two dimensions and section 1 announces a count of profile points. read_all
 * runs the three path-based readers over one file, and a table of small files compares what they
 * hand back, including the values left when a section is missing or broken. Further tests cover
 * the profile as pairs, the section reader on an open FILE, and the lookup by toolpath number,
 * which needs TVKZONE to name the directory of the files.
 */
#include "zonefiles/holder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "foundation/cfile.h"
#include "testkit/testkit.h"

namespace {

struct Read {
    int exists, section;     // holder_file_exists_path
    int dims;                // holder_dimensions_path
    float a, b;
    int profile;             // holder_profile_path
    std::vector<float> r, z;
};

Read read_all(const std::string& path, float factor) {
    Read out;
    out.exists = tvk::holder_file_exists_path(path, out.section);
    out.dims = tvk::holder_dimensions_path(path, out.a, out.b, factor);
    // Starts at -1 so that a reader leaving the count untouched fails against the size of an empty
    // vector, which is 0.
    int count = -1;
    out.profile = tvk::holder_profile_path(path, out.r, out.z, count, factor);
    EXPECT_EQ(count, static_cast<int>(out.r.size()));
    return out;
}

TEST(HolderFile, SearchesOverSmallFiles) {
    testkit::TempDir dir;
    // What a dimension holds when no number was read for it. The factor is applied to it as well:
    // one number with factor 2 gives a = 20 * 2 and b = -99999 * 2, still with result 1.
    const float no = -99999.0f;
    // Profile points come back relative to the first point and then scaled: radii 5, 5, 20 give 0,
    // 0, 15, or 0, 0, 30 with factor 2. A first radius of 0.0005 counts as 0, so the next one
    // stays 5. A broken profile yields no points at all, not the ones read so far.
    struct Case {
        const char* name;
        const char* contents;
        float factor;
        Read expected;
    } cases[] = {
        {"cylinder", "#2 20 100\n", 1.0f, {1, 2, 1, 20, 100, 0, {}, {}}},
        {"cylinder in inches", "#2 20 100\n", 0.03937008f,
         {1, 2, 1, 20 * 0.03937008f, 100 * 0.03937008f, 0, {}, {}}},
        {"profile", "#1 3\n5 0\n5 10\n20 10\n", 1.0f,
         {1, 1, 0, no, no, 1, {0, 0, 15}, {0, 10, 10}}},
        {"profile with CR LF", "#1 3\r\n5 0\r\n5 10\r\n20 10\r\n", 2.0f,
         {1, 1, 0, no, no, 1, {0, 0, 30}, {0, 20, 20}}},
        {"first point near the origin", "#1 2\n0.0005 0\n5 10\n", 1.0f,
         {1, 1, 0, no, no, 1, {0, 5}, {0, 10}}},
        {"fewer points than announced", "#1 4\n5 0\n5 10\n20 10\n", 1.0f,
         {1, 1, 0, no, no, 0, {}, {}}},
        {"point line without two numbers", "#1 2\n5 0\n5\n", 1.0f, {1, 1, 0, no, no, 0, {}, {}}},
        {"no point count", "#1\n5 0\n", 1.0f, {1, 1, 0, no, no, 0, {}, {}}},
        {"comment before section 2", "# holder\n#2 20 100\n#1 1\n3 3\n", 1.0f,
         {1, 2, 0, no, no, 1, {0}, {0}}},
        {"section 3 then 2", "#3 x\n#2 7.5 40\n", 1.0f, {1, 2, 1, 7.5f, 40, 0, {}, {}}},
        {"negative section first", "#-1\n#2 7 40\n#1 1\n0 0\n", 1.0f, {0, -1, 0, no, no, 0, {}, {}}},
        {"dimensions with one number", "#2 20\n", 2.0f, {1, 2, 1, 40, no * 2, 0, {}, {}}},
        {"no sections", "outil 3\n", 1.0f, {0, -1, 0, no, no, 0, {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read got = read_all(dir.write("h.hld", c.contents), c.factor);
        EXPECT_EQ(got.exists, c.expected.exists);
        EXPECT_EQ(got.section, c.expected.section);
        EXPECT_EQ(got.dims, c.expected.dims);
        EXPECT_FLOAT_EQ(got.a, c.expected.a);
        EXPECT_FLOAT_EQ(got.b, c.expected.b);
        EXPECT_EQ(got.profile, c.expected.profile);
        // ASSERT, because the loop below indexes both vectors by the size of one.
        ASSERT_EQ(got.r.size(), c.expected.r.size());
        for (size_t i = 0; i < got.r.size(); ++i) {
            EXPECT_FLOAT_EQ(got.r[i], c.expected.r[i]) << i;
            EXPECT_FLOAT_EQ(got.z[i], c.expected.z[i]) << i;
        }
    }
}

TEST(HolderFile, MissingFileOrEmptyPathLeavesInitialValues) {
    testkit::TempDir dir;
    for (const std::string& path : {std::string(), dir.file("none.hld")}) {
        const Read got = read_all(path, 1.0f);
        EXPECT_EQ(got.exists, 0);
        EXPECT_EQ(got.section, -1);
        EXPECT_EQ(got.dims, 0);
        EXPECT_EQ(got.a, -99999.0f);
        EXPECT_EQ(got.profile, 0);
        EXPECT_TRUE(got.r.empty());
    }
}

TEST(HolderFile, AbsurdPointCountEndsAtTheEndOfTheFile) {
    testkit::TempDir dir;
    // Two point lines follow a count of two thousand million, so the end of the file has to stop
    // the reading, and the two points already read are not handed out.
    const std::string path = dir.write("h.hld", "#1 2000000000\n1 2\n3 4\n");
    std::vector<tvk::HolderPoint> pairs;
    int count = -1;
    EXPECT_EQ(tvk::holder_profile_pairs(path, pairs, count, 1.0f), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(pairs.empty());
}

TEST(HolderFile, PairsHoldTheSameProfile) {
    testkit::TempDir dir;
    // The last point has no line end after it and still counts. Its radius is 20 - 5 = 15.
    const std::string path = dir.write("h.hld", "#1 3\n5 0\n5 10\n20 10");
    std::vector<tvk::HolderPoint> pairs;
    int count = 0;
    ASSERT_EQ(tvk::holder_profile_pairs(path, pairs, count, 1.0f), 1);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(pairs[2].r, 15.0f);
    EXPECT_EQ(pairs[2].z, 10.0f);
}

TEST(HolderFile, SectionTextAndLongLines) {
    testkit::TempDir dir;
    // The section text is cut at 79 characters; a 150-character line without '#' in its first 99
    // characters still opens a section with its remainder.
    const std::string longtext(120, 'x');
    const std::string path =
        dir.write("h.hld", "  #  12 \t" + longtext + "  \r\n" + std::string(99, '-') + "#5 rest\n");
    tvk::UniqueFile file = tvk::open_file(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    std::FILE* f = file.get();
    char text[80];
    // Each call reads on from where the previous one left the stream, so the order of these calls
    // matters: section 12, section 5, then -1 at the end of the file. A null stream gives -2
    // instead.
    EXPECT_EQ(tvk::holder_file_section(f, text, sizeof text), 12);
    EXPECT_EQ(std::string(text), std::string(79, 'x'));
    EXPECT_EQ(tvk::holder_file_section(f, text, sizeof text), 5);
    EXPECT_EQ(std::string(text), "rest");
    EXPECT_EQ(tvk::holder_file_section(f, text, sizeof text), -1);
    file.reset();
    EXPECT_EQ(tvk::holder_file_section(nullptr, text, sizeof text), -2);
}

}  // namespace

namespace {

TEST(HolderFile, ByToolpathNumberInTheWorkZone) {
    testkit::TempDir zone;
    setenv("TVKZONE", zone.str().c_str(), 1);
    zone.write("outil5.2.hld", "#2 12.5 80\n");
    // 20005 leads to outil5.2.hld, in line with 5 + 2 * 10000.
    EXPECT_EQ(std::string(tvk::holder_file_path(20005, ".hld")), zone.file("outil5.2.hld"));
    int section = 0;
    EXPECT_EQ(tvk::holder_exists(20005, section), 1);
    EXPECT_EQ(section, 2);
    float a = 0, b = 0;
    EXPECT_EQ(tvk::holder_dimensions(20005, a, b, 1.0f), 1);
    EXPECT_EQ(a, 12.5f);
    EXPECT_EQ(b, 80.0f);
    // Plain 5 is another toolpath without a file here, so the 5.2 file must not answer for it.
    EXPECT_EQ(tvk::holder_dimensions(5, a, b, 1.0f), 0);
    zone.write("outil7.hld", "#1 2\n1 1\n4 5\n");
    std::vector<float> r, z;
    int count = 0;
    EXPECT_EQ(tvk::holder_profile(7, r, z, count, 1.0f), 1);
    EXPECT_EQ(count, 2);
    // Relative to the first point (1, 1), the point (4, 5) becomes r = 3 and, in the pairs below,
    // z = 4.
    EXPECT_EQ(r[1], 3.0f);
    std::vector<tvk::HolderPoint> pairs;
    EXPECT_EQ(tvk::holder_profile_pairs_number(7, pairs, count, 1.0f), 1);
    EXPECT_EQ(pairs[1].z, 4.0f);
    unsetenv("TVKZONE");
}

}  // namespace

/*
 * Exercises the counting allocator and the growable offset storage built on it, through their
 * public calls. The fixture resets the allocator around each test and collects what is reported,
 * while a fatal misuse arrives as an exception that can be compared as text. The storage tests
 * derive from the same fixture, so they can also check that freed storage leaves no permanent
 * bytes counted. The name table lookup at the end keeps no state and needs no fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/dynamic.h"
#include "foundation/wmalloc.h"
#include "testkit/testkit.h"

namespace {

// Resets before the test as well as after it, so a test does not depend on its predecessor having
// ended well. MisuseIsFatal needs this: it expects its first block to carry serial 0.
class Memory : public ::testing::Test {
protected:
    void SetUp() override { tvk::memory_reset(); }
    void TearDown() override { tvk::memory_reset(); }
    testkit::CaptureReports reports;

    // The fatal text of a misuse, or empty when none was reported.
    template <typename F>
    std::string fatal_of(F&& misuse) {
        // Reports of an earlier probe in the same test are dropped first, so each probe starts
        // with none.
        reports.clear();
        try {
            // A fatal report throws FatalStop here, which lets the test go on to its next probe
            // after a misuse.
            misuse();
        } catch (const testkit::FatalStop& stop) {
            return stop.what();
        }
        return "";
    }
};

TEST_F(Memory, BlocksAreAlignedForAnyType) {
    std::vector<void*> blocks;
    // Sizes such as 1, 3 and 13 are no multiple of the alignment, so placing blocks directly
    // behind each other without rounding would fail here.
    for (std::size_t size : {1, 3, 8, 13, 100, 2000}) {
        blocks.push_back(Wmalloc(size));
        blocks.push_back(Wmallocp(size));
    }
    for (void* b : blocks) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % alignof(std::max_align_t), 0u);
        EXPECT_EQ(Wfree(b), 0);
    }
}

TEST_F(Memory, CountersFollowTheLiveBlocks) {
    char report[kMemoryReportSize];
    // The text is copied into a string because the same buffer is filled again by the later
    // reports.
    std::string start = memory_report(report);
    // rfind with position 0 is a prefix test. The amount after "rest" differs between machines, so
    // it is only parsed and required to be positive.
    EXPECT_EQ(start.rfind("data base memory : 0/0, rest : ", 0), 0u) << start;
    EXPECT_GT(std::stoll(start.substr(std::strlen("data base memory : 0/0, rest : "))), 0);

    void* p = Wmallocp(100);
    void* t = Wmalloc(50);
    // Only permanent bytes count here: 100 of the 150 held. The report shows both, permanent first
    // and then the total.
    EXPECT_EQ(memory_in_use(), 100);
    EXPECT_EQ(std::string(memory_report(report)).rfind("data base memory : 100/150, rest : ", 0), 0u);
    p = Wreallocp(p, 300);
    t = Wrealloc(t, 10);
    // Writes every byte of the grown block, so the new size is proved usable and not merely
    // counted. After both resizes the total is 300 + 10 = 310.
    std::memset(p, 1, 300);
    EXPECT_EQ(memory_in_use(), 300);
    EXPECT_EQ(std::string(memory_report(report)).rfind("data base memory : 300/310, rest : ", 0), 0u);
    EXPECT_EQ(Wfree(p), 0);
    EXPECT_EQ(Wfree(t), 0);
    EXPECT_EQ(std::string(memory_report(report)).rfind("data base memory : 0/0, rest : ", 0), 0u);
    EXPECT_TRUE(reports.errors.empty());
}

TEST_F(Memory, ResizeKeepsTheContents) {
    // A resize of null acts as a first allocation, for both kinds of block.
    char* p = static_cast<char*>(Wreallocp(nullptr, 16));
    std::strcpy(p, "permanent");
    // Growing from 16 bytes to a megabyte makes a move likely, and then the old bytes must be
    // copied along.
    p = static_cast<char*>(Wreallocp(p, 1 << 20));
    EXPECT_STREQ(p, "permanent");
    char* t = static_cast<char*>(Wrealloc(nullptr, 16));
    std::strcpy(t, "temporary");
    t = static_cast<char*>(Wrealloc(t, 1 << 20));
    EXPECT_STREQ(t, "temporary");
    Wfree(p);
    Wfree(t);
}

TEST_F(Memory, BudgetRefusesLargePermanentRequestsSilently) {
    memory_set_budget(2000);
    void* held = Wmallocp(1000);
    // 2000 - 1000 bytes held.
    EXPECT_EQ(memory_budget_left(), 1000);
    // 1000 + 1025 reaches the budget: refused, no message, nothing counted.
    EXPECT_EQ(Wmallocp(1025), nullptr);
    EXPECT_EQ(memory_in_use(), 1000);
    // Up to 1024 bytes is never checked, even past the budget.
    void* small = Wmallocp(1024);
    ASSERT_NE(small, nullptr);
    // 2000 - (1000 + 1024) = -24, so the remainder is signed and callers must expect it below
    // zero.
    EXPECT_EQ(memory_budget_left(), -24);
    Wfree(small);
    // Strictly below: 1000 + 999 fits, 1000 + 1000 does not.
    EXPECT_EQ(Wreallocp(held, 2000), nullptr);
    // The refused resize left the old block valid, so held can be passed again. From here on only
    // the returned pointer may be used.
    void* grown = Wreallocp(held, 1999);
    ASSERT_NE(grown, nullptr);
    // Shrinking and temporary blocks are never refused.
    void* shrunk = Wreallocp(grown, 1500);
    ASSERT_NE(shrunk, nullptr);
    // Fifty times the budget, yet granted, because only permanent blocks are held against it.
    void* temporary = Wmalloc(100000);
    ASSERT_NE(temporary, nullptr);
    EXPECT_TRUE(reports.errors.empty());
    Wfree(temporary);
    Wfree(shrunk);
    // Zero does not mean a budget of no bytes: it brings back a positive one that is at most what
    // heap_measure finds.
    memory_set_budget(0);
    EXPECT_GT(memory_budget(), 0);
    EXPECT_LE(memory_budget(), heap_measure());
}

TEST_F(Memory, MisuseIsFatal) {
    void* permanent = Wmallocp(8);   // serial 0
    void* temporary = Wmalloc(8);    // serial 1
    void* freed = Wmalloc(8);        // serial 2
    Wfree(freed);
    int local = 0;
    void* foreign = &local;
    // Points into a live block but was never handed out itself, so it must be treated like a
    // foreign address.
    char* inside = static_cast<char*>(temporary) + 4;

    // Nothing is allocated between the release and these probes, so the address cannot have been
    // handed out again and is still known as freed.
    EXPECT_EQ(fatal_of([&] { Wfree(freed); }), "Trying to free previously freed memory");
    EXPECT_EQ(fatal_of([&] { Wfree(foreign); }), "Trying to free not allocated or corrupted memory");
    EXPECT_EQ(fatal_of([&] { Wfree(inside); }), "Trying to free not allocated or corrupted memory");
    EXPECT_EQ(fatal_of([&] { Wfree(nullptr); }), "Trying to free not allocated or corrupted memory");
    EXPECT_EQ(fatal_of([&] { Wrealloc(freed, 4); }), "Trying to realloc previously freed memory");
    EXPECT_EQ(fatal_of([&] { Wrealloc(permanent, 4); }), "Trying to realloc (tmp) permanently allocated memory");
    EXPECT_EQ(fatal_of([&] { Wrealloc(foreign, 4); }), "Trying to realloc (tmp) not allocated or corrupted memory");
    // The number after # is the serial of the block: 2 for the freed one, 1 for the temporary one,
    // and -1 for an address that belongs to no block.
    EXPECT_EQ(fatal_of([&] { Wreallocp(freed, 4); }), "Trying to reallocp previously freed memory #2");
    EXPECT_EQ(fatal_of([&] { Wreallocp(temporary, 4); }), "Trying to reallocp temporary allocated memory#1");
    EXPECT_EQ(fatal_of([&] { Wreallocp(foreign, 4); }),
              "Trying to reallocp not allocated or corrupted memory #-1");

    // A header overwritten in front of a live block is corruption, named by the block's serial.
    char header[8];
    // The eight bytes in front of the block are saved first, since the block can be released at
    // the end only with its header restored.
    std::memcpy(header, static_cast<char*>(permanent) - 8, 8);
    std::memset(static_cast<char*>(permanent) - 8, 0x55, 8);
    EXPECT_EQ(fatal_of([&] { Wreallocp(permanent, 4); }),
              "Trying to reallocp not allocated or corrupted memory #0");
    // The blocks that took part are still what they were.
    EXPECT_EQ(memory_in_use(), 8);
    // The refused resize with the wrong call did not harm the temporary block, which is still
    // released normally.
    EXPECT_EQ(Wfree(temporary), 0);
    // Mended and released, so that no permanent byte is left counted for the tests after this one.
    std::memcpy(static_cast<char*>(permanent) - 8, header, 8);
    EXPECT_EQ(Wfree(permanent), 0);
    EXPECT_EQ(memory_in_use(), 0);
}

TEST_F(Memory, AddressLeftByAMovingResizeCountsAsFreed) {
    void* block = Wmalloc(16);
    void* blocker = Wmalloc(16);  // makes an in-place growth unlikely
    void* moved = Wrealloc(block, 1 << 20);
    ASSERT_NE(moved, nullptr);
    // If the block grew in place, its address is still live. The probe would then really free it,
    // and the release of moved below would be the misuse.
    if (moved != block) {
        EXPECT_EQ(fatal_of([&] { Wfree(block); }), "Trying to free previously freed memory");
    }
    EXPECT_EQ(Wfree(moved), 0);
    EXPECT_EQ(Wfree(blocker), 0);
}

TEST_F(Memory, ImpossibleRequestsReportNoMoreMemory) {
    // Passes the budget below but cannot be had.
    std::size_t huge = static_cast<std::size_t>(-1) / 2 - 8;
    EXPECT_EQ(Wmalloc(huge), nullptr);
    EXPECT_EQ(reports.last_error(), "Wmalloc(" + std::to_string(huge) + ") : No more memory !");
    // With a 64-bit size, huge is INT64_MAX - 8 and so strictly below this budget. The request
    // gets as far as the heap and fails there with a message, unlike a refusal by the budget,
    // which is silent.
    memory_set_budget(INT64_MAX);
    EXPECT_EQ(Wmallocp(huge), nullptr);
    EXPECT_EQ(reports.last_error(), "Wmallocp: No more memory !");
    void* block = Wmalloc(10);
    EXPECT_EQ(Wrealloc(block, huge), nullptr);
    EXPECT_EQ(reports.last_error(), "Wrealloc: unable to increase size from 10 to " + std::to_string(huge) + ".");
    void* permanent = Wmallocp(10);
    EXPECT_EQ(Wreallocp(permanent, huge), nullptr);
    EXPECT_EQ(reports.last_error(), "Wreallocp: unable to increase size from 10 to " + std::to_string(huge) + ".");
    // The old blocks stay valid, of their kind.
    EXPECT_EQ(Wfree(block), 0);
    EXPECT_EQ(Wfree(permanent), 0);
    EXPECT_EQ(memory_in_use(), 0);
}

// Storage tests need the allocator's resets, budget and captured reports, so they share its
// fixture.
class Dynamic : public Memory {};

TEST_F(Dynamic, GrowsByTheIncrementAndKeepsOffsets) {
    DYNAMIC_STORAGE* s = dyn_create(128);
    ASSERT_NE(s, nullptr);
    // A request for 0 bytes takes nothing and returns the offset where the next one will start, so
    // the following call gets 0 as well.
    EXPECT_EQ(dyn_alloc(s, 0), 0);
    EXPECT_EQ(dyn_alloc(s, 1), 0);
    // One byte is rounded up to 4, which keeps every offset a multiple of four.
    EXPECT_EQ(s->used, 4);
    EXPECT_EQ(dyn_alloc(s, 0), 4);
    std::vector<int> offsets;
    const char* words[] = {"alpha", "be", "gamma-delta", "", "epsilon"};
    // With its NUL and the rounding, each round of five words takes 8 + 4 + 12 + 4 + 8 = 36 bytes.
    // Four rounds pass 128, so the storage grows while earlier offsets must stay good.
    for (int i = 0; i < 20; ++i) offsets.push_back(dyn_add_string(s, words[i % 5]));
    for (int off : offsets) EXPECT_EQ(off % 4, 0);
    int big = dyn_alloc(s, 10);
    EXPECT_EQ(s->capacity % 128, 0);
    EXPECT_GE(s->capacity, s->used);
    // Together with the two checks above: the capacity is the smallest multiple of the increment
    // that holds the used bytes.
    EXPECT_LT(s->capacity - s->used, 128);
    for (int i = 0; i < 20; ++i) EXPECT_STREQ(dyn_access(s, offsets[i]), words[i % 5]);
    EXPECT_NE(dyn_access(s, big), nullptr);
    dyn_shrink(s);
    EXPECT_EQ(s->capacity, s->used);
    EXPECT_STREQ(dyn_access(s, offsets[19]), "epsilon");
    int after = dyn_add_string(s, "x");
    // After the shrink there is no room left, so one increment is added to the exact size: 160
    // becomes 288. The capacity need not be a multiple of 128 any more.
    EXPECT_EQ(s->capacity, after + 128);
    dyn_free(s);
    EXPECT_EQ(memory_in_use(), 0);
    EXPECT_TRUE(reports.errors.empty());
}

TEST_F(Dynamic, TwoHundredBytesIntoOneHundredTwentyEight) {
    DYNAMIC_STORAGE* s = dyn_create(128);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(dyn_alloc(s, 100), 0);
    EXPECT_EQ(dyn_alloc(s, 100), 100);
    // 200 bytes need a second step of 128.
    EXPECT_EQ(s->capacity, 256);
    EXPECT_EQ(dyn_alloc(s, 300), 200);  // several steps at once
    // 200 + 300 = 500 bytes, so 256 has to grow by two steps in one call.
    EXPECT_EQ(s->capacity, 512);
    dyn_free(s);
}

TEST_F(Dynamic, AccessOutsideTheUsedBytes) {
    DYNAMIC_STORAGE* s = dyn_create(16);
    dyn_alloc(s, 8);
    EXPECT_NE(dyn_access(s, 7), nullptr);
    // A negative offset gives null without a report, while one past the used bytes is reported.
    EXPECT_EQ(dyn_access(s, -1), nullptr);
    EXPECT_TRUE(reports.errors.empty());
    // Offset 8 lies inside the capacity of 16; the limit is the used size, not the capacity.
    EXPECT_EQ(dyn_access(s, 8), nullptr);
    EXPECT_EQ(reports.errors, std::vector<std::string>{"Dynamic storage: trying to access unallocated memory\n"});
    dyn_free(s);
}

TEST_F(Dynamic, RefusedGrowthAndCreation) {
    memory_set_budget(3000);
    EXPECT_EQ(dyn_create(5000), nullptr);
    EXPECT_EQ(reports.errors, std::vector<std::string>{"Dynamic storage: no more memory\n"});
    // A failed creation gives back whatever it had already taken.
    EXPECT_EQ(memory_in_use(), 0);
    reports.clear();
    DYNAMIC_STORAGE* s = dyn_create(1000);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(dyn_alloc(s, 1000), 0);
    EXPECT_EQ(dyn_alloc(s, 1000), 1000);  // 2000 bytes: still below the budget
    // 3000 bytes would reach the budget, which must stay strictly above what is held.
    EXPECT_EQ(dyn_alloc(s, 1000), -1);
    EXPECT_EQ(reports.errors,
              std::vector<std::string>{"Dynamic storage: no more memory, could not expand from 2000 to 3000 bytes\n"});
    // The refused growth leaves the storage usable at its old size.
    EXPECT_EQ(s->used, 2000);
    dyn_free(s);
    EXPECT_EQ(dyn_create(0), nullptr);
}

TEST(NameTable, FirstExactMatchElseTheEndValue) {
    // The entry with a null name ends the table, and its value, here -7, is what a failed lookup
    // returns. "PU" stands twice to show that the first one wins.
    const NAME_TABLE_ENTRY table[] = {{1, "PU"}, {2, "PD"}, {3, "pu"}, {4, "PU"}, {-7, nullptr}};
    EXPECT_EQ(name_table_lookup(table, "PU"), 1);
    EXPECT_EQ(name_table_lookup(table, "pu"), 3);
    // Names are compared exactly: a trailing blank is not trimmed.
    EXPECT_EQ(name_table_lookup(table, "PD "), -7);
    EXPECT_EQ(name_table_lookup(table, ""), -7);
    EXPECT_EQ(name_table_lookup(table, nullptr), -7);
}

}  // namespace

// The block list of the store: first fit, splitting, merging, typed blocks and their release.

#include "programs/curvemill/store.h"

#include <gtest/gtest.h>

#include "programs/curvemill/tests/fixture.h"

namespace curvemill {
namespace {

// Checks the block list through the addresses, links and texts it gives back. A block of n cells
// takes up n + 1, since a header cell stands before the next block, so addresses can be worked out
// by hand. Typed blocks keep their type in cell 0 and refer to others by offsets from their own
// address, which releasing an entity follows. Releasing merges free neighbours until the store is
// one free block again.
TEST(StoreAllocation, FirstFitSplitsAndTakesSmallRestsWhole) {
    Store s;
    EXPECT_EQ(s.allocate(41), 1);
    EXPECT_EQ(s.next_of(1), 43);  // the next free block's header is cell 42
    EXPECT_TRUE(s.is_free(43));
    EXPECT_EQ(s.free_cells(), kStoreFree - 42);
    const int b = s.allocate(10);
    EXPECT_EQ(b, 43);
    EXPECT_EQ(s.next_of(b), 54);
    // A rest of 3 cells or fewer is never split off.
    Store whole;
    // The rest counts its header: here 3 cells are left and go to the caller too. With kStoreFree
    // - 4 the rest is 4, one header and 3 free cells.
    EXPECT_EQ(whole.allocate(kStoreFree - 3), 1);
    EXPECT_EQ(whole.next_of(1), kStoreCells);
    EXPECT_EQ(whole.free_cells(), 0);
    Store split;
    EXPECT_EQ(split.allocate(kStoreFree - 4), 1);
    EXPECT_EQ(split.free_cells(), 3);
    // Too large for a fresh store, and nothing but a positive request.
    Store fresh;
    EXPECT_EQ(fresh.allocate(kStoreFree + 1), 0);
    EXPECT_EQ(fresh.allocate(kStoreFree), 1);
    EXPECT_EQ(Store().allocate(0), 0);
}

TEST(StoreAllocation, ReleasedNeighboursMergeInEitherOrder) {
    for (bool lower_first : {true, false}) {
        Store s;
        // The blocks start at 1, 22 and 43. While c is in use, the merged block cannot grow into
        // the free end of the store.
        const int a = s.allocate(20), b = s.allocate(20), c = s.allocate(20);
        s.release(lower_first ? a : b);
        s.release(lower_first ? b : a);
        EXPECT_TRUE(s.is_free(a));
        EXPECT_FALSE(s.is_block(b));  // merged into a, header and all
        EXPECT_EQ(s.next_of(a), c);
        EXPECT_EQ(s.previous_of(c), a);
        // 20 cells of a, the header between the two, and 20 cells of b.
        EXPECT_EQ(s.cells_of(a), 41);
        // The freed room is found first again.
        EXPECT_EQ(s.allocate(41), a);
        s.release(c);
        s.release(a);
        EXPECT_EQ(s.free_cells(), kStoreFree);
        EXPECT_EQ(s.next_of(1), kStoreCells);
    }
}

TEST(StoreTypes, TypedBlocksAndTheirRelease) {
    testkit::ConsoleCapture console;
    Store s;
    const int arc = s.allocate_type(kArc);
    EXPECT_EQ(arc, 1);
    EXPECT_EQ(s.type_at(arc), kArc);
    const int placement = s.allocate_type(kPlacement);
    s.cell(arc + 7) = static_cast<float>(placement - arc);
    const int line = s.allocate_type(kLine);
    // A composite owning the arc's neighbour line: released with its components.
    const int comp = s.allocate(composite_cells(1));
    // The size of a composite depends on its component count, so it is allocated by cells and its
    // type is written by hand; allocate_type refuses type 15.
    s.cell(comp) = kComposite;
    s.cell(comp + 3) = 1;
    s.cell(comp + 4) = static_cast<float>(line - comp);  // a line below: never produced by the reader
    s.release_entity(arc);  // the arc and its placement
    EXPECT_TRUE(s.is_free(arc));
    // The line follows directly only if the placement between them was released and merged too.
    EXPECT_EQ(s.next_of(arc), line);
    s.release_entity(arc);  // already free: nothing happens
    EXPECT_TRUE(s.is_free(arc));
    // A composite in a composite is refused.
    Store t;
    const int outer = t.allocate(composite_cells(1));
    t.cell(outer) = kComposite;
    t.cell(outer + 3) = 1;
    const int inner = t.allocate(composite_cells(1));
    t.cell(inner) = kComposite;
    t.cell(outer + 4) = static_cast<float>(inner - outer);
    EXPECT_NE(stop_text(console, [&] { t.release_entity(outer); }).find("Composite curve @1 in a composite curve @1"),
              std::string::npos);
}

TEST(StoreTypes, FatalTexts) {
    testkit::ConsoleCapture console;
    Store s;
    const int a = s.allocate_type(kLine);
    struct Case {
        std::function<void()> action;
        std::string text;
    };
    // The actions run later, in this order, on one store. The one that writes 99 into the type
    // cell has to come last, because check_type expects to find 27 there.
    const std::vector<Case> cases = {
        {[&] { s.type_at(0); }, " Fatal error in btbtyp : \n Invalid address: 0\n Program terminated.\n"},
        {[&] { s.check_type(a, kArc); }, " Fatal error in chktpb : \n Bloc type 27 <> 14\n Program terminated.\n"},
        {[&] { s.release(a + 1); }, " Fatal error in dbxlib : \n Invalid address: 2\n Program terminated.\n"},
        {[&] { s.allocate_type(kComposite); }, " Fatal error in alltyp : \n type 15 unknown\n Program terminated.\n"},
        {[&] {
             s.cell(a) = 99;
             s.release_entity(a);
         },
         " Fatal error in libblc : \n type 99 unknown @1\n Program terminated.\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(stop_text(console, c.action), c.text);
    Store full;
    // This leaves 10 cells, 9 of them after the header, too few for the 41 of a revolution
    // surface. Where allocate returns 0, allocate_type stops.
    full.allocate(kStoreFree - 10);
    EXPECT_EQ(stop_text(console, [&] { full.allocate_type(kRevolution); }),
              " Fatal error in alltyp : \n Not enough memory for type 11 (41)\n Program terminated.\n");
}

TEST(StoreTypes, MergeOfBlocksThatAreNotNeighboursStops) {
    testkit::ConsoleCapture console;
    Store s;
    const int a = s.allocate(10);
    s.allocate(10);
    const int c = s.allocate(10);
    // The blocks start at 1, 12 and 23, so merging a with c would swallow the one at 12, which is
    // still in use.
    EXPECT_THROW(s.merge(a, c), tvk::ProgramStop);
    EXPECT_NE(console.text().find("CATBLC - blocs 1 23 non-contiguous"), std::string::npos) << console.text();
}

TEST(StoreText, BlocksGoOutAndComeBack) {
    testkit::TempDir dir;
    testkit::ConsoleCapture console;
    Store s;
    const int comp = s.allocate(composite_cells(2));
    s.cell(comp) = kComposite;
    s.cell(comp + 2) = 4.5f;
    s.cell(comp + 3) = 2;
    for (int k = 4; k < composite_cells(2); ++k) s.cell(comp + k) = 0.25f * static_cast<float>(k);
    const int arc = s.allocate_type(kArc);
    // Fractions such as 1/3 are not exact in decimal, so the text must carry enough digits to give
    // back the identical float.
    for (int k = 1; k < 8; ++k) s.cell(arc + k) = 1.0f / static_cast<float>(k);
    const std::string path = dir.file("blocks.txt");
    ASSERT_EQ(tvk::unit_open_text(7, path), 0);
    s.write_block(7, comp);
    s.write_block(7, arc);
    ASSERT_EQ(tvk::unit_rewind(7), 0);
    Store t;
    const int c2 = t.allocate(composite_cells(2));
    const int a2 = t.allocate_type(kArc);
    std::string line;
    // The caller takes the type line first, and read_block goes on from there. Blocks come back in
    // the order they were written.
    tvk::unit_read_line(7, line);
    EXPECT_EQ(line, " 15");
    t.read_block(7, c2, kComposite);
    tvk::unit_read_line(7, line);
    t.read_block(7, a2, kArc);
    for (int k = 0; k < composite_cells(2); ++k) EXPECT_EQ(t.cell(c2 + k), s.cell(comp + k)) << k;
    for (int k = 0; k < 8; ++k) EXPECT_EQ(t.cell(a2 + k), s.cell(arc + k)) << k;
    // A block of another type is refused.
    ASSERT_EQ(tvk::unit_rewind(7), 0);
    tvk::unit_read_line(7, line);
    EXPECT_THROW(t.read_block(7, a2, kArc), tvk::ProgramStop);
    EXPECT_NE(console.text().find("Expected type 14, read 15"), std::string::npos);
    tvk::unit_close(7);
}

TEST(StoreText, DumpShowsTheListInOrder) {
    testkit::ConsoleCapture console;
    Store s;
    const int a = s.allocate(2);
    s.cell(a) = 7.5f;
    s.dump("*short");
    // Each row shows a block's address, its previous and next addresses with 0 for none, and a
    // star unless it is free. Two cells and a header put the second block at 4; 5000 is the end
    // mark.
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"Pile *short :", "   1 :     0     4*", "   4 :     1  5000 ",
                                                         "5000 :     4     0*", "Fin de pile"}));
    console.clear();
    s.dump_block(a);
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"   1 :     0     4*", "   1 :      7.50", "   2 :      0.00"}));
}

TEST(StoreProgram, ResetEmptiesTheProgramStore) {
    int a = 0;
    // The program's store keeps its blocks between calls, so getting address 1 again proves that
    // the reset dropped the first arc. The final reset leaves nothing behind for other tests.
    alltyp(kArc, a);
    EXPECT_EQ(a, 1);
    reset_store();
    EXPECT_FALSE(srfrtab().is_set_up());
    alltyp(kArc, a);
    EXPECT_EQ(a, 1);
    reset_store();
}

}  // namespace
}  // namespace curvemill

// The surface and curve store `srfrtab`: 5000 single-precision cells holding arcs, lines, placements,
// composite curves and surfaces as typed blocks on a first-fit block list.
//
// Cells are numbered 0 to 5000; an address is a cell number. A block at address a holds the cells a
// up to next - 2, where next is the address of the following block; cell a - 1 is its header. The
// header's two links (previous block, next block; the sign of next tells the state: positive free,
// 0 or negative used) are kept beside the cells. Block 1 is the first block, block 5000 the end
// marker, always used, with next 0.
//
// Typed blocks (S(k) is cell k, a the block address):
//   type 14 arc          8 cells   S(a+1) S(a+2) angle range, S(a+3) radius, S(a+4..6) centre,
//                                  S(a+7) reference of its placement (0 none)
//   type 27 line         9 cells   S(a+1) S(a+2) range, S(a+3..5) first point, S(a+6..8) second
//   type 40 placement   13 cells   3 x 3 matrix column by column (row i, column j in S(a+i+3(j-1))),
//                                  translation in S(a+10..12)
//   type 15 composite   3n+4 cells S(a+1) 0, S(a+2) total length, S(a+3) n; component k in the three
//                                  cells from a+4+3(k-1): reference, type, accumulated length
//   type 13 ruled       10 cells   S(a+1) caller's value, S(a+2..5) the two ranges, S(a+6) S(a+7)
//                                  references of the curves, S(a+8) S(a+9) two integers of the file
//   type 11 revolution  41 cells   S(a+1) caller's value, S(a+2..3) profile range, S(a+4..5) two
//                                  reals of the file, S(a+6..8) axis point, S(a+9..11) direction,
//                                  S(a+12..14) point of angle 0, S(a+15..26) inverse and S(a+27..38)
//                                  direct axis frame, S(a+39) profile type, S(a+40) its reference
// A reference is the referenced block's address minus the referring block's; one of 0 or below names
// the reader's curve buffer and holds minus the buffered curve's type.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace curvemill {

inline constexpr int kStoreCells = 5000;  // the end marker's address
inline constexpr int kStoreFree = 4998;   // cells free in a fresh store

// Entity types of the store.
enum : int {
    kRevolution = 11,
    kRuled = 13,
    kArc = 14,
    kComposite = 15,
    kLine = 27,
    kPlacement = 40,
};

// Cells of a block of the type; 0 for a type the table does not size (the composite's size depends on
// its count). The composite's size is 3n + 4.
int block_cells(int type);
inline constexpr int composite_cells(int n) { return 3 * n + 4; }

class Store {
public:
    // Cell k; a cell outside 0..5000 is a fatal stop of the caller's routine.
    float& cell(int k);
    float cell(int k) const;

    void setup();                    // sraini: block 1 free up to the end marker
    int allocate(int cells);         // dbxall: first fit; 0 when no free block is large enough
    void release(int address);       // dbxlib: free the block and merge it with free neighbours
    void merge(int p, int q);        // CATBLC: two neighbouring blocks into the lower one
    int allocate_type(int type);     // alltyp: a block of the type's size with the type in its first cell
    void release_entity(int address);     // libblc: the entity and everything it alone owns
    void release_simple(int address);     // lbcsmp: an arc with its placement, or a line
    void release_composite(int address);  // lbccmp: a composite and its components
    int type_at(int address) const;       // btbtyp
    void check_type(int address, int type) const;  // chktpb

    bool is_set_up() const { return set_up_; }
    bool is_block(int address) const;  // an address on the block list
    bool is_free(int address) const;   // a block on the list that is free
    int next_of(int address) const;    // the following block's address (0 after the end marker)
    int previous_of(int address) const;
    int cells_of(int address) const;   // the block's cells: next - address - 1
    int free_cells() const;            // the cells of every free block

    void write_block(int unit, int address) const;           // ecrblc
    void read_block(int unit, int address, int type);        // libloc
    void dump(std::string_view name) const;                  // pildmp
    void dump_block(int address) const;                      // blcdmp

private:
    void line_of(int address) const;
    std::array<float, kStoreCells + 1> cells_{};     // the cells
    std::array<std::int16_t, kStoreCells + 1> previous_{};  // previous block of the block at an address
    std::array<std::int16_t, kStoreCells + 1> next_{};      // next block; positive free, 0 or below used
    bool set_up_ = false;                             // the initialisation flag
};

// The program's store, and its reset (tests): the store becomes empty and not set up.
Store& srfrtab();
void reset_store();

// The system's faces over the program's store.
void sraini();
void srbini();
void dbxall(int cells, int& address);
void dbxlib(int address);
void CATBLC(int p, int q);
void alltyp(int type, int& address);
void libblc(int address);
void lbcsmp(int address);
void lbccmp(int address);
int btbtyp(int address);
void chktpb(int address, int type);
void ecrblc(int unit, int address);
void libloc(int unit, int address, int type);
void pildmp(std::string_view name);
void blcdmp(int address);

}  // namespace curvemill

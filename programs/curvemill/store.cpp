// The surface and curve store: block list, typed blocks and their text form. Layouts: see store.h.

#include "programs/curvemill/store.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/errfuns.h"
#include "foundation/unitio.h"
#include "foundation/modstate.h"

namespace curvemill {
namespace {

// A whole number held in a cell; a cell that holds none (not finite, beyond the int range) is damage.
int whole(float value, std::string_view routine) {
    // The limit of 1e9 keeps the cast within the range of int. A fraction is cut off: 9.7 gives 9.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e9f) fatal_error(routine, "Invalid cell value");
    return static_cast<int>(value);
}

}  // namespace

// Sizes include cell 0, which holds the type. A composite gives 0 like an unknown type, since its
// size depends on its count; callers that accept composites must treat them first.
int block_cells(int type) {
    switch (type) {
    case kRevolution: return 41;
    case kRuled: return 10;
    case kArc: return 8;
    case kLine: return 9;
    case kPlacement: return 13;
    default: return 0;
    }
}

// The check covers the array alone, not whether k lies in an allocated block. Both 0 and
// kStoreCells are accepted.
float& Store::cell(int k) {
    if (k < 0 || k > kStoreCells) fatal_error("srfrtab", "Invalid address: %", {k});
    return cells_[static_cast<std::size_t>(k)];
}

float Store::cell(int k) const {
    if (k < 0 || k > kStoreCells) fatal_error("srfrtab", "Invalid address: %", {k});
    return cells_[static_cast<std::size_t>(k)];
}

// The blocks form a chain through next_, whose sign holds the state: positive for free, negative
// for used, 0 for the end marker. At first a single free block runs from 1 to the marker at
// kStoreCells.
void Store::setup() {
    cells_.fill(0.0f);
    previous_.fill(0);
    next_.fill(0);
    previous_[1] = 0;
    next_[1] = kStoreCells;  // free
    previous_[kStoreCells] = 1;
    next_[kStoreCells] = 0;  // used, the end
    set_up_ = true;
}

int Store::next_of(int address) const { return std::abs(next_[static_cast<std::size_t>(address)]); }
int Store::previous_of(int address) const { return previous_[static_cast<std::size_t>(address)]; }
// One slot before the next block is never counted: a block at 1 whose next is 10 has 8 cells, 1 to
// 8.
int Store::cells_of(int address) const { return next_of(address) - address - 1; }

// The chain is walked from its start, because an address inside a block looks like any other
// number. The end marker counts as a block here, so callers must exclude it themselves.
bool Store::is_block(int address) const {
    if (!set_up_ || address < 1 || address > kStoreCells) return false;
    for (int a = 1; a != 0; a = next_of(a))
        if (a == address) return true;
    return false;
}

bool Store::is_free(int address) const { return is_block(address) && next_[static_cast<std::size_t>(address)] > 0; }

// This is the sum over all gaps; a single allocation of that size can still fail when the free
// space is split.
int Store::free_cells() const {
    int total = 0;
    if (!set_up_) return kStoreFree;
    for (int a = 1; a != 0; a = next_of(a))
        if (next_[static_cast<std::size_t>(a)] > 0) total += cells_of(a);
    return total;
}

// First fit from the low end, with the store set up on first use. Returns 0 for a request below 1
// or when no gap is large enough. The cells are not cleared and keep what an earlier block left in
// them.
int Store::allocate(int cells) {
    if (!set_up_) setup();
    if (cells < 1) return 0;
    int a = 1;
    for (;;) {
        int link = next_[static_cast<std::size_t>(a)];
        if (link > 0) {
            int available = link - a - 1;
            if (available >= cells) break;
            a = link;
        } else {
            if (link == 0) return 0;  // the end marker: the store is full
            a = -link;
        }
    }
    const int b = next_of(a);
    const int available = b - a - 1;
    // "a rest of 3 cells or fewer is never split off"
    const int taken = available - cells > 3 ? cells : available;
    // When the whole gap is taken, a + taken + 1 is the old next block, so only the sign changes.
    // Links are cast to 16 bits, so addresses must stay below 32768.
    next_[static_cast<std::size_t>(a)] = static_cast<std::int16_t>(-(a + taken + 1));
    if (taken < available) {
        const int c = a + taken + 1;
        previous_[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(a);
        next_[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(b);
        previous_[static_cast<std::size_t>(b)] = static_cast<std::int16_t>(c);
    }
    return a;
}

// Frees this block alone; blocks it refers to stay allocated, and release_entity is the call that
// follows the references.
void Store::release(int p) {
    // A damaged reference must not free what is no block.
    if (p == kStoreCells || !is_block(p)) fatal_error("dbxlib", "Invalid address: %", {p});
    next_[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(next_of(p));
    const int q = next_of(p);
    // The following block has to be merged first. Once p is absorbed by the block before it, q's
    // back link no longer names p, and merge would stop the program as non-contiguous.
    if (q != 0 && next_[static_cast<std::size_t>(q)] > 0) merge(p, q);
    const int before = previous_of(p);
    if (before != 0 && next_[static_cast<std::size_t>(before)] > 0) merge(before, p);
}

// The arguments may come in either order. The lower block survives with its own state, and the
// higher address leaves the chain: blocks 1 to 10 and 10 to 24 of 8 and 13 cells become one of 22.
void Store::merge(int p, int q) {
    if (p == q) return;
    const int lo = p < q ? p : q;
    const int hi = p < q ? q : p;
    if (next_of(lo) != hi || previous_of(hi) != lo) {
        const tvk::WriteItem items[] = {std::string_view("CATBLC - blocs "), lo, hi, std::string_view(" non-contiguous")};
        tvk::console_free(items);
        tvk::program_stop();
    }
    const int after = next_of(hi);
    const bool free = next_[static_cast<std::size_t>(lo)] > 0;
    next_[static_cast<std::size_t>(lo)] = static_cast<std::int16_t>(free ? after : -after);
    if (after != 0) previous_[static_cast<std::size_t>(after)] = static_cast<std::int16_t>(lo);
}

// Only the type cell is written; the caller must fill the others, which may hold old values.
// Unlike allocate, a full store stops the run instead of returning 0.
int Store::allocate_type(int type) {
    const int size = block_cells(type);
    if (size == 0) fatal_error("alltyp", "type % unknown", {type});
    const int a = allocate(size);
    if (a == 0) fatal_error("alltyp", "Not enough memory for type % (%)", {type, size});
    cells_[static_cast<std::size_t>(a)] = static_cast<float>(type);
    return a;
}

// Only the range of the address is checked. An address inside a block passes, and whatever its
// cell holds is taken as the type.
int Store::type_at(int address) const {
    if (address <= 0 || address > kStoreCells) fatal_error("btbtyp", "Invalid address: %", {address});
    return whole(cells_[static_cast<std::size_t>(address)], "btbtyp");
}

void Store::check_type(int address, int type) const {
    const int found = type_at(address);
    if (found != type) fatal_error("chktpb", "Bloc type % <> %", {found, type});
}

// A curve that a surface owns: a composite with its components, else an arc or a line.
void Store::release_entity(int a) {
    if (!is_block(a)) fatal_error("libblc", "Invalid address: %", {a});
    // Releasing a block that still heads a free area does nothing. If it was merged into the block
    // below, it is no longer a block and the check above stops the run.
    if (is_free(a)) return;
    const int type = type_at(a);
    // Owned references are offsets from a. One of 0 or below means a buffer curve, which has no
    // block to release.
    auto owned = [&](int k) { return whole(cell(a + k), "libblc"); };
    auto release_curve = [&](int at) {
        if (type_at(at) == kComposite) release_composite(at);
        else release_simple(at);
    };
    switch (type) {
    case kRevolution:
        if (owned(40) > 0) release_curve(a + owned(40));
        break;
    case kRuled:
        if (owned(6) > 0) release_curve(a + owned(6));
        if (owned(7) > 0) release_curve(a + owned(7));
        break;
    case kArc:
        if (owned(7) > 0) release_entity(a + owned(7));
        break;
    // release_composite frees the block itself, so this must return rather than reach the release
    // at the end.
    case kComposite: release_composite(a); return;
    case kPlacement:
    case kLine: break;  // a line owns nothing
    default: fatal_error("libblc", "type % unknown @%", {type, a});
    }
    release(a);
}

// An arc takes the longer way through release_entity because its placement block must go with it.
void Store::release_simple(int a) {
    const int type = type_at(a);
    if (type == kArc) release_entity(a);
    else if (type == kLine) release(a);
    else fatal_error("lbcsmp", "Unknown simple curve type: %", {type});
}

void Store::release_composite(int a) {
    const int n = whole(cell(a + 3), "lbccmp");
    for (int k = 1; k <= n; ++k) {
        const int c = a + 4 + 3 * (k - 1);
        const int ref = whole(cell(c), "lbccmp");
        // A buffer curve occupies no block, so its entry is skipped.
        if (ref <= 0) continue;
        if (type_at(a + ref) == kComposite) fatal_error("lbccmp", "Composite curve @% in a composite curve @%", {k, a});
        release_simple(a + ref);
    }
    release(a);
}

namespace {

// The cells a block of the type holds, from its type cell (and the count of a composite).
int stored_cells(const Store& store, int a, int type) {
    if (type == kComposite) {
        const float n = store.cell(a + 3);
        // The count is checked while still a float, because converting one outside the int range
        // is undefined.
        if (!std::isfinite(n) || n < 1 || n > kStoreFree) fatal_error("ecrblc", "Invalid composite @%", {a});
        return composite_cells(static_cast<int>(n));
    }
    const int size = block_cells(type);
    if (size == 0) fatal_error("ecrblc", "type % unknown @%", {type, a});
    return size;
}

}  // namespace

// Writes two records: the type alone, then all the cells, whose first value is the type again.
// read_block reads only the second, so its caller must already have read the type.
void Store::write_block(int unit, int a) const {
    const int type = type_at(a);
    const int n = stored_cells(*this, a, type);
    std::vector<tvk::WriteItem> items;
    for (int k = 0; k < n; ++k) items.emplace_back(cell(a + k));
    const tvk::WriteItem head[] = {type};
    if (tvk::unit_write_free(unit, head) != 0 || tvk::unit_write_free(unit, items) != 0)
        fatal_error("ecrblc", "Error writing to file on unit %", {unit});
}

void Store::read_block(int unit, int a, int type) {
    int n = block_cells(type);
    if (type == kComposite) {
        // The count is the fourth value of the cells line.
        float head[4] = {};
        const tvk::ReadItem items[] = {&head[0], &head[1], &head[2], &head[3]};
        // The four values are only a preview; the step back lets the full read below start at the
        // same line. It goes back one line, so the four must stand on one.
        if (tvk::unit_read_values(unit, items) != 0 || tvk::unit_backspace(unit) != 0)
            fatal_error("libloc", "Read error on unit %", {unit});
        if (!std::isfinite(head[3]) || head[3] < 1 || head[3] > kStoreFree || head[3] != std::floor(head[3]))
            fatal_error("libloc", "Invalid composite count on unit %", {unit});
        n = composite_cells(static_cast<int>(head[3]));
    }
    if (n == 0) fatal_error("libloc", "type % unknown", {type});
    // The caller allocated the block: the cells must fit it.
    if (is_free(a) || !is_block(a) || cells_of(a) < n) fatal_error("libloc", "Block @% too small for % cells", {a, n});
    // Values go to a temporary first, so the block changes only after the whole record has been
    // read and checked.
    std::vector<float> values(static_cast<std::size_t>(n));
    std::vector<tvk::ReadItem> items;
    for (float& v : values) items.emplace_back(&v);
    if (tvk::unit_read_values(unit, items) != 0) fatal_error("libloc", "Read error on unit %", {unit});
    for (float v : values)
        if (!std::isfinite(v)) fatal_error("libloc", "Read error on unit %", {unit});
    if (values[0] != static_cast<float>(type)) fatal_error("libloc", "Expected type %, read %", {type, whole(values[0], "libloc")});
    for (int k = 0; k < n; ++k) cells_[static_cast<std::size_t>(a + k)] = values[static_cast<std::size_t>(k)];
}

void Store::line_of(int a) const {
    const bool used = next_[static_cast<std::size_t>(a)] <= 0;
    const tvk::WriteItem items[] = {a, std::string_view(" :"), previous_of(a), next_of(a),
                                    std::string_view(used ? "*" : " ")};
    tvk::console_formatted("(i4,a,2i6,a)", items);
}

void Store::dump_block(int a) const {
    if (!is_block(a)) fatal_error("blcdmp", "Invalid address: %", {a});
    line_of(a);
    if (next_[static_cast<std::size_t>(a)] > 0) return;
    // The last index is next - 2, which leaves out the uncounted slot before the next block. For
    // the end marker, whose next is 0, the loop does not run.
    for (int k = a; k <= next_of(a) - 2; ++k) {
        const tvk::WriteItem items[] = {k, std::string_view(" :"), cells_[static_cast<std::size_t>(k)]};
        tvk::console_formatted("(i4,a,f10.2)", items);
    }
}

void Store::dump(std::string_view name) const {
    tvk::console_line("Pile " + std::string(name) + " :");
    // A name that begins with "*" gives one line per block; other names, the empty one included,
    // also list the cells of used blocks.
    const bool detailed = name.empty() || name[0] != '*';
    // Before setup there is no chain to follow, so the walk starts at 0 and prints no block.
    // Otherwise it includes the end marker.
    for (int a = set_up_ ? 1 : 0; a != 0; a = next_of(a)) {
        if (detailed) {
            tvk::console_line("************");
            dump_block(a);
        } else {
            line_of(a);
        }
    }
    tvk::console_line("Fin de pile");
}

namespace {
Store program_store;
}

Store& srfrtab() { return program_store; }
void reset_store() { program_store = Store(); }

// Setting up again drops all blocks, so addresses obtained earlier no longer name one.
void sraini() { srfrtab().setup(); }
void srbini() {}  // the size table is constant
// A full store is reported by an address of 0, which the caller must test; alltyp stops the run
// instead.
void dbxall(int cells, int& address) { address = srfrtab().allocate(cells); }
void dbxlib(int address) { srfrtab().release(address); }
void CATBLC(int p, int q) { srfrtab().merge(p, q); }
void alltyp(int type, int& address) { address = srfrtab().allocate_type(type); }
void libblc(int address) { srfrtab().release_entity(address); }
void lbcsmp(int address) { srfrtab().release_simple(address); }
void lbccmp(int address) { srfrtab().release_composite(address); }
int btbtyp(int address) { return srfrtab().type_at(address); }
void chktpb(int address, int type) { srfrtab().check_type(address, type); }
void ecrblc(int unit, int address) { srfrtab().write_block(unit, address); }
void libloc(int unit, int address, int type) { srfrtab().read_block(unit, address, type); }
void pildmp(std::string_view name) { srfrtab().dump(name); }
void blcdmp(int address) { srfrtab().dump_block(address); }

}  // namespace curvemill

namespace {
// The constant exists so that the registration runs during static initialisation.
const bool state_registered =
    tvk::register_module_state("programs/curvemill/store", curvemill::reset_store, tvk::ResetOrder::program);
}  // namespace

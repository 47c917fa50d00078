// The point hash set; see htable.h for the key and bucket rule and the two lookups.
#include "programs/plungemill/htable.h"
#include "foundation/modstate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

namespace plunge {
namespace {

float g_tolerance = 0.001f;             // shared by all tables
float g_tolerance_sq = 0.001f * 0.001f;  // its square
std::unique_ptr<Htable> g_table;         // the single table of the by-reference layer

// "a bell character followed by the message and a line end", then the end of the program.
[[noreturn]] void htable_abort(std::FILE* to, const char* message) {
    std::fprintf(to, "\a%s\n", message);
    std::fflush(to);
    std::exit(-1);
}

// The integer part of a key, modulo the bucket count; keys past any integer go to bucket 0.
int key_bucket(float a, int buckets) {
    if (!(a < 9.0e18f)) return 0;
    return static_cast<int>(static_cast<std::int64_t>(a) % buckets);
}

float point_key(float x, float y, float z) { return std::fabs(x + y + z); }

bool is_prime_odd(int n) {
    for (long long d = 3; d * d <= n; d += 2)
        if (n % d == 0) return false;
    return true;
}

// The cell of a coordinate; far coordinates share the edge cells, which the exact filter after the
// lookup keeps correct.
std::int32_t cell_coordinate(double v, double cell) {
    constexpr double kLimit = 1.0e9;
    double q = std::floor(v / cell);
    if (!(q == q)) return 0;
    return static_cast<std::int32_t>(std::fmax(-kLimit, std::fmin(kLimit, q)));
}

// The cell edge for a tolerance.
double cell_edge(float tolerance) { return std::fmax(16.0 * std::fabs(static_cast<double>(tolerance)), 1e-6); }

std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

}  // namespace

Bucket::Bucket(int capacity) : capacity_(capacity > 0 ? capacity : 1) {
    try {
        items_.resize(static_cast<std::size_t>(capacity_));
    } catch (const std::bad_alloc&) {
        htable_abort(stderr, "*** Bucket::Bucket : malloc failure.");
    }
}

int bucket_grown_capacity(int capacity) {
    long long grown = static_cast<long long>(capacity) / 3 + capacity + 1;
    return grown > std::numeric_limits<int>::max() ? -1 : static_cast<int>(grown);
}

int Bucket::push(int index) {
    if (count_ == capacity_) {
        int grown = bucket_grown_capacity(capacity_);
        if (grown < 0) return -1;
        try {
            items_.resize(static_cast<std::size_t>(grown));
        } catch (const std::bad_alloc&) {
            return -1;
        }
        capacity_ = grown;
    }
    items_[static_cast<std::size_t>(count_)] = index;
    return count_++;
}

int Bucket::find(const calc::Point& p, const std::vector<calc::Point>& points) const {
    for (int k = 0; k < count_; ++k) {
        int i = items_[static_cast<std::size_t>(k)];
        if (htable_points_equal(points[static_cast<std::size_t>(i)], p.x, p.y, p.z)) return i;
    }
    return -1;
}

int htable_bucket_count(int requested) {
    if (requested <= 2) return 997;
    int n = requested % 2 == 0 ? requested + 1 : requested;
    while (!is_prime_odd(n)) n += 2;
    return n;
}

bool htable_points_equal(const calc::Point& stored, float x, float y, float z) {
    float dx = x - stored.x, dy = y - stored.y, dz = z - stored.z;
    return dx * dx + dy * dy + dz * dz <= g_tolerance_sq;
}

Htable::Htable(int capacity, int requested_buckets, HtableLookup lookup)
    : capacity_(capacity > 0 ? capacity : 0), bucket_count_(htable_bucket_count(requested_buckets)), lookup_(lookup) {
    bucket_capacity_ = capacity_ / bucket_count_ + 1;
    try {
        t_pts_.reserve(static_cast<std::size_t>(capacity_));
    } catch (const std::bad_alloc&) {
        htable_abort(stderr, "*** Htable::Htable : malloc(t_pts) failure.");
    }
    try {
        index_.resize(static_cast<std::size_t>(bucket_count_));
    } catch (const std::bad_alloc&) {
        htable_abort(stderr, "*** Htable::Htable : malloc(index) failure.");
    }
}

int Htable::home_bucket(float a) const { return key_bucket(a, bucket_count_); }

int Htable::insert(float x, float y, float z) {
    const calc::Point p{x, y, z};
    float a = point_key(x, y, z);
    int k1 = home_bucket(a);
    int k2 = home_bucket(a + g_tolerance);
    int k3 = home_bucket(std::fabs(a - g_tolerance));
    int found = lookup_ == HtableLookup::grid ? find_by_grid(p, k1, k2, k3) : find_by_buckets(p, k1, k2, k3);
    if (found >= 0) return found;

    auto& home = index_[static_cast<std::size_t>(k1)];
    if (!home) home = std::make_unique<Bucket>(bucket_capacity_);
    // "grow t_pts by 5000 points": the room counted so; the storage itself grows geometrically, so that
    // millions of points are not copied every 5000.
    if (count_ == capacity_) capacity_ += 5000;
    try {
        t_pts_.push_back(p);
    } catch (const std::bad_alloc&) {
        htable_abort(stdout, "*** realloc() failure");
    }
    // A point its bucket cannot hold could never be found again: every later offer of the same place
    // would be taken for new and plunged once more.
    if (home->push(count_) < 0) htable_abort(stderr, "*** Bucket::push : bucket cannot grow.");
    if (lookup_ == HtableLookup::grid) grid_add(count_);
    return count_++;
}

void Htable::clear() {
    count_ = 0;
    t_pts_.clear();
    for (auto& b : index_)
        if (b) b->clear();
    for (auto& c : cells_) c.head = -1;
    std::fill(occupied_.begin(), occupied_.end(), 0);
    cells_used_ = 0;
    next_.clear();
}

int Htable::find_by_buckets(const calc::Point& p, int k1, int k2, int k3) const {
    int order[3] = {k1, k2 != k1 ? k2 : -1, k3 != k1 && k3 != k2 ? k3 : -1};
    for (int k : order) {
        if (k < 0 || !index_[static_cast<std::size_t>(k)]) continue;
        int i = index_[static_cast<std::size_t>(k)]->find(p, t_pts_);
        if (i >= 0) return i;
    }
    return -1;
}

// The bucket search answers the first equal point in insertion order of bucket k1, else of k2, else
// of k3; a point's bucket is its home bucket, so the answer is the lowest equal index of each home.
int Htable::find_by_grid(const calc::Point& p, int k1, int k2, int k3) {
    if (cell_size_ != cell_edge(g_tolerance)) grid_rebuild();
    if (cells_used_ == 0) return -1;
    const int keys[3] = {k1, k2 != k1 ? k2 : -1, k3 != k1 && k3 != k2 ? k3 : -1};
    int best[3] = {-1, -1, -1};
    // An equal point lies within the tolerance on every axis; the margin covers the rounding of the
    // squared distance.
    const double reach = std::fabs(static_cast<double>(g_tolerance)) * 1.001 + 1e-30;
    std::int32_t lo[3], hi[3];
    const float c[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) {
        lo[a] = cell_coordinate(static_cast<double>(c[a]) - reach, cell_size_);
        hi[a] = cell_coordinate(static_cast<double>(c[a]) + reach, cell_size_);
    }
    for (std::int32_t ix = lo[0]; ix <= hi[0]; ++ix)
        for (std::int32_t iy = lo[1]; iy <= hi[1]; ++iy)
            for (std::int32_t iz = lo[2]; iz <= hi[2]; ++iz) {
                const std::uint64_t h = cell_hash(ix, iy, iz);
                if (!(occupied_[(h >> 6) & (occupied_.size() - 1)] >> (h & 63) & 1)) continue;  // most are empty
                const Cell& cell = cells_[grid_slot(ix, iy, iz, h)];
                for (int i = cell.head; i >= 0; i = next_[static_cast<std::size_t>(i)]) {
                    const calc::Point& q = t_pts_[static_cast<std::size_t>(i)];
                    if (!htable_points_equal(q, p.x, p.y, p.z)) continue;
                    int home = home_bucket(point_key(q.x, q.y, q.z));
                    for (int r = 0; r < 3; ++r)
                        if (home == keys[r] && (best[r] < 0 || i < best[r])) best[r] = i;
                }
            }
    for (int b : best)
        if (b >= 0) return b;
    return -1;
}

std::uint64_t Htable::cell_hash(std::int32_t ix, std::int32_t iy, std::int32_t iz) {
    return mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(ix)) << 32 | static_cast<std::uint32_t>(iy)) ^
               static_cast<std::uint64_t>(static_cast<std::uint32_t>(iz)) * 0x9e3779b97f4a7c15ULL);
}

// The slot of the cell, or the free slot where it would go.
std::size_t Htable::grid_slot(std::int32_t ix, std::int32_t iy, std::int32_t iz, std::uint64_t h) const {
    std::size_t mask = cells_.size() - 1;
    for (std::size_t s = h & mask;; s = (s + 1) & mask) {
        const Cell& c = cells_[s];
        if (c.head < 0 || (c.ix == ix && c.iy == iy && c.iz == iz)) return s;
    }
}

void Htable::grid_add(int i) {
    if (cells_.empty() || (cells_used_ + 1) * 2 > cells_.size()) {
        // Rehash into a table twice as large; the per-point lists stay as they are.
        std::vector<Cell> old = std::move(cells_);
        cells_.assign(old.empty() ? 1024 : old.size() * 2, Cell{});
        occupied_.assign(cells_.size() / 16, 0);  // four bits a slot
        for (const Cell& c : old)
            if (c.head >= 0) mark_and_place(c);
    }
    if (next_.size() <= static_cast<std::size_t>(i)) next_.resize(static_cast<std::size_t>(i) + 1, -1);
    const calc::Point& p = t_pts_[static_cast<std::size_t>(i)];
    std::int32_t ix = cell_coordinate(p.x, cell_size_), iy = cell_coordinate(p.y, cell_size_),
                 iz = cell_coordinate(p.z, cell_size_);
    const std::uint64_t h = cell_hash(ix, iy, iz);
    Cell& c = cells_[grid_slot(ix, iy, iz, h)];
    if (c.head < 0) {
        c = Cell{ix, iy, iz, -1};
        occupied_[(h >> 6) & (occupied_.size() - 1)] |= std::uint64_t{1} << (h & 63);
        ++cells_used_;
    }
    next_[static_cast<std::size_t>(i)] = c.head;
    c.head = i;
}

Htable::Cell& Htable::mark_and_place(const Cell& cell) {
    const std::uint64_t h = cell_hash(cell.ix, cell.iy, cell.iz);
    occupied_[(h >> 6) & (occupied_.size() - 1)] |= std::uint64_t{1} << (h & 63);
    Cell& slot = cells_[grid_slot(cell.ix, cell.iy, cell.iz, h)];
    slot = cell;
    return slot;
}

// The tolerance is shared and may change between inserts: the cells follow it.
void Htable::grid_rebuild() {
    cell_size_ = cell_edge(g_tolerance);
    cells_.clear();
    occupied_.clear();
    cells_used_ = 0;
    next_.assign(static_cast<std::size_t>(count_), -1);
    for (int i = 0; i < count_; ++i) grid_add(i);
}

void htable_create(const int& capacity, const int& requested_buckets, int& status) {
    status = 0;
    if (g_table) {
        g_table->clear();
        return;
    }
    if (capacity < 0) {
        status = -1;
        return;
    }
    try {
        g_table = std::make_unique<Htable>(capacity, requested_buckets);
    } catch (const std::bad_alloc&) {
        status = -1;
    }
}

void htable_insert(const float (&point)[3], int& index) {
    index = g_table ? g_table->insert(point[0], point[1], point[2]) : -1;
}

void htable_count(int& count) { count = g_table ? g_table->count() : 0; }

void htable_get_point(const int& i, float (&point)[3]) {
    if (!g_table || i < 0 || i >= g_table->count()) return;
    const calc::Point& p = g_table->point(i);
    point[0] = p.x, point[1] = p.y, point[2] = p.z;
}

void htable_clear() {
    if (g_table) g_table->clear();
}

void htable_free() { g_table.reset(); }

void htable_set_tolerance(float tolerance) {
    g_tolerance = tolerance;
    g_tolerance_sq = tolerance * tolerance;
}

void htable_set_tolerance_f(const float& tolerance) { htable_set_tolerance(tolerance); }

float htable_tolerance() { return g_tolerance; }

Htable* htable_single() { return g_table.get(); }

void htable_reset() {
    htable_free();
    htable_set_tolerance(0.001f);
}

}  // namespace plunge

namespace {
const bool state_registered =
    tvk::register_module_state("programs/plungemill/htable", plunge::htable_reset, tvk::ResetOrder::program);
}  // namespace

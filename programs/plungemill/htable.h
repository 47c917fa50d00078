// The point hash set of the plunge roughing program: every point offered is stored once; a point
// within the tolerance of a stored one is found instead of stored.
//
// "A point's key is a = |x + y + z|; its home bucket is the integer part of a modulo the bucket
// count", and a point is found only through its home bucket k1 or the buckets k2 = int(a + tol) and
// k3 = int(|a - tol|). So two equal points whose keys fall more than the tolerance apart on both
// sides of an integer are both stored; callers rely on that answer, not on geometry alone.
//
// Two lookups give the same answers. The bucket search is the plain rule: each bucket is searched
// linearly, which grows with the points when few keys are in use (a level at constant height over a
// part has a few hundred). The grid lookup keeps every point in a cell of a uniform grid, finds the
// equal points in the neighbouring cells, and keeps those whose home bucket the bucket search would
// have searched, in its order: O(1) per point.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "calc/lib/points.h"

namespace plunge {

// One hash bucket: indices into the table's points, in insertion order.
class Bucket {
public:
    explicit Bucket(int capacity);
    // Where the index was stored, or -1 when the bucket cannot grow.
    int push(int index);
    // The first stored index, in insertion order, whose point equals p; -1 when none.
    int find(const calc::Point& p, const std::vector<calc::Point>& points) const;
    void clear() { count_ = 0; }
    int count() const { return count_; }
    int capacity() const { return capacity_; }

private:
    int count_ = 0;            // indices stored
    int capacity_ = 0;         // room in items
    std::vector<int> items_;   // capacity_ slots; the first count_ hold indices
};

// The capacity a full bucket grows to: capacity / 3 + capacity + 1 (10, 14, 19, 26 ...); -1 past the
// range of a 32-bit count.
int bucket_grown_capacity(int capacity);
// The bucket count of a request: b, or b + 1 when even, stepped by 2 to a prime; 997 for b <= 2.
int htable_bucket_count(int requested);
// Whether the stored point equals (x, y, z): squared distance at most the squared tolerance.
bool htable_points_equal(const calc::Point& stored, float x, float y, float z);

// How a table finds an equal point.
enum class HtableLookup {
    buckets,  // the plain search of buckets k1, k2 and k3
    grid,     // the grid of neighbouring cells, filtered to the buckets' answer
};

class Htable {
public:
    Htable(int capacity, int requested_buckets, HtableLookup lookup = HtableLookup::grid);
    // The index of an equal stored point, or of the point now stored.
    int insert(float x, float y, float z);
    // No points; buckets and point storage stay allocated.
    void clear();
    int count() const { return count_; }
    int capacity() const { return capacity_; }
    int bucket_count() const { return bucket_count_; }
    int bucket_capacity() const { return bucket_capacity_; }
    const calc::Point& point(int i) const { return t_pts_[static_cast<std::size_t>(i)]; }
    // Bucket k, or null before its first use.
    const Bucket* bucket(int k) const { return index_[static_cast<std::size_t>(k)].get(); }

private:
    struct Cell {
        std::int32_t ix = 0, iy = 0, iz = 0;  // the cell's place
        int head = -1;                        // last point stored in it; -1 marks a free slot
    };

    int home_bucket(float a) const;
    int find_by_buckets(const calc::Point& p, int k1, int k2, int k3) const;
    int find_by_grid(const calc::Point& p, int k1, int k2, int k3);
    void grid_add(int i);
    void grid_rebuild();
    static std::uint64_t cell_hash(std::int32_t ix, std::int32_t iy, std::int32_t iz);
    std::size_t grid_slot(std::int32_t ix, std::int32_t iy, std::int32_t iz, std::uint64_t h) const;
    Cell& mark_and_place(const Cell& cell);

    int count_ = 0;                  // points stored
    int capacity_ = 0;               // room in t_pts_ (points)
    int bucket_count_ = 0;           // a prime
    int bucket_capacity_ = 0;        // initial room of a bucket: capacity / bucket count + 1
    std::vector<calc::Point> t_pts_; // the stored points, from 0 in insertion order
    std::vector<std::unique_ptr<Bucket>> index_;  // bucket_count_ slots, empty until first use
    HtableLookup lookup_;
    // Grid lookup: cells of four times the tolerance, so the points within the tolerance of a point lie
    // in at most two cells along each axis.
    double cell_size_ = 0.0;         // the cell edge the grid was built for
    std::vector<Cell> cells_;        // open addressing; size a power of two
    std::vector<std::uint64_t> occupied_;  // a bit per hash of every cell in use: empty cells without a probe
    std::size_t cells_used_ = 0;
    std::vector<int> next_;          // per point: the point stored before it in its cell, or -1
};

// The single table of the program, passed by reference as the computation code calls it.
void htable_create(const int& capacity, const int& requested_buckets, int& status);
void htable_insert(const float (&point)[3], int& index);
void htable_count(int& count);
void htable_get_point(const int& i, float (&point)[3]);
void htable_clear();
void htable_free();
void htable_set_tolerance(float tolerance);
void htable_set_tolerance_f(const float& tolerance);
// The tolerance in use (0.001 at start).
float htable_tolerance();
// The single table, or null (tests and benchmarks).
Htable* htable_single();
// Frees the single table and restores the tolerance of 0.001 (module state reset).
void htable_reset();

}  // namespace plunge

/*
 * Gives the plunge routines access to point tables numbered from 1 and small operations for
 * packing, copying and averaging points. Each table access goes through check_table_number before
 * the number is turned into an index from 0, so the helpers built on table_point need no range
 * test of their own.
 */
#include "programs/plungemill/point.h"

#include <string_view>

#include "foundation/errfuns.h"

namespace plunge {
void check_table_number(std::size_t size, int i) {
    // The test for i >= 1 comes first, since a negative number would become a huge one in the
    // cast.
    if (i >= 1 && static_cast<std::size_t>(i) <= size) return;
    constexpr std::string_view routine = "point", message = "point % outside the table of % points";
    const int values[] = {i, static_cast<int>(size)};
    fatal_error_f(routine.data(), static_cast<int>(routine.size()), message.data(), static_cast<int>(message.size()),
                  values);
}

const Point& table_point(std::span<const Point> table, int i) {
    check_table_number(table.size(), i);
    return table[static_cast<std::size_t>(i - 1)];
}

Point& table_point(std::span<Point> table, int i) {
    check_table_number(table.size(), i);
    return table[static_cast<std::size_t>(i - 1)];
}

void point_from_values(float& x, float& y, float& z, const float& p, const float& q, const float& r) {
    // Assigned in turn through references, so an input that is also an earlier output is read
    // after it has changed.
    x = p, y = q, z = r;
}

void point_unpack(float& x, float& y, float& z, const Point& p) { x = p.x, y = p.y, z = p.z; }

void point_unpack_at(float& x, float& y, float& z, std::span<const Point> table, const int& i) {
    point_unpack(x, y, z, table_point(table, i));
}

void point_copy(Point& d, const Point& s) { d = s; }

void point_pack(Point& d, const float& x, const float& y, const float& z) { d = {x, y, z}; }

void point_get(Point& d, std::span<const Point> table, const int& i) { d = table_point(table, i); }

void point_copy_between(std::span<Point> d, const int& i, std::span<const Point> s, const int& j) {
    table_point(d, i) = table_point(s, j);
}

void point_put_xyz(std::span<Point> table, const int& i, const float& x, const float& y, const float& z) {
    table_point(table, i) = {x, y, z};
}

void point_put(std::span<Point> table, const int& i, const Point& p) { table_point(table, i) = p; }

void point_midpoint(Point& m, const Point& a, const Point& b) {
    // The whole point is built before it is assigned, so m may be a or b itself.
    m = {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.z + b.z) / 2.0f};
}

}  // namespace plunge

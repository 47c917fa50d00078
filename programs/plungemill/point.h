// Access to points held in tables. Tables are numbered from 1; a number outside the table is a fatal
// stop, never a read or write beside it.
#pragma once

#include <span>

#include "calc/lib/points.h"

namespace plunge {

using calc::Point;

// A fatal stop naming the number when it lies outside 1 to size.
void check_table_number(std::size_t size, int i);
// Entry i of a table (1 to its size).
template <typename T>
const T& table_entry(std::span<const T> table, int i) {
    check_table_number(table.size(), i);
    return table[static_cast<std::size_t>(i - 1)];
}
// Point i of the table (1 to its size).
const Point& table_point(std::span<const Point> table, int i);
Point& table_point(std::span<Point> table, int i);

void point_from_values(float& x, float& y, float& z, const float& p, const float& q, const float& r);
void point_unpack(float& x, float& y, float& z, const Point& p);
void point_unpack_at(float& x, float& y, float& z, std::span<const Point> table, const int& i);
void point_copy(Point& d, const Point& s);
void point_pack(Point& d, const float& x, const float& y, const float& z);
void point_get(Point& d, std::span<const Point> table, const int& i);
void point_copy_between(std::span<Point> d, const int& i, std::span<const Point> s, const int& j);
void point_put_xyz(std::span<Point> table, const int& i, const float& x, const float& y, const float& z);
void point_put(std::span<Point> table, const int& i, const Point& p);
void point_midpoint(Point& m, const Point& a, const Point& b);

}  // namespace plunge

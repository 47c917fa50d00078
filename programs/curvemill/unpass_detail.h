// The piece table of `unpass`, shared by its plain and its indexed search; the passes only.
#pragma once

#include <span>
#include <vector>

#include "programs/curvemill/curvemill.h"

namespace curvemill::detail {

struct Piece {
    int first = 0;         // index of its first point
    int last = 0;          // index of its last point
    bool written = false;  // already in the chain
};

struct PieceTable {
    std::vector<Point> points;  // every point of the pieces, in file order
    std::vector<Piece> pieces;  // in file order
    const Point& at(int i) const { return points[static_cast<std::size_t>(i)]; }
};

// The pieces of a pass file: a separator ends one, a point opens one when none is open.
PieceTable read_pieces(std::span<const Record> in);
// "the last piece that holds the smallest x"; -1 when there is none.
int leftmost_piece(const PieceTable& t);
// The direction of the first piece of the chain after pass p.
bool first_backwards(const PieceTable& t, int first, int p);
// The piece's points in the direction, code 0; end becomes its last written point.
void write_piece(const PieceTable& t, Piece& piece, bool backwards, std::vector<Record>& out, Point& end);

}  // namespace curvemill::detail

// The point insertion of a curvemill run `insert` (types 720 and above): the joined pieces of
// $TMP/piece.dat copied to $TMP/iso1.dat, every segment divided to the tool's chord, and the points
// of each piece written to $TMP/essai.dat in groups that share their boundary points.
#pragma once

#include <span>
#include <vector>

#include "programs/curvemill/curvemill.h"

namespace curvemill {

// The chord of a circle of radius reff at depth h: 2 reff sqrt(1 - (1 - h/reff)^2), h taken at most
// reff (the chord of a deeper cut is the diameter).
float insertion_chord(float reff, float h);
// The group size limit before the total is known: int(2 reff / (l + 0.001)) within 5 to 48.
int group_limit(float reff, float chord);
// Among nb, nb - 1, ... down to max(nb - 4, 4): the size that leaves the largest remainder of count;
// the smallest on a tie.
int group_size(int count, int nb);
// The records of one piece's points in groups of g, each boundary point ending one group and
// starting the next, between separators.
void write_groups(std::span<const Point> points, int g, std::vector<Point>& out);
// The densified points of the pieces (the records of $TMP/essai.tmp): for every segment P, its
// subdivision (P and Q included) and Q; a separator after each piece that gave any. total counts the
// subdivision points.
std::vector<Point> densify(std::span<const Record> pieces, float chord, bool subdivide, long& total);
// The groups of $TMP/essai.dat from those records: repeated points dropped, each piece grouped.
std::vector<Point> group_points(std::span<const Point> densified, int nb);

// The phase.
void insert();

}  // namespace curvemill

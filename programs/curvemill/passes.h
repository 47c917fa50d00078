// The joining passes of a curvemill run: four copy passes that join pieces closer than a distance,
// `unpass` reordering the pieces into a nearest-neighbour chain between them, and `ecrres` writing
// the toolpath's result file and $TMP/journal (types below 720) from the joined pieces.
#pragma once

#include <span>
#include <vector>

#include "programs/curvemill/curvemill.h"

namespace curvemill {

inline constexpr float kPassSeparatorX = 90000.0f;    // the passes: "x at or above 90000"
inline constexpr float kResultSeparatorX = 99990.0f;  // the result writer: "at or above 99990"

// One copy pass: a separator and the record after it become one record when that record lies
// within d of the last written point; a final separator ends the list.
std::vector<Record> join_pass(std::span<const Record> in, float d);
// The smallest distance between first and last point of the pieces whose opening is at least 0.1;
// 1000000 when there is none.
float smallest_opening(std::span<const Record> in);
// The distance of pass p (1 to 4); g is the smallest opening (pass 4 of types 720 and above).
float pass_distance(const RunValues& r, int p, float g);

// Nearest-neighbour order of the pieces after pass p, from the leftmost piece: the plain search over
// every piece at each link, and the same order found through a grid of the piece ends.
std::vector<Record> unpass_order_plain(std::span<const Record> in, int p);
std::vector<Record> unpass_order(std::span<const Record> in, int p);

// The phases over the working files.
void unpass(int p);
void ecrres();
void passes();

}  // namespace curvemill

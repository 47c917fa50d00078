// Re-sequencing without its files, for the tests.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "calc/zrough/ordfile.h"

namespace zrough::detail {

// Box of the points of a piece.
struct PieceBox {
    float xmin = 10000000.0f, ymin = 10000000.0f;    // no point yet: 1e7
    float xmax = -10000000.0f, ymax = -10000000.0f;  // no point yet: -1e7
};

// Gives the box of piece (level, piece) from its points; a missing file leaves it as it is.
using PieceBoxReader = std::function<void(int level, int piece, PieceBox& box)>;

// The new records of the ordering file; no value when it must stay as it stands.
std::optional<std::vector<OrderRecord>> resequence_records(std::span<const OrderRecord> records,
                                                           const PieceBoxReader& read_box, float step,
                                                           std::span<const float> level_z);

}  // namespace zrough::detail

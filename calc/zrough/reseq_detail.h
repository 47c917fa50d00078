// Re-sequencing without its files, for the tests.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "calc/lib/box.h"
#include "calc/zrough/ordfile.h"

namespace zrough::detail {

// Gives the box of piece (level, piece) from its points; a missing file leaves it as it is.
using PieceBoxReader = std::function<void(int level, int piece, calc::Box& box)>;

// The new records of the ordering file; no value when it must stay as it stands.
std::optional<std::vector<OrderRecord>> resequence_records(std::span<const OrderRecord> records,
                                                           const PieceBoxReader& read_box, float step,
                                                           std::span<const float> level_z);

}  // namespace zrough::detail

// Re-sequencing of the ordering file by pocket boxes. The ordering file is read, then replaced
// (layout: ordfile.cpp); the pocket files pm<level>.<piece> are only read (layout: the piece reader).

#include "calc/zrough/reseq.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <memory>

#include "calc/zrough/ordfile.h"
#include "calc/zrough/rough_detail.h"
#include "calc/zrough/piece.h"
#include "calc/zrough/reseq_detail.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"

namespace zrough {
namespace detail {
namespace {

constexpr int kLevels = 100;
constexpr int kPieces = 50;

// One entry of the piece table.
struct Piece {
    int zone = 0;  // zone number; 0 when absent or already written
    calc::Box box;  // box of its points
};

float box_distance(const calc::Box& a, const calc::Box& b) {
    return std::fabs(a.xmin - b.xmin) + std::fabs(a.xmax - b.xmax) + std::fabs(a.ymin - b.ymin) +
           std::fabs(a.ymax - b.ymax);
}

class Sequencer {
public:
    Sequencer(float step, std::span<const float> level_z) : step_(step), level_z_(level_z) {}

    // Fills the table from the records; false when a record lies outside it.
    bool load(std::span<const OrderRecord> records, const PieceBoxReader& read_box) {
        for (const OrderRecord& r : records) {
            if (r.level >= 9990) continue;
            if (r.level > kLevels || r.piece > kPieces || r.level < 1 || r.piece < 1) return false;
            highest_ = std::max(highest_, r.level);
            Piece& p = at(r.level, r.piece);
            p.zone = r.zone;
            read_box(r.level, r.piece, p.box);
        }
        return true;
    }

    std::vector<OrderRecord> run() {
        std::vector<OrderRecord> out;
        for (;;) {
            start_chain();
            if (!best_level_) return out;
            do {
                take(out);
                go_down();
            } while (best_level_);
            out.push_back(kZoneEnd);
        }
    }

private:
    Piece& at(int level, int piece) { return table_[level - 1][piece - 1]; }
    float height(int level) const {
        return level <= static_cast<int>(level_z_.size()) ? level_z_[level - 1] : 0.0f;
    }
    void clear_best() {
        best_level_ = best_piece_ = 0;
        best_distance_ = 10000000.0f;
    }
    // "the last piece within 0.01 of the running minimum wins"
    void consider(int level, int piece) {
        float d = box_distance(current_, at(level, piece).box);
        best_distance_ = std::min(best_distance_, d);
        if (std::fabs(d - best_distance_) < 0.01f) {
            best_level_ = level;
            best_piece_ = piece;
        }
    }

    void start_chain() {
        clear_best();
        current_height_ = calc::kNoValue;
        bool height_fixed = false;
        for (int l = 1; l <= highest_; ++l) {
            for (int p = 1; p <= kPieces; ++p) {
                const Piece& piece = at(l, p);
                if (piece.zone == 0 || piece.box.xmin > 90000.0f) continue;
                if (current_.empty()) {
                    best_level_ = l;
                    best_piece_ = p;
                    return;
                }
                if (!height_fixed) {
                    current_height_ = height(l);
                    height_fixed = true;
                }
                if (std::fabs(height(l) - current_height_) >= 0.01f) continue;
                consider(l, p);
            }
        }
    }

    void take(std::vector<OrderRecord>& out) {
        Piece& piece = at(best_level_, best_piece_);
        out.push_back({best_level_, best_piece_, piece.zone});
        current_height_ = height(best_level_);
        piece.zone = 0;
        current_ = piece.box;
        clear_best();
    }

    void go_down() {
        for (int l = 1; l <= highest_; ++l) {
            float z = height(l);
            if (!(z <= current_height_ - 0.01f && std::fabs(std::fabs(z - current_height_) - step_) <= 0.01f)) continue;
            for (int p = 1; p <= kPieces; ++p) {
                const Piece& piece = at(l, p);
                if (calc::is_separator(piece.box.xmin)) break;
                if (piece.zone == 0) continue;
                consider(l, p);
            }
        }
        // A far best waits while the level above still has a piece nearer to it.
        if (best_level_ > 1 && best_distance_ > 1.0f) {
            const calc::Box& best = at(best_level_, best_piece_).box;
            for (int p = 1; p <= kPieces; ++p) {
                const Piece& above = at(best_level_ - 1, p);
                if (above.zone != 0 && box_distance(above.box, best) < best_distance_) {
                    clear_best();
                    return;
                }
            }
        }
    }

    float step_;                                              // height step of a chain
    std::span<const float> level_z_;                          // level heights
    std::array<std::array<Piece, kPieces>, kLevels> table_{};  // pieces by level and number
    int highest_ = 0;                                         // highest level read
    calc::Box current_;                                       // box of the piece last written
    float current_height_ = calc::kNoValue;                   // level height of the chain
    int best_level_ = 0, best_piece_ = 0;                     // best candidate; 0 when none
    float best_distance_ = 10000000.0f;                       // its box distance
};

}  // namespace

std::optional<std::vector<OrderRecord>> resequence_records(std::span<const OrderRecord> records,
                                                           const PieceBoxReader& read_box, float step,
                                                           std::span<const float> level_z) {
    auto sequencer = std::make_unique<Sequencer>(step, level_z);
    if (!sequencer->load(records, read_box)) return std::nullopt;
    return sequencer->run();
}

}  // namespace detail

namespace {

// Widens the box by every point of the piece file; the file stays. A listed piece whose file is
// missing or damaged stops the run: dropped from the order, its level would go uncut.
void read_piece_box(int level, int piece, calc::Box& box) {
    std::optional<std::string> name = piece_file_name(level, piece);
    int unit = name ? open_record_stream(*name) : 0;
    if (!unit)
        detail::input_fault(name.value_or("pm"), "for optimiz.tmp", "the piece file cannot be read");
    tvk::ScopedUnit file(unit);
    int record = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    while (detail::next_chain_point(unit, *name, record, x, y, z))
        if (!calc::is_separator(x)) box.add(calc::Point{x, y});
}

}  // namespace

void resequence_levels_by_boxes(std::string_view path, float step, std::span<const float> level_z) {
    std::optional<std::vector<OrderRecord>> records = read_order_file(path);
    if (!records) return;
    std::optional<std::vector<OrderRecord>> chains = detail::resequence_records(*records, read_piece_box, step, level_z);
    if (chains) write_order_file(path, *chains);
}

}  // namespace zrough

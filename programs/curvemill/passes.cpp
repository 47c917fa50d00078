// The joining passes and the result file of a curvemill run.
#include "programs/curvemill/passes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "calc/lib/chtexg.h"
#include "calc/lib/maths.h"
#include "calc/lib/outilres.h"
#include "calc/lib/zsecu.h"
#include "foundation/crenom.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"
#include "programs/curvemill/unpass_detail.h"
#include "programs/plungemill/mrmove.h"

namespace curvemill {
namespace {

bool is_pass_separator(const Record& r) { return r.x >= kPassSeparatorX; }

constexpr Point kFarPoint{1000000.0f, 1000000.0f, 1000000.0f};  // "the last written point starts at"

}  // namespace

namespace detail {

// Puts the points into one table and describes each piece by its first and last index, both
// inclusive. Separator, A, B, separator, separator, C gives the pieces 0 to 1 and 2 to 2: a piece
// opens with its first point, so repeated separators make no empty ones.
PieceTable read_pieces(std::span<const Record> in) {
    PieceTable t;
    bool open = false;
    for (const Record& r : in) {
        if (is_pass_separator(r)) {
            open = false;
            continue;
        }
        t.points.push_back(r.point());
        const int i = static_cast<int>(t.points.size()) - 1;
        if (!open) t.pieces.push_back({i, i});
        open = true;
        t.pieces.back().last = i;
    }
    return t;
}

// Looks at all points of a piece, not just its ends. On equal x the later piece wins, and an empty
// table gives -1, which the caller must test before indexing.
int leftmost_piece(const PieceTable& t) {
    int chosen = -1;
    float smallest = std::numeric_limits<float>::infinity();
    for (std::size_t k = 0; k < t.pieces.size(); ++k)
        for (int i = t.pieces[k].first; i <= t.pieces[k].last; ++i)
            if (t.at(i).x <= smallest) smallest = t.at(i).x, chosen = static_cast<int>(k);
    return chosen;
}

bool first_backwards(const PieceTable& t, int first, int p) {
    const Piece& c = t.pieces[static_cast<std::size_t>(first)];
    // Starts the piece from its end with the smaller x; equal x counts as backwards.
    bool backwards = t.at(c.last).x <= t.at(c.first).x;
    if (p == 3 && t.pieces.size() > 1) {
        // "the first point of piece 1 ... nearer to the first point of piece 2": pieces of the table.
        const Piece& a = t.pieces[0];
        const Point& b = t.at(t.pieces[1].first);
        // This test can only switch to backwards; it does not undo the choice made by x.
        if (calc::point_distance(t.at(a.first), b) < calc::point_distance(t.at(a.last), b)) backwards = true;
    }
    return backwards;
}

// Marks the piece as written, which keeps the ordering loop from taking it again, and hands back
// in end the last point put out, from which the next piece is searched.
void write_piece(const PieceTable& t, Piece& piece, bool backwards, std::vector<Record>& out, Point& end) {
    auto put = [&](int i) {
        const Point& q = t.at(i);
        out.push_back({q.x, q.y, q.z, 0});
    };
    if (backwards)
        for (int i = piece.last; i >= piece.first; --i) put(i);
    else
        for (int i = piece.first; i <= piece.last; ++i) put(i);
    piece.written = true;
    end = t.at(backwards ? piece.first : piece.last);
}

}  // namespace detail

std::vector<Record> join_pass(std::span<const Record> in, float d) {
    std::vector<Record> out;
    // Lies so far off that the first separator of the input is kept for any ordinary joining
    // distance.
    Point last = kFarPoint;
    for (std::size_t i = 0; i < in.size(); ++i) {
        Record r = in[i];
        if (is_pass_separator(r)) {
            // A separator closing the input is dropped here, since the one after the loop takes
            // its place.
            if (++i == in.size()) break;
            r = in[i];
            // With d 0.1, a piece ending at x 10 and one starting at 10.05 lose the separator
            // between them and become one; both points stay. Distances are measured only across a
            // separator, never inside a piece.
            if (calc::point_distance(r.point(), last) > d) out.push_back(kSeparatorRecord);
        }
        out.push_back(r);
        last = r.point();
    }
    out.push_back(kSeparatorRecord);
    return out;
}

float smallest_opening(std::span<const Record> in) {
    float g = 1000000.0f;
    const detail::PieceTable t = detail::read_pieces(in);
    for (const detail::Piece& p : t.pieces) {
        const float o = calc::point_distance(t.at(p.first), t.at(p.last));
        // A piece whose ends are less than 0.1 apart counts as closed and is passed over. If no
        // piece is open, the result stays at 1000000 and sets no real limit in pass_distance.
        if (o >= 0.1f) g = std::min(g, o);
    }
    return g;
}

// For types from 720 on with radius 5, passes 1 to 3 join at 0.1. In pass 4 an opening g of 4
// limits 1.5 * 5 = 7.5 to 0.9 * 4 = 3.6, so the distance stays below the smallest opening.
float pass_distance(const RunValues& r, int p, float g) {
    const float reff = r.effective_radius();
    if (result_type(r.type())) return p < 4 ? 0.1f : r.v(37);
    if (p < 4) return std::min(0.1f, 0.1f * reff);
    if (reff <= 0.5f) return 0.5f;
    const int t = r.type();
    const float w = (t >= 750 && t < 760) ? std::max(r.v(5), r.v(6)) : 0.0f;
    return std::min(std::max(1.5f * reff, 1.5f * w), 0.9f * g);
}

// Greedy ordering: each turn writes one piece, then looks for a piece that continues it, and
// failing that jumps to the nearest one after a separator. As each turn marks a piece as written,
// the loop ends after as many turns as there are pieces.
std::vector<Record> unpass_order_plain(std::span<const Record> in, int p) {
    using namespace detail;
    PieceTable t = read_pieces(in);
    std::vector<Record> out{kSeparatorRecord};
    int current = leftmost_piece(t);
    if (current < 0) return out;
    bool backwards = first_backwards(t, current, p);
    // Grows with the pass: 0.1, 0.2 and 0.3 for passes 1 to 3.
    const float join = static_cast<float>(p) * 0.1f;
    auto piece = [&](int k) -> Piece& { return t.pieces[static_cast<std::size_t>(k)]; };
    const int count = static_cast<int>(t.pieces.size());
    for (;;) {
        Point end;
        write_piece(t, piece(current), backwards, out, end);
        int next = -1;
        // Takes the first unwritten piece in table order that lies within reach, not the nearest;
        // its first point is tried before its last.
        for (int k = 0; k < count && next < 0; ++k) {
            if (piece(k).written) continue;
            if (calc::point_distance(t.at(piece(k).first), end) < join) next = k, backwards = false;
            else if (calc::point_distance(t.at(piece(k).last), end) < join) next = k, backwards = true;
        }
        if (next >= 0) {
            current = next;
            continue;
        }
        out.push_back(kSeparatorRecord);
        float best = std::numeric_limits<float>::infinity();
        int chosen = -1;
        bool chosen_back = false;
        for (int k = 0; k < count; ++k) {
            if (piece(k).written) continue;
            const float df = calc::point_distance(t.at(piece(k).first), end);
            const float dl = calc::point_distance(t.at(piece(k).last), end);
            const bool back = dl <= df;  // "for one piece the last point wins a tie"
            const float d = back ? dl : df;
            if (d <= best) best = d, chosen = k, chosen_back = back;  // "a later piece wins a tie"
        }
        // Nothing is left to write, and the separator just added closes the output.
        if (chosen < 0) return out;
        current = chosen, backwards = chosen_back;
        // An entry this close is taken as it is, without the check for neighbours below.
        if (best <= 0.2f) continue;
        const Point& entry = t.at(chosen_back ? piece(chosen).last : piece(chosen).first);
        bool crowded = false;
        for (int k = 0; k < count && !crowded; ++k)
            crowded = k != chosen && !piece(k).written && calc::point_distance(t.at(piece(k).last), entry) < 0.2f;
        // Another unwritten piece ends within 0.2 of the chosen entry, so the jump is given up for
        // the first unwritten piece in table order, run forwards. That can be the chosen piece
        // itself.
        if (crowded) {
            for (int k = 0; k < count; ++k)
                if (!piece(k).written) {
                    current = k, backwards = false;
                    break;
                }
        }
    }
}

// Turns the joined records of iso1.dat into the iso2.dat that the next joining pass reads.
void unpass(int p) {
    const std::vector<Record> in = read_records("$TMP/iso1.dat");
    write_records("$TMP/iso2.dat", unpass_order(in, p));
}

void ecrres() {
    const RunValues r = read_run_values();
    tvk::console_line("    ");
    tvk::console_line(calc::textg_message(139));
    const int n = r.tool();
    const int cut = static_cast<int>(r.v(23)), approach = static_cast<int>(r.v(24)),
              rapid = static_cast<int>(r.v(25));
    float clearance = 0.0f;
    int found = 0;
    // This program reads the clearance of its toolpath number whole; the shared reader folds numbers
    // above 1000 onto another toolpath's, so for those the value the preparation stored is taken.
    if (calc::clearance_file_number(n) == n) calc::lizsecu(tvk::free_unit(), n, clearance, found);
    // The clearance this run stored, when the journal does not give it back.
    if (found != 1) {
        if (!run_state().clearance_set) stop_curvemill("No tool clearance for the toolpath in curvemill");
        clearance = run_state().clearance;
    }
    // The height for rapid moves between pieces, measured absolutely, whereas approach_height is
    // added to the z of each piece's first point.
    const float safe = clearance + r.v(18);
    const float approach_height = r.v(20);

    const std::vector<Record> records = read_records("$TMP/iso1.dat");

    const int journal = tvk::free_unit();
    int status = 0;
    tvk::opensq(journal, "$TMP/journal", tvk::fatal_on_failure(tvk::OpenMode::create), status);
    tvk::ScopedUnit journal_file(journal);
    tvk::unit_write_line(journal, calc::textg_message(148));

    // Written under a name of its own and moved onto the result file at the run's normal end (report_end).
    const std::string result = tool_file_path(n, ".res");
    const int unit = tvk::free_unit();
    calc::crfres(unit, result, 0, std::max(r.v(3), r.v(4)));
    tvk::ScopedUnit result_file(unit);
    bool inside = false;
    Record last;
    for (const Record& rec : records) {
        // For a first point (10, 20, -3), a safe height of 50 and an approach height of 2, the
        // tool goes to z 50 and z -1 at rapid, then to z -3 at the approach code. The same point
        // is then written once more as a cut below.
        if (!inside && rec.x < calc::kNoValue) {
            const tvk::WriteItem start[] = {rec.x, rec.y};
            if (tvk::unit_write_formatted(journal, "(2F10.2)", start) != 0)
                stop_curvemill("Unable to write to file $TMP/journal in curvemill");
            calc::ecores(unit, rec.x, rec.y, safe, rapid);
            calc::ecores(unit, rec.x, rec.y, rec.z + approach_height, rapid);
            calc::ecores(unit, rec.x, rec.y, rec.z, approach);
            inside = true;
        }
        if (rec.x >= kResultSeparatorX) {
            // The lift is tied to a separator, so the last piece gets one only because join_pass
            // ends its output with a separator.
            if (inside) calc::ecores(unit, last.x, last.y, safe, rapid);
            inside = false;
        } else {
            calc::ecores(unit, rec.x, rec.y, rec.z, cut);
            last = rec;
        }
    }
    // Closed by hand instead of by the destructor so that a failure at the close is noticed;
    // iso1.dat is deleted only after both closes succeed.
    if (result_file.close() != 0) stop_curvemill("Unable to write to file " + result + " in curvemill");
    if (journal_file.close() != 0) stop_curvemill("Unable to write to file $TMP/journal in curvemill");
    delete_work_file("$TMP/iso1.dat");
}

void passes() {
    const RunValues r = read_run_values();
    const int t = r.type();
    if (!result_type(t) && !(r.effective_radius() > 0.0f))
        stop_curvemill("Tool radius 0 for the toolpath type in curvemill");
    // Passes 1 to 3 go from iso2.dat through join_pass to iso1.dat and through unpass back to
    // iso2.dat. Pass 4 joins once more and ends in the result file, or in piece.dat for types from
    // 720 on.
    for (int p = 1; p <= 4; ++p) {
        bool missing = false;
        const std::vector<Record> in = read_records("$TMP/iso2.dat", &missing);
        // Without iso2.dat there is nothing to join; piece_written stays false, so insert does
        // nothing either.
        if (missing) return;
        const bool to_piece = p == 4 && !result_type(t);
        // The opening is measured only for the one case in which pass_distance uses it; the large
        // number is a filler for the others.
        const float d = pass_distance(r, p, to_piece ? smallest_opening(in) : 1000000.0f);
        if (to_piece) {
            write_records("$TMP/piece.dat", join_pass(in, d));
            // Set after the file is written, since insert takes it as the sign that piece.dat
            // belongs to this run.
            run_state().piece_written = true;
            delete_work_file("$TMP/iso1.dat");
            return;
        }
        write_records("$TMP/iso1.dat", join_pass(in, d));
        if (p < 4) unpass(p);
        else ecrres();
    }
}

}  // namespace curvemill

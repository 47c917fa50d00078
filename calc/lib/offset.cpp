#include "calc/lib/offset.h"

#include <algorithm>
#include <cmath>

#include "calc/lib/maths.h"
#include "calc/lib/maths_detail.h"

namespace calc {

namespace {

constexpr std::size_t kContourCapacity = 20000;  // points of one input contour
constexpr std::size_t kMovedCapacity = 19950;    // points of one moved contour
constexpr std::size_t kPieceCapacity = 500;      // pieces of one offset, and of all offsets together
constexpr std::size_t kPiecePoints = 20000;      // points of the pieces of all offsets
constexpr std::size_t kMergeCapacity = 5000;     // pieces after the merge's cuts
constexpr int kLoopCapacity = 499;               // loops removed while one contour is offset
constexpr float kTolerance = 0.01f;              // chordal tolerance of the corners and nearness margin
constexpr float kFar = 1e7f;

float plane_distance(const Point& a, const Point& b) { return point_distance(flat(a), flat(b)); }

bool same_xy(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

bool is_closed(std::span<const Point> c) { return c.size() >= 2 && same_xy(c.front(), c.back()); }

// The point at fraction f of the way from a to b.
Point along(const Point& a, const Point& b, float f) { return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), 0.0f}; }

// The contours of a list with separators, each without its separator.
std::vector<Contour> split_at_separators(std::span<const Point> list) {
    std::vector<Contour> out;
    Contour current;
    for (const Point& p : list) {
        if (is_separator(p)) {
            if (!current.empty())
                out.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(p);
        }
    }
    if (!current.empty())
        out.push_back(std::move(current));
    return out;
}

// One moved contour: the moved segments, the round corners and the marks that tell connectors apart.
struct Moved {
    Contour points;          // the moved contour W
    std::vector<int> marks;  // segment number (from 1) of a moved end, 0 for corner points
    bool overflow = false;   // more than the moved contour holds
};

void add_moved(Moved& w, const Point& p, int mark) {
    if (is_separator(p))
        return;
    if (w.points.size() >= kMovedCapacity) {
        w.overflow = true;
        return;
    }
    w.points.push_back(p);
    w.marks.push_back(mark);
}

// The inner points of the round corner from the last point of W to target, round the vertex.
bool add_corner(Moved& w, const Point& vertex, float distance, const Point& target) {
    if (w.points.empty())
        return false;
    float tolerance = kTolerance;
    const Contour arc = arc_points(tolerance, vertex, distance, w.points.back(), target);
    for (std::size_t i = 1; i + 1 < arc.size(); ++i)
        add_moved(w, arc[i], 0);
    return true;
}

Moved move_contour(std::span<const Point> c, float distance) {
    Moved w;
    const std::size_t n = c.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Segment m = offset_segment(1, c[i], c[i + 1], distance);
        bool arc = false;
        // The contour turns right at the segment's start: the moved segments leave a gap to be rounded.
        if (i >= 1 && triangle_area(c[i - 1], c[i], c[i + 1]) < 0.0f)
            arc = add_corner(w, c[i], distance, m.a);
        const int mark = static_cast<int>(i) + 1;
        add_moved(w, m.a, arc ? 0 : mark);
        add_moved(w, m.b, mark);
    }
    if (is_closed(c) && n >= 3 && !w.points.empty()) {
        const Point first = w.points.front();
        const int first_mark = w.marks.front();
        bool arc = false;
        if (triangle_area(c[n - 2], c[0], c[1]) < 0.0f)
            arc = add_corner(w, c[0], distance, first);
        add_moved(w, first, arc ? 0 : first_mark);
    }
    return w;
}

bool is_connector(const Moved& w, std::size_t s) {
    const int m1 = w.marks[s];
    const int m2 = w.marks[s + 1];
    return m1 != 0 && m2 != 0 && m1 != m2;
}

// The crossings of the moved contour that lie at the offset distance from the contour, in the order found.
Contour result_points(const Moved& w, std::span<const Point> contour, int orientation, float distance) {
    std::vector<std::size_t> segments;
    for (std::size_t s = 0; s + 1 < w.points.size(); ++s)
        if (!is_connector(w, s))
            segments.push_back(s);
    const int mode = orientation == 1 ? 0 : 1;
    const float reach = distance - kTolerance;
    Point reference{kFar, kFar, 0.0f};
    Contour out;
    for (std::size_t si = 0; si < segments.size(); ++si) {
        const Point& a = w.points[segments[si]];
        const Point& b = w.points[segments[si] + 1];
        for (std::size_t ti = segments.size() - 1; ti > si; --ti) {
            const std::optional<Point> x =
                segment_intersection(a, b, w.points[segments[ti]], w.points[segments[ti] + 1]);
            if (!x)
                continue;
            // Near the contour point of the last failed nearness test: too near the contour as well.
            if (std::fabs(x->x - reference.x) < reach && std::fabs(x->y - reference.y) < reach &&
                plane_distance(*x, reference) < reach)
                continue;
            // Outside a counter-clockwise contour, inside a clockwise one.
            if (!point_in_contour(mode, *x, contour))
                continue;
            if (const std::optional<Point> near = point_near_contour(kTolerance, contour, *x, distance)) {
                reference = *near;
                continue;
            }
            reference = {kFar, kFar, 0.0f};
            if (!out.empty() && std::fabs(x->x - out.back().x) < kTolerance &&
                std::fabs(x->y - out.back().y) < kTolerance)
                continue;
            out.push_back(*x);
        }
    }
    return out;
}

// The result points split into pieces at the segments that are not clear of the contour, with the
// short loops removed.
int split_into_pieces(const Contour& r, std::span<const Point> contour, float distance,
                      std::vector<Contour>& pieces) {
    const std::size_t m = r.size();
    const int initial_window = std::min(static_cast<int>(m) - 3, 10);
    int window = initial_window;
    int loops = 0;
    bool listed = false;
    bool skipped = false;  // loop points left out since the last point listed
    Point last_listed;
    Contour current;
    auto end_piece = [&] {
        pieces.push_back(std::move(current));
        current.clear();
        return pieces.size() + 1 < kPieceCapacity;
    };
    auto list = [&](const Point& p) {
        // Leaving out loop points makes a segment of its own: it must keep clear of the contour as the
        // others do, or a narrow channel's return would cut the corner beside it.
        if (skipped && !current.empty() && !segment_clear_of_contour(distance, contour, current.back(), p).clear &&
            !end_piece())
            return false;
        skipped = false;
        current.push_back(p);
        last_listed = p;
        listed = true;
        return true;
    };
    for (std::size_t k = 0; k + 1 < m; ++k) {
        const bool clear = segment_clear_of_contour(distance, contour, r[k], r[k + 1]).clear;
        bool loop = recent_loop_check(window, r, k);
        // A far return on a long segment is a piece of its own, not a loop.
        if (loop && listed && plane_distance(last_listed, r[k]) > 1.0f && plane_distance(r[k], r[k + 1]) > 0.5f)
            loop = false;
        if (loop) {
            ++window;
            skipped = true;
            if (++loops > kLoopCapacity)
                return kOffsetCapacity;
        } else {
            if (!list(r[k]))
                return kOffsetCapacity;
            window = initial_window;
        }
        if (!clear && !current.empty() && !end_piece())
            return kOffsetCapacity;
    }
    if (!list(r[m - 1]))
        return kOffsetCapacity;
    pieces.push_back(std::move(current));
    return kOffsetOk;
}

// The pieces chained into closed contours; false when a chain cannot be closed.
bool chain_pieces(const std::vector<Contour>& pieces, std::span<const Point> contour, float distance, bool retry,
                  bool simplified, Contour& out) {
    const float clearance = 0.9999f * (retry ? distance - 0.02f : distance);
    auto joint_accepted = [&](const SegmentClearance& c, float length) {
        return c.clear || (simplified && length < 3.0f);
    };
    std::vector<bool> used(pieces.size(), false);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        if (used[p])
            continue;
        used[p] = true;
        const Point start = pieces[p].front();
        out.insert(out.end(), pieces[p].begin(), pieces[p].end());
        std::size_t current = p;
        for (;;) {
            const Point end = out.back();
            float best = kFar;
            float best_angle = 100.0f;
            std::optional<std::size_t> chosen;
            for (std::size_t q = 0; q < pieces.size(); ++q) {
                if (used[q] || q + 1 == current)
                    continue;
                const float length = plane_distance(end, pieces[q].front());
                if (length > best)
                    continue;
                const SegmentClearance c = segment_clear_of_contour(clearance, contour, end, pieces[q].front());
                if (!joint_accepted(c, length))
                    continue;
                float measure = length;
                if (retry) {
                    // On the retry a joint that runs closer along the contour is preferred.
                    if (c.smallest_angle < best_angle)
                        best_angle = c.smallest_angle;
                    else
                        measure = length + 1.0f;
                }
                // "The last candidate at the best distance is taken"
                if (measure <= best) {
                    best = measure;
                    chosen = q;
                }
            }
            if (!chosen)
                break;
            used[*chosen] = true;
            out.insert(out.end(), pieces[*chosen].begin(), pieces[*chosen].end());
            current = *chosen;
        }
        const Point end = out.back();
        const float gap = plane_distance(end, start);
        if (!joint_accepted(segment_clear_of_contour(clearance, contour, end, start), gap))
            return false;
        // A long closing segment must run along the contour, not across the pocket.
        if (gap >= std::min(distance, 1.0f)) {
            for (const float f : {0.5f, 0.75f, 0.25f})
                if (!point_near_contour(kTolerance, contour, along(end, start, f), distance + 0.2f))
                    return false;
        }
        if (!same_xy(out.back(), start))
            out.push_back(start);
        out.push_back(kNoPlanePoint);
    }
    return true;
}

// Trims a piece whose first and last segments cross away from its first point to that crossing.
void trim_start_loop(Contour& piece) {
    const std::size_t m = piece.size();
    if (m < 5)
        return;
    const std::optional<Point> x = segment_intersection(piece[0], piece[1], piece[m - 2], piece[m - 1]);
    if (!x || (std::fabs(x->x - piece[0].x) <= 0.001f && std::fabs(x->y - piece[0].y) <= 0.001f))
        return;
    piece.front() = *x;
    piece.back() = *x;
}

// One offset of the whole list; merge_failed tells the caller to try once more a little farther.
OffsetResult offset_once(float d, std::span<const Point> list, bool& merge_failed) {
    merge_failed = false;
    std::vector<Contour> contours;
    for (Contour& raw : split_at_separators(list)) {
        Contour c;
        for (const Point& p : raw) {
            if (!c.empty() && same_xy(c.back(), p))
                continue;
            c.push_back(flat(p));
            if (c.size() >= kContourCapacity)
                return {{}, kOffsetCapacity};
        }
        if (!same_xy(c.front(), c.back())) {
            if (plane_distance(c.front(), c.back()) >= 0.2f)
                return {{}, kOffsetOpen};
            c.push_back(c.front());
            if (c.size() >= kContourCapacity)
                return {{}, kOffsetCapacity};
        }
        // A contour without an area has no sides to move.
        if (c.size() >= 4)
            contours.push_back(std::move(c));
    }

    std::vector<Contour> pieces;
    std::size_t points = 0;
    for (const Contour& c : contours) {
        float test_distance = 0.2f;
        const int orientation = contour_orientation(c, test_distance);
        OffsetResult moved = offset_contour(orientation, d, c);
        if (moved.status != kOffsetOk)
            return {{}, moved.status};
        if (moved.points.empty()) {
            if (orientation == 1)
                return {};
            continue;
        }
        for (const Contour& chain : split_at_separators(moved.points)) {
            Contour piece;
            for (const Point& p : chain) {
                if (!piece.empty() && std::fabs(p.x - piece.back().x) < 0.001f &&
                    std::fabs(p.y - piece.back().y) < 0.001f)
                    continue;
                piece.push_back(p);
                if (++points >= kPiecePoints)
                    return {{}, kOffsetCapacity};
            }
            trim_start_loop(piece);
            pieces.push_back(std::move(piece));
            if (pieces.size() >= kPieceCapacity)
                return {{}, kOffsetCapacity};
        }
    }
    if (pieces.empty())
        return {};
    MergedContours merged = merge_offset_contours(pieces);
    if (merged.capacity_exceeded)
        return {{}, kOffsetCapacity};
    if (merged.failed) {
        merge_failed = true;
        return {{}, kOffsetMergeFailed};
    }
    return {std::move(merged.points), kOffsetOk};
}

// A piece of a contour cut by the merge.
struct CutPiece {
    Contour points;    // from one cut to the next
    int orientation;   // the turning sense of its contour
    std::size_t from;  // its contour
};

bool degenerate(const Contour& piece) {
    for (const Point& p : piece)
        if (std::fabs(p.x - piece.front().x) > 0.0001f || std::fabs(p.y - piece.front().y) > 0.0001f)
            return false;
    return true;
}

}  // namespace

OffsetResult offset_contours(float d, std::span<const Point> list) {
    bool merge_failed = false;
    OffsetResult out = offset_once(d, list, merge_failed);
    if (merge_failed) {
        out = offset_once(d + 0.05f, list, merge_failed);
        if (merge_failed)
            return {{}, kOffsetMergeFailed};
    }
    return out;
}

OffsetResult offset_contour(int orientation, float d, std::span<const Point> input) {
    if (!(d > 0.0f))
        return {};
    Contour contour;
    for (const Point& p : input)
        contour.push_back(flat(p));
    const bool closed = is_closed(contour);
    float distance = d;
    // The growth is counted apart from the distance: at large distances single precision has no room
    // for the small steps, and a distance that cannot grow would be retried for ever.
    float growth = 0.0f;
    bool retry = false;
    bool simplified = false;
    for (;;) {
        const Moved w = move_contour(contour, distance);
        if (w.overflow)
            return {{}, kOffsetCapacity};
        Contour r = result_points(w, contour, orientation, distance);
        if (r.empty())
            return {};
        if (closed)
            r.push_back(r.front());
        std::vector<Contour> pieces;
        if (const int status = split_into_pieces(r, contour, distance, pieces); status != kOffsetOk)
            return {{}, status};
        Contour out;
        if (chain_pieces(pieces, contour, distance, retry, simplified, out))
            return {std::move(out), kOffsetOk};
        if (!retry) {
            distance += 0.05f;
            growth += 0.05f;
            retry = true;
        } else {
            // Given up once the distance has grown by more than 1.
            if (growth > 1.0f)
                return {{}, kOffsetNotFound};
            distance += 0.2f;
            growth += 0.2f;
            contour = simplify_contour_flat(contour);
            simplified = true;
        }
    }
}

std::optional<Point> point_near_contour(float tolerance, std::span<const Point> contour, const Point& p,
                                        float d) {
    const float reach = d - 1.2f * tolerance;
    for (std::size_t i = 0; i + 1 < contour.size(); ++i) {
        const Point& a = contour[i];
        const Point& b = contour[i + 1];
        if (is_separator(a) || is_separator(b))
            continue;
        if (p.x < std::min(a.x, b.x) - d || p.x > std::max(a.x, b.x) + d || p.y < std::min(a.y, b.y) - d ||
            p.y > std::max(a.y, b.y) + d)
            continue;
        const Point candidate = segment_projection(flat(p), flat(a), flat(b)).value_or(flat(a));
        if (std::fabs(candidate.x - p.x) <= reach && std::fabs(candidate.y - p.y) <= reach &&
            plane_distance(candidate, p) < reach)
            return candidate;
    }
    return std::nullopt;
}

SegmentClearance segment_clear_of_contour(float d, std::span<const Point> contour, const Point& a,
                                          const Point& b) {
    SegmentClearance out;
    if (plane_distance(a, b) < std::min(0.1f * d, 1.0f))
        return out;
    const Segment left = offset_segment(1, a, b, d - 0.02f);
    const Segment right = offset_segment(-1, a, b, d - 0.02f);
    const Point band[5] = {left.a, left.b, right.b, right.a, left.a};
    for (std::size_t i = 0; i + 1 < contour.size(); ++i) {
        const Point& p = contour[i];
        const Point& q = contour[i + 1];
        if (is_separator(p) || is_separator(q))
            continue;
        out.smallest_angle = std::min(out.smallest_angle, line_angle(flat(a), flat(b), flat(p), flat(q)));
        if (!out.clear)
            continue;
        if (segment_intersection(p, q, left.a, left.b) || segment_intersection(p, q, right.a, right.b) ||
            point_in_contour(0, p, band))
            out.clear = false;
    }
    return out;
}

bool recent_loop_check(int window, std::span<const Point> list, std::size_t k) {
    const std::size_t n = list.size();
    if (n < 5 || k == 0 || k + 1 >= n)
        return false;
    const Point& p = list[k];
    // The segment ending at position e runs from e - 1 to e.
    auto returns_onto = [&](std::size_t e) {
        const std::optional<Point> foot = segment_projection(flat(p), flat(list[e - 1]), flat(list[e]));
        return foot && plane_distance(*foot, p) <= 0.05f;
    };
    const long lowest = std::max(static_cast<long>(k) + 1 - window, 2L);
    for (long e = static_cast<long>(k) - 1; e >= lowest && e >= 1; --e)
        if (returns_onto(static_cast<std::size_t>(e)))
            return true;
    // Near the start of a closed list the window goes on over the segments at its end.
    const long before = static_cast<long>(window) - static_cast<long>(k) - 1;
    for (long i = 0; i < before; ++i) {
        const long e = static_cast<long>(n) - 1 - i;
        if (e <= static_cast<long>(k) + 1)
            break;
        if (returns_onto(static_cast<std::size_t>(e)))
            return true;
    }
    return false;
}

MergedContours merge_offset_contours(std::span<const Contour> contours) {
    MergedContours out;
    if (contours.size() == 1) {
        out.points = contours.front();
        out.points.push_back(kNoPlanePoint);
        return out;
    }
    std::vector<Box> boxes(contours.size());
    std::vector<int> orientations(contours.size());
    for (std::size_t i = 0; i < contours.size(); ++i) {
        for (const Point& p : contours[i])
            boxes[i].add(p);
        float test_distance = 0.2f;
        orientations[i] = contour_orientation(contours[i], test_distance);
    }

    // Every contour cut at its crossings with the others.
    std::vector<CutPiece> cut;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        const Contour& c = contours[i];
        if (c.empty())
            continue;
        Contour current{c.front()};
        for (std::size_t j = 0; j + 1 < c.size(); ++j) {
            const Point& a = c[j];
            const Point& b = c[j + 1];
            Box near;
            near.add(a);
            near.add(b);
            near = near.grown(0.002f);
            Contour crossings;
            for (std::size_t o = 0; o < contours.size(); ++o) {
                if (o == i || !boxes[o].meets(near))
                    continue;
                for (std::size_t k = 0; k + 1 < contours[o].size(); ++k)
                    if (const std::optional<Point> x = segment_intersection(a, b, contours[o][k], contours[o][k + 1]))
                        crossings.push_back(*x);
            }
            sort_by_distance(a, crossings);
            for (const Point& x : crossings) {
                current.push_back(x);
                cut.push_back({std::move(current), orientations[i], i});
                current = {x};
            }
            current.push_back(b);
        }
        cut.push_back({std::move(current), orientations[i], i});
        if (cut.size() > kMergeCapacity) {
            out.capacity_exceeded = true;
            return out;
        }
    }

    // A piece bounds the region when its side of the other contours says so.
    std::vector<const Contour*> kept;
    for (const CutPiece& piece : cut) {
        if (piece.points.size() < 2 || degenerate(piece.points))
            continue;
        const Point test = piece.points.size() == 2
                               ? divide_segment(piece.points[0], piece.points[1], 1.0f)
                               : longest_segment_midpoint(piece.points.size() - 1, 0, piece.points);
        int inside_ccw = 0;
        int inside_cw = 0;
        for (std::size_t o = 0; o < contours.size(); ++o) {
            if (o == piece.from || !point_in_contour(0, test, contours[o]))
                continue;
            if (orientations[o] == 1)
                ++inside_ccw;
            else
                ++inside_cw;
        }
        const bool keep = piece.orientation == 1 ? inside_ccw == inside_cw : inside_ccw > inside_cw;
        if (keep)
            kept.push_back(&piece.points);
    }

    // The kept pieces chained end to start.
    std::vector<bool> used(kept.size(), false);
    for (std::size_t p = 0; p < kept.size(); ++p) {
        if (used[p])
            continue;
        used[p] = true;
        const Point start = kept[p]->front();
        Contour chain = *kept[p];
        for (;;) {
            const Point end = chain.back();
            const bool at_start = std::fabs(end.x - start.x) < 0.005f && std::fabs(end.y - start.y) < 0.005f;
            if (at_start && chain.size() > 1)
                break;
            std::optional<std::size_t> next;
            float nearest = kFar;
            for (std::size_t q = 0; q < kept.size(); ++q) {
                if (used[q])
                    continue;
                const float m = std::fabs(kept[q]->front().x - end.x) + std::fabs(kept[q]->front().y - end.y);
                if (m < 0.005f) {
                    next = q;
                    nearest = m;
                    break;
                }
                if (m < nearest) {
                    nearest = m;
                    next = q;
                }
            }
            if (!next) {
                // The last chain closes within 0.2.
                if (plane_distance(end, start) < 0.2f)
                    break;
                out.failed = true;
                return out;
            }
            if (nearest > 0.1f) {
                out.failed = true;
                return out;
            }
            used[*next] = true;
            const Contour& piece = *kept[*next];
            chain.insert(chain.end(), piece.begin() + (same_xy(piece.front(), end) ? 1 : 0), piece.end());
        }
        if (!same_xy(chain.back(), start))
            chain.push_back(start);
        out.points.insert(out.points.end(), chain.begin(), chain.end());
        out.points.push_back(kNoPlanePoint);
    }
    return out;
}

void sort_by_distance(const Point& reference, std::span<Point> points) {
    const Point ref = flat(reference);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point key = points[i];
        const float dk = plane_distance(key, ref);
        std::size_t j = i;
        while (j > 0 && plane_distance(points[j - 1], ref) > dk) {
            points[j] = points[j - 1];
            --j;
        }
        points[j] = key;
    }
}

Contour simplify_contour_flat(std::span<const Point> list) {
    Contour flat_list;
    flat_list.reserve(list.size());
    for (const Point& p : list)
        flat_list.push_back(flat(p));
    return simplify_contour(0.2f, flat_list);
}

Point longest_segment_midpoint(std::size_t end, std::size_t start, std::span<const Point> list) {
    if (start >= list.size())
        return {};
    end = std::min(end, list.size() - 1);
    float longest = -1.0f;
    std::size_t best = start;
    for (std::size_t i = start; i < end; ++i) {
        const float length = std::fabs(list[i + 1].x - list[i].x) + std::fabs(list[i + 1].y - list[i].y);
        if (length >= longest - 0.01f) {
            best = i;
            longest = std::max(longest, length);
        }
    }
    if (best + 1 >= list.size())
        return flat(list[best]);
    return divide_segment(list[best], list[best + 1], 1.0f);
}

}  // namespace calc

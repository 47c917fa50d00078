/*
 * Finds how high a round tool must stand to rest on the faces of a part, at a point or along a
 * segment. A segment is turned to run along y in a plane of constant x; faces offset by the tool's
 * size are cut by that plane into chords, edges become rows of spheres, and the height at y is the
 * largest that either gives. Point queries normally go to cached grids instead, with the section
 * method as their fallback. The gathered lists, the turn and the caches live in the object and are
 * rewritten by queries, so one object cannot serve two queries at once. The free functions share
 * one default object, whose tool must be set first.
 */
#include "calc/zrough/outbase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "calc/lib/box.h"
#include "calc/zrough/baseindex.h"
#include "calc/zrough/facedrop.h"
#include "calc/zrough/libbase.h"
#include "calc/zrough/loops.h"
#include "calc/zrough/mathf.h"
#include "foundation/charfuns.h"
#include "foundation/modstate.h"
#include "foundation/reperef.h"
#include "foundation/unitio.h"

namespace calc {

namespace {

constexpr std::size_t kMostSpheres = 150000;
// Height given where nothing lies under the tool. Tests elsewhere compare with -90000 rather than
// for equality, so this value must stay below that.
constexpr float kNothing = -99999.0f;
// How far an edge sphere may stand out beyond the true radius; the spacing of the samples along an
// edge follows from it.
constexpr float kTolerance = 0.06f;

float fsqrt(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

using Rows = std::array<float, 9>;

Point turn(const Rows& m, const Point& p) {
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z, m[3] * p.x + m[4] * p.y + m[5] * p.z,
            m[6] * p.x + m[7] * p.y + m[8] * p.z};
}
// Multiplies by the transpose, which undoes turn only while m is a pure rotation.
Point turn_back(const Rows& m, const Point& p) {
    return {m[0] * p.x + m[3] * p.y + m[6] * p.z, m[1] * p.x + m[4] * p.y + m[7] * p.z,
            m[2] * p.x + m[5] * p.y + m[8] * p.z};
}

using Window = calc::Box;

// Whether the abscissae a to b meet the window's x range.
bool meets_x(const Window& w, float a, float b) { return std::max(a, b) >= w.xmin && std::min(a, b) <= w.xmax; }

// The part of a -> b within the window, as parameters 0 <= t0 <= t1 <= 1; false when it misses it.
bool clip_to(const Window& w, const Point& a, const Point& b, double& t0, double& t1) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    // Each side is a pair p, q with the condition p * t <= q. For x from 0 to 10 and a window from
    // 2 to 6, the pair (-10, -2) gives t >= 0.2 and the pair (10, 6) gives t <= 0.6.
    const double sides[4][2] = {{-dx, double(a.x) - w.xmin}, {dx, double(w.xmax) - a.x},
                                {-dy, double(a.y) - w.ymin}, {dy, double(w.ymax) - a.y}};
    t0 = 0.0;
    t1 = 1.0;
    for (const auto& [p, q] : sides) {
        // An edge parallel to this side never crosses it: it is either outside for its whole
        // length or not limited here, and the division must be avoided.
        if (p == 0.0) {
            if (q < 0.0) return false;
        } else if (p < 0.0) {
            t0 = std::max(t0, q / p);
        } else {
            t1 = std::min(t1, q / p);
        }
    }
    return t0 <= t1;
}

// Moves a face by d along its upward normal and by q2 horizontally. With n = (0.6, 0, 0.8), d = 5
// and q2 = 3 the shift is (6, 0, 4). Points with x above 90000 are marks between loops and stay as
// they are.
void offset_face(std::vector<Point>& pts, Point n, float d, float q2) {
    if (n.z < 0.0f) n = {-n.x, -n.y, -n.z};
    float hx = 0.0f, hy = 0.0f;
    const float hn = fsqrt(n.x * n.x + n.y * n.y);
    // A nearly level face has no usable horizontal direction, so it moves along its normal only
    // and the division by hn stays away from zero.
    if (q2 > 0.0f && hn > 0.001f) {
        hx = n.x / hn;
        hy = n.y / hn;
    }
    for (Point& p : pts)
        if (p.x <= 90000.0f) p = {p.x + n.x * d + q2 * hx, p.y + n.y * d + q2 * hy, p.z + n.z * d};
}

void replace_low(float default_height, Contour& profile) {
    for (Point& p : profile)
        if (p.z < -90000.0f) p.z = default_height;
}

// The comparison is strict: a single point at default_height makes it false.
bool above_all(float default_height, const Contour& profile) {
    return std::all_of(profile.begin(), profile.end(), [&](const Point& p) { return default_height > p.z; });
}

// A step of more than 2 between neighbours, or a point more than 5 above the higher end.
bool too_rough(const Contour& profile) {
    // Reads both ends, so the profile must not be empty; the callers test that first.
    const float top = std::max(profile.front().z, profile.back().z);
    for (std::size_t i = 0; i < profile.size(); ++i) {
        if (i + 1 < profile.size() && std::fabs(profile[i + 1].z - profile[i].z) > 2.0f) return true;
        if (profile[i].z > top + 5.0f) return true;
    }
    return false;
}

void exchange_xy(Contour& profile, int exchange) {
    if (exchange == 1)
        for (Point& p : profile) std::swap(p.x, p.y);
}

}  // namespace

// Part coordinates to the tool's: frame slot 1 into the calculation frame, then M.
Point PartHeights::map_point(const Point& p) const {
    const float in[3] = {p.x, p.y, p.z};
    float out[3];
    int result = 0;
    tvk::frame_point_direct_f(1, in, out, result);
    Point q{out[0], out[1], out[2]};
    return m_ ? turn(*m_, q) : q;
}
Point PartHeights::map_vector(const Point& v) const {
    const float in[3] = {v.x, v.y, v.z};
    float out[3];
    int result = 0;
    tvk::frame_vector_direct_f(1, in, out, result);
    // Unlike a point, a vector is divided by the zone scale. Its length matters, for offset_face
    // multiplies the mapped normal by the offset distance.
    const float s = base_->zone_scale();
    Point q{out[0] / s, out[1] / s, out[2] / s};
    return m_ ? turn(*m_, q) : q;
}


// Spheres along the face's edges; false on overflow. met: an edge met the window's x range.
// The samples in the window cover the edge between them; the edge's stretch from its last sample in
// the window to the window's side is covered by the next sample beyond, which is taken too: without
// it a steep edge leaving the window close to the tool's rim held the tool too low.
bool PartHeights::sample_face_edges(const std::vector<Point>& pts, float e, float rt, float xc, const Window& w,
                                    bool& met) {
    // Spheres slightly larger than e + rt are spaced so that two neighbours meet exactly at the
    // radius e + rt halfway between them. For e + rt = 5, rho is 5.06 and step about 1.55. The
    // floor of 0.2 keeps step above zero at small radii: at e + rt = 0 it is 0.4.
    const float rho = std::max(kTolerance + e + rt, 0.2f);
    const float step = 2.0f * fsqrt(rho * rho - (e + rt) * (e + rt));
    met = false;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const Point& a = pts[i];
        const Point& b = pts[i + 1];
        // An edge with a mark at either end is no edge but the gap between two loops.
        if (a.x > 90000.0f || b.x > 90000.0f || !meets_x(w, a.x, b.x)) continue;
        met = true;
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        const float length = fsqrt(dx * dx + dy * dy + dz * dz);
        // The cap comes before the conversion, which would overflow int on a huge quotient. The +
        // 1 keeps the spacing below step: length 10 with step 1.55 gives 7 intervals, hence 8
        // samples.
        const int n = static_cast<int>(std::min(length / step, 1e8f)) + 1;
        double t0 = 1.0, t1 = 0.0;
        const bool crosses = clip_to(w, a, b, t0, t1);
        // Index of the last sample at or before the entry into the window; for t0 = 0.2 and n = 7
        // it is 1. The -1 matches no j, so an edge that misses the window gets no extra samples.
        const int before = crosses ? static_cast<int>(std::floor(t0 * n)) : -1;
        const int after = crosses ? static_cast<int>(std::ceil(t1 * n)) : -1;
        // Only the samples near the window can be taken: those of the edge's stretch through the window
        // grown by more than the rounding of a sample's position (and of j / n along a long edge).
        const float magnitude = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y), std::fabs(w.xmin),
                                          std::fabs(w.xmax), std::fabs(w.ymin), std::fabs(w.ymax)});
        const float spare = 1.0e-5f * (1.0f + magnitude) + 1.0e-6f * length;
        double g0 = 1.0, g1 = 0.0;
        if (!clip_to(w.grown(spare), a, b, g0, g1)) continue;
        // Two samples more on each side cover the rounding of g0 * n, and the clamp keeps j / n
        // within the edge. A long edge thus costs only the samples near the window.
        const int from = std::max(0, static_cast<int>(std::floor(g0 * n)) - 2);
        const int to = std::min(n, static_cast<int>(std::ceil(g1 * n)) + 2);
        for (int j = from; j <= to; ++j) {
            const float f = static_cast<float>(j) / static_cast<float>(n);
            const Point p{a.x + f * dx, a.y + f * dy, a.z + f * dz};
            if (!w.contains(p) && j != before && j != after) continue;
            // The limit holds for one gathering, since the list is emptied at its start. The false
            // travels up to the public queries, which then give no value.
            if (spheres_.size() == kMostSpheres) {
                tvk::console_line(" ncermax ");
                return false;
            }
            const float ddx = p.x - xc;
            // With a flat part of radius q2 the height depends on the full distance to the tool
            // axis, so the whole radius and the squared x distance are kept. Without it the sphere
            // is cut by the plane at once: radius 5 at x distance 3 leaves a circle of radius 4. A
            // sphere that misses the plane gets radius 0, which tool_height_at passes over.
            if (q2_ != 0.0f)
                spheres_.push_back({p.y, p.z, rho, ddx * ddx});
            else
                spheres_.push_back({p.y, p.z, fsqrt(std::max(rho * rho - ddx * ddx, 0.0f)), 0.0f});
        }
    }
    return true;
}


// The box of an entry in the tool's coordinates.
calc::Box PartHeights::tool_box(const BaseEntry& b) const {
    const Point corners[8] = {{b.xmin, b.ymin, b.zmax}, {b.xmax, b.ymin, b.zmin}, {b.xmax, b.ymax, b.zmax},
                              {b.xmin, b.ymax, b.zmin}, {b.xmin, b.ymin, b.zmin}, {b.xmax, b.ymin, b.zmax},
                              {b.xmax, b.ymax, b.zmin}, {b.xmin, b.ymax, b.zmax}};
    calc::Box box;
    bool all = false;
    for (int i = 0; i < 8; ++i) {
        // The first four corners cover every x-y corner and both z limits, which is enough while
        // the mapping keeps z. As soon as one of them changes height, the frame tilts and the
        // other four are needed too.
        if (i == 4 && !all) break;
        const Point q = map_point(corners[i]);
        if (std::fabs(q.z - corners[i].z) > 0.001f) all = true;
        box.add(q);
    }
    return box;
}

// The spheres and chords of one face of an entry of thickness e; false on overflow.
bool PartHeights::gather_face(const BaseFace& f, float e, float rt, float xc, const Window& w) {
    face_.clear();
    // Marks are copied unmapped, since mapping could bring their x below 90000 and join separate
    // loops.
    for (const Point& p : f.points) face_.push_back(p.x <= 90000.0f ? map_point(p) : p);
    const Point n = map_vector(f.normal);
    bool met = false;
    // The edges must be sampled before offset_face, which moves the points of face_ in place.
    if (!sample_face_edges(face_, e, rt, xc, w, met)) return false;
    // The window reaches e + rt + q2 to both sides of xc, as far as the offset can shift a point
    // in x. A face with no edge in that range cannot be cut by the plane.
    if (!met) return true;
    offset_face(face_, n, e + rt, q2_);
    // The chord list grows as it needs to: no pause, no limit.
    face_section_chords(face_, xc, chords_);
    return true;
}

// Chords and spheres of every entry near the section x = xc between ylo and yhi; false on overflow.
bool PartHeights::gather_base_geometry(float xc, float ylo, float yhi, float rt) {
    chords_.clear();
    spheres_.clear();
    // Two ways to the same heights: with reference loops on, every entry from 2 up is scanned;
    // otherwise the index names the candidate faces.
    if (!zrough::reference_loops()) return gather_indexed_faces(xc, ylo, yhi, rt);
    const float lo = xc - rt - q2_, hi = xc + rt + q2_;
    const int count = base_->count();
    for (int k = 2; k <= count; ++k) {
        const BaseEntry b = base_->entry(k);
        if (b.start < 1) continue;
        const float e = b.thickness;
        if (!tool_box(b).grown(e).meets({lo, hi, ylo, yhi})) continue;
        // Grown by the thickness e of this entry, so that edges whose spheres reach into the
        // section from outside are sampled.
        const Window w{lo - e, hi + e, ylo - e, yhi + e};
        // Faces lie within the values of base.res, whatever a damaged end code says.
        const int end = std::min(b.end, base_->value_count() + 1);
        for (int pos = b.start; pos < end;) {
            const int before = pos;
            const BaseFace f = base_->face(pos);
            // face() moves pos on to the next face. If it does not advance, the entry is given up,
            // as the loop would otherwise never end.
            if (pos <= before) break;
            if (!gather_face(f, e, rt, xc, w)) return false;
        }
    }
    return true;
}

// The same over the faces that the index gives, in the same order: the faces it leaves out add no
// sphere and no chord that holds a sample.
bool PartHeights::gather_indexed_faces(float xc, float ylo, float yhi, float rt) {
    const float lo = xc - rt - q2_, hi = xc + rt + q2_;
    prepare();
    const BaseFaceIndex& index = *index_;
    index.candidates(xc, ylo, yhi, rt, q2_, m_, grid_, marks_, found_);
    int entry = 0;
    bool inside = false;
    float e = 0.0f;
    Window w{};
    for (int i : found_) {
        const IndexedFace& face = index.face(i);
        // Box and window depend on the entry alone, so they are worked out only when the entry
        // changes; this relies on the faces of an entry following one another in found_.
        if (face.entry != entry) {
            entry = face.entry;
            const BaseEntry b = base_->entry(entry);
            e = b.thickness;
            inside = tool_box(b).grown(e).meets({lo, hi, ylo, yhi});
            w = {lo - e, hi + e, ylo - e, yhi + e};
        }
        if (!inside) continue;
        int pos = face.position;
        base_->face_into(pos, read_);
        if (!gather_face(read_, e, rt, xc, w)) return false;
    }
    return true;
}

// The height on the section at y, over the first `chords` chords and the first `spheres` spheres.
float PartHeights::tool_height_at(float y, std::size_t chords, std::size_t spheres) const {
    float z = kNothing;
    for (std::size_t i = 0; i < chords; ++i) {
        const Chord& c = chords_[i];
        if (!(y >= std::min(c.y1, c.y2) && y <= std::max(c.y1, c.y2))) continue;
        // The height is interpolated along the chord: from (0, 10) to (10, 20) it is 14 at y = 4.
        // When y2 - y1 is below 0.001 the division would be unstable, and the higher end counts.
        const float v = c.y2 - c.y1 >= 0.001f ? c.z1 + (y - c.y1) * (c.z2 - c.z1) / (c.y2 - c.y1) : std::max(c.z1, c.z2);
        z = std::max(z, v);
    }
    const float q2 = q2_;
    for (std::size_t i = 0; i < spheres; ++i) {
        const Sphere& sp = spheres_[i];
        if (q2 > 0.0f) {
            // A sphere whose top is not above the height found so far cannot raise it, so the
            // square roots are spared.
            if (!(sp.z + sp.radius > z)) continue;
            const float o = std::fabs(sp.y - y);
            // Largest axis distance at which the tool still touches the sphere, less 0.002 so that
            // the root below never gets a negative argument.
            const float g = sp.radius + q2 - 0.002f;
            if (o > g) continue;
            const float w = fsqrt(o * o + sp.dx2);
            if (!(w < g)) continue;
            // Within q2 the flat part rests on the top of the sphere; further out the rounded part
            // touches its side. For radius 5, q2 = 3 and w = 6 the height is sp.z + 4.
            const float v = w <= q2 ? sp.z + sp.radius : sp.z + fsqrt(sp.radius * sp.radius - (w - q2) * (w - q2));
            z = std::max(z, v);
        } else {
            const float o = sp.y - y;
            if (!(sp.radius > std::fabs(o) && sp.radius + sp.z > z)) continue;
            // The small addend hardly counts near the middle but lifts the result by up to 0.002
            // at the rim of the circle.
            z = std::max(z, sp.z + fsqrt(sp.radius * sp.radius - o * o + 0.000004f));
        }
    }
    return z;
}

// Spheres wholly below the window are dropped for the rest of the piece; those meeting it go to the
// front. Returns how many are in front.
// Chords wholly below the window are dropped for the rest of the piece; those meeting it go to the
// front. Returns how many are in front.
std::size_t PartHeights::select_chords(float ylo, float yhi) {
    // Erasing is allowed only because the caller moves y upwards within a piece; a later window
    // with a lower ylo would miss these chords. The partition changes the order, which does not
    // matter for a maximum.
    std::erase_if(chords_, [&](const Chord& c) { return std::max(c.y1, c.y2) < ylo; });
    const auto mid = std::partition(chords_.begin(), chords_.end(), [&](const Chord& c) { return std::min(c.y1, c.y2) <= yhi; });
    return static_cast<std::size_t>(mid - chords_.begin());
}

std::size_t PartHeights::select_spheres(float ylo, float yhi) {
    const float q2 = q2_;
    // A flat part widens the range in y over which a sphere can carry the tool.
    auto reach = [q2](const Sphere& sp) { return q2 != 0.0f ? sp.radius + q2 : sp.radius; };
    std::erase_if(spheres_, [&](const Sphere& sp) { return sp.y + reach(sp) < ylo; });
    const auto mid = std::partition(spheres_.begin(), spheres_.end(),
                                    [&](const Sphere& sp) { return sp.y - reach(sp) <= yhi; });
    return static_cast<std::size_t>(mid - spheres_.begin());
}


// Keeps only the address, so the base must outlive this object and every copy of it.
PartHeights::PartHeights(const PartBase& base) : base_(&base) {}
PartHeights::PartHeights(const PartHeights&) = default;
PartHeights& PartHeights::operator=(const PartHeights&) = default;
PartHeights::~PartHeights() = default;

// Beyond setting the radii, this asks for the path of the tool's .mul file and passes it on for
// frame slot 3 with the zone scale of the base. Use set_tool when only the radii change.
void PartHeights::init(float r, float q2, int tool_number) {
    m_.reset();
    char path[200];
    ::tool_file_path_f(tool_number, path, static_cast<int>(sizeof path), ".mul", 4);
    int slot = 3, result = 0;
    const float scale = base_->zone_scale();
    tvk::frame_get_scaled_f(slot, scale, path, static_cast<int>(sizeof path), result);
    set_tool(r, q2);
}

void PartHeights::set_tool(float r, float q2) {
    r_ = r;
    q2_ = q2;
}

// Index, faces and grids describe the same state of the base and are renewed together. Grids left
// from an earlier state would answer with the old faces.
void PartHeights::prepare() {
    if (index_ && index_->still_valid(*base_)) return;
    index_ = std::make_shared<const BaseFaceIndex>(*base_);
    drop_faces_ = std::make_shared<const DropFaces>(*base_);
    drop_grids_.clear();
}

std::optional<float> PartHeights::height_at_point(float x, float y, float offset) {
    const float rt = r_ + offset;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(rt)) return std::nullopt;
    prepare();
    // Where the thinnest entry makes the tube radius negative, the grids are not used and the
    // section method answers.
    if (rt + drop_faces_->thinnest() < 0.0f) return height_at_point_sampled(x, y, offset);
    // Greatest horizontal distance at which a face can still touch the tool, taking the thickest
    // entry; it sizes the grid.
    const float reach = q2_ + rt + drop_faces_->thickest();
    // The grids of the few reaches a run asks (its tube with the offsets of its queries) are kept.
    auto grid = std::find_if(drop_grids_.begin(), drop_grids_.end(), [&](const auto& g) { return g->reach() == reach; });
    if (grid == drop_grids_.end()) {
        // At most 8 grids are kept, and the one built first goes, however recently it was used.
        if (drop_grids_.size() == 8) drop_grids_.erase(drop_grids_.begin());
        drop_grids_.push_back(std::make_shared<const DropGrid>(drop_faces_, reach));
        grid = drop_grids_.end() - 1;
    }
    return (*grid)->height(x, y, rt, q2_, drop_seen_, drop_stamp_);
}

std::optional<float> PartHeights::height_at_point_sampled(float x, float y, float offset) {
    const float rt = r_ + offset;
    // A position or tube that is no number has no answer: unknown, not "nothing under the tool".
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(rt)) return std::nullopt;
    // A point needs no turn: the section is the plane x = constant through it, and a turn left in
    // m_ would move the faces away from it.
    m_.reset();
    if (!gather_base_geometry(x, y - rt - q2_, y + rt + q2_, rt)) return std::nullopt;
    return tool_height_at(y, chords_.size(), spheres_.size());
}

std::optional<Contour> PartHeights::height_profile_along_segment(const Point& p1, const Point& p2, float offset,
                                                                float& step) {
    const float rt = r_ + offset;
    // step is also an output: a caller who passes 0 finds 1 in it afterwards.
    if (step == 0.0f) step = 1.0f;
    if (!std::isfinite(p1.x) || !std::isfinite(p1.y) || !std::isfinite(p2.x) || !std::isfinite(p2.y) ||
        !std::isfinite(rt) || !(step > 0.0f))
        return std::nullopt;
    const float dx = p2.x - p1.x, dy = p2.y - p1.y;
    const float len = fsqrt(dx * dx + dy * dy);
    // Too short to give a direction, so both ends get the height of the first point, and the
    // division by len is avoided.
    if (len < 0.01f) {
        const auto h = height_at_point(p1.x, p1.y, offset);
        if (!h) return std::nullopt;
        return Contour{{p1.x, p1.y, *h}, {p2.x, p2.y, *h}};
    }
    const float ux = dx / len, uy = dy / len;
    // Rotation about z that lays the segment along +y. For a direction of (1, 0) the point (5, 2)
    // becomes (-2, 5): x is the same for the whole segment and y grows along it.
    const Rows m{uy, -ux, 0.0f, ux, uy, 0.0f, 0.0f, 0.0f, 1.0f};
    const Point a1 = turn(m, {p1.x, p1.y, 0.0f}), a2 = turn(m, {p2.x, p2.y, 0.0f});
    const float xc = a1.x;
    // Pieces of at most 100 keep each gathering small, well away from the sphere limit where
    // possible. A length of 250 gives 3 pieces of about 83.3.
    const int pieces = static_cast<int>(std::min((a2.y - a1.y) / 100.0f, 1e6f)) + 1;
    const float piece = (a2.y - a1.y) / static_cast<float>(pieces);
    Contour out;
    for (int k = 0; k < pieces; ++k) {
        const float a = a1.y + static_cast<float>(k) * piece;
        // The last piece ends on a2.y itself, so rounding in the sum cannot move the end of the
        // profile.
        const float b = k + 1 == pieces ? a2.y : a + piece;
        // The turn is set only while faces are gathered, and is taken off before the test of ok so
        // that a failure does not leave it behind.
        m_ = m;
        const bool ok = gather_base_geometry(xc, a - rt - q2_, b + rt + q2_, rt);
        m_.reset();
        if (!ok) return std::nullopt;
        // The + 2 gives both ends and a spacing no larger than step: a piece of 83.3 with step 1
        // has 85 samples, so 84 intervals of about 0.99.
        const int samples = static_cast<int>(std::min((b - a) / step, 1e7f)) + 2;
        float wlo = 1.0f, whi = 0.0f;  // no selection yet
        std::size_t front = 0, front_chords = 0;
        // The last sample of a piece is the first of the next.
        const int taken = k + 1 == pieces ? samples : samples - 1;
        for (int j = 0; j < taken; ++j) {
            const float y = a + static_cast<float>(j) * (b - a) / static_cast<float>(samples - 1);
            // Chords and spheres are selected anew about every ten steps, not for each sample. The
            // starting values wlo = 1 and whi = 0 hold no y, which forces a selection at the first
            // sample.
            if (!(y >= wlo && y <= whi)) {
                wlo = y;
                whi = y + 10.0f * step;
                front = select_spheres(wlo, whi);
                front_chords = select_chords(wlo, whi);
            }
            out.push_back(turn_back(m, {xc, y, tool_height_at(y, front_chords, front)}));
        }
    }
    return out;
}

SegmentHeight PartHeights::max_height_along_segment(const Point& p1, const Point& p2, float default_height,
                                                    float offset, float& step) {
    const auto profile = height_profile_along_segment(p1, p2, offset, step);
    if (!profile || profile->empty()) return {default_height, profile.has_value()};
    float best = -999999.0f;
    // A sample with nothing below it counts as default_height. Heights 3 and nothing with a
    // default of 10 give 10; if every sample has a height, the result may lie below the default.
    for (const Point& p : *profile) best = std::max(best, p.z < -90000.0f ? default_height : p.z);
    return {best, true};
}


// Built at the first call and shared by all the free functions below, so a tool set through one of
// them holds for the others.
PartHeights& default_part_heights() {
    static PartHeights heights(default_part_base());
    return heights;
}

void part_heights_init(float r, float q2, int tool_number) { default_part_heights().init(r, q2, tool_number); }

std::optional<float> height_at_point(float x, float y, float offset) {
    return default_part_heights().height_at_point(x, y, offset);
}

std::optional<Contour> height_profile_along_segment(const Point& p1, const Point& p2, float offset, float& step) {
    return default_part_heights().height_profile_along_segment(p1, p2, offset, step);
}

SegmentHeight max_height_along_segment(const Point& p1, const Point& p2, float default_height, float offset,
                                       float& step) {
    return default_part_heights().max_height_along_segment(p1, p2, default_height, offset, step);
}

void dump_offset_faces(int stream, float r, float q2) { default_part_heights().dump_offset_faces(stream, r, q2); }

// Raises the profile to at least its last height, then adds a clearance. Heights 1, 4, 2 become 2,
// 4, 2 and then 2.1, 4.2, 2.1. On false the points may already be changed, but x and y are not yet
// exchanged.
bool raise_profile_to_end(float default_height, Contour& profile, int exchange) {
    if (profile.empty()) return false;
    // Must be asked before replace_low: points set to default_height would fail the strict
    // comparison.
    const bool go_on = above_all(default_height, profile);
    replace_low(default_height, profile);
    if (!go_on) return false;
    const float last = profile.back().z;
    for (Point& p : profile) p.z = std::max(p.z, last);
    if (too_rough(profile)) return false;
    for (std::size_t i = 0; i < profile.size(); ++i)
        profile[i].z += i == 0 || i + 1 == profile.size() ? 0.1f : 0.2f;
    exchange_xy(profile, exchange);
    return true;
}

// Here the ends keep their heights and only inner points are raised, to the lower end plus 0.1: 3,
// 1, 2 becomes 3, 2.1, 2. The roughness is judged on the profile before raising.
bool raise_profile_to_lower_end(float default_height, Contour& profile, int exchange) {
    if (profile.empty()) return false;
    const bool go_on = above_all(default_height, profile);
    replace_low(default_height, profile);
    if (!go_on) return false;
    if (too_rough(profile)) return false;
    const float lower = std::min(profile.front().z, profile.back().z);
    for (std::size_t i = 1; i + 1 < profile.size(); ++i) profile[i].z = std::max(profile[i].z, lower) + 0.1f;
    exchange_xy(profile, exchange);
    return true;
}

// Writes the offset faces in part coordinates, without the frame or turn that queries apply, and
// takes r and q2 from the arguments, not from the tool set in the object.
void PartHeights::dump_offset_faces(int stream, float r, float q2) const {
    std::remove("outil900.res");
    if (tvk::unit_open_text(stream, "outil900.res") != 0) return;
    tvk::ScopedUnit file(stream);
    auto line = [stream](std::string_view layout, std::initializer_list<tvk::WriteItem> items) {
        tvk::unit_write_formatted(stream, layout, std::span<const tvk::WriteItem>(items.begin(), items.size()));
    };
    line("(f10.3,2i10,i6)", {2.0f, std::int32_t{0}, std::int32_t{0}, std::int32_t{0}});
    for (int k = 2; k <= base_->count(); ++k) {
        const BaseEntry b = base_->entry(k);
        if (b.start < 1) continue;
        const tvk::WriteItem shown[] = {b.xmin, b.xmax, b.ymin, b.ymax, std::int32_t{b.start}, std::int32_t{b.end},
                                        std::int32_t{b.basepart_record}, std::int32_t{k}};
        tvk::console_free(shown);
        const int end = std::min(b.end, base_->value_count() + 1);
        for (int pos = b.start; pos < end;) {
            const int before = pos;
            BaseFace f = base_->face(pos);
            if (pos <= before) break;
            offset_face(f.points, f.normal, b.thickness + r, q2);
            for (const Point& p : f.points) {
                // Marks between loops become lines ending in 9999, as does the end of each face;
                // real points carry -2.
                if (p.x > 90000.0f)
                    line("(3F10.3,I6)", {kNoValue, kNoValue, kNoValue, std::int32_t{9999}});
                else
                    line("(3F10.3,I6)", {p.x, p.y, p.z, std::int32_t{-2}});
            }
            line("(3F10.3,I6)", {kNoValue, kNoValue, kNoValue, std::int32_t{9999}});
        }
    }
}

// Assigning a fresh object drops the tool radii, the index and the grids together; references to
// the default object stay valid.
void reset_part_heights() { default_part_heights() = PartHeights(default_part_base()); }

// The constant exists for its initializer, which registers the reset when the program starts.
const bool state_registered =
    tvk::register_module_state("calc/zrough/outbase", reset_part_heights, tvk::ResetOrder::program);

}  // namespace calc

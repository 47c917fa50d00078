/*
 * Maps plotter drawing commands through nested viewports onto a PostScript path.
 * hpgl_trace_command turns command codes into calls on the current viewport, whose combined matrix
 * takes window coordinates to device coordinates, and the gdev functions write the result as path
 * tokens. A single device and the current viewport are shared through graphics(), so gdev_open has
 * to come first; without it the calls on the current viewport return -1 or a null pointer. A
 * matrix acts on row vectors, with the translation in elements 6 and 7.
 */
#include "docgen/gengraph.h"

#include <algorithm>
#include <cmath>

#include "docgen/genhpgl.h"
#include "foundation/modstate.h"
#include "foundation/sformat.h"

namespace {

// Dash masks of the line patterns 0 (solid) to 8.
constexpr unsigned kPatterns[9] = {0xFFFFFFFFu, 0x11111111u, 0x0000FFFFu, 0x00FFFFFFu, 0x27FFFFFFu,
                                   0x1C7FFFFFu, 0x1C38FFFFu, 0x111FFFFFu, 0x11C47FFFu};

// current points at the device's root or at an entry of its viewports list, so it has to change
// whenever the device does.
struct Graphics {
    std::unique_ptr<GDEV> device;
    VIEWPORT* current = nullptr;
};

Graphics& graphics() {
    static Graphics g;
    return g;
}

bool is_root(const VIEWPORT* v) { return graphics().device && v == &graphics().device->root; }

bool descends_from(const VIEWPORT* v, const VIEWPORT* ancestor) {
    for (; v; v = v->parent)
        if (v == ancestor) return true;
    return false;
}

// The matrix that maps the viewport's parent coordinates to the device.
const MAT3& parent_combined(const VIEWPORT& v) {
    return v.parent ? v.parent->combined : graphics().device->matrix;
}

void device_point(const VIEWPORT& v, GPOINT p, bool draw) {
    const GPOINT q = mat3_apply(v.combined, p);
    if (draw) gdev_lineto(q.x, q.y);
    else gdev_moveto(q.x, q.y);
}

}  // namespace

void mat3_identity(MAT3& m) { m = {1, 0, 0, 0, 1, 0, 0, 0, 1}; }

void mat3_transpose(MAT3& out, const MAT3& in) {
    MAT3 t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) t[3 * c + r] = in[3 * r + c];
    out = t;
}

// A mirror (a negative determinant, as the device's y axis has) is as invertible as any other
// mapping; only a singular matrix is refused.
int mat3_invert(MAT3& out, const MAT3& in) {
    // Indices wrap modulo 3, which gives each cofactor its sign without a separate factor.
    auto at = [&](int r, int c) { return static_cast<double>(in[3 * (r % 3) + (c % 3)]); };
    const double d = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
                     at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
                     at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
    if (d == 0.0 || !std::isfinite(d)) return -1;
    MAT3 inverse;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // The cofactor of the transposed input, with the indices taken modulo 3.
            const double cofactor = at(c + 1, r + 1) * at(c + 2, r + 2) - at(c + 1, r + 2) * at(c + 2, r + 1);
            inverse[3 * r + c] = static_cast<float>(cofactor / d);
        }
    out = inverse;
    return 0;
}

// Computes second times first. With row vectors this applies second to a point before first,
// despite the names, so viewport_set_window passes the parent's matrix as first and the local one
// as second.
void mat3_multiply(MAT3& out, const MAT3& first, const MAT3& second) {
    MAT3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float sum = 0;
            for (int k = 0; k < 3; ++k) sum += second[3 * r + k] * first[3 * k + c];
            m[3 * r + c] = sum;
        }
    out = m;
}

GPOINT mat3_apply(const MAT3& m, GPOINT p) {
    return {p.x * m[0] + p.y * m[3] + m[6], p.x * m[1] + p.y * m[4] + m[7]};
}

GDEV* gdev_open(std::FILE* output, float width, float height) {
    Graphics& g = graphics();
    auto device = std::make_unique<GDEV>();
    device->output = output;
    device->width = width + 1;
    device->height = height + 1;
    const float w = device->width, h = device->height, a = h / w;
    MAT3& m = device->matrix;
    mat3_identity(m);
    GBOX root;
    // Both axes get the same scale, so shapes keep their proportions, and the shorter side of the
    // root box measures 1. For 199 by 99, w is 200, h is 100 and a is 0.5: the scale is 100, the
    // root box is 2 by 1, and y 0 maps to 99 and y 1 to -1.
    if (std::fabs(a) < 1) {
        m[0] = a * w;
        m[4] = -h;
        m[7] = h - 1;
        root = {0, 0, 1 / a, 1};
    } else {
        m[0] = w;
        m[4] = -(h / a);
        m[6] = 1 - w;
        root = {0, 0, 1, a};
    }
    if (mat3_invert(device->inverse, m) != 0) mat3_identity(device->inverse);
    device->root.box = root;
    mat3_identity(device->root.local);
    device->root.combined = device->matrix;
    device->root.inverse = device->inverse;
    // Replacing the device destroys the previous one with its viewports, so pointers obtained
    // earlier from gdev_open or viewport_create become invalid.
    g.device = std::move(device);
    g.current = &g.device->root;
    if (output) std::fputc('\n', output);
    hpgl_reset_path_line_length();
    return g.device.get();
}

GDEV* gdev_current() { return graphics().device.get(); }
VIEWPORT* viewport_current() { return graphics().current; }

VIEWPORT* viewport_create(const GBOX& box, VIEWPORT* parent) {
    Graphics& g = graphics();
    if (!g.device) return nullptr;
    if (!parent) parent = g.current;
    auto v = std::make_unique<VIEWPORT>();
    v->parent = parent;
    v->box = box;
    mat3_identity(v->local);
    // Until viewport_set_window is called, points go through the parent's mapping. The matrices
    // are copied, so a later window change on the parent does not reach this viewport.
    v->combined = parent->combined;
    v->inverse = parent->inverse;
    g.current = v.get();
    g.device->viewports.push_back(std::move(v));
    return g.current;
}

// The viewports under the deleted one go with it.
int viewport_delete(VIEWPORT* viewport) {
    Graphics& g = graphics();
    if (!g.device) return -1;
    if (!viewport) viewport = g.current;
    if (!viewport || is_root(viewport)) return -1;
    // Has to happen before the erase, which destroys the viewports that current might refer to.
    if (descends_from(g.current, viewport)) g.current = viewport->parent;
    std::erase_if(g.device->viewports, [&](const std::unique_ptr<VIEWPORT>& v) { return descends_from(v.get(), viewport); });
    return 0;
}

int viewport_set_window(const GBOX& window, VIEWPORT* viewport) {
    Graphics& g = graphics();
    if (!viewport) viewport = g.current;
    if (!viewport) return -1;
    // A window without width or height maps onto nothing.
    if (window.x2 == window.x1 || window.y2 == window.y1) return -1;
    const GBOX& b = viewport->box;
    const float sx = (b.x2 - b.x1) / (window.x2 - window.x1);
    const float sy = (b.y2 - b.y1) / (window.y2 - window.y1);
    // The smaller scale serves both axes and the drawing is centred in the box. A window of 200 by
    // 100 in a unit box gives 0.005 and 0.01; with 0.005 the y values 0 to 100 land on 0.25 to
    // 0.75.
    const float s = std::min(std::fabs(sx), std::fabs(sy));
    const float kx = sx < 0 ? -s : s, ky = sy < 0 ? -s : s;
    MAT3& m = viewport->local;
    mat3_identity(m);
    m[0] = kx;
    m[4] = ky;
    m[6] = ((b.x1 + b.x2) - (window.x1 + window.x2) * kx) / 2;
    m[7] = ((b.y1 + b.y2) - (window.y1 + window.y2) * ky) / 2;
    mat3_multiply(viewport->combined, parent_combined(*viewport), m);
    if (mat3_invert(viewport->inverse, viewport->combined) != 0) mat3_identity(viewport->inverse);
    // From here on the box is in window coordinates, as viewport_line needs for clipping; the
    // scales above read the old box in the parent's coordinates.
    viewport->box = window;
    return 0;
}

int viewport_move(GPOINT p) {
    VIEWPORT* v = graphics().current;
    if (!v) return -1;
    v->current = p;
    device_point(*v, p, false);
    return 0;
}

// The part of the segment inside the box is drawn, entering it with a move when the segment
// starts outside; a segment that misses the box draws nothing, rather than a stray point where its
// line meets the boundary.
int viewport_line(GPOINT p) {
    VIEWPORT* v = graphics().current;
    if (!v) return -1;
    const GPOINT s = v->current;
    // Stored before clipping, so the next segment starts from the requested point even when this
    // one ends outside or is not drawn.
    v->current = p;
    const GBOX& b = v->box;
    const float dx = p.x - s.x, dy = p.y - s.y;
    // t0 and t1 bound the visible part of the segment. From (-5,5) to (15,5) in a box of 0 to 10,
    // dx is 20: the left edge gives t0 = 5/20 = 0.25 and the right edge t1 = 15/20 = 0.75, so the
    // line runs from (0,5) to (10,5).
    float t0 = 0, t1 = 1;
    // Keeps the parameters t with step·t <= room.
    auto within = [&](float step, float room) {
        if (step == 0) return room >= 0;
        const float t = room / step;
        if (step < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (!within(-dx, s.x - b.x1) || !within(dx, b.x2 - s.x) || !within(-dy, s.y - b.y1) || !within(dy, b.y2 - s.y))
        return -1;
    if (t0 > 0) device_point(*v, GPOINT{s.x + t0 * dx, s.y + t0 * dy}, false);
    device_point(*v, GPOINT{s.x + t1 * dx, s.y + t1 * dy}, true);
    return 0;
}

int viewport_set_pattern(unsigned value) {
    VIEWPORT* v = graphics().current;
    if (!v) return -1;
    v->pattern = value;
    return 0;
}

void gdev_moveto(float x, float y) {
    GDEV* d = graphics().device.get();
    if (!d) return;
    d->current = {x, -y};
    gdev_put_token(tvk::sformat("%f %f moveto", x, -y));
}

void gdev_lineto(float x, float y) {
    GDEV* d = graphics().device.get();
    if (!d) return;
    d->current = {x, -y};
    gdev_put_token(tvk::sformat("%f %f lineto", x, -y));
}

void gdev_put_token(const std::string& text) {
    GDEV* d = graphics().device.get();
    if (d) ps_path_token(d->output, text);
}

unsigned hpgl_line_pattern(int n) { return n >= 0 && n < 9 ? kPatterns[n] : kPatterns[0]; }

int hpgl_trace_command(int code, int count, const float* a) {
    auto pairs = [&](auto step) {
        for (int i = 0; i + 1 < count; i += 2) step(GPOINT{a[i], a[i + 1]});
    };
    switch (code) {
        case HPGL_PU:
            hpgl_set_pen_down(false);
            pairs(viewport_move);
            return 0;
        case HPGL_PD:
            hpgl_set_pen_down(true);
            pairs(viewport_line);
            return 0;
        case HPGL_PA:
            // PA does not change the pen; it draws or moves by the state that PU and PD leave.
            if (hpgl_pen_down()) pairs(viewport_line);
            else pairs(viewport_move);
            return 0;
        case HPGL_IP: return count == 3 || count == 5 ? -1 : 0;
        case HPGL_LT: {
            if (count > 3) return -1;
            const float n = count > 0 ? std::fabs(a[0]) : 0.0f;
            // The comparison comes before the cast, so a large number is not converted to int;
            // -2.5 selects pattern 2, and 9 or more selects pattern 0.
            viewport_set_pattern(hpgl_line_pattern(n < 9 ? static_cast<int>(n) : 0));
            return 0;
        }
        case HPGL_IW:
            if (count == 0) return 0;
            if (count != 4) return -1;
            // Replaces the current viewport with a sibling. On the root the delete is refused and
            // the new one is created under it. The old pattern and pen position do not carry over.
            viewport_delete(nullptr);
            viewport_create(GBOX{a[0], a[1], a[2], a[3]}, nullptr);
            return 0;
        case HPGL_NR: case HPGL_PM: return count > 1 ? -1 : 0;
        case HPGL_FT: return count > 3 ? -1 : 0;
        case HPGL_IN: case HPGL_SP: case HPGL_VS: case HPGL_AF: case HPGL_FP: return 0;
        default:
            std::fputs("Unknown command, aborting...\n", stderr);
            return -1;
    }
}

void reset_graphics_device() { graphics() = Graphics(); }

namespace {
// Registers during static initialisation, so no call is needed elsewhere.
const bool state_registered =
    tvk::register_module_state("docgen/gengraph", reset_graphics_device, tvk::ResetOrder::program);
}  // namespace

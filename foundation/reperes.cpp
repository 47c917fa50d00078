// Frame file (text; LF or CR LF line ends):
//
//   line   contents
//   1      title, passed over
//   2-5    M: line i holds column i of M, "%f%f%f%f" = m[0][i] m[1][i] m[2][i] m[3][i]; so lines 2-4
//          end with the translation and line 5 is 0 0 0 1
//   6-9    N, the inverse of M, the same way
//
// A file that does not hold four reals on each of those lines is read again in the 3x3 form:
//
//   1      title
//   2-4    the rotation part of M, line i holding column i, "%f%f%f"
//   5-7    the rotation part of N the same way; the rest of both matrices is the identity
#include "foundation/reperes.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "foundation/cfile.h"
#include "foundation/crenom.h"
#include "foundation/dirfuns.h"
#include "foundation/frametext.h"
#include "foundation/geometry.h"
#include "foundation/modstate.h"
#include "foundation/tvkerr.h"

namespace tvk {

namespace {

enum SlotFlags : int {
    kDefined = 1,          // the slot holds a frame
    kValid = 2,            // its matrices are usable
    kIdentity = 4,         // M is the identity
    kCombinedIdentity = 8  // K is the identity: conversions change nothing
};

constexpr int kSlots = 8;
constexpr int kMachine = 2;
constexpr int kCalcul = 3;

struct FrameSlot {
    std::string name;  // up to 127 characters
    int flags = 0;     // SlotFlags
    float m[16];       // frame coordinates to design coordinates
    float n[16];       // the inverse of m
    float k[16];       // this frame to "CALCUL" (direct sense)
    float j[16];       // "CALCUL" to this frame (inverse sense)
};

std::array<FrameSlot, kSlots + 1> slots;  // index 0 unused
bool slots_ready = false;

void set_identity_frame(FrameSlot& s) {
    mat4_identity(s.m);
    mat4_identity(s.n);
    mat4_identity(s.k);
    mat4_identity(s.j);
}

void init_slots() {
    for (auto& s : slots) {
        s = FrameSlot{};
        set_identity_frame(s);
    }
    slots[1].name = "CAD";
    slots[1].flags = kDefined | kValid | kIdentity;
    slots[kMachine].name = "MACHINE";
    slots[kMachine].flags = kDefined | kIdentity;
    slots[kCalcul].name = "CALCUL";
    slots[kCalcul].flags = kDefined | kIdentity;
    slots_ready = true;
}

FrameSlot* slot_at(int n) {
    if (!slots_ready) init_slots();
    if (n < 1 || n > kSlots) return nullptr;
    return &slots[n];
}

bool valid(const FrameSlot& s) { return (s.flags & kValid) != 0; }

void set_identity_flag(FrameSlot& s) {
    float id[16];
    mat4_identity(id);
    s.flags = mat4_equal(s.m, id) ? (s.flags | kIdentity) : (s.flags & ~kIdentity);
}

// The transformation file of the work zone (file kind 1022), when it exists.
std::optional<std::string> machine_frame_file() {
    char path[128] = "";
    int code = file_kind_name(path, 1022, nullptr, sizeof path);
    if ((code != 0 && code != kUndefinedVariable) || !file_exists(path)) return std::nullopt;
    return std::string(path);
}

bool read_form(std::FILE* f, FrameSlot& s, int size) {
    std::rewind(f);
    std::string title;
    mat4_identity(s.m);
    mat4_identity(s.n);
    return frametext::read_line(f, title) && frametext::read_columns(f, s.m, size, size) &&
           frametext::read_columns(f, s.n, size, size);
}

int read_frame_file(const std::string& path, FrameSlot& s) {
    s.flags &= ~kValid;
    UniqueFile file = open_file(path.c_str(), "r");
    if (!file) {
        if (errno != ENOENT) report_error(("cannot open " + path).c_str());
        return -1;
    }
    bool ok = read_form(file.get(), s, 4) || read_form(file.get(), s, 3);
    file.reset();
    if (!ok) {
        report_error(("read error " + path).c_str());
        return -1;
    }
    s.flags |= kValid;
    set_identity_flag(s);
    return 0;
}

void define_cad(FrameSlot& s, const char* name) {
    set_identity_frame(s);
    s.flags = kDefined | kValid | kIdentity;
    s.name = name;
}

// Step one of the definition: the slot's own matrices from the name.
int define_slot(int n, const char* name) {
    FrameSlot& s = slots[n];
    std::string text = name ? name : "";
    if (text == "CAD" || text == "CAO") {
        define_cad(s, text.c_str());
        return 0;
    }
    if (text == "MACHINE") {
        if (auto file = machine_frame_file()) {
            if (read_frame_file(*file, s) != 0) return -1;
            s.flags |= kDefined;
            return 0;
        }
        define_cad(s, "MACHINE");
        return 0;
    }
    // A slot defined from a file keeps its former name.
    if (read_frame_file(text, s) != 0) return -1;
    s.flags |= kDefined;
    return 0;
}

void combine_slot(FrameSlot& s) {
    const FrameSlot& calcul = slots[kCalcul];
    mat4_product(s.m, calcul.n, s.k);
    mat4_product(calcul.m, s.n, s.j);
    float id[16];
    mat4_identity(id);
    s.flags = mat4_equal(s.k, id) ? (s.flags | kCombinedIdentity) : (s.flags & ~kCombinedIdentity);
}

// "MACHINE" is read the first time any other slot is worked out, and kept.
void ensure_machine(int n) {
    if (n == kMachine || valid(slots[kMachine])) return;
    if (auto file = machine_frame_file()) {
        frame_get(kMachine, file->c_str());
        return;
    }
    // The slot keeps the name "MACHINE" rather than taking the file's name: callers look it up by it.
    define_cad(slots[kMachine], "MACHINE");
}

void combine(int n) {
    if (n == kCalcul) {
        for (int i = kSlots; i >= 1; --i)
            if ((slots[i].flags & (kDefined | kValid)) == (kDefined | kValid)) combine_slot(slots[i]);
    } else if (valid(slots[kCalcul]) && valid(slots[n])) {
        combine_slot(slots[n]);
    }
}

// The slot's combined matrix for one sense, or null when nothing can be converted.
const FrameSlot* usable(int n) {
    const FrameSlot* s = slot_at(n);
    if (!s || !valid(*s) || !valid(slots[kCalcul])) return nullptr;
    return s;
}

using Apply = int (*)(const float*, const float*, float*);

int transform_one(int n, float* p, bool direct, Apply apply) {
    const FrameSlot* s = usable(n);
    if (!s) return -1;
    if (p[0] > 90000.0f || (s->flags & kCombinedIdentity)) return 0;
    apply(p, direct ? s->k : s->j, p);
    return 0;
}

int transform_many(int n, int count, float* p, bool direct, Apply apply) {
    const FrameSlot* s = usable(n);
    if (!s) return -1;
    if (s->flags & kCombinedIdentity) return 0;
    for (int i = 0; i < count; ++i) {
        float* e = p + 3 * i;
        if (e[0] >= 90000.0f) continue;
        apply(e, direct ? s->k : s->j, e);
    }
    return 0;
}

int copy_combined(int n, float* out, bool direct) {
    const FrameSlot* s = usable(n);
    if (!s) {
        mat4_identity(out);
        return -1;
    }
    mat4_copy(direct ? s->k : s->j, out);
    return 0;
}

}  // namespace

int frame_get(int n, const char* name) {
    if (!slot_at(n)) return -1;
    if (define_slot(n, name) != 0) return -1;
    ensure_machine(n);
    combine(n);
    return 0;
}

int frame_get_scaled(int n, float scale, const char* name) {
    // A zero scale has no inverse and would fill the frame with infinities.
    if (!slot_at(n) || scale == 0.0f) return -1;
    if (define_slot(n, name) != 0) return -1;
    ensure_machine(n);
    FrameSlot& s = slots[n];
    float scaling[16], inverse[16];
    mat4_identity(scaling);
    mat4_identity(inverse);
    for (int i = 0; i < 3; ++i) {
        scaling[5 * i] = scale;
        inverse[5 * i] = 1.0f / scale;
    }
    mat4_product(s.n, scaling, s.n);
    mat4_product(inverse, s.m, s.m);
    set_identity_flag(s);
    combine(n);
    return 0;
}

int frame_set_matrices(int n, const float* matrices) {
    FrameSlot* s = slot_at(n);
    if (!s) return -1;
    mat4_copy(matrices, s->m);
    mat4_copy(matrices + 16, s->n);
    s->flags |= kDefined | kValid;
    set_identity_flag(*s);
    ensure_machine(n);
    combine(n);
    return 0;
}

int frame_matrix_direct(int n, float* out) { return copy_combined(n, out, true); }
int frame_matrix_inverse(int n, float* out) { return copy_combined(n, out, false); }

int frame_point_direct(int n, float* p) { return transform_one(n, p, true, mat4_transform_point); }
int frame_point_inverse(int n, float* p) { return transform_one(n, p, false, mat4_transform_point); }
int frame_vector_direct(int n, float* v) { return transform_one(n, v, true, mat4_transform_vector); }
int frame_vector_inverse(int n, float* v) { return transform_one(n, v, false, mat4_transform_vector); }

int frame_points_direct(int n, int count, float* p) {
    return transform_many(n, count, p, true, mat4_transform_point);
}
int frame_points_inverse(int n, int count, float* p) {
    return transform_many(n, count, p, false, mat4_transform_point);
}
int frame_vectors_direct(int n, int count, float* v) {
    return transform_many(n, count, v, true, mat4_transform_vector);
}
int frame_vectors_inverse(int n, int count, float* v) {
    return transform_many(n, count, v, false, mat4_transform_vector);
}

bool frame_slot_defined(int n) {
    const FrameSlot* s = slot_at(n);
    return s && (s->flags & kDefined);
}

const char* frame_slot_name(int n) {
    const FrameSlot* s = slot_at(n);
    return s ? s->name.c_str() : "";
}

void reset_frames() { init_slots(); }

const bool state_registered =
    tvk::register_module_state("foundation/reperes", reset_frames, tvk::ResetOrder::settings);

}  // namespace tvk

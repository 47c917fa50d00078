/*
 * Stores a toolpath as a set of outil files and brings it back. TP_FILE carries the common life of
 * one file: Process loads it, SetText marks the content changed, Flush or SaveAs writes it, and
 * derived types replace Read and Write. The toolpath record writes its parameters first, then
 * view, limits, levels, drill points and curves, ending at the first failure. Loading starts with
 * the parameters too, because the angle and type steer the later steps. Both directions overwrite
 * the shared calculation frame slot.
 */
#include "model/tpfiles.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/cfile.h"
#include "foundation/crenom.h"
#include "foundation/dirfuns.h"
#include "foundation/geometry.h"
#include "foundation/reperes.h"
#include "helpers/filefns.h"
#include "helpers/menulog.h"
#include "model/toolpath.h"
#include "zonefiles/outildat.h"

namespace {

constexpr std::size_t kNewNameMax = 611;      // a new name of 612 characters or more is refused
constexpr double kDegree = 0.01745511;        // the angle factor the stored files were made with
constexpr int kCalcul = 3;                    // frame slot of the calculation frame
constexpr int kViewSlot = 4;                  // frame slot of the toolpath's own view

bool is_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string directory_of(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Rotation about Z by the angle in degrees.
void z_rotation(double degrees, float* m) {
    tvk::mat4_identity(m);
    // Writing and loading both turn by this same factor, so the two rotations cancel. 90 degrees
    // becomes 1.57096 rather than 1.57080; changing the factor would turn toolpaths already
    // stored.
    tvk::mat4_from_angles(m, 0.0, 0.0, degrees * kDegree);
}

// The result is built aside because callers pass the same matrix as b and out.
void product(const float* a, const float* b, float* out) {
    float r[16];
    tvk::mat4_product(a, b, r);
    tvk::mat4_copy(r, out);
}

// "direct of a x inverse of b"; identity factors for frames that are not valid.
void frame_pair(int a, int b, float* out) {
    float direct[16], inverse[16];
    tvk::frame_matrix_direct(a, direct);
    tvk::frame_matrix_inverse(b, inverse);
    tvk::mat4_product(direct, inverse, out);
}

void set_slot(int slot, const float* direct) {
    float both[32];
    tvk::mat4_copy(direct, both);
    tvk::mat4_inverse(direct, both + 16);
    tvk::frame_set_matrices(slot, both);
}

void debug_print(const char* format, int number, const std::string& text) {
    if (!std::getenv("TVKMENU_MZDEBUG")) return;
    std::printf(format, number);
    std::printf("%s\n", text.c_str());
}

// Four segments around the box enlarged by the margin, each corner taken through the matrix.
std::string limits_text(const TP_FRAME_SET& box, float margin, const float* m) {
    // A box from 0 to 10 by 0 to 5 with margin 2 gives the corners (-2,-2), (12,-2), (12,7) and
    // (-2,7), in order around the box.
    float corners[4][3] = {{box.xmin - margin, box.ymin - margin, 0},
                           {box.xmax + margin, box.ymin - margin, 0},
                           {box.xmax + margin, box.ymax + margin, 0},
                           {box.xmin - margin, box.ymax + margin, 0}};
    for (auto& c : corners) {
        float out[3];
        tvk::mat4_transform_point(c, m, out);
        std::memcpy(c, out, sizeof out);
    }
    std::string text;
    char line[128];
    for (int i = 0; i < 4; ++i) {
        text += "   2   0   1    0.0000 *\n";
        for (const float* p : {corners[i], corners[(i + 1) % 4]}) {
            std::snprintf(line, sizeof line, "%14.5f %14.5f %14.5f\n", static_cast<double>(p[0]),
                          static_cast<double>(p[1]), static_cast<double>(p[2]));
            text += line;
        }
    }
    return text;
}

// Each step's outcome into the buffer: "" on success, the path on failure.
int note(std::string* failedPath, const std::string& path, int status) {
    if (failedPath) *failedPath = status == 0 ? std::string() : path;
    return status;
}

// A file that is not there is a success. After a deletion the disk is asked again, and a file
// still present counts as a failure.
int delete_if_there(const std::string& path) {
    if (!is_file(path)) return 0;
    return file_delete(path.c_str()) == 0 && !is_file(path) ? 0 : TPF_WRITE_FAILED;
}

// No curve means the target must not exist either, otherwise a copy from an earlier write would
// still be taken for this toolpath's.
int copy_curve(const std::string& curve, const std::string& target) {
    if (curve.empty()) return delete_if_there(target);
    return file_copy(tvk::normalise_separators(std::string_view(curve)).c_str(), target.c_str()) == 0
               ? 0
               : TPF_WRITE_FAILED;
}

}  // namespace

// The name lives in one static text that the next call overwrites, so callers copy it at once. A
// directory without a closing slash gets one: zone with .par gives zone/outil, the number's text
// and .par.
const char* toolpath_file_name(int number, const char* extension, const char* directory) {
    static std::string name;
    name.clear();
    if (directory && *directory) {
        name = directory;
        if (name.back() != '/' && name.back() != '\\') name += '/';
    }
    name += "outil";
    name += tool_number_text(number);
    name += extension ? extension : "";
    return name.c_str();
}

// TP_FILE

TP_FILE::TP_FILE(const char* path, int kind, int mode) {
    if (path) path_ = path;
    if (kind) kind_ = kind;
    if (mode) mode_ = mode;
}

int TP_FILE::SetPath(const char* path) {
    std::string p = path ? path : "";
    if (p.size() > kPathMax) return TPF_CANNOT_OPEN;
    path_ = std::move(p);
    return 0;
}

int TP_FILE::SetKind(int kind) {
    if (kind <= 0) return TPF_REJECTED;
    kind_ = kind;
    return 0;
}

int TP_FILE::SetMode(int mode) {
    if (mode != 1 && mode != 2) return TPF_REJECTED;
    mode_ = mode;
    return 0;
}

// Moves the file to state 2, usable and unchanged, or leaves the state alone and returns why not.
// Kind and mode are taken only in state 1; in the others these arguments are ignored. Mode 1 just
// refers to the file and loads nothing, mode 2 reads it.
int TP_FILE::Process(const char* path, int kind, int mode) {
    status_ = 0;
    if (path && SetPath(path) != 0) return status_ = TPF_CANNOT_OPEN;
    if (!is_file(path_)) return status_ = TPF_MISSING;
    if (state_ == 1) {
        if ((kind && SetKind(kind) != 0) || (mode && SetMode(mode) != 0)) return status_ = TPF_REJECTED;
    }
    if (mode_ == 1) {
        if (CanReference()) state_ = 2;
        else status_ = TPF_NO_REFERENCE;
    } else if (Read()) {
        state_ = 2;
    } else {
        status_ = TPF_READ_FAILED;
    }
    return status_;
}

// Writes only in state 3, the changed one. Mode 1 has no content to write, so a change there is an
// error. After a failed write the state stays 3 and another Flush tries again.
int TP_FILE::Flush() {
    status_ = 0;
    if (state_ != 2 && state_ != 3) return 0;
    if (mode_ == 1) {
        if (state_ == 3) return status_ = TPF_CHANGED_REF;
        if (!is_file(path_)) return status_ = TPF_CANNOT_OPEN;
        return 0;
    }
    if (state_ == 3) {
        if (Write()) state_ = 2;
        else status_ = TPF_WRITE_FAILED;
    }
    return status_;
}

int TP_FILE::SaveAs(const char* name, int kind) {
    status_ = 0;
    if (!name || std::strlen(name) >= kNewNameMax + 1 || path_ == name) return status_ = TPF_BAD_NAME;
    if (mode_ == 1) {
        if (state_ == 3) return status_ = TPF_CHANGED_REF;
        if (kind != kind_) return status_ = TPF_REJECTED;
        if (file_copy(path_.c_str(), name) != 0) return status_ = TPF_WRITE_FAILED;
        path_ = name;
        state_ = 2;
        return 0;
    }
    std::string oldPath = path_;
    int oldKind = kind_;
    // Write stores under path_, so the new name and kind go in first and the old ones come back if
    // it fails. The state is not asked: a file built without a path can be filled and saved
    // straight away.
    path_ = name;
    kind_ = kind;
    if (Write()) {
        state_ = 2;
        return 0;
    }
    path_ = oldPath;
    kind_ = oldKind;
    return status_ = TPF_WRITE_FAILED;
}

// A negative length means up to the terminator. Null without append empties the text, and the
// state becomes changed in each case.
void TP_FILE::SetText(const char* text, int length, int append) {
    if (!append) text_.clear();
    if (text) text_.append(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
    state_ = 3;
}

bool TP_FILE::Read() { return ReadText(); }
bool TP_FILE::Write() { return WriteText(); }

bool TP_FILE::ReadText() {
    tvk::UniqueFile in = tvk::open_file(path_.c_str(), "rb");
    if (!in) return false;
    text_.clear();
    // The sign of chunk_ chooses how much is read: with 4096 one block at most, with -4096 the
    // whole file in such blocks, 10000 bytes coming as 4096, 4096 and 1808, where the short block
    // ends the loop.
    const std::size_t block = static_cast<std::size_t>(chunk_ < 0 ? -chunk_ : chunk_);
    std::string buffer(block, '\0');
    for (;;) {
        std::size_t n = std::fread(buffer.data(), 1, block, in.get());
        text_.append(buffer.data(), n);
        if (n < block || chunk_ > 0) break;
    }
    if (std::ferror(in.get())) return false;
    if (cr_to_blank_)
        for (char& c : text_)
            if (c == '\r') c = ' ';
    return true;
}

bool TP_FILE::WriteText() {
    // Under a temporary name first, so that a failed write leaves the old file.
    const std::string temporary = path_ + ".tmp";
    tvk::UniqueFile out = tvk::open_file(temporary.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(text_.data(), 1, text_.size(), out.get()) == text_.size();
    // The close comes first in the condition so that it happens even after a failed write; data
    // still buffered may fail only here.
    ok = tvk::close_file(out) && ok;
    if (ok) ok = std::rename(temporary.c_str(), path_.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

// TP_PAR_FILE

bool TP_PAR_FILE::Read() {
    tvk::ParArray par;
    int code = tvk::read_par_file(path_, par);
    // The array counts from 1 and the file from 0, so array entry 1, the unit and scale factor, is
    // the file's first value; 0 there is refused.
    if (code != 0 || par.values[0] == 0.0f) return false;
    for (int i = 1; i < PAR_ARRAY::kCount; ++i) {
        array.values[static_cast<std::size_t>(i)] = par.values[static_cast<std::size_t>(i - 1)];
        array.texts[static_cast<std::size_t>(i)] = par.texts[static_cast<std::size_t>(i - 1)];
    }
    return true;
}

bool TP_PAR_FILE::Write() {
    // An invalid unit would store 1e-20, which the file prints as 0 and never loads again.
    if ((unit != 1 && unit != 2) || !(scale > 0.0f)) return false;
    array.values[1] = static_cast<float>(1.0 / unit_factor(unit) / scale);
    tvk::ParArray par;
    for (int i = 1; i < PAR_ARRAY::kCount; ++i) {
        const std::string& text = array.texts[static_cast<std::size_t>(i)];
        // One text that is too long refuses the whole file rather than being cut.
        if (text.size() > PAR_ARRAY::kTextLength) return false;
        par.values[static_cast<std::size_t>(i - 1)] = array.values[static_cast<std::size_t>(i)];
        par.texts[static_cast<std::size_t>(i - 1)] = text;
    }
    return tvk::write_par_file(path_, par) == 0 && par.values[0] != 0.0f;
}

// The record's parameter file

int TOOLPATH_RECORD::ReadParFile(const char* path, HOLDER_DATA* holder) {
    TP_PAR_FILE file(path, 1, 2);
    if (!path || file.Process() != 0) return TPF_MISSING;
    const std::string directory = directory_of(path);
    if (toolpath_from_par_array(*this, file.array, holder, directory.c_str(), nullptr) != 0)
        return TPF_READ_FAILED;
    return 0;
}

int TOOLPATH_RECORD::LoadPar(int number, HOLDER_DATA* holder, const char* directory) {
    const std::string path = toolpath_file_name(number, ".par", directory);
    return ReadParFile(path.c_str(), holder);
}

int TOOLPATH_RECORD::WriteParFile(const char* path, const char* curveDirectory, int number, int unit, float scale,
                                  const HOLDER_DATA* holder, std::string* failedPath) {
    const std::string name = path ? path : "";
    TP_PAR_FILE file(name.c_str(), 1, 2);
    // Not set: the record's own, else the process-wide default.
    file.unit = unit == 0 ? Unit() : unit;
    file.scale = scale == 0 ? Scale() : scale;
    if (par_array_from_toolpath(*this, file.array, holder, curveDirectory, number) != 0)
        return note(failedPath, name, TPF_WRITE_FAILED);
    file.Changed();
    return note(failedPath, name, file.Flush());
}

int TOOLPATH_RECORD::SavePar(int number, const char* directory, const char* curveDirectory, int storedNumber,
                             int unit, float scale, const HOLDER_DATA* holder, std::string* failedPath) {
    const std::string path = toolpath_file_name(number, ".par", directory);
    // With -1 the file carries its own number; otherwise number 12 with stored number 5 names the
    // file after 12 and hands 5 to the parameter mapping.
    return WriteParFile(path.c_str(), curveDirectory, storedNumber == -1 ? number : storedNumber, unit, scale,
                        holder, failedPath);
}

// The files of a computation, in machining coordinates

int TOOLPATH_RECORD::WriteMachiningFiles(int number, const char* directory, const char* curveDirectory, int unit,
                                         float scale, const HOLDER_DATA* holder, std::string* failedPath) {
    if (unit == 0) unit = Unit();
    if (scale == 0) scale = Scale();
    auto file = [&](const char* extension) { return std::string(toolpath_file_name(number, extension, directory)); };

    float m[16];
    tvk::mat4_copy(frame_set.Matrix(), m);
    // Only the working copy is turned, by minus the angle; frame_set keeps its matrix.
    // LoadMachiningFiles turns by plus the angle, so 30 degrees goes out as -30 and cancels on the
    // way back.
    if (mangle.Float() != 0) {
        float r[16];
        z_rotation(-mangle.Value(), r);
        product(r, m, m);
    }
    if (std::getenv("TVKMENU_MZDEBUG")) {
        debug_print("mzZone %d :\n", number, frame_set.Write());
        TRANSFORM shown;
        tvk::mat4_copy(m, shown.Matrix());
        debug_print("mCao_to_Usi - %d:\n", number, shown.Write());
    }
    // The slots must be filled before the pairs are formed, as the first pair reads slot 4. Slot 3
    // gets the turned matrix, slot 4 the one without the angle.
    set_slot(kCalcul, m);
    set_slot(kViewSlot, frame_set.Matrix());
    float q[16], u[16];
    frame_pair(kViewSlot, 1, q);
    frame_pair(2, 1, u);

    // Written before the other files, so that a refused unit or scale ends here with those
    // untouched.
    if (int status = SavePar(number, directory, curveDirectory, -1, unit, scale, holder, failedPath)) return status;

    TP_VIEW_FILE view(nullptr, 1, 2);
    tvk::mat4_copy(m, view.Value().Matrix());
    view.Value().xmin = frame_set.xmin, view.Value().xmax = frame_set.xmax;
    view.Value().ymin = frame_set.ymin, view.Value().ymax = frame_set.ymax;
    view.Value().z1 = frame_set.z1, view.Value().z2 = frame_set.z2;
    // With an angle the view file gets the upright box around the four corners after slot 4's
    // matrix: a 10 by 5 box in a view turned by 90 degrees becomes 5 by 10.
    if (mangle.Float() != 0) {
        BOX2 box;
        box.xmin = box.ymin = 999999;
        box.xmax = box.ymax = -999999;
        float corners[4][3] = {{frame_set.xmin, frame_set.ymin, 0}, {frame_set.xmax, frame_set.ymin, 0},
                               {frame_set.xmax, frame_set.ymax, 0}, {frame_set.xmin, frame_set.ymax, 0}};
        for (auto& c : corners) {
            tvk::frame_point_direct(kViewSlot, c);
            box.xmin = std::min(box.xmin, c[0]), box.xmax = std::max(box.xmax, c[0]);
            box.ymin = std::min(box.ymin, c[1]), box.ymax = std::max(box.ymax, c[1]);
        }
        view.Value().xmin = box.xmin, view.Value().xmax = box.xmax;
        view.Value().ymin = box.ymin, view.Value().ymax = box.ymax;
    }
    view.Changed();
    const std::string mul = file(".mul");
    if (int status = note(failedPath, mul, view.SaveAs(mul.c_str(), 1))) return status;

    const std::string lim = file(".lim");
    int status = 0;
    const bool rectangle = (type == 305 && (stepvar == 1 || stepvar == 2)) || type == 306 || type == 307 ||
                           type == 308 || type == 603 || type == 720 || type == 750;
    // A boundary curve has priority, then the rectangle when there is an angle or the type asks
    // for one; otherwise an earlier .lim is removed.
    if (!frame_set.boundary.Text().empty()) {
        status = copy_curve(frame_set.boundary.Text(), lim);
    } else if (mangle.Float() != 0 || rectangle) {
        // Types 720 and 750 without an angle widen the rectangle on each side: a body value of 5
        // gives a margin of 10.
        const float margin =
            mangle.Float() == 0 && (type == 720 || type == 750) ? 2 * cutter.body.Float() : 0.0f;
        TP_LIMITS_FILE limits(lim.c_str(), 1, 2);
        limits.SetText(limits_text(frame_set, margin, q).c_str());
        status = limits.Flush();
    } else {
        status = delete_if_there(lim);
    }
    if (note(failedPath, lim, status)) return status;

    const std::string niv = file(".niv");
    // The file must go when the step is not of kind 3, because loading takes a readable .niv as
    // proof of kind 3.
    if (zstep.type == 3) {
        TP_LEVELS_FILE levels(nullptr, 1, 2);
        levels.Value().AssignByText(zstep.levels);
        levels.Changed();
        status = levels.SaveAs(niv.c_str(), 1);
    } else {
        status = delete_if_there(niv);
    }
    if (note(failedPath, niv, status)) return status;

    const std::string per = file(".per");
    if (entry_points.Count() > 0) {
        TP_DRILL_FILE points(nullptr, 1, 2);
        points.Value().CopyFrom(entry_points);
        // Transforms the copy, so the record's own points stay as they are.
        for (int i = 0; i < points.Value().Count(); ++i) points.Value()[i].Transform(u);
        points.Changed();
        status = points.SaveAs(per.c_str(), 1);
    } else {
        status = delete_if_there(per);
    }
    if (note(failedPath, per, status)) return status;

    const std::string cur = file(".cur");
    if (int s = note(failedPath, cur, copy_curve(drive_curve.Text(), cur))) return s;
    const std::string c2 = file(".c2");
    return note(failedPath, c2, copy_curve(drive_curve2.Text(), c2));
}

int TOOLPATH_RECORD::LoadMachiningFiles(int number, const char* directory, HOLDER_DATA* holder,
                                        std::string* failedPath) {
    if (failedPath) failedPath->clear();
    auto file = [&](const char* extension) { return std::string(toolpath_file_name(number, extension, directory)); };
    const std::string par = file(".par");
    // Has to come first: the angle, type and step variant used below are expected from it.
    if (int status = LoadPar(number, holder, directory)) return note(failedPath, par, status);

    const std::string mul = file(".mul");
    TP_VIEW_FILE view(mul.c_str(), 1, 2);
    int status = view.Process();
    if (status == TPF_MISSING) {
        // A toolpath without its view file is still a toolpath: take the identity and say so.
        menu_debugf("LoadMachiningFiles(%d): no %s, identity view\n", number, mul.c_str());
        std::fprintf(stderr, "Warning: %s missing, the identity view is used\n", mul.c_str());
        view.Value().SetIdentity();
    } else if (status != 0) {
        return note(failedPath, mul, status);
    }
    float m[16];
    tvk::mat4_copy(view.Value().Matrix(), m);
    if (mangle.Float() != 0) {
        float r[16];
        z_rotation(mangle.Value(), r);
        product(r, m, m);
    }
    tvk::mat4_copy(m, frame_set.Matrix());
    set_slot(kCalcul, m);
    debug_print("Load %d - mzone:\n", number, frame_set.Write());

    TP_LEVELS_FILE levels(file(".niv").c_str(), 1, 2);
    // Without a readable .niv the step kind and levels stay as they are after the parameters.
    if (levels.Process() == 0) {
        zstep.type = 3;
        zstep.levels.AssignByText(levels.Value());
    }
    TP_DRILL_FILE points(file(".per").c_str(), 1, 2);
    if (points.Process() == 0) {
        float back[16];
        // Opposite pair to the one used for writing. The points return to their coordinates only
        // if frames 1 and 2 are the same as they were then.
        frame_pair(1, 2, back);
        for (int i = 0; i < points.Value().Count(); ++i) points.Value()[i].Transform(back);
        entry_points.CopyFrom(points.Value());
    }
    // Comes after the drill points, whose count it needs. A drive curve wins with 2; without one,
    // four entry points give 3, and neither gives 1.
    if (type == 305 && stepvar == 2)
        curve_or_points_option = !drive_curve.Text().empty() ? 2 : entry_points.Count() > 0 ? 3 : 1;
    if (type == 773) entry_source_option = entry_points.Count() > 0 ? 1 : 2;
    return 0;
}

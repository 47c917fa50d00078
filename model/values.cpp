/*
 * Turns the geometric values of a toolpath into text lines and back: matrices with their limits,
 * vectors, depth ranges, coordinate lists and short bounded texts. A matrix is held by columns in
 * 16 floats, with the tool axis at 8 to 10 and the translation at 12 to 14, while its text runs by
 * rows. The part readers share one text and one position, so they must be called in the order of
 * the lines: matrix block, box pairs, then z pair. A list reader stops at the first bad item and
 * returns that item's error code.
 */
#include "model/values.h"

#include <cmath>
#include <cstring>

#include "foundation/geometry.h"
#include "model/numtext.h"

using numtext::fixed;
using numtext::scan_float;

namespace {

// The next non-empty line from pos; pos moves to its line feed (or the end of the text).
bool next_line(std::string_view text, std::size_t& pos, std::string_view& line) {
    while (pos < text.size() && text[pos] == '\n') ++pos;
    if (pos >= text.size()) return false;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(pos, end - pos);
    // The position stays on the line feed and the next call steps over it, so empty lines between
    // values are never counted as lines.
    pos = end;
    return true;
}

// As "%f %f" on one line, storing each number as it is read.
bool read_pair(std::string_view text, std::size_t& pos, float& a, float& b) {
    std::string_view line;
    if (!next_line(text, pos, line)) return false;
    std::size_t p = 0;
    return scan_float(line, p, a) && scan_float(line, p, b);
}

// As sscanf: how many of the numbers were read, each stored as it is read.
int scan_floats(std::string_view text, std::size_t& pos, float* out, int count) {
    int n = 0;
    while (n < count && scan_float(text, pos, out[n])) ++n;
    return n;
}

void set_rest(const char** rest, const char* at) {
    if (rest) *rest = at;
}

// Runs a part reader over the whole text; the rest is where it stopped.
template <typename Part>
int read_part(const char* text, const char** rest, Part part) {
    // A null text is read as an empty one; rest then keeps what the caller had in it, as there is
    // no address to give back.
    std::string_view view(text ? text : "");
    std::size_t pos = 0;
    int result = part(view, pos);
    if (text) set_rest(rest, text + pos);
    return result;
}

// Takes one number from each column for a row, so the translation ends the three lines. The fourth
// row is a constant and does not come from the matrix.
std::string matrix_lines(const float* m) {
    std::string text;
    for (int i = 0; i < 3; ++i)
        text += fixed(m[i]) + ' ' + fixed(m[4 + i]) + ' ' + fixed(m[8 + i]) + ' ' + fixed(m[12 + i]) + '\n';
    return text + "0. 0. 0. 1.\n";
}

std::string pair_line(float a, float b) { return fixed(a) + ' ' + fixed(b) + '\n'; }

std::string three_columns(const UNIT_VALUE& a, const UNIT_VALUE& b, const UNIT_VALUE& c) {
    return fixed(a.Value(), 4, 12) + ' ' + fixed(b.Value(), 4, 12) + ' ' + fixed(c.Value(), 4, 12);
}

}  // namespace

// TRANSFORM

TRANSFORM::TRANSFORM() { tvk::mat4_identity(m_); }

void TRANSFORM::SetIdentity() { tvk::mat4_identity(m_); }

bool TRANSFORM::IsIdentity() const {
    float identity[16];
    tvk::mat4_identity(identity);
    return tvk::mat4_equal(m_, identity) != 0;
}

void TRANSFORM::Invert() { tvk::mat4_inverse(m_, m_); }

TRANSFORM TRANSFORM::Product(const TRANSFORM& other) const {
    TRANSFORM result;
    tvk::mat4_product(m_, other.m_, result.m_);
    return result;
}

// Multiplies the identity by the factor |n| times. A negative n inverts the factor first, so -2
// applies the inverse twice, and 0 gives the identity.
TRANSFORM TRANSFORM::Power(int n) const {
    TRANSFORM factor;
    tvk::mat4_copy(m_, factor.m_);
    if (n < 0) factor.Invert();
    TRANSFORM result;
    for (long i = 0, count = std::labs(static_cast<long>(n)); i < count; ++i)
        tvk::mat4_product(result.m_, factor.m_, result.m_);
    return result;
}

// Compares the third column with (0, 0, 1): 5 when each component is within 0.00001, so a turn
// about Z or a shift still gives 5, and 7 for a tilted axis. The negated test also gives 7 for a
// component that is not a number.
int TRANSFORM::ToolAxisKind() const {
    const float axis[3] = {0, 0, 1};
    for (int c = 0; c < 3; ++c)
        if (!(std::fabs(m_[8 + c] - axis[c]) <= 0.00001f)) return 7;
    return 5;
}

int TRANSFORM::ReadTransformPart(std::string_view text, std::size_t& pos) {
    std::string_view line;
    if (!next_line(text, pos, line)) {
        SetIdentity();
        return 1;
    }
    std::size_t p = 0;
    int flag = 0;
    // A first line that does not start with a number counts as flag 0, and so gives the identity.
    if (!numtext::scan_int(line, p, flag)) flag = 0;
    int result = 0;
    if (flag == 0) {
        SetIdentity();
        // The three rows are passed over unread, so that the position ends on the same line as
        // when they are used.
        for (int i = 0; i < 3; ++i) next_line(text, pos, line);
    } else {
        for (int i = 0; i < 3 && result == 0; ++i) {
            if (!next_line(text, pos, line)) {
                result = 1;
                break;
            }
            float v[4];
            std::size_t q = 0;
            int n = scan_floats(line, q, v, 4);
            // Text row i fills element i of each column: for i = 1, "0 1 0 7" goes to m_[1],
            // m_[5], m_[9] and m_[13].
            for (int r = 0; r < n; ++r) m_[4 * r + i] = v[r];
            // The fourth number may be missing: the row is still accepted and the translation
            // element keeps its earlier value. Rows stored before a failure stay in the matrix.
            if (n < 3) result = 1;
        }
    }
    // The constant line, the inverse and its constant line: the inverse is recomputed when needed.
    for (int i = 0; i < 5; ++i) next_line(text, pos, line);
    return result;
}

int TRANSFORM::Read(const char* text, const char** rest) {
    return read_part(text, rest, [this](std::string_view view, std::size_t& pos) { return ReadTransformPart(view, pos); });
}

std::string TRANSFORM::Write() const { return matrix_lines(m_); }

// BOX2 and POINT2

int BOX2::ReadBox(std::string_view text, std::size_t& pos) {
    // The && keeps the y line from being read after a bad x line. Limits read before the failure
    // keep their new values.
    return read_pair(text, pos, xmin, xmax) && read_pair(text, pos, ymin, ymax) ? 0 : 1;
}

int BOX2::Read(const char* text, const char** rest) {
    return read_part(text, rest, [this](std::string_view view, std::size_t& pos) { return ReadBox(view, pos); });
}

std::string BOX2::Write() const { return pair_line(xmin, xmax) + pair_line(ymin, ymax); }

void BOX2::Clear() { xmin = xmax = ymin = ymax = 0; }

int POINT2::ReadPoint(std::string_view text, std::size_t& pos) {
    if (ReadBox(text, pos) != 0) return 1;
    return read_pair(text, pos, z1, z2) ? 0 : 1;
}

int POINT2::Read(const char* text, const char** rest) {
    return read_part(text, rest, [this](std::string_view view, std::size_t& pos) { return ReadPoint(view, pos); });
}

std::string POINT2::Write() const { return BOX2::Write() + pair_line(z1, z2); }

void POINT2::SetAll(float value) { xmin = xmax = ymin = ymax = z1 = z2 = value; }

// VECTOR3 and VECTOR_VALUE

int VECTOR3::Read(const char* text, const char** rest) {
    std::string_view view(text ? text : "");
    std::size_t pos = 0;
    float* coordinates[3] = {&x, &y, &z};
    int n = 0;
    while (n < 3 && scan_float(view, pos, *coordinates[n])) ++n;
    if (text) {
        // The rest is the end of the first line, not the place where scanning stopped, so anything
        // after the third number on that line is passed over.
        std::size_t feed = view.find('\n');
        set_rest(rest, text + (feed == std::string_view::npos ? view.size() : feed));
    }
    return n == 3 ? 0 : 1;
}

std::string VECTOR3::Write() const { return fixed(x) + ' ' + fixed(y) + ' ' + fixed(z); }

// Each component is compared separately and the difference must stay below 0.00001; a component
// that is not a number makes the vectors unequal.
int VECTOR3::Equals(const VECTOR3& other) const {
    return std::fabs(x - other.x) < 0.00001f && std::fabs(y - other.y) < 0.00001f &&
                   std::fabs(z - other.z) < 0.00001f
               ? 1
               : 0;
}

void VECTOR3::Reset() {
    x = y = 0;
    z = 1;
}

void VECTOR_VALUE::SetFromRecord(const TRANSFORM& transform) {
    // The third column is the frame's Z axis; the translation plays no part in the direction.
    const float* m = transform.Matrix();
    vector.x = m[8];
    vector.y = m[9];
    vector.z = m[10];
}

// VIEW_TRANSFORM

int VIEW_TRANSFORM::Read(const char* text, const char**) {
    std::string_view view(text ? text : "");
    std::size_t pos = 0;
    int transform = ReadTransformPart(view, pos);
    // The pairs are read even when the matrix failed, so both parts may have changed when 1 is
    // returned.
    int pairs = ReadPoint(view, pos);
    return transform != 0 || pairs != 0 ? 1 : 0;
}

std::string VIEW_TRANSFORM::Write() const {
    float direct[16], inverse[16];
    GetMatrices(direct, inverse);
    // The matrices are written out even under flag 0, which keeps the block at nine lines: flag,
    // three rows and a constant, then three inverse rows and a constant.
    return std::string(IsIdentity() ? "0\n" : "1\n") + matrix_lines(direct) + matrix_lines(inverse) +
           POINT2::Write();
}

void VIEW_TRANSFORM::GetMatrices(float* direct, float* inverse) const {
    tvk::mat4_copy(Matrix(), direct);
    tvk::mat4_inverse(Matrix(), inverse);
}

void VIEW_TRANSFORM::Reset() {
    SetIdentity();
    SetAll(0);
}

void VIEW_TRANSFORM::SetFromFrame(const tvk::ViewRecord& record) {
    tvk::mat4_copy(record.a, Matrix());
    xmin = record.pairs[0];
    xmax = record.pairs[1];
    ymin = record.pairs[2];
    ymax = record.pairs[3];
    z1 = record.pairs[4];
    z2 = record.pairs[5];
}

// Z_RANGE and COORD_VALUE

int Z_RANGE::Read(const char* text, const char** rest) {
    std::string_view view(text ? text : "");
    std::size_t pos = 0;
    float v[3];
    // The numbers are top, bottom and step: "10 -5 2" gives 0, "0 5 1" gives 2 because the bottom
    // lies above the top, and "10 0 -1" gives 3. A step of 0 and equal top and bottom are
    // accepted.
    int result = 0;
    if (scan_floats(view, pos, v, 3) < 3)
        result = 1;
    else if (v[1] > v[0])
        result = 2;
    else if (!(v[2] >= 0))
        result = 3;
    // The members are set only after all the checks, so a refused text leaves the range as it was.
    if (result == 0) {
        top.SetFloat(v[0]);
        bottom.SetFloat(v[1]);
        step.SetFloat(v[2]);
    }
    // Here rest marks an error: null after success, the start of the refused text otherwise.
    set_rest(rest, result == 0 ? nullptr : text);
    return result;
}

std::string Z_RANGE::Write() const { return three_columns(top, bottom, step); }

int COORD_VALUE::ReadLine(std::string_view line) {
    std::size_t pos = 0;
    float v[3];
    if (scan_floats(line, pos, v, 3) < 3) return 1;
    // Only blanks may follow the third number: "1 2 3 4" is refused, and the point keeps its old
    // coordinates.
    numtext::skip_space(line, pos);
    if (pos < line.size()) return 1;
    x.SetFloat(v[0]);
    y.SetFloat(v[1]);
    z.SetFloat(v[2]);
    return 0;
}

int COORD_VALUE::Read(const char* text, const char** rest) {
    int result = ReadLine(text ? text : "");
    set_rest(rest, result == 0 ? nullptr : text);
    return result;
}

std::string COORD_VALUE::Write() const { return three_columns(x, y, z); }

void COORD_VALUE::Transform(const float* matrix) {
    float p[3] = {x.Float(), y.Float(), z.Float()};
    tvk::mat4_transform_point(p, matrix, p);
    x.SetFloat(p[0]);
    y.SetFloat(p[1]);
    z.SetFloat(p[2]);
}

// The lists

namespace {

void skip_blank_lines(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n')) ++pos;
}

// Past the next line feed; the end of the text when there is none.
void past_line(std::string_view text, std::size_t& pos) {
    // Unlike next_line, this moves beyond the line feed, so the list readers continue at the start
    // of the next line.
    std::size_t feed = text.find('\n', pos);
    pos = feed == std::string_view::npos ? text.size() : feed + 1;
}

template <typename List>
std::string list_text(const List& list) {
    std::string text;
    for (int i = 0; i < list.Count(); ++i) text += list[i].Write() + '\n';
    return text;
}

}  // namespace

int TEXT_VALUE_LIST::Read(const char* text, const char** rest) {
    Clear();
    std::string_view view(text ? text : "");
    std::size_t pos = 0;
    skip_blank_lines(view, pos);
    while (pos < view.size()) {
        auto range = std::make_unique<Z_RANGE>();
        // On failure rest points at the refused range, and the ranges before it stay in the list.
        // An empty text gives an empty list and leaves rest untouched.
        if (int result = range->Read(text + pos, rest)) return result;
        elements_.push_back(std::move(range));
        // Whatever follows the three numbers on the line is dropped here, while a coordinate line
        // with extra text is refused.
        past_line(view, pos);
        skip_blank_lines(view, pos);
    }
    return 0;
}

std::string TEXT_VALUE_LIST::Write() const { return list_text(*this); }

void TEXT_VALUE_LIST::Clear() { elements_.clear(); }

int TEXT_VALUE_LIST::AssignByText(const TEXT_IO& other) {
    // The list is emptied before other is written out, so other must be a different object.
    Clear();
    std::string text = other.Write();
    return Read(text.c_str());
}

int LINE_VALUE_LIST::Read(const char* text, const char** rest) {
    Clear();
    std::string_view view(text ? text : "");
    std::size_t pos = 0;
    skip_blank_lines(view, pos);
    while (pos < view.size()) {
        std::size_t end = view.find('\n', pos);
        auto point = std::make_unique<COORD_VALUE>();
        // The view is cut at the line feed, so a short line cannot borrow numbers from the next
        // one.
        int result = point->ReadLine(view.substr(pos, end == std::string_view::npos ? end : end - pos));
        set_rest(rest, result == 0 ? nullptr : text + pos);
        if (result) return result;
        Append(std::move(point));
        past_line(view, pos);
        skip_blank_lines(view, pos);
    }
    return 0;
}

std::string LINE_VALUE_LIST::Write() const { return list_text(*this); }

// Swapping with an empty vector also gives back the array's memory, which clear() would keep.
void LINE_VALUE_LIST::Clear() { std::vector<std::unique_ptr<COORD_VALUE>>().swap(elements_); }

void LINE_VALUE_LIST::CopyFrom(const LINE_VALUE_LIST& other) {
    Clear();
    for (const auto& from : other.elements_) {
        // New points are made because each list owns its own; a later change to one list does not
        // reach the other.
        auto point = std::make_unique<COORD_VALUE>();
        point->x = from->x;
        point->y = from->y;
        point->z = from->z;
        Append(std::move(point));
    }
}

// The array grows in steps of 256 points.
void LINE_VALUE_LIST::Append(std::unique_ptr<COORD_VALUE> point) {
    // Reserving before the array is full keeps push_back from choosing its own growth. Only the
    // pointers move when the array grows, so the address of a point stays valid.
    if (elements_.size() == elements_.capacity()) elements_.reserve(elements_.capacity() + 256);
    elements_.push_back(std::move(point));
}

// Holders, frame set and cutter radii

int TP_TEXT_HOLDER::Set(std::string_view text) {
    // A text of exactly limit_ characters still fits; a longer one is refused whole, without
    // cutting, and the old text stays.
    if (text.size() > limit_) return -42;
    text_.assign(text);
    return 0;
}

TP_FRAME_SET::TP_FRAME_SET() { ResetFrame(); }

void TP_FRAME_SET::ResetFrame() {
    boundary_stop = 0;
    z_stop = 0;
    Reset();
    view_name_.clear();
    boundary.Set("");
}

int TP_FRAME_SET::SetViewName(std::string_view name) {
    if (name.size() > kViewNameMax) return -42;
    view_name_.assign(name);
    return 0;
}

int CUTTER_RADII::Shape() const {
    // The zero test comes first, so corner 0 gives 1 even when body is 0 too. With body 5, corner
    // 5 gives 2 and corner 1 gives 3. The comparisons are exact, without a tolerance.
    if (corner.Float() == 0.0f) return 1;
    return corner.Float() == body.Float() ? 2 : 3;
}

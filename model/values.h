// Composite values of a toolpath with their text forms: the machining frame and zone box, vectors,
// views (the tool view file .mul), Z ranges (the levels file .niv) and point lists (the point
// file .per). Numbers are written as "%f" or "%12.4f" and read as "%f" reads them, always with '.'.
//
// Matrices are 16 reals, element (r, c) at 4r + c; a point is a row vector times the matrix, so row
// 3 is the translation. In the text form each of the three matrix lines is one column: the x, y and
// z coefficients and the translation of one output coordinate.
//
// View text (Write gives all twelve lines; Read takes the first nine as the transform part):
//   line 1      "0" identity, "1" otherwise (a non-number reads as 0)
//   lines 2-4   columns 0, 1, 2 of the matrix: "%f %f %f %f"
//   line 5      "0. 0. 0. 1."
//   lines 6-9   the inverse in the same form; never read, it is recomputed
//   lines 10-12 the three pairs of reals: "%f %f"
// Empty lines are passed over wherever a read splits its text at line feeds.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/viewfiles.h"
#include "helpers/units.h"

class TEXT_IO {
public:
    virtual ~TEXT_IO() = default;
    // 0, or a non-zero error code; parts read before an error keep their values. When given, the
    // rest receives where reading stopped (as each class says).
    virtual int Read(const char* text, const char** rest = nullptr) = 0;
    virtual std::string Write() const = 0;
};

class TRANSFORM : public virtual TEXT_IO {
public:
    TRANSFORM();
    // The transform part of a view text; rest: the end of its ninth line (or of the text).
    int Read(const char* text, const char** rest = nullptr) override;
    // The three column lines and the constant line.
    std::string Write() const override;

    void SetIdentity();
    // Element-wise within the matrix tolerance.
    bool IsIdentity() const;
    void Invert();
    // This matrix times the other.
    TRANSFORM Product(const TRANSFORM& other) const;
    // The matrix multiplied n times onto the identity; the inverse |n| times for negative n.
    TRANSFORM Power(int n) const;
    // 5 when the image of the Z axis is (0, 0, 1) within 0.00001, else 7 (a tilted tool axis).
    int ToolAxisKind() const;

    float* Matrix() { return m_; }
    const float* Matrix() const { return m_; }

protected:
    // Reads the flag line, three column lines and five lines passed over, from pos on.
    int ReadTransformPart(std::string_view text, std::size_t& pos);

private:
    float m_[16];  // element (r, c) at 4r + c
};

class BOX2 : public virtual TEXT_IO {
public:
    // Two lines "%f %f"; 1 when a line is missing or short; rest: the end of the second line.
    int Read(const char* text, const char** rest = nullptr) override;
    std::string Write() const override;
    void Clear();

    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;

protected:
    int ReadBox(std::string_view text, std::size_t& pos);
};

class POINT2 : public BOX2 {
public:
    // The box, then one more pair; rest: the end of the third line, or where the box read stopped.
    int Read(const char* text, const char** rest = nullptr) override;
    std::string Write() const override;
    // Sets all six reals.
    void SetAll(float value);

    float z1 = 0, z2 = 0;  // the third pair: the toolpath's z plane in a machining frame

protected:
    int ReadPoint(std::string_view text, std::size_t& pos);
};

class VECTOR3 : public virtual TEXT_IO {
public:
    // "%f %f %f"; 1 unless three numbers; rest: the first line feed at or after the start.
    int Read(const char* text, const char** rest = nullptr) override;
    std::string Write() const override;
    // 1 when each coordinate differs by less than 0.00001.
    int Equals(const VECTOR3& other) const;
    void Reset();

    float x = 0, y = 0, z = 1;
};

class VECTOR_VALUE : public virtual TEXT_IO {
public:
    int Read(const char* text, const char** rest = nullptr) override { return vector.Read(text, rest); }
    std::string Write() const override { return vector.Write(); }
    // The image of the Z axis under the transform.
    virtual void SetFromRecord(const TRANSFORM& transform);

    VECTOR3 vector;
};

class VIEW_TRANSFORM : public TRANSFORM, public POINT2 {
public:
    // The transform part, then the pairs; 1 when either fails. The rest is not reported.
    int Read(const char* text, const char** rest = nullptr) override;
    std::string Write() const override;
    // The matrix and its inverse, the layout of a view record.
    virtual void GetMatrices(float* direct, float* inverse) const;
    void Reset();
    void SetFromFrame(const tvk::ViewRecord& record);
};

class Z_RANGE : public virtual TEXT_IO {
public:
    // " %f %f %f": 1 unless three numbers, 2 when bottom is above top, 3 when the step is negative
    // or not a number; stored only on success. rest: null on success, else the start of the text.
    int Read(const char* text, const char** rest = nullptr) override;
    std::string Write() const override;

    UNIT_VALUE top, bottom, step;
};

class COORD_VALUE : public virtual TEXT_IO {
public:
    // Exactly three numbers and only white space after them; stored only on success; the rest as
    // for Z_RANGE.
    int Read(const char* text, const char** rest = nullptr) override;
    std::string Write() const override;
    // The point's image under the matrix, translation included.
    void Transform(const float* matrix);
    // Read of one line's text.
    int ReadLine(std::string_view line);

    UNIT_VALUE x, y, z;
};

// The variable Z levels of a toolpath, one range a line.
class TEXT_VALUE_LIST : public virtual TEXT_IO {
public:
    // Starts empty; returns the first element error, keeping the elements read before it.
    int Read(const char* text, const char** rest = nullptr) override;
    std::string Write() const override;
    void Clear();
    // Copies another value through its text.
    int AssignByText(const TEXT_IO& other);

    int Count() const { return static_cast<int>(elements_.size()); }
    const Z_RANGE& operator[](int i) const { return *elements_[static_cast<std::size_t>(i)]; }

private:
    std::vector<std::unique_ptr<Z_RANGE>> elements_;
};

// The entry or drill points of a toolpath, one point a line.
class LINE_VALUE_LIST : public virtual TEXT_IO {
public:
    // As TEXT_VALUE_LIST, each point read from its own line only.
    int Read(const char* text, const char** rest = nullptr) override;
    std::string Write() const override;
    void Clear();
    void CopyFrom(const LINE_VALUE_LIST& other);

    int Count() const { return static_cast<int>(elements_.size()); }
    COORD_VALUE& operator[](int i) { return *elements_[static_cast<std::size_t>(i)]; }
    const COORD_VALUE& operator[](int i) const { return *elements_[static_cast<std::size_t>(i)]; }

private:
    void Append(std::unique_ptr<COORD_VALUE> point);
    std::vector<std::unique_ptr<COORD_VALUE>> elements_;
};

// A text of a toolpath record held within its format's limit.
class TP_TEXT_HOLDER {
public:
    explicit TP_TEXT_HOLDER(std::size_t limit) : limit_(limit) {}
    virtual ~TP_TEXT_HOLDER() = default;
    // 0, or -42 (and no change) when the text is longer than the limit.
    int Set(std::string_view text);
    const std::string& Text() const { return text_; }
    std::size_t Limit() const { return limit_; }

private:
    std::string text_;   // empty at construction
    std::size_t limit_;  // longest text the format holds
};

// The machining frame and zone of a toolpath record; its text form is that of a view.
class TP_FRAME_SET : public VIEW_TRANSFORM {
public:
    static constexpr std::size_t kViewNameMax = 40;
    static constexpr std::size_t kBoundaryNameMax = 611;

    TP_FRAME_SET();
    // Stops, pairs, matrix and names back to their empty state; the view mode stays.
    void ResetFrame();
    // 0, or -42 when longer than 40 characters.
    int SetViewName(std::string_view name);
    const std::string& ViewName() const { return view_name_; }

    int view_mode = 0;
    TP_TEXT_HOLDER boundary{kBoundaryNameMax};  // boundary curve name
    int boundary_stop = 0;
    int z_stop = 0;

private:
    std::string view_name_;
};

class CUTTER_RADII {
public:
    virtual ~CUTTER_RADII() = default;
    // 1 flat end (no corner radius), 2 ball end (corner radius = body radius), 3 bull nose.
    virtual int Shape() const;

    UNIT_VALUE body;
    UNIT_VALUE corner;
};

// The z-buffer: a height grid over an x/y box, with up to ten cutter and ten holder profiles.
// Material is raised along segments, removed by sweeping a cutter, and queried under a disc, along a
// swept disc, or for the height to which a cutter or a holder can descend. The grid file layout is
// described at the top of zbuf1.cpp.
//
// Each ZBuffer holds its own grid and profiles; the zbuf_/wf_ forms work on one process-wide ZBuffer.
// Cutter and holder indexes run from 0 to 9 in the order of registration and are never handed out
// twice; -1 is the only failure. Every footprint is clipped to the grid: cells outside it are neither
// read nor written.
#pragma once

#include <memory>
#include <string>

namespace calc {

// The height that stands for "nothing" in queries and profiles.
inline constexpr float kZbufNone = -99999.0f;

// The grid as it stands, for tests and benchmarks: origin, size and the height of cell (ix, iy).
struct ZbufView {
    float x0 = 0.0f, y0 = 0.0f, cell = kZbufNone;  // centre of cell (0, 0) and the cell size
    int nx = 0, ny = 0;                             // cells along x and y
    const float* heights = nullptr;                 // nx * ny heights, ix fastest; null without a grid
};

// One height grid and its profiles. The operations are those of the zbuf_ forms below, with the
// same arguments and results. A moved-from ZBuffer may only be assigned to or destroyed.
class ZBuffer {
public:
    ZBuffer();
    ~ZBuffer();
    ZBuffer(ZBuffer&&) noexcept;
    ZBuffer& operator=(ZBuffer&&) noexcept;

    // Grid.
    int create_grid(float cell, float xmin, float xmax, float ymin, float ymax, float margin, float height);
    void fill_rect(float height);
    void raise_segment(float x1, float y1, float z1, float x2, float y2, float z2);
    void free_grid();

    // Profiles.
    int add_cutter(float corner_radius, float radius);
    int add_holder(const std::string& file, float base_height, float clearance);
    void free_cutter(int k);
    void free_holder(int k);

    // Cutting and queries.
    void cut_point(float x, float y, float z, int k);
    void cut_segment(float x1, float y1, float z1, float x2, float y2, float z2, int k);
    float max_in_disc(float x, float y, float r) const;
    float max_along_segment(float x1, float y1, float x2, float y2, float r) const;
    float drop_cutter(float x, float y, int k) const;
    // The plain loops over every cell and sample, the references of the two queries above.
    float max_along_segment_reference(float x1, float y1, float x2, float y2, float r) const;
    float drop_cutter_reference(float x, float y, int k) const;
    float drop_holder(float x, float y, int k) const;
    float holder_collision(float x, float y, float z, int k) const;

    // Files.
    int save_grid(const std::string& file) const;
    int load_grid(const std::string& file);
    void write_sections(const std::string& file, float xmin, float xmax, float ymin, float ymax, int type,
                        int code) const;
    void write_sections_all(const std::string& file, int type, int code) const;
    void write_window_mesh(const std::string& file, float xmin, float xmax, float ymin, float ymax) const;
    void write_mesh(const std::string& file) const;

    // State.
    void get_box(float& xmin, float& xmax, float& ymin, float& ymax) const;
    float get_step() const;
    void set_step(float cell);
    ZbufView view() const;
    int cutter_table_length(int k) const;
    float cutter_entry(int k, int i) const;
    int holder_table_length(int k) const;
    float holder_entry(int k, int i) const;

    struct State;  // grid and profiles, defined in zbuf1.cpp

private:
    std::unique_ptr<State> state_;
};

// The same operations on the process-wide z-buffer.

// Grid.
int zbuf_create_grid(float cell, float xmin, float xmax, float ymin, float ymax, float margin, float height);
void zbuf_fill_rect(float height);
void zbuf_raise_segment(float x1, float y1, float z1, float x2, float y2, float z2);
void zbuf_free_grid();

// Profiles.
int zbuf_add_cutter(float corner_radius, float radius);
int zbuf_add_holder(const std::string& file, float base_height, float clearance);
void zbuf_free_cutter(int k);
void zbuf_free_holder(int k);

// Cutting and queries.
void zbuf_cut_point(float x, float y, float z, int k);
void zbuf_cut_segment(float x1, float y1, float z1, float x2, float y2, float z2, int k);
float zbuf_max_in_disc(float x, float y, float r);
float zbuf_max_along_segment(float x1, float y1, float x2, float y2, float r);
float zbuf_drop_cutter(float x, float y, int k);
float zbuf_drop_holder(float x, float y, int k);
float zbuf_holder_collision(float x, float y, float z, int k);

// Files; names are used as they stand.
int zbuf_save_grid(const std::string& file);
int zbuf_load_grid(const std::string& file);
void zbuf_write_sections(const std::string& file, float xmin, float xmax, float ymin, float ymax, int type,
                         int code);
void zbuf_write_sections_all(const std::string& file, int type, int code);
void zbuf_write_window_mesh(const std::string& file, float xmin, float xmax, float ymin, float ymax);
void zbuf_write_mesh(const std::string& file);

// State.
void zbuf_get_box(float& xmin, float& xmax, float& ymin, float& ymax);
float zbuf_get_step();
void zbuf_set_step(float cell);

// The grid as it stands.
ZbufView zbuf_view();
// Entry i of a profile table (i = round(r^2 * 1000)) and the table's length; 0 for a freed or unknown
// profile.
int zbuf_cutter_table_length(int k);
float zbuf_cutter_entry(int k, int i);
int zbuf_holder_table_length(int k);
float zbuf_holder_entry(int k, int i);
// Back to "no grid", no profiles, counts 0 (tests).
void zbuf_reset();

// By-reference forms: the value form's arguments in the same order, then the result, if any.
void wf_create_grid(const float& cell, const float& xmin, const float& xmax, const float& ymin, const float& ymax,
                    const float& margin, const float& height, int& status);
void wf_fill_rect(const float& height);
void wf_raise_segment(const float& x1, const float& y1, const float& z1, const float& x2, const float& y2,
                      const float& z2);
void wf_add_cutter(const float& corner_radius, const float& radius, int& index);
void wf_add_holder(const char* file, const int& file_length, const float& base_height, const float& clearance,
                   int& index);
void wf_cut_point(const float& x, const float& y, const float& z, const int& k);
void wf_cut_segment(const float& x1, const float& y1, const float& z1, const float& x2, const float& y2,
                    const float& z2, const int& k);
void wf_max_in_disc(const float& x, const float& y, const float& r, float& height);
void wf_max_along_segment(const float& x1, const float& y1, const float& x2, const float& y2, const float& r,
                          float& height);
void wf_drop_cutter(const float& x, const float& y, const int& k, float& height);
void wf_drop_holder(const float& x, const float& y, const int& k, float& height);
void wf_holder_collision(const float& x, const float& y, const float& z, const int& k, float& depth);
void wf_save_grid(const char* file, const int& file_length, int& status);
void wf_load_grid(const char* file, const int& file_length, int& status);
void wf_write_sections(const char* file, const int& file_length, const float& xmin, const float& xmax,
                       const float& ymin, const float& ymax, const int& type, const int& code);
void wf_write_window_mesh(const char* file, const int& file_length, const float& xmin, const float& xmax,
                          const float& ymin, const float& ymax);
void wf_free_grid();
void wf_free_cutter(const int& k);
void wf_free_holder(const int& k);
void wf_get_box(float& xmin, float& xmax, float& ymin, float& ymax);
void wf_get_step(float& cell);
void wf_set_step(const float& cell);

}  // namespace calc

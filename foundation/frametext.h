// Reading the matrix lines of the frame, view and axis-system files (used by their modules only).
#pragma once

#include <cstdio>
#include <string>

namespace tvk::frametext {

// Lines are read up to 127 characters; the rest of a longer line is passed over.
constexpr std::size_t kLineMax = 127;

// One line without its line end (LF or CR LF); false at the end of the file.
inline bool read_line(std::FILE* f, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n')
        if (line.size() < kLineMax) line.push_back(static_cast<char>(c));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return c != EOF || !line.empty();
}

// `count` lines of at least `per_line` reals ("%f%f%f%f"); line i holds column i of the matrix.
inline bool read_columns(std::FILE* f, float* m, int count, int per_line) {
    std::string line;
    for (int i = 0; i < count; ++i) {
        float v[4];
        if (!read_line(f, line)) return false;
        if (std::sscanf(line.c_str(), "%f%f%f%f", &v[0], &v[1], &v[2], &v[3]) < per_line) return false;
        for (int r = 0; r < per_line; ++r) m[4 * r + i] = v[r];
    }
    return true;
}

}  // namespace tvk::frametext

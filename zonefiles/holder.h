// Tool-holder files outil<n>.hld: a holder profile (section 1) or the dimensions of a plain
// cylindrical holder (section 2). Every length read is multiplied by the caller's factor.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tvk {

// One point of a holder profile.
struct HolderPoint {
    float r;  // radius
    float z;  // height
};

// The next section of an open holder file: its number, its text in the buffer (when given, at most
// size - 1 characters and a NUL); -1 at the end of the file, -2 without a file.
int holder_file_section(std::FILE* file, char* text, int size);

// 1 when the file has a section 1 or 2 before any negative section; section gets it, else -1.
int holder_file_exists_path(const std::string& path, int& section);
int holder_exists(int toolpath, int& section);

// 1 when section 2 was found; a and b are its radius and height, -99999 when absent.
int holder_dimensions_path(const std::string& path, float& a, float& b, float factor);
int holder_dimensions(int toolpath, float& a, float& b, float factor);

// 1 when a complete section 1 was read; the profile starts at (0, 0).
int holder_profile_path(const std::string& path, std::vector<float>& r, std::vector<float>& z,
                        int& count, float factor);
int holder_profile(int toolpath, std::vector<float>& r, std::vector<float>& z, int& count, float factor);
int holder_profile_pairs(const std::string& path, std::vector<HolderPoint>& pairs, int& count,
                         float factor);
int holder_profile_pairs_number(int toolpath, std::vector<HolderPoint>& pairs, int& count, float factor);

// The expanded name of the toolpath's tool file with the suffix, in a module buffer.
const char* holder_file_path(int toolpath, const char* suffix);

}  // namespace tvk

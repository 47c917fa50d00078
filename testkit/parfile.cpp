/*
 * Keeps the numbers in a fixed array and the texts in a sparse map, both addressed by value
 * numbers that count from 1, and renders them as lines on demand. The setters return the builder
 * so that calls can be chained.
 */
#include "testkit/parfile.h"

#include <cstdio>
#include <stdexcept>

#include "testkit/testkit.h"

namespace testkit {

ParFile::ParFile() {
    values_[0] = 1.0f;
    values_[43] = 3.0f;
}

bool ParFile::is_text(int i) { return (i >= 61 && i <= 69) || (i >= 81 && i <= 90) || (i >= 131 && i <= 140); }

ParFile& ParFile::value(int i, float v) {
    // Value i sits in slot i - 1, so 60 goes to slot 59, while 61 throws because it is a text.
    if (i < 1 || i > 140 || is_text(i)) throw std::out_of_range("not a number value: " + std::to_string(i));
    values_[static_cast<std::size_t>(i - 1)] = v;
    return *this;
}

ParFile& ParFile::text(int i, const std::string& t) {
    if (!is_text(i)) throw std::out_of_range("not a text value: " + std::to_string(i));
    texts_[i] = t;
    return *this;
}

std::string ParFile::contents(int lines) const {
    std::string out;
    char line[128];
    for (int i = 1; i <= lines && i <= 140; ++i) {
        // A text that was never set still gets its line, " 61 :" for value 61, so that the values
        // after it keep their line numbers.
        if (is_text(i)) {
            auto it = texts_.find(i);
            std::snprintf(line, sizeof line, "%3d :", i);
            out += line;
            // Appended directly, so the size of the line buffer does not limit a text.
            if (it != texts_.end()) out += it->second;
        } else {
            std::snprintf(line, sizeof line, "%14.5f   : %3d", static_cast<double>(values_[static_cast<std::size_t>(i - 1)]), i);
            out += line;
        }
        out += "\r\n";
    }
    return out;
}

std::string ParFile::write(const std::string& path, int lines) const {
    write_file(path, contents(lines));
    return path;
}

std::string ParFile::write_scratch(const std::string& tmp_dir) const { return write(tmp_dir + "/outil.par"); }

}  // namespace testkit

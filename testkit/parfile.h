// Builder of parameter files for tests: 140 lines, one value each, written byte by byte in the
// file's own layout (numbers "%14.5f   : %3d", texts "%3d :text", CR LF), without comments.
#pragma once

#include <array>
#include <map>
#include <string>

namespace testkit {

class ParFile {
public:
    // Value 1 is 1.0 and value 44 is 3.0, as a written file has them; every other value is 0.
    ParFile();
    // Value i (1 to 140); texts go to the text values 61-69, 81-90 and 131-140.
    ParFile& value(int i, float v);
    ParFile& text(int i, const std::string& t);
    float value(int i) const { return values_.at(static_cast<std::size_t>(i - 1)); }

    // The whole file; with lines below 140 only its first lines (a cut-off file).
    std::string contents(int lines = 140) const;
    // Writes the file and returns its path.
    std::string write(const std::string& path, int lines = 140) const;
    // Writes <tmp>/outil.par, the scratch file the computation programs read; returns its path.
    std::string write_scratch(const std::string& tmp_dir) const;

    // Whether value i holds a text.
    static bool is_text(int i);

private:
    std::array<float, 140> values_{};
    std::map<int, std::string> texts_;
};

}  // namespace testkit

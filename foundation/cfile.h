// The one owner of a C stream: closes it when it goes out of scope, or on request with the result that
// tells whether everything written reached the file.
#pragma once

#include <cstdio>
#include <memory>

namespace tvk {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept {
        if (f) std::fclose(f);
    }
};

using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

inline UniqueFile open_file(const char* path, const char* mode) { return UniqueFile(std::fopen(path, mode)); }

// Closes the stream now; false when the close failed (buffered data lost). An empty owner closes fine.
inline bool close_file(UniqueFile& f) {
    std::FILE* raw = f.release();
    return raw == nullptr || std::fclose(raw) == 0;
}

}  // namespace tvk

// For the fuzz targets: the input as a file that the reader under test opens by name, and report
// hooks and program stops that return to the target instead of ending the process.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/tvkerr.h"
#include "foundation/unitio.h"

namespace fuzzkit {

// A fatal report of the library: the target goes on with its next input.
struct Fatal {};

// The input as a file of its own for as long as the object lives; rewritten by write().
class InputFile {
public:
    InputFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
        char name[] = "/tmp/tvkfuzz.XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0) ::close(fd);
        path_ = name;
        write();
    }
    ~InputFile() { std::remove(path_.c_str()); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    const std::string& path() const { return path_; }
    // Back to the input's bytes, after a reader that updates the file.
    void write() const {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f) return;
        if (size_ > 0) std::fwrite(data_, 1, size_, f);
        std::fclose(f);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::string path_;
};

inline void quiet_hooks() {
    tvk::set_stop_throws(true);
    tvk::set_console_sink([](std::string_view) {});
    error_hook = [](const char*) {};
    trace_hook = [](const char*) {};
    fatal_hook = [](const char*) { throw Fatal{}; };
}

}  // namespace fuzzkit

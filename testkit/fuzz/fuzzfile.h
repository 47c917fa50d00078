// For the fuzz targets: the input as a file that the reader under test opens by name, in a directory
// of the worker's own, and report hooks and program stops that return to the target instead of
// ending the process.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/tvkerr.h"
#include "foundation/unitio.h"

namespace fuzzkit {

// A fatal report of the library: the target goes on with its next input.
struct Fatal {};

// The worker's own directory, made once per process in memory (/dev/shm) where there is one, else
// under /tmp, and removed at the process's end: every input's files go there, so that no input
// pays for making and removing a directory of its own, and parallel workers never meet.
inline const std::string& worker_dir() {
    static const std::string dir = [] {
        std::string pattern = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/tvkfuzz.XXXXXX");
        const char* made = ::mkdtemp(pattern.data());
        return std::string(made ? made : "/tmp");
    }();
    static const struct Remover {
        ~Remover() {
            if (dir != "/tmp") {
                std::error_code ignored;
                std::filesystem::remove_all(dir, ignored);
            }
        }
    } remover;
    return dir;
}

// Writes the bytes as the named file of the worker's directory, in place of the last input's: its path.
inline std::string write_worker_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = worker_dir() + "/" + name;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// Every file the last input left in the worker's directory goes (a reader that made files, locks).
inline void clear_worker_dir() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(worker_dir(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

// An input that holds two files one after the other, the first four bytes (little-endian) giving
// the size of the first; false for an input shorter than the four bytes.
struct TwoFiles {
    const std::uint8_t* first = nullptr;
    std::size_t first_size = 0;
    const std::uint8_t* second = nullptr;
    std::size_t second_size = 0;
};
inline bool split_two_files(const std::uint8_t* data, std::size_t size, TwoFiles& files) {
    if (size < 4) return false;
    const std::size_t given = static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8 |
                              static_cast<std::size_t>(data[2]) << 16 | static_cast<std::size_t>(data[3]) << 24;
    files.first = data + 4;
    files.first_size = std::min(given, size - 4);
    files.second = files.first + files.first_size;
    files.second_size = size - 4 - files.first_size;
    return true;
}

// The input as the file "input" of the worker's directory for as long as the object lives;
// rewritten by write().
class InputFile {
public:
    InputFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) { write(); }
    ~InputFile() { std::remove(path_.c_str()); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    const std::string& path() const { return path_; }
    // Back to the input's bytes, after a reader that updates the file.
    void write() const { write_worker_file("input", data_, size_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::string path_ = worker_dir() + "/input";
};

// The installation of the source tree (read only) as TVKHOME, and the worker's directory as the
// temporary directory TVKTMPDIR (error reports, partial outputs), for readers that look them up.
inline void use_installation() {
#ifdef TVK_SOURCE_DIR_DEFAULT
    ::setenv("TVKHOME", TVK_SOURCE_DIR_DEFAULT "/install", 1);
#endif
    ::setenv("TVKTMPDIR", worker_dir().c_str(), 1);
}

inline void quiet_hooks() {
    tvk::set_stop_throws(true);
    tvk::set_console_sink([](std::string_view) {});
    error_hook = [](const char*) {};
    trace_hook = [](const char*) {};
    fatal_hook = [](const char*) { throw Fatal{}; };
}

}  // namespace fuzzkit

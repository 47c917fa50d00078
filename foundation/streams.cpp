// Stream table, dates and constants of the computation code.
//
// Stream-table files are text files of lines ended by CR LF, at most 1024 characters a line in the
// by-reference forms; a reader also takes a bare LF and a last line without line end.

#include "foundation/streams.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation/cfile.h"
#include "foundation/clock.h"
#include "foundation/modstate.h"
#include "foundation/tvkerr.h"

namespace tvk {
namespace {

constexpr int kTableSize = 100;
constexpr std::size_t kLineMax = 1024;

std::array<UniqueFile, kTableSize>& entries() {
    static std::array<UniqueFile, kTableSize> table;
    return table;
}

// The stream of a handle, or none for a handle outside the table or of an empty entry.
std::FILE* stream_of(int handle) {
    if (handle < 0 || handle >= kTableSize) return nullptr;
    return entries()[static_cast<std::size_t>(handle)].get();
}

// A blank-padded text without its trailing blanks; its first character always stays.
std::string_view trimmed_text(std::string_view text) {
    text = text.substr(0, std::min(text.size(), kLineMax));
    std::size_t n = text.size();
    while (n > 1 && text[n - 1] == ' ') --n;
    return text.substr(0, n);
}

}  // namespace

int stream_table_add(std::FILE* stream) {
    auto& table = entries();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (!table[i]) {
            table[i].reset(stream);
            return static_cast<int>(i);
        }
    return -1;
}

void stream_open(int& handle, const char* name, int mode, int& status) {
    status = kOk;
    handle = -1;
    int code = mode < 0 ? -mode : mode;
    static const char* const modes[] = {"r+b", "rb", "w+b", "a+b"};
    if (code >= 4) {
        status = kInvalidOperation;
        return;
    }
    UniqueFile f = open_file(name, modes[code]);
    if (!f) {
        status = code == 2 ? kCreationFailed : kNotOpen;
        return;
    }
    handle = stream_table_add(f.get());
    if (handle >= 0)
        f.release();  // the table owns it now
    else
        status = kNoMemory;  // a full table is a failure, never a success with handle -1
}

void stream_open_f(int& handle, std::string_view name, const int& mode, int& status) {
    std::string path(trimmed_text(name));
    stream_open(handle, path.c_str(), mode, status);
}

void stream_write_line(int handle, const char* text, int& status) {
    status = kOk;
    std::FILE* f = stream_of(handle);
    if (!f) {
        status = kBadUnit;
        return;
    }
    std::size_t n = std::strlen(text);
    if (std::fwrite(text, 1, n, f) != n || std::fwrite("\r\n", 1, 2, f) != 2) status = kWriteError;
}

void stream_write_line_f(const int& handle, std::string_view text, int& status) {
    std::string line(trimmed_text(text));
    stream_write_line(handle, line.c_str(), status);
}

void stream_read_line(int handle, std::span<char> buffer, int& status) {
    status = kOk;
    std::FILE* f = stream_of(handle);
    if (!f || buffer.empty()) {
        status = kBadUnit;
        if (!buffer.empty()) buffer[0] = '\0';
        return;
    }
    std::size_t stored = 0;
    std::size_t room = buffer.size() - 1;
    while (stored < room) {
        int c = std::fgetc(f);
        if (c == EOF) {
            status = kReadError;
            break;
        }
        buffer[stored++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (stored == room && room > 0 && buffer[stored - 1] != '\n') {
        status = kTooLong;  // the rest of the line stays for the next read
        while (stored > 0 && (buffer[stored - 1] == '\r' || buffer[stored - 1] == '\n')) --stored;
        buffer[stored] = '\0';
        return;
    }
    if (stored == 0) {
        status = kEndOfFile;
        buffer[0] = '\0';
        return;
    }
    if (buffer[stored - 1] == '\n') --stored;
    while (stored > 0 && buffer[stored - 1] == '\r') --stored;
    buffer[stored] = '\0';
}

void stream_read_line_f(const int& handle, std::span<char> text, int& status) {
    char line[kLineMax];
    stream_read_line(handle, line, status);
    std::size_t n = std::strlen(line);
    std::size_t copied = std::min(n, text.size());
    std::memcpy(text.data(), line, copied);
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(copied), text.end(), ' ');
    // A line longer than the caller's text is reported, not cut silently.
    if (copied < n && (status == kOk || status == kReadError)) status = kTooLong;
}

void stream_close(int handle, int& status) {
    std::FILE* f = stream_of(handle);
    if (!f) {
        status = kBadUnit;
        return;
    }
    status = close_file(entries()[static_cast<std::size_t>(handle)]) ? kOk : kNotOpen;
}

void stream_close_f(const int& handle, int& status) { stream_close(handle, status); }

void stream_table_reset() {
    for (auto& entry : entries()) entry.reset();
}

const bool state_registered =
    tvk::register_module_state("foundation/streams", stream_table_reset, tvk::ResetOrder::record_files);

namespace {

bool local_now(std::tm& out) {
    std::time_t now = clock_now();
    return localtime_r(&now, &out) != nullptr;
}

}  // namespace

void current_time_f(std::span<std::int32_t, 3> time) {
    std::tm t{};
    if (!local_now(t)) {
        time[0] = time[1] = time[2] = 99;
        return;
    }
    time[0] = t.tm_hour;
    time[1] = t.tm_min;
    time[2] = t.tm_sec;
}

void current_date_f(std::span<std::int32_t, 3> date) {
    std::tm t{};
    if (!local_now(t)) {
        date[0] = date[1] = 99;
        date[2] = 9999;
        return;
    }
    date[0] = t.tm_mday;
    date[1] = t.tm_mon + 1;
    date[2] = t.tm_year + 1900;
}

void word_size_f(std::int32_t& value) { value = 4; }
void constant_one_f(std::int32_t& value) { value = 1; }
void constant_960_f(std::int32_t& value) { value = 960; }

void code_class_f(const std::int32_t& code, std::int32_t& cls) {
    if (code == 1 || code == 10) cls = 1;
    else if (code == 2) cls = 2;
    else if (code >= 3 && code <= 8) cls = 3;
    else cls = 0;
}

int code_flag_f(const std::int32_t& code) {
    switch (code) {
    case 1: case 2: case 4: case 5: case 8: case 10: return 1;
    default: return 0;
    }
}

}  // namespace tvk

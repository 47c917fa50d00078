#include "zonefiles/streamlines.h"

#include <array>
#include <cstring>

#include "foundation/streams.h"
#include "foundation/tvkerr.h"

namespace tvk {

int read_stream_line(int handle, std::string& line) {
    line.clear();
    std::array<char, 1025> buffer{};
    for (bool first = true;; first = false) {
        int status = kOk;
        stream_read_line(handle, buffer, status);
        line.append(buffer.data(), std::strlen(buffer.data()));
        if (status == kTooLong) continue;  // the rest of the line follows
        if (status == kOk) return kOk;
        if (status == kEndOfFile) return first ? kEndOfFile : kOk;
        // The stream layer gives a last line without its line end with a read failure.
        if (status == kReadError && !line.empty()) return kOk;
        return kReadError;
    }
}

}  // namespace tvk

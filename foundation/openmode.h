// How a file of the system is opened. The C-style faces take the mode as an int with these values; code
// inside names them.
#pragma once

namespace tvk {

enum class OpenMode : int {
    read = 1,    // an existing file, for reading; a missing file is a failure
    create = 2,  // a new file, replacing one of the same name
    update = 3,  // an existing file kept as it is: record files are read and written in place, text
                 // units are positioned after their last line so that writes append
};

constexpr int mode_value(OpenMode mode) { return static_cast<int>(mode); }

// The negative form of a text-unit mode: a failure to open is a fatal stop instead of a status.
constexpr int fatal_on_failure(OpenMode mode) { return -static_cast<int>(mode); }

}  // namespace tvk

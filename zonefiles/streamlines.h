// Whole lines from a stream of the stream table, for the text-file readers of this folder.
#pragma once

#include <string>

namespace tvk {

// The next line without its line end, however long it is: 0; kEndOfFile at the end of the file;
// kReadError when the stream cannot be read. A last line without a line end is a line.
int read_stream_line(int handle, std::string& line);

}  // namespace tvk

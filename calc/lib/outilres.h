// Toolpath result files: a header line, then one line per tool position with its move code. The
// caller chooses the stream number and closes the stream (tvk::unit_close) when done.
#pragma once

#include <functional>
#include <string_view>

namespace calc {

// The move code of a line: the kind of move that ends at its position.
enum MoveCode : int {
    kRapidMove = -1001,     // positioning, retract to the clearance height
    kApproachMove = -1002,  // the feed move that leads into the cut
    kCutMove = -1003,       // cutting
    kSeparator = -1004,     // ends a level or zone; x, y and z are 99999.0
};

// Creates or replaces the file on the stream and writes the header: the real (the tool size the
// program records), the integer, 0, 0. A file that cannot be created or written stops the program.
void crfres(int stream, std::string_view name, int header_int, float header_real);
// Writes one position line; a failed write stops the program.
void ecores(int stream, float x, float y, float z, int code);
// Every position ecores writes to the stream from now on is shown to `seen` after it is written; an
// empty function stops it.
void watch_positions(int stream, std::function<void(float x, float y, float z, int code)> seen);
// crfres on the result file of the tool number (outil<n>.res in the work zone).
void create_result_file(int stream, int tool, int header_int, float header_real);

// Opens an existing file for reading and reads its header; -1 and -1.0 when the file is missing,
// cannot be read or is empty (the stream then stays open if the open succeeded).
void open_result_path(int stream, std::string_view name, int& header_int, float& header_real);
void open_result_file(int stream, int tool, int& header_int, float& header_real);
// The next position line; end is true at the end of the file or on a line that cannot be read
// (the other outputs are then not to be used).
void read_result_record(int stream, float& x, float& y, float& z, int& code, bool& end);

}  // namespace calc

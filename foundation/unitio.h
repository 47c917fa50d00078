// Run-time input and output of the computation programs: numbered units holding text files, binary
// record streams or direct-access binary records; free-form reads; fixed-column and free-form writes;
// the console; and the program stop. File layouts: see unitio.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tvk {

// Results of reads and writes: 0 done, kUnitEnd at the end of the file, kUnitError otherwise.
enum : int { kUnitEnd = -1, kUnitError = 1 };

// A variable that a read fills; texts only in free-form reads.
using ReadItem = std::variant<std::int32_t*, float*, double*, std::string*>;
// A value that a write puts out; texts only in formatted and free-form text writes.
using WriteItem = std::variant<std::int32_t, float, double, std::string_view>;

// Units are 1 to kMaxUnit.
constexpr int kMaxUnit = 999;

// Opening and closing. The opens return 0, or kUnitError when the file cannot be opened or created;
// a unit that is already open is closed first.
int unit_open_text(int unit, const std::string& path);  // existing file at its start, else created
int unit_open_binary(int unit, const std::string& path, bool create);  // binary record stream
int unit_open_direct(int unit, const std::string& path, int record_length, bool create);
int unit_close(int unit, bool delete_file = false);
bool unit_in_use(int unit);
std::string unit_file_name(int unit);  // the path the unit was opened on; empty when not open
int unit_rewind(int unit);
// Text units: the number (from 1) of the line the read position is in, or of the line just read when
// it stands at the start of the next; 0 at the start of the file. Counted when asked, for the
// message of a reader that stops.
int unit_line_number(int unit);
// Back to the start of the line (text units) or record (binary record streams) before the position;
// nothing to do at the start of the file. Direct-access units are refused.
int unit_backspace(int unit);
int unit_seek_end(int unit);   // text units: after the last line, so that writes append
void unit_close_all();         // closes every unit; also runs at exit

// Holds an open unit for a scope: closes it when the scope ends, on every return path and when a
// program stop that throws unwinds, unless it was closed early or released to stay open. With
// delete_file the file goes with every close of the owner, as with unit_close(unit, true).
class ScopedUnit {
public:
    explicit ScopedUnit(int unit, bool delete_file = false) noexcept : unit_(unit), delete_(delete_file) {}
    ScopedUnit(const ScopedUnit&) = delete;
    ScopedUnit& operator=(const ScopedUnit&) = delete;
    ~ScopedUnit() {
        if (unit_ > 0) unit_close(unit_, delete_);
    }
    // Closes now: the result of unit_close; kUnitError when the owner holds no unit any more.
    int close() {
        int unit = release();
        return unit > 0 ? unit_close(unit, delete_) : int{kUnitError};
    }
    // The unit stays open; its number.
    int release() noexcept {
        int unit = unit_;
        unit_ = 0;
        return unit;
    }

private:
    int unit_;     // the unit closed at the end of the scope; 0 once closed or released
    bool delete_;  // its file is deleted at the close
};

// Text units.
int unit_read_line(int unit, std::string& line);  // one line without its line end
int unit_read_values(int unit, std::span<const ReadItem> items);
int unit_write_line(int unit, std::string_view line);
// A real that is not finite is never written: the formatted and free-form writes stop the program.
int unit_write_formatted(int unit, std::string_view layout, std::span<const WriteItem> items);
int unit_write_free(int unit, std::span<const WriteItem> items);

// Binary record streams: one record per write; a read takes the first items of the next record.
int unit_write_record(int unit, std::span<const WriteItem> items);
int unit_read_record(int unit, std::span<const ReadItem> items);
// After kUnitEnd: the stream ended at its end byte, not cut after a record (a writer that stopped).
bool unit_at_end_mark(int unit);
// Direct-access binary records, numbered from 1.
int unit_write_direct(int unit, int record, std::span<const WriteItem> items);
int unit_read_direct(int unit, int record, std::span<const ReadItem> items);

// Free-form read of the values of a text (an internal read).
int read_values(std::string_view text, std::span<const ReadItem> items);
// The records of a fixed-column layout such as "(3F10.3,I6)"; several when the items outrun it.
std::string format_line(std::string_view layout, std::span<const WriteItem> items);
// One free-form line: a blank, then the items.
std::string free_form_line(std::span<const WriteItem> items);

// Console (standard output unless a test replaced the sink).
void console_text(std::string_view text);  // as it stands, no line end added
void console_line(std::string_view line);
void console_formatted(std::string_view layout, std::span<const WriteItem> items);
void console_free(std::span<const WriteItem> items);
using ConsoleSink = std::function<void(std::string_view)>;
void set_console_sink(ConsoleSink sink);  // an empty sink restores standard output
// Free-form read from the console (standard input unless a test gave lines).
int console_read_values(std::span<const ReadItem> items);
// Gives the next console line: 0, or kUnitEnd when there is none; empty restores standard input.
using ConsoleSource = std::function<int(std::string&)>;
void set_console_source(ConsoleSource source);

// Program stop: ends a pending partial console line, prints the text (or "Stop - Program terminated.")
// with CR LF and ends the process with exit code 0 through its exit handlers, or throws ProgramStop
// when stops are set to throw (tests, and mains that unwind first).
struct ProgramStop {
    std::string text;  // what the stop printed
};
[[noreturn]] void program_stop(std::string_view text = {});
void set_stop_throws(bool on);
// Lines of a fatal stop (run-time errors, fatal errors, a stop with its own text) also go to the stop
// report when one is set: the program's error report, which the chain reads. Empty: console only.
using StopReport = std::function<void(std::string_view)>;
void set_stop_report(StopReport report);
// A line of a fatal stop: on the console and to the stop report.
void stop_line(std::string_view line);

}  // namespace tvk

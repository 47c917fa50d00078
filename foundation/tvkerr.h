// Result codes shared by all library code, and the three process-wide report hooks.
#pragma once

namespace tvk {

// Library functions return 0 for success and one of these negative codes for failure.
enum ResultCode : int {
    kOk = 0,
    kBadUnit = -11,          // a handle that is not positive or has no slot
    kNotOpen = -12,          // a handle or list that is not open
    kInvalidOperation = -13, // a mode or organisation that does not allow the operation
    kAlreadyOpen = -14,      // opening a handle that is already open
    kInvalidFilename = -21,  // missing file, or one that cannot be opened, created or removed
    kCreationFailed = -22,   // a stream whose file is missing
    kEndOfFile = -23,        // past the last record; a record number out of range
    kBusy = -24,             // a busy or timed-out peer
    kReadError = -25,        // a short read, or a line without the expected numbers
    kWriteError = -26,       // a short write
    kInvalidFile = -27,      // a record-file header without the magic
    kSyntaxError = -31,      // a malformed descriptor or reference
    kOverrun = -32,          // a result that does not fit its buffer
    kInvalidType = -33,      // an item read as another type, or a descriptor mismatch
    kDataFileError = -34,    // reading beyond the data of a record
    kNoMemory = -41,         // no memory
    kTooLong = -42,          // a name, path or text longer than its limit
    kUndefinedVariable = -43,// an expansion met an undefined variable (a warning)
    kNoFileName = -44,       // a path-list reference without a file name
};

// Standard text of a result code; an empty text for -44 and for codes not in the list.
const char* result_code_text(int code);

}  // namespace tvk

// The hooks take one message without its final line feed; the text is valid only during the call.
using report_hook = void (*)(const char* text);

extern report_hook error_hook;  // non-fatal errors and warnings
extern report_hook fatal_hook;  // errors after which the program cannot go on; must end the process
extern report_hook trace_hook;  // progress and diagnostic lines

void print_error_text(const char* text);
[[noreturn]] void print_fatal_text(const char* text);
void print_trace_text(const char* text);

// Set the switch (any non-zero argument means on) and return its previous state, 0 or 1.
int set_quiet(int on);
int set_trace(int on);

namespace tvk {

// Report helpers used by library code; they go through the hook variables.
void report_error(const char* text);
[[noreturn]] void report_fatal(const char* text);
void report_trace(const char* text);

// Restores the default hooks and switches (tests).
void reset_report_hooks();

}  // namespace tvk

/*
 * Carries the library's error, fatal and trace messages to wherever the program wants them.
 * Library code calls the report functions, which go through three replaceable hook variables; by
 * default these point to printers that choose a stream from two switches. Hooks and switches are
 * shared by the whole process, and one reset function, registered at start-up, restores them all.
 * The texts of the result codes are kept here too.
 */
#include "foundation/tvkerr.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/modstate.h"

// Function addresses are constant initialisers, so the hooks are already set when start-up code of
// other files reports something.
report_hook error_hook = print_error_text;
report_hook fatal_hook = print_fatal_text;
report_hook trace_hook = print_trace_text;

namespace {
bool quiet_switch = false;
bool trace_switch = false;

// Adds the line end that messages come without, and flushes at once so that text written to the
// two streams keeps its order.
void print_line(std::FILE* stream, const char* text) {
    std::fputs(text, stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}
}  // namespace

void print_error_text(const char* text) {
    // The trace switch is looked at first: with both switches on, errors still appear, on stdout
    // among the trace lines.
    if (trace_switch)
        print_line(stdout, text);
    else if (!quiet_switch)
        print_line(stderr, text);
}

void print_fatal_text(const char* text) {
    // The quiet switch does not silence a fatal report.
    print_line(trace_switch ? stdout : stderr, text);
    // exit, not _exit: the record files' at-exit handler must still close them.
    std::exit(-1);
}

void print_trace_text(const char* text) {
    if (trace_switch) print_line(stdout, text);
}

// The previous state is returned so that a caller can put it back: after set_quiet(5),
// set_quiet(0) returns 1.
int set_quiet(int on) {
    int previous = quiet_switch ? 1 : 0;
    quiet_switch = on != 0;
    return previous;
}

int set_trace(int on) {
    int previous = trace_switch ? 1 : 0;
    trace_switch = on != 0;
    return previous;
}

namespace tvk {

// The texts are string literals, so the caller may keep the pointer and must not free it.
const char* result_code_text(int code) {
    switch (code) {
        case kOk: return "OK (no error)";
        case kBadUnit: return "Invalid unit";
        case kNotOpen: return "File is not open";
        case kInvalidOperation: return "Invalid operation";
        case kAlreadyOpen: return "File already open";
        case kInvalidFilename: return "Invalid filename";
        case kCreationFailed: return "Creation failed";
        case kEndOfFile: return "End of file error";
        case kBusy: return "File is busy";
        case kReadError: return "File read error";
        case kWriteError: return "File write error";
        case kInvalidFile: return "Invalid file";
        case kSyntaxError: return "Syntax error";
        case kOverrun: return "Overround error";
        case kInvalidType: return "Invalid type";
        case kDataFileError: return "Data file error";
        case kNoMemory: return "Memory allocation error";
        case kTooLong: return "Data is too long";
        case kUndefinedVariable: return "Undefined environment variable";
        default: return "";
    }
}

void report_error(const char* text) { error_hook(text); }

void report_fatal(const char* text) {
    fatal_hook(text);
    // A replacement hook that returns breaks the contract; end the process all the same.
    std::exit(-1);
}

void report_trace(const char* text) { trace_hook(text); }

void reset_report_hooks() {
    error_hook = print_error_text;
    fatal_hook = print_fatal_text;
    trace_hook = print_trace_text;
    quiet_switch = false;
    trace_switch = false;
}

// The constant exists for its initialiser, which registers the reset without any call from main.
const bool state_registered =
    tvk::register_module_state("foundation/tvkerr", reset_report_hooks, tvk::ResetOrder::reporting);

}  // namespace tvk

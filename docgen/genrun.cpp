/*
 * Runs template evaluations, from a file or a text, into an output file or a caller's buffer. The
 * public entries meet in run_entry, which sets up the shared GenState, has geninfo_prepare switch
 * the work zone, evaluates through geninfo_run, delivers the text and undoes the switch. Failures
 * travel as geninfo_failure exceptions and end in geninfo_error, which prints and keeps the
 * report. Between geninfo_begin and geninfo_end a generation context keeps zone, variables and
 * keyword lists, so several runs share them. The forms ending in _f take texts with a length
 * instead of a terminator.
 */
#include "docgen/genrun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "docgen/gencmds.h"
#include "docgen/geneval.h"
#include "docgen/geninclude.h"
#include "docgen/genkeys.h"
#include "docgen/genps.h"
#include "docgen/genstate.h"
#include "docgen/genvars.h"
#include "foundation/cfile.h"
#include "foundation/charfuns.h"
#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/messages.h"
#include "foundation/modstate.h"
#include "foundation/sformat.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "zonefiles/fileinfo.h"
#include "zonefiles/journal.h"
#include "zonefiles/zone.h"

namespace {

constexpr int kZoneText = 257;  // the zone text with its terminator: 255 characters and a separator

struct CodeText {
    int code;
    const char* text;
};

// Searched by code, as the numbers have gaps.
constexpr CodeText kCodes[] = {
    {0, "OK (no error)"},          {-11, "Invalid unit"},          {-12, "File is not open"},
    {-13, "Invalid operation"},    {-14, "File already open"},     {-21, "Invalid filename"},
    {-22, "Creation failed"},      {-23, "End of file error"},     {-24, "File is busy"},
    {-25, "File read error"},      {-26, "File write error"},      {-27, "Invalid file"},
    {-31, "Syntax error"},         {-32, "Overround error"},       {-33, "Invalid type"},
    {-34, "Data file error"},      {-41, "Memory allocation error"}, {-42, "Data is too long"},
    {-43, "Undefined environment variable"},
};

// The position is the detail number passed to geninfo_fail, so entries may only be added at the
// end. Entry 39 is empty because geninfo_error prints the caller's text in its place.
constexpr const char* kDetails[] = {
    "Unknown error !",
    "Type and size of data is unknown",
    "Out of memory ?",
    "Too many variables are defined",
    "Invalid test",
    "Too many imbrications for command DO",
    "Invalid parameter for DO statement",
    "ENDDO without a DO",
    "Too many imbrications for command IF",
    "Invalid parameter for IF statement",
    "ENDIF without a IF",
    "Unknown command",
    "Variable parameter is too long",
    "Variable parameter is not a positive number",
    "Format is too long",
    "DO without a ENDDO statement",
    "IF without a ENDIF statement",
    "More than one ELSE in a IF/ENDIF statement",
    "Error while creating output file",
    "SETOPER Expression cannot be evaluated",
    "There is no output file opened",
    "Evaluation has no result !",
    "Result buffer is too small",
    "Cannot expand the filename",
    "No source variable specified",
    "Source variable is not a string",
    "No output filename specified",
    "No include file specified",
    "Cannot evaluate the INCLUDE file",
    "Too many recursive INCLUDE calls",
    "Variable result is too long",
    "Cannot SET current phase number with this type of data",
    "Error while creating temporary file",
    "Cannot write temporary file",
    "Cannot read temporary file",
    "Cannot reopen temporary file",
    "Too many tools are defined",
    "Cannot set workzone : too many environment variables",
    "Another geninfo is running in the same directory ?",
    "",
    "No input filename specified",
    "Use only numeric values to SET execution modes",
    "Failed to realloc (expand) result buffer",
    "Failed to change reference mark",
    "Cannot find reference mark matrix for this tool",
    "Failed to change reference mark of a point",
    "User variable not found : failed to UNSET it",
    "Protected variable : cannot UNSET it",
    "Protected variable : cannot modify it",
    "Failed to delete DO statement variable",
    "Cannot MERGE variable : incompatible types",
    "Cannot MERGE unknown source variable",
    "Too many imbrications for command SWITCH",
    "CASE / NOCASE without a SWITCH",
    "ENDSWITCH without a SWITCH",
    "Invalid workzone ! Cannot find the following file : ",
    "No execution specified",
    "Cannot SET current batch number with this type of data",
    "Use only a character to SET PostScript lines",
    "PostScript not initialized !",
    "Unknown or invalid PostScript mode",
    "PostScript data's index is not a positive value",
    "Equal char (=) not found in PostScript Data",
    "Unknown PostScript data type",
    "PostScript data has an invalid number of arguments",
    "Failed to evaluate PostScript data's argument(s)",
    "Invalid PostScript page size",
    "Invalid PostScript column number",
    "Can't find a valid PostScript footpage mode",
    "Cannot create PostScript output file",
    "Use only a character to SET PostScript data marks",
    "Use only a real value to SET a PostScript gray level",
    "PostScript's gray values must be between 0 and 1",
    "Use only a character to SET a comment mark",
    "Comment usage can only be set with a boolean value",
    "There is no toolpath number to evaluate",
};
// Notices an entry added or lost by accident, which would shift the numbers after it.
static_assert(std::size(kDetails) == 76);

// Null for a code that is not in the table; the report then shows the number with the detail
// alone.
const char* code_text(int code) {
    for (const CodeText& c : kCodes)
        if (c.code == code) return c.text;
    return nullptr;
}

// The partial output of a failed evaluation goes to "geneval.tmp" in the work zone's temporary
// directory TVKTMPDIR, written under a fresh name and renamed, so that no other process's file is
// clobbered. Without TVKTMPDIR it is not kept: the system's temporary directory is every user's,
// and a work-zone expression's output has no business there. false when it was not kept.
bool save_partial_output(const std::string& text) {
    const char* tmp = std::getenv("TVKTMPDIR");
    if (!tmp || !*tmp) return false;
    const std::filesystem::path dir(tmp);
    std::string pattern = (dir / "genevalXXXXXX").string();
    // mkstemp writes the name it chose into pattern, which the rename and the remove below then
    // use.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    // A short write counts as a failure too. The close has its own statement so that the
    // descriptor is released whether or not the write succeeded.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool closed = ::close(fd) == 0;
    // Both names lie in the same directory, so the rename replaces an older geneval.tmp in one
    // step.
    if (!written || !closed || std::rename(pattern.c_str(), (dir / "geneval.tmp").string().c_str()) != 0) {
        std::remove(pattern.c_str());
        return false;
    }
    return true;
}

// A variable that is set but empty counts as not set, as in save_partial_output.
bool getenv_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

void set_zone_variable(const char* value) {
    if (::setenv("TVKZONE", value, 1) != 0) geninfo_fail(-43, 37);
}

// What every entry call starts with outside a generation context.
void reset_zone_lists() {
    GenState& s = gen_state();
    s.current_toolpath = 1;
    s.current_batch = 1;
    // Makes the next top-level geninfo_run build the predefined variables again.
    s.predefined_built = false;
    reset_keyword_lists();
    clear_frame_cache();
}

void release_context_resources() {
    free_user_variables();
    end_keyword_memory_modes();
}

// The input file is still open here when an exception left geninfo_run before its own fclose. The
// pointer is cleared so that a second call does not close it twice.
void close_outputs() {
    GenState& s = gen_state();
    end_file_output(false);
    if (s.input_file) {
        std::fclose(s.input_file);
        s.input_file = nullptr;
    }
}

enum class Entry { file, text, file_to_buffer, text_to_buffer };

// The entry sequence common to the four entries. On failure the report is made, the zone switch
// and the outputs are undone, and the code is returned; the buffer then holds an empty text.
int run_entry(Entry entry, const char* input, const char* zone, const char* output_path, char* buffer, int size) {
    GenState& s = gen_state();
    const bool from_file = entry == Entry::file || entry == Entry::file_to_buffer;
    const bool to_buffer = entry == Entry::file_to_buffer || entry == Entry::text_to_buffer;
    // geninfo_run opens a file for kind 1; for kind 2 it opens none and the template is
    // input_text.
    s.input_kind = from_file ? 1 : 2;
    s.input_text = !from_file && input ? input : "";
    s.input_pos = 0;
    // Depth 0 is what makes geninfo_run treat this as a top-level run.
    s.depth = 0;
    s.bytes_written = 0;
    // The allowances start afresh for each entry: fixed ones for a restricted run, the configured
    // budget otherwise.
    s.steps_left = s.restricted ? kRestrictedSteps : s.budget_steps;
    s.output_left = s.restricted ? kRestrictedOutput : s.budget_output;
    s.restore_escapes = true;
    s.last_error.clear();
    // Inside a context the lists and variables of the earlier runs stay.
    if (!s.in_context) reset_zone_lists();
    s.caller_text.clear();
    if (to_buffer && buffer && size > 0) buffer[0] = '\0';

    const char* path_text = from_file && input ? input : "";
    switch (entry) {
        case Entry::file:
            if (output_path) gen_trace(1, "\ngeninfo %s -> %s [%s]\n", path_text, output_path, "WINDOWS");
            else gen_trace(1, "\ngeninfo %s [%s]\n", path_text, "WINDOWS");
            break;
        case Entry::text:
            if (output_path) gen_trace(1, "\ngeninfo -> %s [%s]\n", output_path, "WINDOWS");
            else gen_trace(1, "\ngeninfo [%s]\n", "WINDOWS");
            break;
        case Entry::file_to_buffer: gen_trace(1, "\ngeninfo %s [%s]\n", path_text, "WINDOWS"); break;
        case Entry::text_to_buffer: gen_trace(1, "\ngeninfo [%s]\n", "WINDOWS"); break;
    }
    s.ps_file_name = !to_buffer && output_path ? output_path : "";
    ps_forget_documents();

    std::string zone_text;
    // 1 is the plain success. A file entry that finishes an open PostScript document returns the
    // result of ps_end_document instead, 0 or -1.
    int result = 1;
    try {
        // In a context geninfo_begin has already switched the zone, so the text is taken as given,
        // without expansion or an added separator.
        zone_text = s.in_context ? std::string(zone ? zone : "") : geninfo_prepare(zone);
        std::string text = geninfo_run(from_file ? input : nullptr, zone_text.c_str());
        // From here on no template line is at fault, and with 0 the report of a later failure
        // leaves the line out.
        s.line_number = 0;
        end_file_output(true);
        close_outputs();
        // With a PostScript document open, or one of this name made during the run, the path
        // already belongs to that document and writing the text would overwrite it.
        if (!to_buffer && output_path && s.ps_mode == 0 && !ps_document_made(output_path)) {
            if (text.find('\n') != std::string::npos) transform_output(text);
            // Written under a fresh name and renamed, so that a failed write leaves the old output.
            const std::string temporary = std::string(output_path) + ".tmp";
            tvk::UniqueFile f = tvk::open_file(temporary.c_str(), "wb");
            if (!f) geninfo_fail(-22, 18, output_path);
            const bool written = std::fwrite(text.data(), 1, text.size(), f.get()) == text.size();
            // close_file stands first so that the file is closed in every case; an error in
            // flushing buffered data shows up only there.
            if (!tvk::close_file(f) || !written || std::rename(temporary.c_str(), output_path) != 0) {
                std::remove(temporary.c_str());
                geninfo_fail(-22, 18, output_path);
            }
        }
        if (to_buffer && buffer) {
            // The terminator needs a place too: a size of 10 takes 9 characters, and a text of 10
            // fails with -32 instead of being cut.
            if (static_cast<long long>(text.size()) >= size) geninfo_fail(-32, 22);
            std::memcpy(buffer, text.c_str(), text.size() + 1);
        }
        // A document left open is finished as ENDPS does; the file entries return its result.
        if (s.ps_mode != 0) {
            const int closed = ps_end_document();
            if (!to_buffer) result = closed;
        }
        if (s.debug_level != 0 && s.silent == 0) {
            if (entry == Entry::file)
                std::printf("\nOutput Buffer of %s : (WorkZone -> '%s')\n%s\n", path_text, zone_text.c_str(),
                            text.c_str());
            else
                std::printf("\nOutput Buffer : (WorkZone -> '%s')\n%s\n", zone_text.c_str(), text.c_str());
        }
    } catch (const geninfo_failure& failure) {
        // Reported before anything is cleaned up, because the report uses the current line and the
        // partial output.
        geninfo_error(failure.code, failure.detail);
        close_outputs();
        // A failed evaluation leaves no PostScript document open for the next one.
        try {
            ps_end_document();
        } catch (const geninfo_failure&) {
        }
        s.result.clear();
        if (to_buffer && buffer && size > 0) buffer[0] = '\0';
        result = failure.code;
    }
    s.run_output.clear();
    // clear() alone would keep the memory of a large output until the next run.
    s.run_output.shrink_to_fit();
    // Outside a context each run gives back what it set up. If geninfo_prepare failed and restored
    // the zone itself, the second restore returns at once.
    if (!s.in_context) {
        release_context_resources();
        try {
            restore_zone_environment();
        } catch (const geninfo_failure& failure) {
            // Reported, never the end of the process.
            geninfo_error(failure.code, failure.detail);
            // An earlier failure keeps its code; only a success is turned into this one.
            if (result >= 0) result = failure.code;
        }
    }
    return result;
}

std::string trimmed(const char* text, int length) { return std::string(tvk::padded_view(text, length)); }

// A restricted evaluation keeps the restriction for its whole run, whatever it was before.
struct Restriction {
    explicit Restriction(bool on) : saved(gen_state().restricted) { gen_state().restricted = on; }
    ~Restriction() { gen_state().restricted = saved; }
    bool saved;
};

}  // namespace

std::string geninfo_prepare(const char* zone) {
    GenState& s = gen_state();
    const int previous_mode = set_parameter_mode(0);
    // The caller's settings are saved at the first switch only. A second call before the restore
    // would otherwise save the switched zone as the one to return to.
    if (!s.zone_switched) {
        s.saved_parameter_mode = previous_mode;
        const char* current = std::getenv("TVKZONE");
        // Kept apart from the value, because a variable that is unset and one that is empty are
        // restored differently.
        s.zone_was_set = current != nullptr;
        s.saved_zone = current ? current : "";
        s.zone_switched = true;
    }
    // A null zone means the current TVKZONE, expanded below like any other text; an empty zone is
    // a value of its own and ends as "./".
    const std::string given = zone ? zone : "$TVKZONE";
    // A zone that does not fit or cannot be expanded is an error, never the current directory.
    if (given.size() > kZoneText - 2) {
        restore_zone_environment();
        geninfo_fail(-42, 39, "Work zone directory is too long : " + given);
    }
    char text[kZoneText] = {};
    std::memcpy(text, given.data(), given.size());
    if (expchaine_str(text, kZoneText - 1) != 0) {
        restore_zone_environment();
        geninfo_fail(-21, 23, given);
    }
    std::string zone_text = text;
    // The zone always ends in a separator, so file names can be appended directly: "/work/a"
    // becomes "/work/a/". An existing backslash is accepted as one.
    if (zone_text.empty()) zone_text = "./";
    else if (zone_text.back() != '/' && zone_text.back() != '\\') zone_text += '/';
    // Measured again because the expansion can lengthen the text.
    if (zone_text.size() > kZoneText - 1) {
        restore_zone_environment();
        geninfo_fail(-42, 39, "Work zone directory is too long : " + given);
    }
    set_zone_variable(zone_text.c_str());
    if (s.debug_level >= 2) {
        const char* value = std::getenv("TVKZONE");
        std::printf("%s : getenv = '%s'\n", "TVKZONE", value ? value : "NULL");
    }
    return zone_text;
}

// Does nothing without a switch, so it may be called twice.
void restore_zone_environment() {
    GenState& s = gen_state();
    if (!s.zone_switched) return;
    // Cleared before the steps that can fail, so that a failed restore is not repeated by the next
    // call.
    s.zone_switched = false;
    set_parameter_mode(s.saved_parameter_mode);
    // TVKZONE goes back to what it was, unset included.
    if (s.zone_was_set) {
        if (::setenv("TVKZONE", s.saved_zone.c_str(), 1) != 0) geninfo_fail(-43, 37);
    } else {
        ::unsetenv("TVKZONE");
    }
    s.saved_zone.clear();
}

// Evaluates one template. A run at depth 0 starts from fresh control state and returns the
// collected run_output; a nested run keeps the control state and the output of the outer one and
// returns s.result.
std::string geninfo_run(const char* template_path, const char* zone_text) {
    GenState& s = gen_state();
    const bool top = s.depth == 0;
    std::FILE* input = nullptr;
    if (s.input_kind == 1) {
        const std::string path = template_path ? template_path : "";
        // Lets the report of a failure with detail 39 name this path, as geninfo_error prints
        // caller_text for it.
        s.caller_text = path;
        struct stat st {};
        if (path.empty() || ::stat(path.c_str(), &st) != 0) geninfo_fail(-21, 39);
        // Tested before the open because fopen can succeed on a directory when it is opened for
        // reading.
        if (S_ISDIR(st.st_mode)) geninfo_fail(-31, 40);
        input = std::fopen(path.c_str(), "rb");
        if (!input) geninfo_fail(-21, 39);
        detect_html(input);
        // The file is open, so errors in its lines should no longer carry the path.
        s.caller_text.clear();
        // detect_html has read from the stream, and the evaluation must start at the first byte.
        std::rewind(input);
        // Closes a file that an earlier run left behind before its pointer is overwritten.
        if (s.input_file && s.input_file != input) std::fclose(s.input_file);
        s.input_file = input;
    }
    s.line_number = 0;
    s.line.clear();
    s.result.clear();
    if (top) {
        s.file_output = nullptr;
        s.run_output.clear();
        s.skipped = 0;
        reset_control_state();
        s.zone_dir = std::string(zone_text ? zone_text : "").substr(0, 256);
        // Within a context this happens in the first run; later runs find the flag set and keep
        // the variables.
        if (!s.predefined_built) {
            init_predefined_variables();
            s.predefined_built = true;
        }
    }
    eval_lines(zone_text);
    // Not reached when eval_lines throws; close_outputs then closes the file through s.input_file.
    if (input) {
        std::fclose(input);
        s.input_file = nullptr;
    }
    s.line.clear();
    // The check of the control state belongs to the whole run, so a nested run returns before it.
    if (!top) return s.result;
    check_control_closed();
    return std::move(s.run_output);
}

// An empty result means failure, already reported. A success is at least "./", so callers can test
// for empty.
std::string geninfo_begin(const char* zone) {
    GenState& s = gen_state();
    std::string zone_text;
    try {
        zone_text = geninfo_prepare(zone);
    } catch (const geninfo_failure& failure) {
        geninfo_error(failure.code, failure.detail);
        return "";
    }
    // Set after the switch has succeeded; from here run_entry leaves zone, lists and variables
    // alone until geninfo_end.
    s.in_context = true;
    reset_zone_lists();
    return zone_text;
}

// The zone text is not needed, since the values to restore are in GenState.
void geninfo_end(const char*) {
    GenState& s = gen_state();
    s.in_context = false;
    release_context_resources();
    try {
        restore_zone_environment();
    } catch (const geninfo_failure& failure) {
        geninfo_error(failure.code, failure.detail);
    }
}

void geninfo_error(int code, int detail) {
    GenState& s = gen_state();
    // A detail number outside the table gives the text of entry 0.
    const char* detail_text = detail == 39 ? s.caller_text.c_str()
                              : detail >= 0 && detail < static_cast<int>(std::size(kDetails)) ? kDetails[detail]
                                                                                             : kDetails[0];
    std::string report;
    // Code -21 with detail 23 prints "Error -21 : Invalid filename" and, below it, "Cannot expand
    // the filename".
    if (const char* text = code_text(code)) report = tvk::sformat("\n\tError %d : %s\n\n\t%s\n", code, text, detail_text);
    else report = tvk::sformat("\n\tError %d : %s\n", code, detail_text);
    // Details 32 to 35 are the temporary file errors; they get the hint that another run may be
    // using the directory.
    if (detail >= 32 && detail <= 35) report += tvk::sformat("\n\t%s\n", kDetails[38]);
    if (detail != 39 && !s.caller_text.empty()) report += tvk::sformat("\n\t%s\n", s.caller_text.c_str());
    if (s.line_number != 0) report += tvk::sformat("\n\tLine  %3d : %s\n\n", s.line_number, s.line.c_str());
    else report += "\n";
    // The order matters: the output is saved first, and the note is added when that failed and
    // TVKTMPDIR is unset or empty. A nested run with nothing collected skips both.
    if ((s.depth == 0 || !s.run_output.empty()) && !save_partial_output(s.run_output) && !getenv_set("TVKTMPDIR"))
        report += "\tThe partial output is not kept: TVKTMPDIR is not set.\n\n";
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    s.last_error = report;
    // The exception has left any nested runs, so the next geninfo_run must start as a top-level
    // one.
    s.depth = 0;
}

const std::string& geninfo_last_error() { return gen_state().last_error; }

// Returns 1 for a written text, 0 when an open PostScript document was finished at the end, and a
// negative code on failure.
int geninfo_file(const char* template_path, const char* zone, const char* output_path) {
    return run_entry(Entry::file, template_path, zone, output_path, nullptr, 0);
}

int geninfo_text(const char* template_text, const char* zone, const char* output_path) {
    return run_entry(Entry::text, template_text, zone, output_path, nullptr, 0);
}

// Has no result to return: a failure shows as an empty buffer, and its report is in
// geninfo_last_error.
void geninfo_to_buffer(const char* template_path, const char* zone, char* buffer, int size) {
    run_entry(Entry::file_to_buffer, template_path, zone, nullptr, buffer, size);
}

void geninfo_text_to_buffer(const char* template_text, const char* zone, char* buffer, int size) {
    run_entry(Entry::text_to_buffer, template_text, zone, nullptr, buffer, size);
}

int geninfo_restricted_text_to_buffer(const char* text, const char* zone, char* buffer, int size) {
    Restriction restriction(true);
    const int result = run_entry(Entry::text_to_buffer, text, zone, nullptr, buffer, size);
    // The success value 1 of run_entry becomes 0; failures keep their negative code.
    return result < 0 ? result : 0;
}

namespace {
// Keeps an absent argument apart from a blank one. A null pointer or a length below 1 becomes a
// null pointer for the entry, so a zone falls back to TVKZONE; a text of blanks becomes an empty
// string.
std::optional<std::string> copy_trimmed(const char* text, int length) {
    if (!text || length < 1) return std::nullopt;
    return trimmed(text, length);
}
// The pointer lives as long as the optional, so callers hold the optional in a local variable
// during the call.
const char* c_str_of(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

// The buffer forms: the trimmed caller's buffer goes in, the result comes back blank-padded.
void buffer_form(Entry entry, const char* input, int input_length, const char* zone, int zone_length, char* buffer,
                 int size) {
    const auto in = copy_trimmed(input, input_length), z = copy_trimmed(zone, zone_length);
    if (!buffer || size < 1) {
        // Without a usable buffer the evaluation still runs for its effects, and its text goes
        // nowhere.
        run_entry(entry, c_str_of(in), c_str_of(z), nullptr, nullptr, 0);
        return;
    }
    // run_entry works on this copy, one character longer than the caller's buffer, and the buffer
    // is written at the end. A result may have size - 1 characters at most, since run_entry keeps
    // a place for the terminator.
    std::string out = trimmed(buffer, size);
    out.resize(static_cast<std::size_t>(size) + 1, '\0');
    run_entry(entry, c_str_of(in), c_str_of(z), nullptr, out.data(), size);
    tvk::store_padded(buffer, size, std::string_view(out.c_str()));
}
}  // namespace

int geninfo_file_f(const char* template_path, int template_length, const char* zone, int zone_length,
                   const char* output_path, int output_length) {
    // An absent output path stays null, and geninfo_file then writes no output file.
    const auto t = copy_trimmed(template_path, template_length), z = copy_trimmed(zone, zone_length),
               o = copy_trimmed(output_path, output_length);
    return geninfo_file(c_str_of(t), c_str_of(z), c_str_of(o));
}

int geninfo_text_f(const char* template_text, int template_length, const char* zone, int zone_length,
                   const char* output_path, int output_length) {
    const auto t = copy_trimmed(template_text, template_length), z = copy_trimmed(zone, zone_length),
               o = copy_trimmed(output_path, output_length);
    return geninfo_text(c_str_of(t), c_str_of(z), c_str_of(o));
}

void geninfo_to_buffer_f(const char* template_path, int template_length, const char* zone, int zone_length,
                         char* buffer, int size) {
    buffer_form(Entry::file_to_buffer, template_path, template_length, zone, zone_length, buffer, size);
}

void geninfo_text_to_buffer_f(const char* template_text, int template_length, const char* zone,
                              int zone_length, char* buffer, int size) {
    buffer_form(Entry::text_to_buffer, template_text, template_length, zone, zone_length, buffer, size);
}

// A null pointer means not quiet, the same as 0.
void geninfo_set_quiet(const int* quiet) { gen_state().silent = quiet && *quiet != 0 ? 1 : 0; }

namespace {
// The zone text of the generation context that a work zone's open holds.
std::string project_context;
}  // namespace

// The toolpath details evaluate their comments through the restricted entry; a work zone's open
// evaluates all of them in one generation context.
void geninfo_install_toolpath_hooks() {
    set_toolpath_expression_evaluator(geninfo_restricted_text_to_buffer);
    // A reset forgets the context text, so a later end hook finds nothing to end.
    project_context.clear();
    zproject_set_generator_hooks({[](const std::string& zone) {
                                      project_context = geninfo_begin(zone.c_str());
                                      // Works because geninfo_begin returns an empty text only on
                                      // failure.
                                      return project_context.empty() ? -1 : 0;
                                  },
                                  [] {
                                      // Ends the context only if the begin hook opened one;
                                      // clearing the text makes a second call do nothing.
                                      if (!project_context.empty()) geninfo_end(project_context.c_str());
                                      project_context.clear();
                                  }});
}

namespace {
// The comma expression runs the installation during static initialisation and gives the constant
// its value.
const bool evaluator_installed = (geninfo_install_toolpath_hooks(), true);

// The model's own resets clear the hooks with the program states; this one comes a step later,
// whatever the order of registration, and puts them back as the program start installed them.
const bool state_registered =
    tvk::register_module_state("docgen/genrun", geninfo_install_toolpath_hooks, tvk::ResetOrder::work_zone);
}  // namespace

// The generator's process-wide state (geninfo_state): the settings the mode variables mirror, the
// expansion depth, the buffers of the running evaluation and the outputs. Every command and every
// entry point works on the one record that gen_state() gives.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

// A failure of the evaluation, as (result code, detail number); it ends the evaluation where it
// happened and returns through the entry point.
struct geninfo_failure : std::runtime_error {
    geninfo_failure(int code_, int detail_);
    int code;
    int detail;
};

// Reports (code, detail): does not return.
[[noreturn]] void geninfo_fail(int code, int detail);
// The same, with the text that the report shows (a name, a file, an expression).
[[noreturn]] void geninfo_fail(int code, int detail, const std::string& caller_text);

// Hidden escapes: "\#", "\&" and "\$" in a template stand for the character itself. They are held
// as bytes of the C0 information separators, which no Latin-1 or UTF-8 text holds, so that a
// "ß" or "Þ" of the template never comes out as a mark character.
inline constexpr char kHiddenHash = '\x1c';
inline constexpr char kHiddenAmp = '\x1d';
inline constexpr char kHiddenDollar = '\x1e';
inline bool is_hidden_escape(char c) { return c == kHiddenHash || c == kHiddenAmp || c == kHiddenDollar; }

// The budget of one evaluation, so that no template runs without end: the steps it may take (every
// template line evaluated, a loop's lines each time round, every nested expansion, every item
// merged) and the characters it may output. A work-zone expression, evaluated as a zone opens, has
// the small one; geninfo_set_budget sets the other.
inline constexpr long kRestrictedSteps = 10000;
inline constexpr long kRestrictedOutput = 16384;
inline constexpr long kDefaultSteps = 50000000;
inline constexpr long kDefaultOutput = 268435456;

struct GenState {
    // Settings mirrored by the mode variables; process-wide, kept from one evaluation to the next.
    int current_toolpath = 1;   // OUTIL_COURANT
    int current_batch = 1;      // BATCH_COURANT
    int debug_level = 0;        // DEBUG_MODE
    int silent = 0;             // SILENT_MODE
    int comments_in_use = 1;    // CMT_USE
    char comment_char = '#';    // CMT_CHAR
    bool file_type_changed = true;  // FILE_TYPE was assigned since the DOS flag was worked out
    int ps_mode = 0;            // PS_MODE
    float ps_gray[4] = {0.0f, 1.0f, 0.0f, 1.0f};  // PS_GFG, PS_GBG, PS_TFG, PS_TBG
    char ps_vertical = '|', ps_horizontal = '_', ps_begin = '(', ps_end = ')';
    char default_unit = 'm';    // first character of DEFAULT_UNIT as last read for a dist
    char mark_unit = 0;         // unit letter of the mark being formatted; 0 for none
    bool predefined_built = false;
    bool in_context = false;    // between geninfo_begin and geninfo_end
    bool restricted = false;    // an expression of work-zone data: no command runs, nothing is written
    long budget_steps = kDefaultSteps;    // the budget of an evaluation outside the restricted mode
    long budget_output = kDefaultOutput;

    // The running evaluation.
    int depth = 0;              // expansion depth: 0 for the top-level run
    long steps_left = kDefaultSteps;    // of its budget: template lines, loop rounds, expansions, items merged
    long output_left = kDefaultOutput;  // characters of output it may still make
    int line_number = 0;
    std::string line;           // the template line being evaluated
    std::string result;         // the text generated so far by this run or expansion
    std::string zone_dir;       // the work-zone directory that the keyword layer reads
    std::string caller_text;    // shown by the next error report
    bool restore_escapes = true;
    bool html_mode = false;
    bool dos = false;           // output line ends become CR LF

    // Input: 1 a template file, 2 a template text in memory.
    int input_kind = 2;
    std::FILE* input_file = nullptr;
    std::string input_text;
    std::size_t input_pos = 0;
    long after_line = 0;        // read position after the line last read (DO loops go back to it)

    // Outputs.
    std::FILE* temp_output = nullptr;  // a copy of the top-level run's text (tests), none by default
    std::string run_output;     // the top-level run's text, built in memory
    std::string ps_file_name;   // default name of the PostScript output
    std::FILE* file_output = nullptr;  // a FILE command's output
    long bytes_written = 0;

    // The IF, DO and CASE states that make the current line skipped (bits 1, 2 and 4).
    int skipped = 0;

    // The zone switch: TVKZONE and the catalogue parameter mode as they were before it.
    bool zone_switched = false;
    bool zone_was_set = false;
    std::string saved_zone;
    int saved_parameter_mode = 0;
    std::string last_error;     // the text of the last failure report
};

GenState& gen_state();

// In the restricted mode (an expression of work-zone data) a command that runs a program, writes
// or includes a file or sets the environment fails, naming what was refused.
void geninfo_check_allowed(const char* what);

// The running evaluation takes steps, or outputs characters, of its budget; one that goes over it
// fails, naming the limit.
void geninfo_spend_steps(long steps);
void geninfo_spend_output(std::size_t characters);
// The budget of the evaluations outside the restricted mode (0: the default one); an evaluation
// takes it when it starts.
void geninfo_set_budget(long steps, long output_characters);

// A fresh state, as at process start; the variables are freed too (tests).
void reset_geninfo_state_for_tests();

// Traces on the standard output at the given debug level.
[[gnu::format(printf, 2, 3)]] void gen_trace(int level, const char* format, ...);

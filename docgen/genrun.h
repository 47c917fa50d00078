// The generator's entry points: a template file or text evaluated against a work zone into a file
// or a caller's buffer, the generation context that keeps files and variables across evaluations,
// the switch of TVKZONE to the work zone and its restore, and the error report.
#pragma once

#include <string>

// A result code of the evaluation on failure, any other value on success.
int geninfo_file(const char* template_path, const char* zone, const char* output_path);
int geninfo_text(const char* template_text, const char* zone, const char* output_path);
// The generated text into buffer (size characters with the terminator), an empty text on failure.
void geninfo_to_buffer(const char* template_path, const char* zone, char* buffer, int size);
void geninfo_text_to_buffer(const char* template_text, const char* zone, char* buffer, int size);

// The same for expressions that come from work-zone data (a toolpath comment, a hook's command
// line): no command is run, no file written or included, no environment variable set. 0 or the
// failure's result code.
int geninfo_restricted_text_to_buffer(const char* text, const char* zone, char* buffer, int size);

// The model's toolpath expressions and the generation context of a work zone's open and close,
// through this generator. Done when the generator is linked in; the work-zone manager does it
// again at start-up, so that its comments never rest on what else pulls the generator in.
void geninfo_install_toolpath_hooks();

// A generation context: the zone switched once, the variables and work-zone files kept until the
// end. geninfo_begin returns the prepared zone text, which geninfo_end takes back; an empty text
// when the zone cannot be prepared (the failure is reported).
std::string geninfo_begin(const char* zone);
void geninfo_end(const char* zone_text);

// By-reference forms: blank-padded (characters, length) pairs.
int geninfo_file_f(const char* template_path, int template_length, const char* zone, int zone_length,
                   const char* output_path, int output_length);
int geninfo_text_f(const char* template_text, int template_length, const char* zone, int zone_length,
                   const char* output_path, int output_length);
void geninfo_to_buffer_f(const char* template_path, int template_length, const char* zone, int zone_length,
                         char* buffer, int size);
void geninfo_text_to_buffer_f(const char* template_text, int template_length, const char* zone,
                              int zone_length, char* buffer, int size);
void geninfo_set_quiet(const int* quiet);

// Internal to the generator: the run over the input already set (INCLUDE nests it), the zone
// switch and its undoing, and the report of a failure.
std::string geninfo_run(const char* template_path, const char* zone_text);
std::string geninfo_prepare(const char* zone);
void restore_zone_environment();
void geninfo_error(int code, int detail);

// The text of the last failure report, empty when the last evaluation succeeded.
const std::string& geninfo_last_error();

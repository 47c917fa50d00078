// The template evaluation loop: template lines read with their escapes, comments and HTML, command
// recognition and dispatch, text lines expanded mark by mark into the result and the outputs, and
// the nested expansion of the marks of a text.
#pragma once

#include <cstdio>
#include <string>

// The command words, in the order they are tried; a command's number is its place.
inline constexpr int kCommands = 32;
extern const char* const kCommandWords[kCommands];

// Evaluates the current input line by line until its end.
void eval_lines(const char* zone);
// Reads the next template line into the line buffer; true when a comment was cut off.
bool read_template_line(int maximum);
// Evaluates the line buffer: a command is dispatched, a text is expanded into the result and,
// at depth 0, sent out.
void geninfo_eval_buffer(const char* zone);
// The number of the line's command, or -1 for a text line.
int find_command(const std::string& line);
// Hands a command line to its evaluator; the characters it added to the output.
int geninfo_dispatch(int number, std::size_t position, const char* zone);
// Whether the current line lies in a region whose commands and text are ignored (bits: 1 the
// false branch of an IF, 2 a DO loop without values, 4 a CASE not taken).
bool command_skipped(int flags);

// The text with its marks expanded, at most 3999 characters; unchanged at EXPAND_LEVEL.
std::string expand_marks(const std::string& text, const char* zone);
// The same into a buffer of `size` characters: a longer expansion keeps size - 3 characters and
// ends with ">>>". Nothing of the nested evaluation reaches the outputs.
void expand_marks_into(const std::string& text, std::string& buffer, int size, const char* zone);

// CR LF line ends when FILE_TYPE is "DOS" or TVK_GENINFO_DOS forces them.
void transform_output(std::string& text);
// Hidden escapes back to "#", "&" and "$" while the restoring switch is on.
void restore_escaped_marks(std::string& text);
// A piece of generated text to the PostScript page or the console.
void geninfo_output_line(const std::string& text);
// Writes the text with its hidden escapes restored.
void write_output(const std::string& text, std::FILE* file);

// Input of the current template: the next character (EOF at the end), the end, a position.
int input_next_char();
bool input_end();
bool input_set_position(long position);

// HTML templates: the detection over a whole file, and a line with entities and markup.
void detect_html(std::FILE* file);
void strip_html(std::string& line);
void check_html(std::string& line);

// Plain ASCII letters in place.
void upper_case(std::string& text);
void lower_case(std::string& text);

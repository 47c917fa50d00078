// PostScript page output: the document file with its procedure library, the token writer, the page
// operators, the commands that write them, and the line renderer that turns generated text into
// column separators, rules, data items and printed text.
//
// The generator only names procedures; their definitions live in the installation's tvklib.ps.
// The line renderer is declared in gencmds.h, where the evaluation loop finds it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Copies the procedure library into `file`, which becomes the output; -1 when it is found nowhere
// (nothing is written and the output is left unset).
int ps_open_library(std::FILE* file);
// Finishes the open output (a pending page, the last line) and releases the data items; the file
// stays with the caller. -1 when no output is open.
int ps_close();

// One token, after a blank or, past the line width, a line feed. Nothing without an output.
void ps_put_token(const std::string& text);

// The page operators.
void ps_portrait(int columns);
void ps_landscape(int columns);
void ps_change_font(const char* font, int size);
void ps_new_page();
void ps_new_line();
void ps_goto(int column);
void ps_backspace();
void ps_goto_line(int line);
void ps_vsep();
void ps_hsep(int length);
void ps_set_gfg_gray(float level);
void ps_set_gbg_gray(float level);
void ps_set_tfg_gray(float level);
void ps_set_tbg_gray(float level);
// The gray level of PS_GFG, PS_GBG, PS_TFG or PS_TBG (0 to 3), as their assignment writes it.
void ps_set_gray(int which, float level);
// Text operators; an empty text writes nothing.
void ps_string_print(const std::string& text, char alignment);
// Left, right and centre print in the form of the current PostScript mode.
void ps_left_print(const std::string& text);
void ps_right_print(const std::string& text);
void ps_center_print(const std::string& text);
void ps_graphic_begin(int width, int height);
void ps_graphic_end();
void ps_page_foot_begin(bool exists);
void ps_page_foot_end();

// The print style and the mark characters.
void ps_set_mode(int mode);
void ps_set_horizontal_mark(char c);
void ps_set_vertical_mark(char c);
void ps_set_begin_mark(char c);
void ps_set_end_mark(char c);

// The open output, or none (the drawings write their paths into it).
std::FILE* ps_output();
// A drawing ended its path with a line feed: the page output's line starts anew.
void ps_reset_line_length();

// The commands. POSTSCRIPT and ENDPS open and close the document; the others need PS_MODE.
void eval_POSTSCRIPT(const std::string& line, std::size_t pos, const char* zone);
void eval_ENDPS();
void eval_NEWPAGE();
void eval_PORTRAIT(const std::string& line, std::size_t pos, const char* zone);
void eval_LANDSCAPE(const std::string& line, std::size_t pos, const char* zone);
void eval_GOTOLINE(const std::string& line, std::size_t pos, const char* zone);
void eval_PAGEFOOT(const std::string& line, std::size_t pos, const char* zone);

// What ENDPS does, for the end of an evaluation: the result of ps_close (0, or -1 without an
// output).
int ps_end_document();

// Whether the entry's run opened a document of that name, which its text output then leaves alone.
bool ps_document_made(const std::string& name);
void ps_forget_documents();

// Forgets the output (closing a file left open) and every setting of the layer (tests).
void reset_ps_output();

// Names of the files of a work zone: a toolpath's "outil" files, and the numbered file kinds whose
// name patterns the configuration section "TARVEK files names" may override.
#pragma once

// "" for 0, "%d.%d" (own number, sub-toolpath) or "%d"; five calls' texts stay valid together.
const char* tool_number_text(int number);
// "outil<number text><suffix>", in one static buffer.
const char* tool_file_name(int number, const char* suffix);
// The tool file in $TVKZONE ($TMP for 0), expanded, in one static buffer.
const char* tool_file_path(int number, const char* suffix);
// The number back from a file name: "outil5.2.res" gives 20005; 0 when it cannot be read.
int tool_number_from_name(const char* path);
// The number of a toolpath's number text as a batch line gives it ("5", "5.2" gives 20005): 0 when
// the text is not exactly the text of a number above 0.
int tool_number_of_text(const char* text);

// The pattern of a file kind (configured or default); "*" stands for a name.
const char* file_kind_pattern(int kind);
// The part of the pattern after its last ".", or the whole pattern.
const char* file_kind_extension(int kind);
// The pattern with the name in place of its "*", expanded into out (size characters with the
// terminator); -42 when it does not fit, else the expansion's code.
int file_kind_name(char* out, int kind, const char* name, int size);

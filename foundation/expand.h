// Expansion of variable and path-list references ($NAME, $(NAME), ${NAME}, ?NAME, $$, ??),
// separator normalisation, and the search of a file along a path list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Separator of the normalised paths.
constexpr char kPathSeparator = '/';

// Blank-padded buffers of a given length: the result holds at most length - 1 significant
// characters. On every code but 0 and -43 the buffer keeps its input.
void expchaine(char* buffer, int& code, int length);
void expand_path(char* buffer, int& code, int length);

// Terminated texts. expchaine_str normalises (the text at most size - 2 long, else -42);
// expchaine_padded does not.
int expchaine_str(char* text, int size);
int expchaine_padded(char* text, int length);

// By-reference forms: the input is copied into the output, then expanded there.
void expchaine_f(const char* input, int input_length, char* output, int output_length, int& code);
void expchaine_plain_f(const char* input, int input_length, char* output, int output_length,
                       int& code);
// 0 when the expanded name is an existing file, -21 when not, else the expansion's code.
void expand_existing_path_f(const char* name, int length, int& code);

// Resolves «?X/name» along the list X, or expands a plain name; in place, terminated.
int find_in_path(char* text, int size);
void find_in_path_f(const char* input, int input_length, char* output, int output_length,
                    int& code);

// Searches the blank-padded name along the directories of the reference.
void search_path_list(const char* reference, char* name, int& code, int reference_length,
                      int name_length);

namespace tvk {

// The core of the forms above: expands the text as a buffer of the given length would.
int expand_text(std::string& text, int length, bool normalise);

// Every run of "/" and "\" becomes one separator; "/./" inside a run is dropped.
std::string normalise_path(const std::string& path);
// Whether two paths name one directory once normalised, one trailing separator dropped ("/a//zone"
// and "/a/zone/" name "/a/zone"); compared a character at a time, without building either.
bool same_directory(std::string_view a, std::string_view b);
// The spelling two paths share exactly when same_directory holds for them: the normalised path with
// one trailing separator dropped. A key to find a directory by, worked out once.
std::string directory_key(std::string_view path);

// The entries of a path list: directories separated by blanks, commas or semicolons.
std::vector<std::string> path_list_entries(const std::string& list);

// «<directory>/<name>», with one trailing separator of the directory dropped.
std::string join_path(std::string directory, const std::string& name);

}  // namespace tvk

// Numbered information files «dir/<prefix><N>.inf» (lock «dir/<prefix><N>.lck») of text lines
// 00-99. The directory is the module's own setting, else TVKZONE, else ".". Every operation that
// names a file takes the prefix first (at most 5 characters; null keeps the last one given), then
// the arguments of the journals; results travel in rec. The record layout is in infofile.cpp.
#pragma once

void fileinfo_set_dir(const char* dir);
const char* fileinfo_get_dir();
void fileinfo_reset_dir();

void fileinfo_open(const char* prefix, const int& n, int& err);
void fileinfo_open_f(const char* prefix, int prefix_length, const int& n, int& err);
void fileinfo_close(int& err);
void fileinfo_close_f(int& err);

// Codes: any code but -1 is the text line (code mod 100); a find with 101 takes the line last named.
int fileinfo_get(const char* prefix, const int& n, int& rec, const int& code, char* buffer, int length);
int fileinfo_get_f(const char* prefix, int prefix_length, const int& n, int& rec, const int& code, char* buffer,
                   int length);
void fileinfo_set(const char* prefix, const int& n, int& rec, const int& code, const char* data, int length);
void fileinfo_set_c(const char* prefix, const int& n, int& rec, const int& code, const char* text);
void fileinfo_set_f(const char* prefix, int prefix_length, const int& n, int& rec, const int& code, const char* text,
                    int length);
void fileinfo_delete(const char* prefix, const int& n, int& rec, const int& code);
void fileinfo_delete_f(const char* prefix, int prefix_length, const int& n, int& rec, const int& code);
void fileinfo_find(const char* prefix, const int& n, int& rec, const int& code);
void fileinfo_find_f(const char* prefix, int prefix_length, const int& n, int& rec, const int& code);
void fileinfo_record_size(const char* prefix, const int& n, int& rec, int& size);
void fileinfo_record_size_f(const char* prefix, int prefix_length, const int& n, int& rec, int& size);

// Memory mode.
void fileinfo_load(const char* prefix, const int& n, int& err);
void fileinfo_load_f(const char* prefix, int prefix_length, const int& n, int& err);
void fileinfo_end_memory(int& err);
int fileinfo_mem_get(int& rec, const int& code, char* buffer, int length);
int fileinfo_mem_get_f(int& rec, const int& code, char* buffer, int length);
void fileinfo_dump();

namespace tvk {
// Closes the open file without write-back, forgets the prefix, the directory and the image (tests).
void fileinfo_reset();
}  // namespace tvk

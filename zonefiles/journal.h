// Toolpath journals outil<N>.inf in the work-zone directory: operation states (CO, CS, CR),
// plunge points (PP), texts IP and ER, and text lines 00-99. The directory choice is shared with
// the zone description. Results travel in rec (a record number, or a negative code); PP values
// travel as X, Y, Zmax, Zmin, type. The record layout is described in infofile.cpp.
#pragma once

// Directory choice (also the zone description's).
void journal_set_dir(const char* dir);
const char* journal_get_dir();
void journal_reset_dir();

// Keeping a journal open.
void journal_open(const int& n, int& err);
void journal_open_f(const int& n, int& err);
void journal_close_unit(int& err);
void journal_close_f(int& err);

// Generic access by code: 101 PP, 102 IP, 103 ER, 104 CO, 105 CS, 106 CR, any code outside
// 101-107 the text line (code mod 100); 107 names no key. Code -1 deletes the whole file.
int journal_get(const int& n, int& rec, const int& code, char* buffer, int length);
int journal_get_f(const int& n, int& rec, const int& code, char* buffer, int length);
void journal_set(const int& n, int& rec, const int& code, const char* data, int length);
void journal_set_c(const int& n, int& rec, const int& code, const char* text);
void journal_delete(const int& n, int& rec, const int& code);
void journal_find(const int& n, int& rec, const int& code);
void journal_record_size(const int& n, int& rec, int& size);
// Deletes every record after record rec.
void journal_delete_all_after(const int& n, int& rec);

// Memory mode.
void journal_load(const int& n, int& err);
void journal_end_memory(int& err);
int journal_mem_get(int& rec, const int& code, char* buffer, int length);
int journal_mem_get_f(int& rec, const int& code, char* buffer, int length);
void journal_dump();

// Per-key access.
void journal_get_pp(const int& n, int& rec, float& x, float& y, float& zmax, float& zmin, int& type);
void journal_pp_set(const int& n, int& rec, const float& x, const float& y, const float& zmax, const float& zmin,
                    const int& type);
void journal_pp_delete(const int& n, int& rec);
void journal_ip_get(const int& n, int& rec, char* buffer, int length);
void journal_ip_get_f(const int& n, int& rec, char* buffer, int length);
void journal_ip_set(const int& n, int& rec, const char* text);
void journal_ip_set_f(const int& n, int& rec, const char* text, int length);
void journal_ip_delete(const int& n, int& rec);
void journal_er_get(const int& n, int& rec, char* buffer, int length);
void journal_er_get_f(const int& n, int& rec, char* buffer, int length);
void journal_er_set(const int& n, int& rec, const char* text);
void journal_er_set_f(const int& n, int& rec, const char* text, int length);
void journal_er_delete(const int& n, int& rec);
void journal_co_get(const int& n, int& rec, int& a, int& b);
void journal_co_set(const int& n, int& rec, const int& a, const int& b);
void journal_co_delete(const int& n, int& rec);
void journal_cs_get(const int& n, int& rec, int& a, int& b);
void journal_cs_set(const int& n, int& rec, const int& a, const int& b);
void journal_cs_delete(const int& n, int& rec);
void journal_cr_get(const int& n, int& rec, int& a, int& b);
void journal_cr_set(const int& n, int& rec, const int& a, const int& b);
void journal_cr_delete(const int& n, int& rec);

namespace tvk {
// Closes the open journal without write-back, forgets the directory and the image (tests).
void journal_reset();
}  // namespace tvk

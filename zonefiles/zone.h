// The zone description zone.inf of a work-zone directory (the journals' directory choice, else
// TVKZONE, else "."), guarded by zone.lck. Results travel in rec (a record number, or a negative
// code). The record layout is described in infofile.cpp.
#pragma once

// Keeping zone.inf open.
void zone_open(int& err);
void zone_open_f(int& err);
void zone_close_unit(int& err);
void zone_close_f(int& err);

// Generic access by code: 101 PJ, 102 PG, 103 CM, 104 SU, 108 GE (texts), 105 CN, 107 TB, 111 DS,
// 112 CH (ints), 106 EC (real), 109 CB, 110 RE (two ints), 113 the text line last named, any other
// code the text line (code mod 100). Code -1 deletes zone.inf and zone.lck.
int zone_get(int& rec, const int& code, char* buffer, int length);
int zone_get_f(int& rec, const int& code, char* buffer, int length);
void zone_set(int& rec, const int& code, const char* data, int length);
void zone_set_c(int& rec, const int& code, const char* text);
void zone_delete(int& rec, const int& code);
void zone_find(int& rec, const int& code);
void zone_record_size(int& rec, int& size);

// Memory mode.
void zone_load(int& err);
void zone_end_memory(int& err);
int MemZone(int& rec, const int& code, char* buffer, int length);
int MemZone_f(int& rec, const int& code, char* buffer, int length);
void zone_dump();

// The workers of the per-key operations, by key position (1 PJ ... 12 CH, 13 the text slot).
void zone_get_text(const int& position, int& rec, char* buffer, int length);
void zone_set_text(const int& position, int& rec, const char* text, int length);
void zone_get_int(const int& position, int& rec, int& value);
void zone_set_int(const int& position, int& rec, const int& value);
void zone_get_real(const int& position, int& rec, float& value);
void zone_set_real(const int& position, int& rec, const float& value);
void zone_get_pair(const int& position, int& rec, int& a, int& b);
void zone_set_pair(const int& position, int& rec, const int& a, const int& b);
void zone_delete_key(int& rec, const int& position);

// Per-key access: texts (rec, buffer, length) / (rec, text) / (rec, text, length).
void zone_pj_get(int& rec, char* buffer, int length);
void zone_pj_get_f(int& rec, char* buffer, int length);
void zone_pj_set(int& rec, const char* text);
void zone_pj_set_f(int& rec, const char* text, int length);
void zone_pj_delete(int& rec);
void zone_pg_get(int& rec, char* buffer, int length);
void zone_pg_get_f(int& rec, char* buffer, int length);
void zone_pg_set(int& rec, const char* text);
void zone_pg_set_f(int& rec, const char* text, int length);
void zone_pg_delete(int& rec);
void zone_cm_get(int& rec, char* buffer, int length);
void zone_cm_get_f(int& rec, char* buffer, int length);
void zone_cm_set(int& rec, const char* text);
void zone_cm_set_f(int& rec, const char* text, int length);
void zone_cm_delete(int& rec);
void zone_su_get(int& rec, char* buffer, int length);
void zone_su_get_f(int& rec, char* buffer, int length);
void zone_su_set(int& rec, const char* text);
void zone_su_set_f(int& rec, const char* text, int length);
void zone_su_delete(int& rec);
void zone_ge_get(int& rec, char* buffer, int length);
void zone_ge_get_f(int& rec, char* buffer, int length);
void zone_ge_set(int& rec, const char* text);
void zone_ge_set_f(int& rec, const char* text, int length);
void zone_ge_delete(int& rec);
// Ints (rec, value), the real EC (rec, value) and the pairs CB, RE (rec, a, b).
void zone_cn_get(int& rec, int& value);
void zone_cn_set(int& rec, const int& value);
void zone_cn_delete(int& rec);
void zone_tb_get(int& rec, int& value);
void zone_tb_set(int& rec, const int& value);
void zone_tb_delete(int& rec);
void zone_ds_get(int& rec, int& value);
void zone_ds_set(int& rec, const int& value);
void zone_ds_delete(int& rec);
void zone_ch_get(int& rec, int& value);
void zone_ch_set(int& rec, const int& value);
void zone_ch_delete(int& rec);
void zone_ec_get(int& rec, float& value);
void zone_ec_set(int& rec, const float& value);
void zone_ec_delete(int& rec);
void zone_cb_get(int& rec, int& a, int& b);
void zone_cb_set(int& rec, const int& a, const int& b);
void zone_cb_delete(int& rec);
void zone_re_get(int& rec, int& a, int& b);
void zone_re_set(int& rec, const int& a, const int& b);
void zone_re_delete(int& rec);

namespace tvk {
// Closes zone.inf without write-back and forgets the image (tests).
void zone_reset();
}  // namespace tvk

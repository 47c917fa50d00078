// The zone description: the information-file engine with the zone's key table, on
// «dir/zone.inf» and its lock «dir/zone.lck». A directory is a work zone when zone.inf exists, so
// nothing here leaves a zone.inf behind that was not written.

#include "zonefiles/zone.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/modstate.h"
#include "foundation/tvkerr.h"
#include "zonefiles/infofile.h"
#include "zonefiles/journal.h"

namespace tvk {
namespace {

// A key's position is its row index here, and the same number drives the constants below, the
// codes (position plus 100) and the engine's targets. Inserting or reordering a row therefore
// means changing the constants and the range in target_of with it. Row 0 is a placeholder, so real
// keys start at 1.
const InfoKind kZone = {
    {{"??", InfoShape::kNone},
     {"PJ", InfoShape::kText},
     {"PG", InfoShape::kText},
     {"CM", InfoShape::kText},
     {"SU", InfoShape::kText},
     {"CN", InfoShape::kInt},
     {"EC", InfoShape::kReal},
     {"TB", InfoShape::kInt},
     {"GE", InfoShape::kText},
     {"CB", InfoShape::kPair},
     {"RE", InfoShape::kPair},
     {"DS", InfoShape::kInt},
     {"CH", InfoShape::kInt},
     {"", InfoShape::kText}},
    20,  // no PP in the zone
    8,   // two ints by code: 8 bytes
    4,   // one int or real by code: 4 bytes
};
// The last row of the table, which takes the numbered text lines rather than one named key.
constexpr int kSlot = 13;
constexpr int kPJ = 1, kPG = 2, kCM = 3, kSU = 4, kCN = 5, kEC = 6, kTB = 7, kGE = 8, kCB = 9, kRE = 10, kDS = 11,
              kCH = 12;

// One engine serves every call in this module, so an open unit or a loaded image is shared by the
// generic, per-key and memory-mode functions. It is built on first use.
InfoEngine& engine() {
    static InfoEngine e(kZone);
    return e;
}

InfoTarget target_of(int code) {
    if (code >= 101 && code <= 112) return {code - 100, -1};
    if (code == kSlot + 100) return {kSlot, -1};
    return {kSlot, (code < 0 ? -code : code) % 100};
}

// Takes a row position as it is, without the code mapping: 9 here is the same target as code 109
// in target_of.
InfoTarget target_at(int position) { return {position, -1}; }

template <typename F>
void with_names(int& rec, F&& f) {
    // The names are rebuilt on each call, so a change of the journals' directory takes effect at
    // the next operation.
    InfoName name;
    int rc = info_names(journal_get_dir(), "zone", "zone", name);
    // On failure the caller gets the error in rec and f never runs, so the engine is not touched.
    if (rc != kOk) return void(rec = rc);
    f(name);
}

// A text into the caller's buffer; in memory mode a text that does not fit is reported.
int get_into(int& rec, const InfoTarget& t, char* buffer, int length, bool padded, bool direct) {
    // Read before the fetch, so the report below reflects the mode the call started in.
    const bool memory = engine().image_loaded();
    std::size_t text_length = 0;
    int count = 0;
    if (direct)
        count = info_get_into(engine(), nullptr, rec, t, buffer, length, padded, &text_length);
    else
        with_names(rec, [&](const InfoName& name) {
            // If the names cannot be built this is skipped: count stays 0 and rec carries the
            // error.
            count = info_get_into(engine(), &name, rec, t, buffer, length, padded, &text_length);
        });
    // Only text keys are reported; a kTooLong on an int, real or pair reaches the caller through
    // rec alone.
    if (memory && rec == kTooLong && engine().shape_of(t) == InfoShape::kText)
        std::printf("(MemZone : WF_TOOLONG) nbcar = %d, chaine_len = %d\n", static_cast<int>(text_length), length);
    return count;
}

// Value must already be in stored form: plain characters for a text, raw bytes from bytes_of for a
// number.
void set_value(int& rec, int position, const std::string& value) {
    with_names(rec, [&](const InfoName& name) { engine().set(name, rec, target_at(position), value); });
}

// Reads a fixed-size value through a string. The copy needs both a non-negative rec and an exact
// size match, otherwise out keeps what it held. For one int the value must be 4 bytes, for a pair
// 8.
template <typename T>
void get_value(int& rec, int position, T* out, std::size_t count) {
    std::string value;
    with_names(rec, [&](const InfoName& name) { engine().get(name, rec, target_at(position), value); });
    if (rec >= 0 && value.size() == sizeof(T) * count) std::memcpy(out, value.data(), value.size());
}

// The explicit length matters because numbers contain zero bytes: the int 1 has three of them, and
// a copy that stopped at the first zero would cut it short.
std::string bytes_of(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

}  // namespace

void zone_reset() { engine().reset(); }

// Initialising this constant performs the registration, so zone_reset joins the module resets
// without any call from the functions here.
const bool state_registered =
    tvk::register_module_state("zonefiles/zone", zone_reset, tvk::ResetOrder::work_zone);

}  // namespace tvk

using namespace tvk;

void zone_open(int& err) {
    err = kOk;
    with_names(err, [&](const InfoName& name) { err = engine().open(name); });
}
void zone_open_f(int& err) { zone_open(err); }
void zone_close_unit(int& err) { err = engine().close(); }
void zone_close_f(int& err) { zone_close_unit(err); }

// The _f form differs only in passing padded as true to the engine's copy routine.
int zone_get(int& rec, const int& code, char* buffer, int length) {
    return get_into(rec, target_of(code), buffer, length, false, false);
}
int zone_get_f(int& rec, const int& code, char* buffer, int length) {
    return get_into(rec, target_of(code), buffer, length, true, false);
}
void zone_set(int& rec, const int& code, const char* data, int length) {
    with_names(rec, [&](const InfoName& name) { info_set_from(engine(), name, rec, target_of(code), data, length); });
}
void zone_set_c(int& rec, const int& code, const char* text) {
    // The length counts the terminating zero, so "ab" is passed as 3; a null text is passed with
    // length 0.
    zone_set(rec, code, text, text ? static_cast<int>(std::strlen(text)) + 1 : 0);
}
void zone_delete(int& rec, const int& code) {
    if (code == -1) return with_names(rec, [&](const InfoName& name) { engine().remove_file(name, rec); });
    with_names(rec, [&](const InfoName& name) { engine().remove(name, rec, target_of(code)); });
}
void zone_find(int& rec, const int& code) {
    with_names(rec, [&](const InfoName& name) { engine().find(name, rec, target_of(code)); });
}
void zone_record_size(int& rec, int& size) {
    with_names(rec, [&](const InfoName& name) { engine().record_size(name, rec, size); });
}

void zone_load(int& err) {
    err = kOk;
    with_names(err, [&](const InfoName& name) { err = engine().load(name); });
}
void zone_end_memory(int& err) { err = engine().end_memory(); }
// Passes no file name, so unlike zone_get it never consults the journals' directory.
int MemZone(int& rec, const int& code, char* buffer, int length) {
    return get_into(rec, target_of(code), buffer, length, false, true);
}
int MemZone_f(int& rec, const int& code, char* buffer, int length) {
    return get_into(rec, target_of(code), buffer, length, true, true);
}
void zone_dump() { engine().dump(); }

void zone_get_text(const int& position, int& rec, char* buffer, int length) {
    get_into(rec, target_at(position), buffer, length, false, false);
}
// The text goes through info_trimmed first, whereas the zone_xx_set functions store their
// zero-terminated text as given.
void zone_set_text(const int& position, int& rec, const char* text, int length) {
    set_value(rec, position, info_trimmed(text, length));
}
// Value is left unchanged when the read fails or the size differs, so callers can preset a
// default.
void zone_get_int(const int& position, int& rec, int& value) { get_value(rec, position, &value, 1); }
void zone_set_int(const int& position, int& rec, const int& value) { set_value(rec, position, bytes_of(&value, 4)); }
void zone_get_real(const int& position, int& rec, float& value) { get_value(rec, position, &value, 1); }
void zone_set_real(const int& position, int& rec, const float& value) { set_value(rec, position, bytes_of(&value, 4)); }
void zone_get_pair(const int& position, int& rec, int& a, int& b) {
    // Seeded with the caller's values so that a failed read writes the same a and b back.
    int pair[2] = {a, b};
    get_value(rec, position, pair, 2);
    a = pair[0];
    b = pair[1];
}
void zone_set_pair(const int& position, int& rec, const int& a, const int& b) {
    // Both ints go out as one 8-byte value, a first, matching the order zone_get_pair unpacks.
    int pair[2] = {a, b};
    set_value(rec, position, bytes_of(pair, 8));
}
// Here rec comes first and position second, the reverse of the get and set workers; two int
// variables passed in the wrong order would still compile.
void zone_delete_key(int& rec, const int& position) {
    with_names(rec, [&](const InfoName& name) { engine().remove(name, rec, target_at(position)); });
}

namespace {
void text_get_f(int position, int& rec, char* buffer, int length) {
    get_into(rec, target_at(position), buffer, length, true, false);
}
// A null text is stored as an empty one rather than rejected.
void text_set(int position, int& rec, const char* text) { set_value(rec, position, text ? text : ""); }
}  // namespace

// The text keys share one pattern: plain get, padded get, set from a zero-terminated text, set
// from a text with a length, delete.
void zone_pj_get(int& rec, char* buffer, int length) { zone_get_text(kPJ, rec, buffer, length); }
void zone_pj_get_f(int& rec, char* buffer, int length) { text_get_f(kPJ, rec, buffer, length); }
void zone_pj_set(int& rec, const char* text) { text_set(kPJ, rec, text); }
void zone_pj_set_f(int& rec, const char* text, int length) { zone_set_text(kPJ, rec, text, length); }
void zone_pj_delete(int& rec) { zone_delete_key(rec, kPJ); }
void zone_pg_get(int& rec, char* buffer, int length) { zone_get_text(kPG, rec, buffer, length); }
void zone_pg_get_f(int& rec, char* buffer, int length) { text_get_f(kPG, rec, buffer, length); }
void zone_pg_set(int& rec, const char* text) { text_set(kPG, rec, text); }
void zone_pg_set_f(int& rec, const char* text, int length) { zone_set_text(kPG, rec, text, length); }
void zone_pg_delete(int& rec) { zone_delete_key(rec, kPG); }
void zone_cm_get(int& rec, char* buffer, int length) { zone_get_text(kCM, rec, buffer, length); }
void zone_cm_get_f(int& rec, char* buffer, int length) { text_get_f(kCM, rec, buffer, length); }
void zone_cm_set(int& rec, const char* text) { text_set(kCM, rec, text); }
void zone_cm_set_f(int& rec, const char* text, int length) { zone_set_text(kCM, rec, text, length); }
void zone_cm_delete(int& rec) { zone_delete_key(rec, kCM); }
void zone_su_get(int& rec, char* buffer, int length) { zone_get_text(kSU, rec, buffer, length); }
void zone_su_get_f(int& rec, char* buffer, int length) { text_get_f(kSU, rec, buffer, length); }
void zone_su_set(int& rec, const char* text) { text_set(kSU, rec, text); }
void zone_su_set_f(int& rec, const char* text, int length) { zone_set_text(kSU, rec, text, length); }
void zone_su_delete(int& rec) { zone_delete_key(rec, kSU); }
void zone_ge_get(int& rec, char* buffer, int length) { zone_get_text(kGE, rec, buffer, length); }
void zone_ge_get_f(int& rec, char* buffer, int length) { text_get_f(kGE, rec, buffer, length); }
void zone_ge_set(int& rec, const char* text) { text_set(kGE, rec, text); }
void zone_ge_set_f(int& rec, const char* text, int length) { zone_set_text(kGE, rec, text, length); }
void zone_ge_delete(int& rec) { zone_delete_key(rec, kGE); }

// The int keys, positions 5, 7, 11 and 12, are each stored as 4 raw bytes.
void zone_cn_get(int& rec, int& value) { zone_get_int(kCN, rec, value); }
void zone_cn_set(int& rec, const int& value) { zone_set_int(kCN, rec, value); }
void zone_cn_delete(int& rec) { zone_delete_key(rec, kCN); }
void zone_tb_get(int& rec, int& value) { zone_get_int(kTB, rec, value); }
void zone_tb_set(int& rec, const int& value) { zone_set_int(kTB, rec, value); }
void zone_tb_delete(int& rec) { zone_delete_key(rec, kTB); }
void zone_ds_get(int& rec, int& value) { zone_get_int(kDS, rec, value); }
void zone_ds_set(int& rec, const int& value) { zone_set_int(kDS, rec, value); }
void zone_ds_delete(int& rec) { zone_delete_key(rec, kDS); }
void zone_ch_get(int& rec, int& value) { zone_get_int(kCH, rec, value); }
void zone_ch_set(int& rec, const int& value) { zone_set_int(kCH, rec, value); }
void zone_ch_delete(int& rec) { zone_delete_key(rec, kCH); }
// The real key also takes 4 bytes, so the size test in get_value cannot tell it from an int; the
// position constant must be the right one.
void zone_ec_get(int& rec, float& value) { zone_get_real(kEC, rec, value); }
void zone_ec_set(int& rec, const float& value) { zone_set_real(kEC, rec, value); }
void zone_ec_delete(int& rec) { zone_delete_key(rec, kEC); }
// The pair keys read and write a and b together; changing one means reading both first and setting
// both.
void zone_cb_get(int& rec, int& a, int& b) { zone_get_pair(kCB, rec, a, b); }
void zone_cb_set(int& rec, const int& a, const int& b) { zone_set_pair(kCB, rec, a, b); }
void zone_cb_delete(int& rec) { zone_delete_key(rec, kCB); }
void zone_re_get(int& rec, int& a, int& b) { zone_get_pair(kRE, rec, a, b); }
void zone_re_set(int& rec, const int& a, const int& b) { zone_set_pair(kRE, rec, a, b); }
void zone_re_delete(int& rec) { zone_delete_key(rec, kRE); }

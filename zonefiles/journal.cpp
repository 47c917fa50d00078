// Toolpath journals: the information-file engine with the journal's key table. The file is
// «dir/outil<tool number text>.inf» (outil5.2.inf for 20005) while its lock is
// «dir/outil<N>.lck» with N in plain decimal (outil20005.lck): every program names them so.

#include "zonefiles/journal.h"

#include <cstring>
#include <string>

#include "foundation/crenom.h"
#include "foundation/modstate.h"
#include "foundation/tvkerr.h"
#include "zonefiles/infofile.h"

namespace tvk {
namespace {

// A key's place in this table is part of the interface: its code is 100 plus the place, so 104 is
// CO, and read_records numbers the image entries the same way. Place 0 is never matched against a
// record, and the last place stands for the text lines, whose records carry two digits as their
// key. Moving a row changes the codes callers pass and the constants below.
const InfoKind kJournal = {
    {{"??", InfoShape::kNone},
     {"PP", InfoShape::kPP},
     {"IP", InfoShape::kText},
     {"ER", InfoShape::kText},
     {"CO", InfoShape::kPair},
     {"CS", InfoShape::kPair},
     {"CR", InfoShape::kPair},
     {"", InfoShape::kText}},
    21,  // PP by code: a buffer longer than 20 bytes
    9,   // two ints by code: at least 9 bytes
    4,
};
constexpr int kSlot = 7;
constexpr int kPP = 1, kIP = 2, kER = 3, kCO = 4, kCS = 5, kCR = 6;

// One engine serves every journal number, and it holds one file at a time: an operation on journal
// 2 while journal 1 is open closes 1 first and gives up its lock.
InfoEngine& engine() {
    static InfoEngine e(kJournal);
    return e;
}

std::string set_dir;     // the set directory, empty when none
std::string dir_result;  // text of the last journal_get_dir

// Code 107 names no key, except for a find, which takes the text line last named.
int target_of(int code, bool finding, InfoTarget& t) {
    // Keyed records have no text line, which the -1 says.
    if (code >= 101 && code <= 106) {
        t = {code - 100, -1};
        return kOk;
    }
    if (code == 107) {
        t = {kSlot, -1};
        return finding ? kOk : kSyntaxError;
    }
    t = {kSlot, (code < 0 ? -code : code) % 100};
    return kOk;
}

// The directory is worked out at each call, so a change by journal_set_dir counts from the next
// operation on. The engine compares file names, so the same number in another directory is another
// file to it.
int names(int n, InfoName& out) {
    std::string lock = "outil" + std::to_string(n);
    return info_names(info_directory(set_dir), tool_file_name(n, ""), lock, out);
}

// Runs an operation on journal n with its names, or puts the naming failure into rec.
template <typename F>
void with_names(int n, int& rec, F&& f) {
    InfoName name;
    int rc = names(n, name);
    // The operation is skipped here, so whatever it would have filled must already hold its
    // failure value, as count does with 0 in get_by_code.
    if (rc != kOk) return void(rec = rc);
    f(name);
}

int get_by_code(const int& n, int& rec, const int& code, char* buffer, int length, bool padded) {
    InfoTarget t;
    int rc = target_of(code, false, t);
    if (rc != kOk) {
        rec = rc;
        // A refused code never reaches info_get_into, so the blanks of a padded buffer are put in
        // here.
        if (padded && buffer && length > 0) std::memset(buffer, ' ', static_cast<std::size_t>(length));
        return 0;
    }
    int count = 0;
    with_names(n, rec, [&](const InfoName& name) { count = info_get_into(engine(), &name, rec, t, buffer, length, padded); });
    return count;
}

void set_value(int n, int& rec, int position, const std::string& value) {
    with_names(n, rec, [&](const InfoName& name) { engine().set(name, rec, {position, -1}, value); });
}

// On an image, rec 0 deletes all records of the key and a number from 1 up just that record, which
// mem_remove refuses with kInvalidType if it holds another key.
void delete_key(int n, int& rec, int position) {
    with_names(n, rec, [&](const InfoName& name) { engine().remove(name, rec, {position, -1}); });
}

void get_pair(int n, int& rec, int position, int& a, int& b) {
    std::string value;
    with_names(n, rec, [&](const InfoName& name) { engine().get(name, rec, {position, -1}, value); });
    // Without a whole pair a and b keep the caller's values; the size test also covers a naming
    // failure, which leaves value empty.
    if (rec >= 0 && value.size() == 8) {
        std::memcpy(&a, value.data(), 4);
        std::memcpy(&b, value.data() + 4, 4);
    }
}

// Both ints go in with the machine's own byte order, a first, as get_pair takes them out.
void set_pair(int n, int& rec, int position, int a, int b) {
    std::string value(8, '\0');
    std::memcpy(value.data(), &a, 4);
    std::memcpy(value.data() + 4, &b, 4);
    set_value(n, rec, position, value);
}

void get_text(int n, int& rec, int position, char* buffer, int length, bool padded) {
    with_names(n, rec, [&](const InfoName& name) { info_get_into(engine(), &name, rec, {position, -1}, buffer, length, padded); });
}

void set_text(int n, int& rec, int position, const std::string& text) { set_value(n, rec, position, text); }

}  // namespace

// The text in dir_result is left alone, so a pointer from journal_get_dir survives a reset.
void journal_reset() {
    engine().reset();
    set_dir.clear();
}

// The initializer registers the reset while the program's statics are set up, so no caller has to
// do it.
const bool state_registered =
    tvk::register_module_state("zonefiles/journal", journal_reset, tvk::ResetOrder::work_zone);

}  // namespace tvk

using namespace tvk;

// A null dir has the same effect as journal_reset_dir.
void journal_set_dir(const char* dir) { set_dir = dir ? info_trimmed(dir, static_cast<int>(std::strlen(dir))) : ""; }
// The pointer refers to dir_result and holds until the next call, which overwrites the text.
const char* journal_get_dir() {
    dir_result = info_directory(set_dir);
    return dir_result.c_str();
}
void journal_reset_dir() { set_dir.clear(); }

// A missing file is created by the open, and removed again at the close if it still has no
// records. With another journal in memory, that image is ended first, so err can come from its
// write-back.
void journal_open(const int& n, int& err) {
    err = kOk;
    with_names(n, err, [&](const InfoName& name) { err = engine().open(name); });
}
void journal_open_f(const int& n, int& err) { journal_open(n, err); }
// With an image loaded this closes the file and gives up the lock but keeps the image;
// journal_end_memory then has to take the lock again before it writes.
void journal_close_unit(int& err) { err = engine().close(); }
void journal_close_f(int& err) { journal_close_unit(err); }

int journal_get(const int& n, int& rec, const int& code, char* buffer, int length) {
    return get_by_code(n, rec, code, buffer, length, false);
}
int journal_get_f(const int& n, int& rec, const int& code, char* buffer, int length) {
    return get_by_code(n, rec, code, buffer, length, true);
}

// On an image, rec picks the place as in mem_set: 3 rewrites record 3 if the value fits its room,
// 0 appends, and -2 takes the second deleted record with enough room, or appends if there is none.
// Afterwards rec is the number of the record written.
void journal_set(const int& n, int& rec, const int& code, const char* data, int length) {
    InfoTarget t;
    int rc = target_of(code, false, t);
    if (rc != kOk) return void(rec = rc);
    with_names(n, rec, [&](const InfoName& name) { info_set_from(engine(), name, rec, t, data, length); });
}
void journal_set_c(const int& n, int& rec, const int& code, const char* text) {
    // The length counts the terminating null, so "abc" passes 4, while a null text passes 0.
    journal_set(n, rec, code, text, text ? static_cast<int>(std::strlen(text)) + 1 : 0);
}

void journal_delete(const int& n, int& rec, const int& code) {
    if (code == -1) return with_names(n, rec, [&](const InfoName& name) { engine().remove_file(name, rec); });
    InfoTarget t;
    int rc = target_of(code, false, t);
    if (rc != kOk) return void(rec = rc);
    with_names(n, rec, [&](const InfoName& name) { engine().remove(name, rec, t); });
}

void journal_find(const int& n, int& rec, const int& code) {
    InfoTarget t;
    // The result can be ignored: with finding set, target_of accepts all codes, 107 included.
    target_of(code, true, t);
    with_names(n, rec, [&](const InfoName& name) { engine().find(name, rec, t); });
}

void journal_record_size(const int& n, int& rec, int& size) {
    with_names(n, rec, [&](const InfoName& name) { engine().record_size(name, rec, size); });
}

void journal_delete_all_after(const int& n, int& rec) {
    with_names(n, rec, [&](const InfoName& name) { engine().remove_after(name, rec); });
}

// A journal already loaded is left as it is, with its unsaved changes; an image of another one is
// ended first.
void journal_load(const int& n, int& err) {
    err = kOk;
    with_names(n, err, [&](const InfoName& name) { err = engine().load(name); });
}
// Changes made in memory are written to the file here. The image is freed whatever err says, for
// instance kBusy when the file has changed since the load.
void journal_end_memory(int& err) { err = engine().end_memory(); }

// mem_get starts after record rec, so passing rec back continues the search: from 0 it may find
// record 5, and the next call looks from record 6 on. At the end rec becomes kEndOfFile.
int journal_mem_get(int& rec, const int& code, char* buffer, int length) {
    InfoTarget t;
    int rc = target_of(code, false, t);
    if (rc != kOk) return void(rec = rc), 0;
    return info_get_into(engine(), nullptr, rec, t, buffer, length, false);
}
int journal_mem_get_f(int& rec, const int& code, char* buffer, int length) {
    InfoTarget t;
    int rc = target_of(code, false, t);
    if (rc != kOk) return void(rec = rc), 0;
    return info_get_into(engine(), nullptr, rec, t, buffer, length, true);
}
void journal_dump() { engine().dump(); }

void journal_get_pp(const int& n, int& rec, float& x, float& y, float& zmax, float& zmin, int& type) {
    std::string value;
    with_names(n, rec, [&](const InfoName& name) { engine().get(name, rec, {kPP, -1}, value); });
    // The value has the type last, though the record has it first: read_records puts words 1 to 4
    // before word 0. The outputs are left alone unless all 20 bytes came back.
    if (rec >= 0 && value.size() == 20) {
        std::memcpy(&x, value.data(), 4);
        std::memcpy(&y, value.data() + 4, 4);
        std::memcpy(&zmax, value.data() + 8, 4);
        std::memcpy(&zmin, value.data() + 12, 4);
        std::memcpy(&type, value.data() + 16, 4);
    }
}
void journal_pp_set(const int& n, int& rec, const float& x, const float& y, const float& zmax, const float& zmin,
                    const int& type) {
    // Same order as journal_pp_get reads, x at byte 0 and type at byte 16; changing one side alone
    // would mix up the fields.
    std::string value(20, '\0');
    std::memcpy(value.data(), &x, 4);
    std::memcpy(value.data() + 4, &y, 4);
    std::memcpy(value.data() + 8, &zmax, 4);
    std::memcpy(value.data() + 12, &zmin, 4);
    std::memcpy(value.data() + 16, &type, 4);
    set_value(n, rec, kPP, value);
}
void journal_pp_delete(const int& n, int& rec) { delete_key(n, rec, kPP); }

void journal_ip_get(const int& n, int& rec, char* buffer, int length) { get_text(n, rec, kIP, buffer, length, false); }
void journal_ip_get_f(const int& n, int& rec, char* buffer, int length) { get_text(n, rec, kIP, buffer, length, true); }
// A null text is stored as an empty one, not refused.
void journal_ip_set(const int& n, int& rec, const char* text) { set_text(n, rec, kIP, text ? text : ""); }
void journal_ip_set_f(const int& n, int& rec, const char* text, int length) {
    set_text(n, rec, kIP, info_trimmed(text, length));
}
void journal_ip_delete(const int& n, int& rec) { delete_key(n, rec, kIP); }
void journal_er_get(const int& n, int& rec, char* buffer, int length) { get_text(n, rec, kER, buffer, length, false); }
void journal_er_get_f(const int& n, int& rec, char* buffer, int length) { get_text(n, rec, kER, buffer, length, true); }
void journal_er_set(const int& n, int& rec, const char* text) { set_text(n, rec, kER, text ? text : ""); }
void journal_er_set_f(const int& n, int& rec, const char* text, int length) {
    set_text(n, rec, kER, info_trimmed(text, length));
}
void journal_er_delete(const int& n, int& rec) { delete_key(n, rec, kER); }

// CO, CS and CR share one shape and differ only in the table place they pass.
void journal_co_get(const int& n, int& rec, int& a, int& b) { get_pair(n, rec, kCO, a, b); }
void journal_co_set(const int& n, int& rec, const int& a, const int& b) { set_pair(n, rec, kCO, a, b); }
void journal_co_delete(const int& n, int& rec) { delete_key(n, rec, kCO); }
void journal_cs_get(const int& n, int& rec, int& a, int& b) { get_pair(n, rec, kCS, a, b); }
void journal_cs_set(const int& n, int& rec, const int& a, const int& b) { set_pair(n, rec, kCS, a, b); }
void journal_cs_delete(const int& n, int& rec) { delete_key(n, rec, kCS); }
void journal_cr_get(const int& n, int& rec, int& a, int& b) { get_pair(n, rec, kCR, a, b); }
void journal_cr_set(const int& n, int& rec, const int& a, const int& b) { set_pair(n, rec, kCR, a, b); }
void journal_cr_delete(const int& n, int& rec) { delete_key(n, rec, kCR); }

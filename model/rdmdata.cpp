/*
 * Moves the rest-material, stock-init and user data of a work zone between memory and its zone
 * records. Calculation states go through two templates that take the key's own accessors, so keys
 * RE and CB are read and stored by the same steps. Lists and text records are saved by deleting
 * the old records and then adding the current ones, so the old ones are gone even when a later
 * write fails. Two separator functions cut user data into name and value.
 */
#include "model/rdmdata.h"

#include <cstdio>
#include <cstring>

#include "foundation/sformat.h"
#include "foundation/tvkerr.h"
#include "model/status.h"
#include "model/zonefns.h"
#include "model/zonerec.h"
#include "zonefiles/zone.h"

namespace {

constexpr int kKeySU = 104;
constexpr int kStockInitRecord = 50;
constexpr int kUserDataRecord = 52;

// The cast keeps bytes above 127 from turning negative where char is signed; they would then count
// as blanks and be trimmed.
bool is_space(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string trim_left(std::string text) {
    std::size_t at = 0;
    while (at < text.size() && is_space(text[at])) ++at;
    return text.substr(at);
}

std::string trim_right(std::string text) {
    while (!text.empty() && is_space(text.back())) text.pop_back();
    return text;
}

// The first integer of a two-integer key, 999 when it cannot be read.
template <typename Get>
int first_of_pair(Get get) {
    int rec = 0, a = 0, b = 0;
    get(rec, a, b);
    return rec > 0 ? a : WS_STATUSERROR;
}

// The key deleted, then {state, 0} added.
template <typename Delete, typename Set>
int store_pair(Delete remove, Set set, int state) {
    int rec = 0;
    remove(rec);
    // A delete that record_gone does not accept ends here with its own result, so no second pair
    // is added beside one that may still exist.
    if (!record_gone(rec)) return rec;
    rec = -1;
    set(rec, state, 0);
    return rec < 0 ? rec : 0;
}

}  // namespace

int RDMINI_INFO::ReadState() {
    const int state = first_of_pair(zone_re_get);
    // The flag is raised here but not lowered: a later read of another state leaves it at 1.
    if (state == WS_CALCULATED) initialised = 1;
    return state;
}

int RDMINI_INFO::StoreState(int state) const { return store_pair(zone_re_delete, zone_re_set, state); }

int RDMRST_INFO::ReadState() const { return first_of_pair(zone_re_get); }

int RDMLIM_INFO::SetName(const char* name) {
    // The name is a field of its workzone.dat line, which ":" and line ends would break.
    for (const char* c = name ? name : ""; *c; ++c) {
        // The cast lets bytes from 128 up pass; as signed chars they would be below 32. A refusal
        // returns before name_ is touched.
        if (*c == ':' || static_cast<unsigned char>(*c) < 32 || *c == 127) {
            tvk::report_error(tvk::sformat("The limit curve name \"%s\" holds a character it cannot keep.", name).c_str());
            return -42;
        }
    }
    return set_bounded_text(name_, name, kNameSize, "limit curve name");
}

int VDBINI_FILE_LIST::Load() {
    return LoadWhere([](const ZPGFILE& file) { return file.type == PGFT_BRUT; });
}

int VDBINI_FILE_LIST::Save() {
    char text[256] = "";
    // Each pass goes on from the number of the record just read, even after deleting it.
    // Part-geometry files share key SU, so the type decides what goes.
    for (int at = 0; (at = zone_record_read(at, kKeySU, text, sizeof text)) > 0;) {
        ZPGFILE stored;
        stored.ParseRecord(text);
        if (stored.type == PGFT_BRUT) zone_record_delete(at, kKeySU);
    }
    int result = 0;
    for (const auto& file : files_) {
        // A number kept from an earlier load may belong to a record deleted above, so it is
        // cleared before writing.
        file->record_number = 0;
        result = file->Write();
    }
    return result;
}

void VDBINI_INFO::CopyFrom(const VDBINI_INFO* other) {
    mode = other ? other->mode : 1;
    offset = other ? other->offset : UNIT_VALUE();
    files.CopyFrom(other ? &other->files : nullptr);
}

bool VDBINI_INFO::Equals(const VDBINI_INFO& other) const {
    return mode == other.mode && offset.Float() == other.offset.Float() && files.Equals(other.files);
}

int VDBINI_INFO::Load() {
    char text[256] = "";
    if (zone_record_read(0, kStockInitRecord, text, sizeof text) > 0) {
        // The current values are preset, so a short record changes just what it holds: "3" sets
        // mode 3 and keeps the offset. Without a record both stay.
        int m = mode;
        float o = offset.Float();
        if (std::sscanf(text, "%d %f", &m, &o) >= 1) mode = m;
        offset = o;
    }
    return files.Load();
}

int VDBINI_INFO::Save() {
    zone_record_delete(0, kStockInitRecord);
    zone_record_write(-1, kStockInitRecord, tvk::sformat("%d %f %d", mode, offset.Float(), 999).c_str());
    return files.Save();
}

int VDBINI_INFO::ReadState() {
    const int state = first_of_pair(zone_cb_get);
    if (mode == 3)
        for (const auto& file : files.Files()) file->ReadCalcStatus();
    return state;
}

int VDBINI_INFO::StoreState(int state) const { return store_pair(zone_cb_delete, zone_cb_set, state); }

namespace {

// The next text record 52 after the position into the entry: 0, or 2 when there is none.
int read_user_record(ZUSER_ENTRY& entry, int& position) {
    char text[kUserRecordMax + 2] = "";
    const int found = zone_record_read(position, kUserDataRecord, text, sizeof text);
    if (found <= 0) return 2;
    position = found;
    // What a record holds fits an entry.
    entry.SetName(text_before_separator(text, "="));
    // The cut is at the first "=", so "a=b=c" gives the name "a" and the value "b=c".
    entry.SetValue(text_after_separator(text, "="));
    return 0;
}

// Adds a text record 52: 0, or 23 when it cannot be written or does not fit.
int write_user_record(const ZUSER_ENTRY& entry) {
    const std::string record = std::string(entry.Name()) + "=" + entry.Value();
    // The "=" counts too: a name of 100 characters leaves room for a value of 138, not 139.
    if (record.size() > kUserRecordMax) {
        tvk::report_error(tvk::sformat("The user data \"%s\" is longer than the %zu characters a work zone keeps.",
                                       entry.Name(), kUserRecordMax).c_str());
        return 23;
    }
    return zone_record_write(-1, kUserDataRecord, record.c_str()) > 0 ? 0 : 23;
}

}  // namespace

int ZUSER_DATA::Read() {
    int position = 0;
    // A fresh entry for each round keeps the previous record's text out of the next one. Entries
    // are added to those already held.
    for (ZUSER_ENTRY entry; read_user_record(entry, position) == 0; entry = ZUSER_ENTRY()) entries_.push_back(entry);
    return 0;
}

// A refused entry does not stop the loop, so the others are still written; its own old record is
// already deleted.
int ZUSER_DATA::Write() const {
    zone_record_delete(0, kUserDataRecord);
    int result = 0;
    for (const ZUSER_ENTRY& entry : entries_)
        if (write_user_record(entry) != 0) result = 23;
    return result;
}

void ZUSER_DATA::SetNewZoneDefaults(ZCFG_DBASE& config) {
    entries_.clear();
    for (int n = 0;; ++n) {
        const std::string key = config.KeyAt(n, "User Info");
        if (key.empty()) break;
        ZUSER_ENTRY entry;
        if (entry.SetName(key.c_str()) == 0 && entry.SetValue(config.ValueAt(n, "User Info")) == 0)
            entries_.push_back(entry);
    }
}

// The result lives in a static buffer that the next call of this function overwrites, so copy it
// before calling again. "  name = x" gives "name"; "  ab  " without a separator gives "ab  ".
const char* text_before_separator(const char* text, const char* separators) {
    static std::string result;
    const std::string whole = text ? text : "";
    const std::size_t at = whole.find_first_of(separators ? separators : "");
    result = at == std::string::npos ? trim_left(whole) : trim_right(trim_left(whole.substr(0, at)));
    return result.c_str();
}

// Has its own static buffer, so one result of each function can be held at once. "a = b " gives
// "b"; "a=" gives an empty text, since substr accepts a start equal to the size.
const char* text_after_separator(const char* text, const char* separators) {
    static std::string result;
    const std::string whole = trim_right(text ? text : "");
    const std::size_t at = whole.find_first_of(separators ? separators : "");
    result = at == std::string::npos ? whole : trim_left(whole.substr(at + 1));
    return result.c_str();
}

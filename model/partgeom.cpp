/*
 * Keeps the geometry files of a part and the part's own settings, and moves them between objects
 * and work-zone records. A ZPGFILE is one SU record, whose line RecordText writes and ParseRecord
 * reads, plus a stock text record that the line refers to by position. ZPGFILE_LIST reads these
 * records in turn and, on saving, deletes those it no longer lists. ZPARTGM adds the gap, the
 * machine frame and the box, and joins the states of files and zone into one. Read or Write must
 * have set an entry's record number before ReadCalcStatus can find its record.
 */
#include "model/partgeom.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "foundation/dirfuns.h"
#include "foundation/environ.h"
#include "foundation/reperes.h"
#include "foundation/sformat.h"
#include "foundation/tvkerr.h"
#include "helpers/filefns.h"
#include "helpers/menulog.h"
#include "helpers/strtable.h"
#include "model/cfgdbase.h"
#include "model/status.h"
#include "model/zonefns.h"
#include "model/zonerec.h"
#include "zonefiles/basepart.h"
#include "zonefiles/liunite.h"
#include "zonefiles/zone.h"

namespace {

constexpr int kKeySU = 104;
constexpr int kStockTextKey = 7;
constexpr int kZoneStateRecord = 1;
constexpr const char* kImportSection = "Import";
// The characters that make a working path unique, in turn.
constexpr const char* kUniqueChars = "123456789abcdefghijklmnopqrstuvwxyz";

struct TypeEntry {
    int code;
    const char* name;
    const char* extension;
};
constexpr TypeEntry kTypes[] = {
    {PGFT_SURFACE, "PGFT_SURFACE", ".tvk"}, {PGFT_CURVELMT, "PGFT_CURVELMT", ".crv"},
    {PGFT_BRUT, "PGFT_BRUT", ".brt"},       {PGFT_CURVE, "PGFT_CURVE", ".crv"},
    {PGFT_OTHER, "PGFT_OTHER", ".unknwn"},
};

const TypeEntry& type_entry(int type) {
    for (const TypeEntry& t : kTypes)
        if (t.code == type) return t;
    // Unknown types count as PGFT_OTHER, which therefore has to stay the fifth entry of the table.
    return kTypes[4];
}

// A path or name goes into the SU record as one word, so it must have no blank.
int checked_word(std::string& field, const char* text, std::size_t size, const char* what) {
    const char* value = text ? text : "";
    std::string checked;
    // Only tests the length: the field is assigned at the very end, so a refused text leaves it
    // unchanged.
    if (const int code = set_bounded_text(checked, value, size, what)) return code;
    for (const char* c = value; *c; ++c)
        if (static_cast<unsigned char>(*c) <= ' ') {
            tvk::report_error(tvk::sformat("The %s \"%s\" holds a blank, which the work zone cannot store.", what,
                                           value).c_str());
            return tvk::kTooLong;
        }
    field = value;
    return 0;
}

// Rank of a state, the higher the worse.
int rank(int state) {
    static constexpr int kOrder[] = {WS_NOSTATUS, WS_INPUT, WS_CALCULATED, WS_TOCALCULATE,
                                     WS_CALCULATING, WS_CALCERROR, WS_STATUSERROR};
    for (int i = 0; i < 7; ++i)
        if (kOrder[i] == state) return i;
    // A state missing from the list ranks above WS_STATUSERROR, so it wins over each known state.
    return 7;
}

std::time_t mtime_of(const std::string& path, bool& exists) {
    struct stat st{};
    exists = ::stat(path.c_str(), &st) == 0;
    return exists ? st.st_mtime : 0;
}

// The code, the filter and the third word of an "Import" entry.
struct ImportEntry {
    int code = 0;
    std::string filter;
    std::string converter;  // the program the activation runs on such a file
};

// The base part is made by the activation; a work zone without one gets none from here.
bool base_part_exists() {
    // Asked before each call that updates the base part by record number.
    const char* zone = Wgetenv("TVKZONE");
    return zone && *zone && file_exists(zone_path(zone, "basepart.bas").c_str());
}

bool import_entry(int n, std::string& key, ImportEntry& entry) {
    ZCFG_DBASE& db = zcfg_dbase();
    key = db.KeyAt(n, kImportSection);
    // An empty key marks the end of the section for the loops that call this.
    if (key.empty()) return false;
    char filter[128] = "", converter[128] = "";
    entry = ImportEntry{};
    // Missing words leave the code 0 and the texts empty. "3 *.igs conv" gives code 3, filter
    // "*.igs" and converter "conv".
    std::sscanf(db.ValueAt(n, kImportSection), "%d %127s %127s", &entry.code, filter, converter);
    entry.filter = filter;
    entry.converter = converter;
    return true;
}

}  // namespace

const char* pgft_extension(int type) { return type_entry(type).extension; }

// On equal rank the first argument is returned. WS_INPUT with WS_CALCULATED gives WS_CALCULATED,
// which stands later in the order.
int worse_calc_state(int a, int b) { return rank(b) > rank(a) ? b : a; }

ZPGFILE::ZPGFILE(const ZPGFILE* other) { CopyFrom(other); }

void ZPGFILE::CopyFrom(const ZPGFILE* other) {
    // The copy gets a path object of its own, so later changes to one entry's path do not reach
    // the other.
    file_ = std::make_unique<TP_FILE>(nullptr, 1, 1);
    // Without another entry the fields take their default values from this one.
    static const ZPGFILE_FIELDS kFresh;
    const ZPGFILE_FIELDS& from = other ? static_cast<const ZPGFILE_FIELDS&>(*other) : kFresh;
    static_cast<ZPGFILE_FIELDS&>(*this) = from;
    if (!other) {
        name_.clear();
        stock_text_.clear();
        return;
    }
    name_ = other->name_;
    second = other->second;
    type = other->type;
    stock = other->stock;
    format = other->format;
    third = other->third;
    copy = other->copy;
    record_number = other->record_number;
    text_position = other->text_position;
    name_ = other->name_;
    stock_text_ = other->stock_text_;
    file_->SetPath(other->SourcePath());
    file_->SetText(other->file_->Text().c_str(), static_cast<int>(other->file_->Text().size()));
}

int ZPGFILE::SetFromEnv(const char* path) {
    std::string checked;
    if (const int code = checked_word(checked, path, TP_FILE::kPathMax + 1, "geometry file path")) return code;
    // The name is the first path set and stays when the path changes later. StoreInDataDir relies
    // on this to tell whether two entries come from the same file.
    if (name_.empty() && *path_name_part(checked.c_str())) name_ = checked;
    file_->SetPath(checked.c_str());
    return 0;
}

int ZPGFILE::SetName(const char* name) { return checked_word(name_, name, kNameSize, "geometry file name"); }

int ZPGFILE::SetStockText(const char* text) {
    // Its record holds no more than a zone text.
    return set_bounded_text(stock_text_, text, kRecordMax + 1, "stock text");
}

// 0 asks for the entry's own type.
const char* ZPGFILE::TypeText(int of) const {
    return string_table().Text("USZPGFT", type_entry(of ? of : type).name, 1);
}

const char* ZPGFILE::FormatText(int of) const {
    const int wanted = of ? of : format;
    // Format 1 is the native one and has a fixed key. The other formats are found by their code in
    // the "Import" section, where the entry's key also names its text; the first entry with the
    // code wins.
    if (wanted == 1) return string_table().Text("USZPGFT", "PGFF_TVK", 1);
    static std::string key;
    ImportEntry entry;
    for (int n = 0; import_entry(n, key, entry); ++n)
        if (entry.code == wanted) return string_table().Text("USZPGFT", key.c_str(), 1);
    return "";
}

std::string ZPGFILE::Converter() const {
    // Native files need no conversion; a format without an entry gives an empty text as well.
    if (format == 1) return {};
    std::string key;
    ImportEntry entry;
    for (int n = 0; import_entry(n, key, entry); ++n)
        if (entry.code == format) return entry.converter;
    return {};
}

const char* ZPGFILE::OpenFilter() const {
    // Shared by all entries, so the result holds only until the next call on any of them.
    static std::string filter;
    if (format != 1 || type == PGFT_SURFACE) {
        filter = "*.*";
        std::string key;
        ImportEntry entry;
        for (int n = 0; import_entry(n, key, entry); ++n)
            if (entry.code == format) {
                filter = entry.filter;
                break;
            }
    } else {
        // Native stock and curve files have fixed patterns. Surfaces and the other formats take
        // the filter of their "Import" entry, or "*.*" when there is none.
        filter = type == PGFT_BRUT ? "*.tvk;*.*" : "*.crv;*.ccv;*.tvk;*.*";
    }
    return filter.c_str();
}

// Nine words separated by blanks, which is why checked_word refuses blanks in the path and the
// name. The order must match ParseRecord.
std::string ZPGFILE::RecordText() const {
    return tvk::sformat("%d %s %f %d %d %d %s %d %d", type, SourcePath(), stock.Float(), status, format, third,
                        name_.c_str(), second, text_position);
}

void ZPGFILE::ParseRecord(const char* text) {
    // Starts from the present values, so a shorter record changes only the fields it has: with
    // five words, everything up to the format is taken and the rest stays.
    int t = type, st = status, f = format, i3 = third, i2 = second, tp = text_position;
    float s = stock.Float();
    // "%610s" writes up to 611 characters with the terminator, so both buffers need at least that
    // size.
    std::string path(TP_FILE::kPathMax + 1, '\0'), name(kNameSize, '\0');
    const int n = std::sscanf(text, "%d %610s %f %d %d %d %610s %d %d", &t, path.data(), &s, &st, &f, &i3,
                              name.data(), &i2, &tp);
    if (n >= 1) type = t;
    if (n >= 2) file_->SetPath(path.c_str());
    if (n >= 3) stock.SetFloat(s);
    if (n >= 4) status = st;
    if (n >= 5) format = f;
    if (n >= 6) third = i3;
    if (n >= 7) name_ = name.c_str();
    if (n >= 8) second = i2;
    if (n >= 9) text_position = tp;
}

int ZPGFILE::ReadCalcStatus() {
    char text[256] = "";
    // zone_record_read returns the first record after the position given. Starting one before the
    // entry's own number must therefore give that number back; another one means that the record
    // is gone.
    const int found = record_number > 0 ? zone_record_read(record_number - 1, kKeySU, text, sizeof text) : -1;
    if (found != record_number || found <= 0) {
        status = WS_STATUSERROR;
    } else {
        menu_debugf("ZPGFILE::ReadCalcStatus parsing(%s)\n", text);
        // Replaces all stored fields, not only the state, so changes not yet written are lost
        // here.
        ParseRecord(text);
    }
    menu_debugf("ZPGFILE::ReadCalcStatus(%d/%d,%s)=%s\n", record_number, found, name_.c_str(), ws_state_name(status));
    return status;
}

// Writes the whole entry, so other pending changes are stored together with the state.
void ZPGFILE::StoreCalcStatus(int state) {
    status = state;
    Write();
}

int ZPGFILE::Read(int position, int& text_position_out) {
    char text[256] = "";
    const int found = zone_record_read(position, kKeySU, text, sizeof text);
    // 2 is the normal end of the records, which LoadWhere turns into success.
    if (found <= 0) return 2;
    record_number = found;
    ParseRecord(text);
    // The stock text record at the entry's position, walked from the first.
    char stock[kStockTextSize] = "";
    // Records are read only forwards, so the walk passes the earlier ones: with texts at 3, 8 and
    // 12 and the position 8, it skips 3 and stops at 8. A position of 0 means no stock text.
    for (int at = 0; text_position > 0 && (at = zone_record_read(at, kStockTextKey, stock, sizeof stock)) > 0;) {
        if (at != text_position) continue;
        // A stock text the entry already has is kept.
        if (stock[0] && stock_text_.empty()) stock_text_ = stock;
        break;
    }
    text_position_out = text_position;
    return 0;
}

int ZPGFILE::Write() {
    int result = 0;
    // The stock text goes first because its position is part of the SU record. -1 asks for a new
    // record, a known position overwrites the old one.
    const int at = zone_record_write(text_position > 0 ? text_position : -1, kStockTextKey, stock_text_.c_str());
    if (at > 0) {
        text_position = at;
    } else {
        // The SU record is still written, without a reference to a text, and the caller gets 23.
        text_position = 0;
        result = 23;
    }
    const std::string record = RecordText();
    // Checked before writing, so the SU record already stored remains as it was.
    if (record.size() > kRecordMax) {
        tvk::report_error(tvk::sformat("The record of the geometry file %s is longer than %zu characters.",
                                       SourcePath(), kRecordMax).c_str());
        return 23;
    }
    const int su = zone_record_write(record_number > 0 ? record_number : -1, kKeySU, record.c_str());
    if (su <= 0) return 23;
    record_number = su;
    if (base_part_exists()) tvk::base_part_set_f7_by_number(record_number, stock.Float());
    return result;
}

int ZPGFILE::StoreInDataDir(const char* zone_dir, const char* data_dir,
                            std::span<const std::unique_ptr<ZPGFILE>> before) {
    const std::string source = SourcePath();
    const std::string name = path_name_part(source.c_str());
    const std::string data = data_dir ? data_dir : "";
    int result = 0;

    std::string path = zone_path(data.c_str(), name.c_str());
    // A file to be converted is listed under its own name with the extension of its type:
    // "wing.igs" as a surface becomes "wing.tvk".
    if (format != 1) {
        const std::size_t dot = name.find_last_of('.');
        path = zone_path(data.c_str(), name.substr(0, dot).c_str()) + pgft_extension(type);
    }
    // Unique among the entries before: the character before a four-character extension counts
    // up, then the one before it.
    const std::size_t floor = zone_path(data.c_str(), "").size();
    std::size_t position = path.size() >= 5 ? path.size() - 5 : 0;
    std::size_t next = 0;
    // Entries with the same path but different names clash. With equal names they come from the
    // same file and may share the path. Case does not count.
    auto clashes = [&] {
        for (const auto& other : before)
            if (strcasecmp(other->SourcePath(), path.c_str()) == 0 && strcasecmp(other->Name(), name_.c_str()) != 0)
                return true;
        return false;
    };
    // For "wing.tvk" the tries are "win1.tvk", "win2.tvk" and so on to "winz.tvk", then
    // "wi1z.tvk": the last character tried stays when the position moves left. That gives 35 tries
    // for each position.
    while (clashes()) {
        if (next == std::strlen(kUniqueChars)) {
            next = 0;
            if (position == 0) {
                result = 23;
                break;
            }
            --position;
        }
        if (position < floor) {
            result = 23;
            break;
        }
        path[position] = kUniqueChars[next++];
    }
    // Still a clash after the loop means that the name ran out of characters; the entry is
    // processed further all the same, and the result is 23.
    if (clashes())
        tvk::report_error(tvk::sformat("No unique name is left for the geometry file %s.", path.c_str()).c_str());

    if (format == 1 || copy) {
        // A native file is copied under its unique name, so that the entry finds its own file.
        const std::string copied = format == 1 ? std::string(path_name_part(path.c_str())) : name;
        // An absolute data directory is used as it stands. One holding a '.' stands for the zone
        // directory itself, any other for a subdirectory of it: "geom" puts the file into the
        // zone's geom directory.
        const std::string destination =
            path_is_absolute(data.c_str())   ? zone_path(data.c_str(), copied.c_str())
            : data.find('.') != std::string::npos ? zone_path(zone_dir, copied.c_str())
                                                 : zone_path(zone_path(zone_dir, data.c_str()).c_str(), copied.c_str());
        bool source_there = false, destination_there = false;
        const std::time_t source_time = mtime_of(source, source_there);
        const std::time_t destination_time = mtime_of(destination, destination_there);
        // An existing copy of the same age or newer is kept, and a file is not copied onto itself.
        if ((!destination_there || destination_time < source_time) && source != destination &&
            file_copy(source.c_str(), destination.c_str()) != 0) {
            tvk::report_error(tvk::sformat("The geometry file %s cannot be copied to %s.", source.c_str(),
                                           destination.c_str()).c_str());
            result = 23;
        }
    }
    // The entry keeps the path built from the data directory as given, not the full destination.
    if (SetFromEnv(path.c_str()) != 0) return 23;
    return result;
}

void ZPGFILE_LIST::CopyFrom(const ZPGFILE_LIST* other) {
    files_.clear();
    if (!other) return;
    // Each entry is duplicated, so the two lists can change independently.
    for (const auto& file : other->files_) files_.push_back(std::make_unique<ZPGFILE>(file.get()));
}

int ZPGFILE_LIST::LoadWhere(bool (*keep)(const ZPGFILE&)) {
    files_.clear();
    int position = 0;
    for (;;) {
        auto file = std::make_unique<ZPGFILE>();
        int text_position = 0;
        const int result = file->Read(position, text_position);
        if (result != 0) return result == 2 ? 0 : result;
        // Moves on for entries that are not kept too; otherwise the loop would read the same
        // record for ever.
        position = file->record_number;
        if (keep(*file)) files_.push_back(std::move(file));
    }
}

int ZPGFILE_LIST::Load() {
    // Stock entries share the record key but do not belong to this list; Save passes over them in
    // the same way.
    return LoadWhere([](const ZPGFILE& file) { return file.type != PGFT_BRUT; });
}

int ZPGFILE_LIST::Save() {
    char text[256] = "";
    for (int at = 0; (at = zone_record_read(at, kKeySU, text, sizeof text)) > 0;) {
        // A new object for each record, because ParseRecord leaves the fields of a short record at
        // their earlier values.
        ZPGFILE stored;
        stored.ParseRecord(text);
        // Without this, saving would delete the stock records that Load left out.
        if (stored.type == PGFT_BRUT) continue;
        bool listed = false;
        for (const auto& file : files_) listed = listed || file->record_number == at;
        if (listed) continue;
        // The text goes first, while the record that holds its position is still there.
        if (stored.text_position > 0) zone_record_delete(stored.text_position, kStockTextKey);
        zone_record_delete(at, kKeySU);
        if (base_part_exists()) tvk::base_part_state3_by_number(at);
    }
    int result = 0;
    for (const auto& file : files_) result = file->Write();
    return result;
}

int ZPGFILE_LIST::StoreInDataDir(const char* zone_dir, const char* data_dir) {
    int result = 0;
    // Each entry is compared only with those before it, which already have their final paths. The
    // first user of a path keeps it and later ones give way.
    for (std::size_t i = 0; i < files_.size(); ++i)
        result = files_[i]->StoreInDataDir(zone_dir, data_dir, std::span(files_).first(i));
    return result;
}

// The order of the files does not matter; only the path and the stock are compared, the stock
// without tolerance.
bool ZPGFILE_LIST::Equals(const ZPGFILE_LIST& other) const {
    if (files_.size() != other.files_.size()) return false;
    for (const auto& file : files_) {
        bool found = false;
        for (const auto& theirs : other.files_)
            found = found || (std::strcmp(file->SourcePath(), theirs->SourcePath()) == 0 &&
                              file->stock.Float() == theirs->stock.Float());
        if (!found) return false;
    }
    return true;
}

void ZPARTGM::CopyFrom(const ZPARTGM* other) {
    if (!other) {
        gap = 0.0f;
        zone_integer = 0;
        complete_reactivation = 0;
        // Indices 0, 5, 10 and 15 are the diagonal, so this is the identity matrix.
        for (int i = 0; i < 16; ++i) matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
        files.Clear();
        box.SetAll(0.0f);
        return;
    }
    gap = other->gap;
    zone_integer = other->zone_integer;
    complete_reactivation = other->complete_reactivation;
    std::memcpy(matrix, other->matrix, sizeof matrix);
    files.CopyFrom(&other->files);
    box = other->box;
}

int ZPARTGM::Load() {
    CopyFrom(nullptr);
    int result = files.Load();
    float value = 0.0f;
    tvk::read_gap(value);
    gap = value;
    int rec = 0;
    zone_cn_get(rec, zone_integer);
    // The missing record is only reported through the result; the state and the frame are still
    // read.
    if (rec <= 0) result = 23;
    ReadCalcStatus(1);
    // Comes after the state, which may call ReadMachine: that asks for "MACHINE" with frame number
    // 3, whereas here "CAO" is asked for with it, so the order decides which one is left.
    CurrentMachine();
    return result;
}

int ZPARTGM::Save() {
    int result = files.Save();
    tvk::write_gap(gap.Float());
    int rec = 0;
    int existing = 0;
    // Read only for the record's position, so that an existing record is overwritten; without one,
    // -1 asks for a new record.
    zone_cn_get(rec, existing);
    rec = rec > 0 ? rec : -1;
    zone_cn_set(rec, zone_integer);
    if (rec <= 0) result = 23;
    return result;
}

int ZPARTGM::ReadCalcStatus(int include_files) {
    int files_state = WS_NOSTATUS;
    // The files' states are refreshed even when include_files is 0 and they do not count in the
    // result.
    for (const auto& file : files.Files()) files_state = worse_calc_state(files_state, file->ReadCalcStatus());
    complete_reactivation = read_complete_reactivation();
    const int reactivation = complete_reactivation ? WS_TOCALCULATE : WS_NOSTATUS;
    char text[21] = "";
    int zone_state = WS_NOSTATUS;
    const int found = zone_record_read(0, kZoneStateRecord, text, sizeof text);
    menu_debugf("LIzone(1)=%d,[%s]\n", found, text);
    if (found > 0) zone_state = std::atoi(text);
    menu_debugf("ZPARTGM::ReadCalcStatus wsGlobalStatus=%s\n", ws_state_name(zone_state));
    // The worst state wins: a complete reactivation turns a calculated zone into WS_TOCALCULATE.
    int result = worse_calc_state(reactivation, zone_state);
    if (include_files) result = worse_calc_state(result, files_state);
    // The box is read from the base part only for a calculated result; otherwise the earlier
    // values stay.
    if (result == WS_CALCULATED) ReadMachine();
    menu_debugf("ZPARTGM::ReadCalcStatus(%d) = %s\n", include_files, ws_state_name(result));
    return result;
}

// The state passed in is not used; only the reactivation flag is stored.
void ZPARTGM::StoreCalcStatus(int) { write_complete_reactivation(complete_reactivation); }

int ZPARTGM::ReadMachine() {
    const int result = tvk::frame_get(3, "MACHINE");
    float values[6] = {};
    // The values come in pairs, lowest then highest, for x and y, followed by the two z values.
    tvk::base_part_box(0, values);
    box.xmin = values[0];
    box.xmax = values[1];
    box.ymin = values[2];
    box.ymax = values[3];
    box.z1 = values[4];
    box.z2 = values[5];
    return result;
}

int ZPARTGM::CurrentMachine() {
    tvk::frame_get(2, "MACHINE");
    tvk::frame_get(3, "CAO");
    return tvk::frame_matrix_direct(2, matrix);
}

bool ZPARTGM::Equals(const ZPARTGM& other) const {
    return gap.Float() == other.gap.Float() && zone_integer == other.zone_integer && files.Equals(other.files) &&
           box.xmin == other.box.xmin && box.xmax == other.box.xmax && box.ymin == other.box.ymin &&
           box.ymax == other.box.ymax && box.z1 == other.box.z1;
}

#include "docgen/genkeys.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "docgen/geneval.h"
#include "docgen/genstate.h"
#include "docgen/genvars.h"
#include "foundation/cfile.h"
#include "foundation/crenom.h"
#include "foundation/expand.h"
#include "foundation/reperes.h"
#include "model/cfgdbase.h"
#include "zonefiles/basepart.h"
#include "zonefiles/fileinfo.h"
#include "zonefiles/journal.h"
#include "zonefiles/liunite.h"
#include "zonefiles/zone.h"

// Records are read through the named gets of the information files even while this layer holds a
// file in memory: they act on the image when it is still there, and on the file when another
// module ended or replaced the image meanwhile, so a value is never lost to a stale flag.

namespace {

constexpr int kListLimit = 1000;
constexpr int kRecordSize = 257;  // records of up to 256 characters and the terminator
constexpr int kFrameSlot = 3;     // the GEOM_REPERE frame
constexpr int kToolSlot = 4;      // the toolpath's view relative to it

enum : int { kReal = 2, kInt = 3, kChar = 4, kPPercage = 13, kSurface = 14, kTwoInts = 15 };

struct Keyword {
    const char* name;
    int key;
    int type;
};

// The last entry of each table gives the two letters of the numbered form ("WZ05").
constexpr Keyword kZoneKeywords[] = {
    {"WZ_PROJ", 101, kChar},      {"WZ_PROGRA", 102, kChar},  {"WZ_COMMENT", 103, kChar},
    {"WZ_SURFACE", 104, kSurface}, {"WZ_COURBEON", 105, kInt}, {"WZ_ECHELLE", 106, kReal},
    {"WZ_TYPEBRUT", 107, kInt},   {"WZ_GENERR", 108, kChar},  {"WZ_CALBRUT", 109, kTwoInts},
    {"WZ_REST", 110, kTwoInts},   {"WZ_DELSURF", 111, kInt},  {"WZ_CHPOS", 112, kInt},
    {"WZ_xx", 113, kChar},
};
constexpr Keyword kJournalKeywords[] = {
    {"JO_INFOPER", 101, kPPercage}, {"JO_INFOPOS", 102, kChar},     {"JO_INFOERR", 103, kChar},
    {"JO_CALOUTIL", 104, kTwoInts}, {"JO_CALSTOCK", 105, kTwoInts}, {"JO_CALRESTMAT", 106, kTwoInts},
    {"JO_xx", 107, kChar},
};
// BA_xx only gives the letters: it is not a keyword of its own.
constexpr Keyword kBatchKeywords[] = {{"BA_xx", 0, kChar}};

struct KeywordState {
    bool toolpaths_built = false;  // WZ_TPLIST stored
    bool batches_built = false;    // WZ_BALIST stored
    bool zone_in_memory = false;   // zone.inf loaded by this layer
    bool journal_in_memory = false;
    int journal_toolpath = 0;      // whose journal this layer loaded
    bool batch_in_memory = false;
    int batch_number = 0;          // whose information file this layer loaded
    bool frame_known = false;      // frame_toolpath and frame_flag hold
    int frame_toolpath = 0;        // the toolpath of the last frame change
    int frame_flag = 0;
};

KeywordState& keys() {
    static KeywordState k;
    return k;
}

// The key of a name of the table: the numbered form (five characters, the table's two letters
// first and two digits last), else one of the names; -1 for none.
template <std::size_t N>
int key_of(const char* name, const Keyword (&table)[N], bool named_keys) {
    const char* letters = table[N - 1].name;
    if (std::strlen(name) == 5 && name[0] == letters[0] && name[1] == letters[1] &&
        std::isdigit(static_cast<unsigned char>(name[3])) && std::isdigit(static_cast<unsigned char>(name[4])))
        return (name[3] - '0') * 10 + (name[4] - '0');
    if (named_keys)
        for (const Keyword& k : table)
            if (std::strcmp(name, k.name) == 0) return k.key;
    return -1;
}

template <std::size_t N>
int type_of(int key, const Keyword (&table)[N]) {
    if (key < 101) return kChar;
    for (const Keyword& k : table)
        if (k.key == key) return k.type;
    return kChar;
}

// Type, name (up to the next blank), allowance, status, format and colour, blank-separated.
void add_surface(gen_value& v, const char* text, int rec) {
    int type = 0, status = 0, format = 0, colour = 0;
    float allowance = 0.0f;
    char name[kRecordSize] = "";
    std::sscanf(text, "%d %256s %f %d %d %d", &type, name, &allowance, &status, &format, &colour);
    v.texts.emplace_back(name);
    v.reals.push_back(allowance);
    v.ints.insert(v.ints.end(), {type, status, format, colour});
    gen_trace(2, "GetZone rec %d (Surface) : %d %s %f %d %d %d\n", rec, type, name, allowance, status, format, colour);
}

// One element of a record as the information file returns it.
void add_element(gen_value& v, int type, const char* data, int size, int rec) {
    auto number = [&](int at, auto& out) {
        if (size >= at + 4) std::memcpy(&out, data + at, 4);
    };
    switch (type) {
        case kReal: { float x = 0.0f; number(0, x); v.reals.push_back(x); break; }
        case kInt: { int i = 0; number(0, i); v.ints.push_back(i); break; }
        case kTwoInts: { int i = 0, j = 0; number(0, i); number(4, j); v.ints.insert(v.ints.end(), {i, j}); break; }
        case kSurface: add_surface(v, data, rec); break;
        default: v.texts.emplace_back(data); break;
    }
}

// The records of one key, read by get(position, buffer, size) until there is none; the value
// keeps the count -1 and no type when there is none.
template <typename Get>
void read_records(gen_value& v, int type, Get&& get) {
    v.Clear();
    v.count = -1;
    int count = 0;
    for (int rec = 0;;) {
        char buffer[kRecordSize] = "";
        const int size = get(rec, buffer, kRecordSize - 1);
        if (rec < 1) break;
        v.type = type;
        add_element(v, type, buffer, size, rec);
        ++count;
    }
    if (count > 0) v.count = count;
}

// Closes a file opened for one read, also when the read fails.
struct OpenedForRead {
    void (*close)(int&) = nullptr;
    ~OpenedForRead() {
        if (!close) return;
        int err = 0;
        close(err);
    }
};

// The text of GEOM_REPERE with its marks expanded; empty when it is missing or empty. A text
// whose expansion gives nothing stays as it is, unless `empty_when_expanded_to_nothing`.
std::string frame_name(const char* directory, bool empty_when_expanded_to_nothing) {
    gen_value g;
    GetUserVariable("GEOM_REPERE", 0, g);
    std::string name = g.type == kChar && !g.texts.empty() ? g.texts[0] : "";
    if (name.find_first_of("$&") != std::string::npos) {
        const std::string expanded = expand_marks(name, directory);
        if (!expanded.empty() || empty_when_expanded_to_nothing) name = expanded;
    }
    return name;
}

void load_frame(int slot, const std::string& name) {
    if (const int rc = tvk::frame_get(slot, name.c_str()); rc != 0) geninfo_fail(rc, 43, name);
}

// The composite post-processing records carry the configured prefix; "batch" when none is set.
std::string batch_prefix() {
    const char* configured = zcfg_dbase().Get("TVKFILE_BATCH");
    return configured && *configured ? configured : "batch";
}

std::string workzone_list_path(const char* directory) {
    std::string dir = directory && *directory ? directory : "";
    if (dir.empty()) {
        const char* zone = std::getenv("TVKZONE");
        dir = zone ? zone : "";
    }
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    return dir + "workzone.dat";
}

// The numbers after the first ':' of the lines whose leading integer is one of the kinds, in file
// order. False when the file cannot be opened.
bool read_list(const std::string& path, int kind_a, int kind_b, gen_value& v) {
    tvk::UniqueFile f = tvk::open_file(path.c_str(), "r");
    if (!f) return false;
    v.Clear();
    v.type = kInt;
    std::string line;
    // A whole line at a time: the rest of a long comment line is never read as an item of its own.
    for (int c = 0; c != EOF;) {
        line.clear();
        while ((c = std::fgetc(f.get())) != EOF && c != '\n') line += static_cast<char>(c);
        if (line.empty()) continue;
        char* end = nullptr;
        const long kind = std::strtol(line.c_str(), &end, 10);
        if (end == line.c_str() || (kind != kind_a && kind != kind_b)) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (static_cast<int>(v.ints.size()) >= kListLimit) geninfo_fail(-32, 36);
        v.ints.push_back(std::atoi(line.c_str() + colon + 1));
    }
    v.count = static_cast<int>(v.ints.size());
    return true;
}

// Builds the list once; an empty one is neither stored nor marked, and is read again next time.
void load_list(const char* variable, bool& built, int kind_a, int kind_b, const char* directory, bool required,
               gen_value& v) {
    if (built) {
        GetUserVariable(variable, 0, v);
        return;
    }
    const std::string path = workzone_list_path(directory);
    if (!read_list(path, kind_a, kind_b, v)) {
        v.Clear();
        if (required) geninfo_fail(-12, 39, std::string("Invalid workzone ! Cannot find the following file : ") + path);
        return;
    }
    if (v.count == 0) {
        v.Clear();
        return;
    }
    set_user_variable(variable, v, VAR_LIST);
    built = true;
}

}  // namespace

void GetZone(int key, gen_value& v) {
    KeywordState& k = keys();
    OpenedForRead opened;
    if (!k.zone_in_memory) {
        int err = 0;
        zone_load(err);
        if (err == 0) {
            k.zone_in_memory = true;
        } else {
            zone_open(err);
            if (err == 0) opened.close = zone_close_unit;
        }
    }
    read_records(v, type_of(key, kZoneKeywords), [&](int& rec, char* buffer, int size) {
        return zone_get(rec, key, buffer, size);
    });
}

void GetJournal(int key, const char* directory, int toolpath, gen_value& v) {
    KeywordState& k = keys();
    OpenedForRead opened;
    if (!k.journal_in_memory || k.journal_toolpath != toolpath) {
        int err = 0;
        if (k.journal_in_memory) journal_end_memory(err);
        k.journal_in_memory = false;
        journal_load(toolpath, err);
        if (err == 0) {
            k.journal_in_memory = true;
            k.journal_toolpath = toolpath;
        } else {
            journal_open(toolpath, err);
            if (err == 0) opened.close = journal_close_unit;
        }
    }
    const int type = type_of(key, kJournalKeywords);
    if (type != kPPercage) {
        read_records(v, type, [&](int& rec, char* buffer, int size) {
            return journal_get(toolpath, rec, key, buffer, size);
        });
        return;
    }
    // Point records: X, Y, Zmax, Zmin and the point type; the bounds (X, Y, Zmin) and (X, Y, Zmax)
    // go into the GEOM_REPERE frame when the toolpath's frame differs from it.
    v.Clear();
    v.count = -1;
    int count = 0;
    bool transform = false;
    for (int rec = 0;;) {
        char buffer[kRecordSize] = "";
        journal_get(toolpath, rec, key, buffer, kRecordSize - 1);
        if (rec < 1) break;
        float x = 0, y = 0, zmax = 0, zmin = 0;
        int point_type = 0;
        std::memcpy(&x, buffer, 4);
        std::memcpy(&y, buffer + 4, 4);
        std::memcpy(&zmax, buffer + 8, 4);
        std::memcpy(&zmin, buffer + 12, 4);
        std::memcpy(&point_type, buffer + 16, 4);
        if (count == 0) transform = change_reference_frame(toolpath, directory) == 1;
        float low[3] = {x, y, zmin}, high[3] = {x, y, zmax};
        if (transform) {
            for (float* p : {low, high})
                if (const int rc = tvk::frame_point_direct(kToolSlot, p); rc != 0) geninfo_fail(rc, 45);
        }
        v.type = kPPercage;
        v.reals.insert(v.reals.end(), {low[0], high[0], low[1], high[1], low[2], high[2]});
        v.ints.push_back(point_type);
        ++count;
        gen_trace(2, "GetJournal rec %d (PPercage) : %d %f %f %f %f %f %f\n", rec, point_type, low[0], low[1], low[2],
                  high[0], high[1], high[2]);
    }
    if (count > 0) v.count = count;
}

void get_batch_info(int key, int batch, gen_value& v) {
    KeywordState& k = keys();
    const std::string prefix = batch_prefix();
    OpenedForRead opened;
    if (!k.batch_in_memory || k.batch_number != batch) {
        int err = 0;
        if (k.batch_in_memory) fileinfo_end_memory(err);
        k.batch_in_memory = false;
        fileinfo_load(prefix.c_str(), batch, err);
        if (err == 0) {
            k.batch_in_memory = true;
            k.batch_number = batch;
        } else {
            fileinfo_open(prefix.c_str(), batch, err);
            if (err == 0) opened.close = fileinfo_close;
        }
    }
    read_records(v, kChar, [&](int& rec, char* buffer, int size) {
        return fileinfo_get(prefix.c_str(), batch, rec, key, buffer, size);
    });
}

void Get_JZvariable(const char* name, const char* directory, int toolpath, gen_value& v) {
    v.Clear();
    if (std::strcmp(name, "WZ_TPLIST") == 0) {
        load_toolpath_list(v, directory);
    } else if (std::strcmp(name, "WZ_BALIST") == 0) {
        load_batch_list(v, directory);
    } else if (const int zone_key = key_of(name, kZoneKeywords, true); zone_key >= 0) {
        GetZone(zone_key, v);
    } else if (const int journal_key = key_of(name, kJournalKeywords, true); journal_key >= 0) {
        GetJournal(journal_key, directory, toolpath, v);
    } else if (const int batch_key = key_of(name, kBatchKeywords, false); batch_key >= 0) {
        get_batch_info(batch_key, gen_state().current_batch, v);
    }
    if (v.count != 0)
        gen_trace(2, "Get_JZvariable (%s) : %s [%d valeurs]\n", name, tp_var_type_name(v.type), v.count);
}

void load_toolpath_list(gen_value& v, const char* directory) {
    load_list("WZ_TPLIST", keys().toolpaths_built, 2, 10, directory, true, v);
}

void load_batch_list(gen_value& v, const char* directory) {
    load_list("WZ_BALIST", keys().batches_built, 8, 8, directory, true, v);
}

void load_keyword_lists(gen_value* toolpaths, gen_value* batches) {
    const char* directory = gen_state().zone_dir.c_str();
    if (toolpaths) load_toolpath_list(*toolpaths, directory);
    if (batches) load_batch_list(*batches, directory);
}

void load_toolpath_list_variable() {
    gen_value v;
    load_list("WZ_TPLIST", keys().toolpaths_built, 2, 10, gen_state().zone_dir.c_str(), false, v);
}

int change_reference_frame(int toolpath, const char* directory) {
    KeywordState& k = keys();
    if (toolpath != 0 && k.frame_known && toolpath == k.frame_toolpath) return k.frame_flag;
    k.frame_flag = 1;
    const std::string name = frame_name(directory, false);
    if (name.empty()) {
        k.frame_flag = 0;
        return 0;
    }
    float scale = 1.0f;
    tvk::zone_scale(scale);
    load_frame(kFrameSlot, name);
    // The view file of a sub-toolpath carries its number text: outil5.2.mul for 20005.
    const std::string base = std::string("outil") + tool_number_text(toolpath);
    char file[384] = "";
    if (const int rc = file_kind_name(file, 1016, base.c_str(), sizeof file); rc != 0) geninfo_fail(rc, 44, base);
    if (const int rc = tvk::frame_get_scaled(kToolSlot, scale, file); rc != 0) geninfo_fail(rc, 43, file);
    gen_trace(2, "Changement repere [%s] : %s (Outil %d -> %d) , echelle = %f\n", name.c_str(), file, k.frame_toolpath,
              toolpath, scale);
    k.frame_toolpath = toolpath;
    k.frame_known = true;
    return k.frame_flag;
}

void clear_frame_cache() {
    KeywordState& k = keys();
    k.frame_known = false;
    k.frame_toolpath = 0;
    k.frame_flag = 0;
}

void load_part_box(const char* directory) {
    float box[6] = {0, 0, 0, 0, 0, 0};
    const char part[] = "$TVKZONE/basepart.bas";
    int exists = -21;
    // Without a work zone there is no part, and nothing to report.
    if (std::getenv("TVKZONE")) expand_existing_path_f(part, static_cast<int>(sizeof part - 1), exists);
    if (exists == 0) {
        std::string name = frame_name(directory, true);
        if (name.empty()) name = "MACHINE";
        load_frame(kFrameSlot, name);
        tvk::base_part_box(1, box);
    }
    static constexpr const char* kNames[] = {"WZ_PMINX", "WZ_PMAXX", "WZ_PMINY", "WZ_PMAXY", "WZ_PMINZ", "WZ_PMAXZ"};
    for (int i = 0; i < 6; ++i) {
        gen_value v;
        v.type = 1;
        v.count = 1;
        v.reals = {box[i]};
        set_user_variable(kNames[i], v, VAR_INTERNAL_UNCHECKED);
    }
    gen_trace(2, "Set DimPiece (%d) : X[%f , %f] Y[%f , %f] Z[%f , %f], echelle = %f\n", exists, box[0], box[1], box[2],
              box[3], box[4], box[5], 0.0);
}

void reset_keyword_lists() {
    KeywordState& k = keys();
    k.toolpaths_built = false;
    k.batches_built = false;
}

void end_keyword_memory_modes() {
    KeywordState& k = keys();
    int err = 0;
    if (k.journal_in_memory) journal_end_memory(err);
    if (k.zone_in_memory) zone_end_memory(err);
    if (k.batch_in_memory) fileinfo_end_memory(err);
    k.journal_in_memory = k.zone_in_memory = k.batch_in_memory = false;
    k.journal_toolpath = k.batch_number = 0;
}

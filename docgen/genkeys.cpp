#include "docgen/genkeys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "docgen/genstate.h"
#include "docgen/genvars.h"
#include "foundation/cfile.h"

// The keyword layer. The work-zone list (workzone.dat) gives WZ_TPLIST and WZ_BALIST; the zone,
// journal and batch records are not read in this build, so those names have no value and a
// lookup goes on to the toolpath variables.

namespace {

constexpr int kListLimit = 1000;

struct KeywordLists {
    bool toolpaths_built = false;  // WZ_TPLIST stored
    bool batches_built = false;    // WZ_BALIST stored
};

KeywordLists& lists() {
    static KeywordLists l;
    return l;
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
    v.type = 3;
    char line[258];
    while (std::fgets(line, sizeof line, f.get())) {
        char* end = nullptr;
        const long kind = std::strtol(line, &end, 10);
        if (end == line || (kind != kind_a && kind != kind_b)) continue;
        const char* colon = std::strchr(line, ':');
        if (!colon) continue;
        if (static_cast<int>(v.ints.size()) >= kListLimit) geninfo_fail(-32, 36);
        v.ints.push_back(std::atoi(colon + 1));
    }
    v.count = static_cast<int>(v.ints.size());
    return true;
}

// Builds the list once; an empty one is read again at the next request.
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

void load_toolpath_list(gen_value& v, const char* directory) {
    load_list("WZ_TPLIST", lists().toolpaths_built, 2, 10, directory, true, v);
}

void load_batch_list(gen_value& v, const char* directory) {
    load_list("WZ_BALIST", lists().batches_built, 8, 8, directory, true, v);
}

void Get_JZvariable(const char* name, const char* directory, int, gen_value& v) {
    v.Clear();
    if (std::strcmp(name, "WZ_TPLIST") == 0) load_toolpath_list(v, directory);
    else if (std::strcmp(name, "WZ_BALIST") == 0) load_batch_list(v, directory);
}

void load_part_box(const char*) {}
void clear_frame_cache() {}

void load_toolpath_list_variable() {
    // At the creation of the predefined variables a zone without its list is no failure yet.
    gen_value v;
    load_list("WZ_TPLIST", lists().toolpaths_built, 2, 10, gen_state().zone_dir.c_str(), false, v);
}

void reset_keyword_lists() { lists() = KeywordLists(); }
void end_keyword_memory_modes() {}

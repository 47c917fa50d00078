// workzone.num, in the work-zone directory: the zone's identity, which names its temporary
// directory under TVKTMP:
//
//   LINE   CONTENT
//   1      eight lower-case hexadecimal digits, then "\n" (readers drop trailing blanks)
//
// workzone.num, in TVKCONF (else TVKHOME/client/tvkconf): the counter from which identities are
// drawn; its first line holds the last identity given, read as hexadecimal (a line that does not
// parse counts as 0) and rewritten in place as "%08x\n". Processes draw under an exclusive lock
// on the counter file, so two work zones never get the same identity.
#include "foundation/environ.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/catalogues.h"
#include "foundation/cfile.h"
#include "foundation/dirfuns.h"
#include "foundation/expand.h"
#include "foundation/messages.h"
#include "foundation/modstate.h"
#include "foundation/sformat.h"
#include "foundation/tvkerr.h"

namespace {

CataloguePtr environment;
bool loading = false;        // the chain is being read: no second load from inside it
std::string temp_directory;  // worked out once per process
// Values without their trailing blanks; dropped whenever the catalogue changes.
std::unordered_map<std::string, std::string> trimmed_values;

bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

void trim_right(std::string& s) {
    while (!s.empty() && is_blank(s.back())) s.pop_back();
}

void catalogue_changed() { trimmed_values.clear(); }

const char* lookup(const char* section_name_text, const char* key, const std::string& cache_key) {
    if (!environment) {
        // While the first file of the chain is read, conditions see only the process environment.
        if (loading) return nullptr;
        load_environment();
    }
    // A value only changes with the catalogue, which empties the cache: a pointer handed out
    // before stays valid until then. A file being read changes it line by line.
    auto found = trimmed_values.find(cache_key);
    if (found != trimmed_values.end()) {
        if (!loading) return found->second.c_str();
        trimmed_values.erase(found);
    }
    unsigned short section = find_section(environment.get(), section_name_text);
    if (section == kNoSection) return nullptr;
    const char* value = get_message_by_key(environment.get(), section, key);
    if (!value) return nullptr;
    std::string v(value);
    trim_right(v);
    return trimmed_values.emplace(cache_key, std::move(v)).first->second.c_str();
}

// The item text in the catalogue that defines the key, for its origin.
const char* defining_text(const char* section_name_text, const char* key) {
    unsigned short section = find_section(environment.get(), section_name_text);
    if (section == kNoSection) return nullptr;
    size_t key_length = std::strlen(key);
    for (int i = 0; const char* text = get_message(environment.get(), section, i); ++i) {
        const char* eq = std::strchr(text, '=');
        if (!eq) continue;
        const char* begin = text;
        while (begin < eq && is_blank(*begin)) ++begin;
        const char* end = eq;
        while (end > begin && is_blank(end[-1])) --end;
        if (static_cast<size_t>(end - begin) == key_length && std::strncmp(begin, key, key_length) == 0)
            return text;
    }
    return nullptr;
}

int item_origin(std::string& out, const char* section_name_text, const char* key, const char* value) {
    if (message_origin(out, environment.get(), value) == 0) return 0;
    return message_origin(out, environment.get(), defining_text(section_name_text, key));
}

std::string entry_file(const std::string& entry) { return tvk::join_path(entry, "environ.cfg"); }

std::string env_list() {
    std::string list = "?ENV";
    if (tvk::expand_text(list, 384, true) != 0) tvk::report_fatal("Error loading 'environ.cfg' files\n");
    return list;
}

void load_chain_file(const std::string& file, bool mandatory) {
    tvk::report_trace(tvk::sformat("loading configuration file '%s'", file.c_str()).c_str());
    MESSAGE_CATALOGUE* given = environment.get();
    MESSAGE_CATALOGUE* result = load_messages(given, file.c_str());
    if (!given) environment.reset(result);
    catalogue_changed();
    if (!result && mandatory) tvk::report_fatal(tvk::sformat("Error loading '%s'\n", file.c_str()).c_str());
}

void ensure_directory(const std::string& dir) {
    if (path_is_directory(dir.c_str())) return;
    if (make_path_dirs(dir.c_str()) != 0 || !path_is_directory(dir.c_str()))
        tvk::report_fatal(tvk::sformat("Could not create temporary directory '%s'", dir.c_str()).c_str());
}

// An over-long or unreadable path is an error, never taken for a missing file: that would
// draw a new identity over the zone's own.
bool zone_file_exists(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return true;
    if (errno == ENOENT) return false;
    tvk::report_fatal(tvk::sformat("Error opening file '%s' for read access\n", path.c_str()).c_str());
}

std::string read_identity(const std::string& path) {
    tvk::UniqueFile in = tvk::open_file(path.c_str(), "r");
    if (!in) tvk::report_fatal(tvk::sformat("Error opening file '%s' for read access\n", path.c_str()).c_str());
    char line[80];
    bool got = std::fgets(line, sizeof line, in.get()) != nullptr;
    in.reset();
    if (!got) tvk::report_fatal(tvk::sformat("Error reading file '%s'\n", path.c_str()).c_str());
    std::string id(line);
    trim_right(id);
    // The identity names a directory: anything but letters and digits could lead out of TVKTMP.
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            tvk::report_fatal(tvk::sformat("Error reading file '%s'\n", path.c_str()).c_str());
    return id;
}

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);  // also drops the lock
    }
};

std::string draw_identity(const std::string& zone_file) {
    std::string counter = "$TVKCONF/workzone.num";
    int code = tvk::expand_text(counter, 384, true);
    if (code != 0) {
        tvk::report_trace(tvk::sformat("%s expansion error : %d", "$TVKCONF/workzone.num", code).c_str());
        counter = "$TVKHOME/client/tvkconf/workzone.num";
        if (tvk::expand_text(counter, 384, true) != 0) tvk::report_fatal("TVKHOME is not defined\n");
    }
    FdCloser file{::open(counter.c_str(), O_RDWR)};
    if (file.fd < 0) tvk::report_fatal(tvk::sformat("Error reading '%s' file\n", counter.c_str()).c_str());
    while (::flock(file.fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // Another process of the same zone may have drawn its identity while we waited.
    if (zone_file_exists(zone_file)) return read_identity(zone_file);

    char line[80] = {};
    ssize_t n = ::pread(file.fd, line, sizeof line - 1, 0);
    if (n <= 0) tvk::report_fatal(tvk::sformat("Error reading '%s' file\n", counter.c_str()).c_str());
    line[n] = '\0';
    if (char* nl = std::strchr(line, '\n')) *nl = '\0';
    unsigned int last = 0;
    if (std::sscanf(line, "%x", &last) != 1) last = 0;
    std::string id = tvk::sformat("%08x", last + 1);
    std::string text = id + "\n";
    if (::pwrite(file.fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        tvk::report_fatal(tvk::sformat("Error reading '%s' file\n", counter.c_str()).c_str());

    tvk::UniqueFile out = tvk::open_file(zone_file.c_str(), "w");
    bool ok = out && std::fputs(text.c_str(), out.get()) >= 0;
    if (out) ok = tvk::close_file(out) && ok;
    if (!ok) tvk::report_fatal(tvk::sformat("Error creating '%s' file\n", zone_file.c_str()).c_str());
    return id;
}

// A variable set in the process environment to blanks only: "" does not name a directory.
bool set_but_blank(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return false;
    while (*value && is_blank(*value)) ++value;
    return *value == '\0';
}

// The work zone and the temporary directory name where every file of a run goes: an empty one
// would put them at the root of the file system. Whoever reads either stops before writing.
void refuse_blank_zone() {
    if (set_but_blank("TVKZONE")) tvk::report_fatal("TVKZONE is empty: no work zone\n");
}
void refuse_blank_temporary() {
    if (set_but_blank("TVKTMPDIR")) tvk::report_fatal("TVKTMPDIR is empty: no temporary directory\n");
}

const char* work_out_temp_directory() {
    refuse_blank_zone();
    refuse_blank_temporary();
    if (const char* dir = std::getenv("TVKTMPDIR")) return dir;
    if (!temp_directory.empty()) {
        ensure_directory(temp_directory);
        return temp_directory.c_str();
    }
    std::string zone_file = "$TVKZONE/workzone.num";
    if (tvk::expand_text(zone_file, 384, true) != 0) tvk::report_fatal("TVKZONE is not defined\n");
    std::string id = zone_file_exists(zone_file) ? read_identity(zone_file) : draw_identity(zone_file);
    std::string base = "$TVKTMP";
    if (tvk::expand_text(base, 384, true) == 0 && base.find_first_not_of(' ') == std::string::npos)
        tvk::report_fatal("TVKTMP is empty: no temporary directory\n");
    std::string dir = "$TVKTMP/" + id;
    if (tvk::expand_text(dir, 384, true) != 0) return nullptr;
    trim_right(dir);
    ensure_directory(dir);
    temp_directory = dir;
    return temp_directory.c_str();
}

// Restores a switch when the chain is read, also when a fatal report unwinds it.
struct ChainGuard {
    int trace = set_trace(0);
    int mode = -1;
    bool done = false;
    ChainGuard() { loading = true; }
    ~ChainGuard() {
        // A chain cut short by a stop is not kept half-read.
        if (!done) environment.reset();
        catalogue_changed();
        if (mode >= 0) set_parameter_mode(mode);
        set_trace(trace);
        loading = false;
    }
};

int store_catalogue(MESSAGE_CATALOGUE* catalogue, const char* name) {
    if (!name) return -1;
    std::string path(name);
    int code = tvk::expand_text(path, 512, true);
    if (code != 0) return code;
    return store_messages(catalogue, path.c_str());
}

}  // namespace

const char* Wgetenv(const char* name) {
    if (!name) return nullptr;
    if (std::strcmp(name, "TMP") == 0) return work_out_temp_directory();
    if (std::strcmp(name, "TVKZONE") == 0) refuse_blank_zone();
    if (std::strcmp(name, "TVKTMPDIR") == 0) refuse_blank_temporary();
    if (const char* value = std::getenv(name)) return value;
    return lookup("var", name, std::string("var:") + name);
}

const char* get_path_list(const char* x) {
    if (!x) return nullptr;
    if (const char* value = std::getenv((std::string(x) + "PATH").c_str())) return value;
    return lookup("path", x, std::string("path:") + x);
}

int env_origin(std::string& out, const char* name, const char* value) {
    out.clear();
    if (!name) return -1;
    if (std::strcmp(name, "TMP") == 0 && std::getenv("TVKTMPDIR")) {
        out = "from environment variable TVKTMPDIR";
        return 0;
    }
    // The process variable TMP is never the temporary directory.
    if (std::strcmp(name, "TMP") != 0 && std::getenv(name)) {
        out = "from environment";
        return 0;
    }
    return item_origin(out, "var", name, value);
}

int path_origin(std::string& out, const char* x, const char* value) {
    out.clear();
    if (!x) return -1;
    std::string variable = std::string(x) + "PATH";
    if (std::getenv(variable.c_str())) {
        out = tvk::sformat("from environment '%s'", variable.c_str());
        return 0;
    }
    return item_origin(out, "path", x, value);
}

void load_environment() {
    tvk::report_trace("LOADING ENVIRONMENT FILES ....");
    {
        ChainGuard guard;
        environment.reset();
        catalogue_changed();
        const char* home_value = std::getenv("TVKHOME");
        if (!home_value)
            tvk::report_fatal(tvk::sformat("The environment variable '%s' is not defined\n", "TVKHOME").c_str());
        std::string home(home_value);
        if (!home.empty() && (home.back() == '/' || home.back() == '\\')) home.pop_back();
        std::string first = tvk::normalise_path(home + "/config/environ.cfg");
        load_chain_file(first, true);

        // Stored configuration files may test these.
        guard.mode = set_parameter_mode(0);
        unsigned short var = find_section(environment.get(), "var");
        if (var != kNoSection) {
            catalogue_set(environment.get(), var, "WINDOWS = 1");
            catalogue_set(environment.get(), var, "PC = 1");
            catalogue_changed();
        }
        set_parameter_mode(guard.mode);
        guard.mode = -1;

        // The ENV directories from the last to the first, so that the first has the last word.
        std::vector<std::string> entries = tvk::path_list_entries(env_list());
        std::string second;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            std::string file = entry_file(*it);
            if (file == first) continue;
            load_chain_file(file, true);
            second = file;
            break;
        }
        if (!second.empty()) {
            // The file just loaded may have changed the list.
            entries = tvk::path_list_entries(env_list());
            int from = static_cast<int>(entries.size()) - 1;
            while (from >= 0) {
                std::string file = entry_file(entries[from]);
                if (file != first && file != second) break;
                --from;
            }
            for (int k = from; k >= 0; --k) load_chain_file(entry_file(entries[k]), false);
        }
        guard.done = true;
    }
    tvk::report_trace("LOADING ENVIRONMENT FILES ....done.");
}

int free_environment() {
    environment.reset();
    catalogue_changed();
    return 0;
}

void reset_temp_directory() { temp_directory.clear(); }

int Wputenv(const char* name, const char* value) {
    if (!environment || !name || !value) return -1;
    unsigned short var = find_section(environment.get(), "var");
    int result = catalogue_set(environment.get(), var, tvk::sformat("%s=%s", name, value).c_str());
    catalogue_changed();
    if (result != 0) return result;
    const char* variable = std::strcmp(name, "TMP") == 0 ? "TVKTMPDIR" : name;
    if (!std::getenv(variable)) return 0;
    if (::setenv(variable, value, 1) != 0) return -1;
    std::string expanded = std::string("$") + name;
    if (tvk::expand_text(expanded, 512, false) != 0)
        tvk::report_error(tvk::sformat("Wputenv : error changing the value of %s", variable).c_str());
    return ::setenv(variable, expanded.c_str(), 1) == 0 ? 0 : -1;
}

int Wputpath(const char* x, const char* value) {
    if (!environment || !x || !value) return -1;
    unsigned short path = find_section(environment.get(), "path");
    int result = catalogue_set(environment.get(), path, tvk::sformat("%s=%s", x, value).c_str());
    catalogue_changed();
    if (result != 0) return result;
    std::string variable = std::string(x) + "PATH";
    ::unsetenv(variable.c_str());
    std::string list = std::string("?") + x;
    if (tvk::expand_text(list, 512, false) != 0) {
        tvk::report_error(tvk::sformat("Wputpath : error changing the value of %s", variable.c_str()).c_str());
        return -1;
    }
    return ::setenv(variable.c_str(), list.c_str(), 1) == 0 ? 0 : -1;
}

void Wputenv_f(const char* name, int name_length, const char* value, int value_length, int& result) {
    if (name_length < 0 || value_length < 0 || name_length > 511 || value_length > 511) {
        result = tvk::kOverrun;
        return;
    }
    std::string n(name, static_cast<size_t>(name_length));
    std::string v(value, static_cast<size_t>(value_length));
    trim_right(n);
    trim_right(v);
    result = Wputenv(n.c_str(), v.c_str());
}

int config_set(const char* section, const char* key, const char* value) {
    MESSAGE_CATALOGUE* config = configuration_catalogue();
    if (!config || !key || !value) return -1;
    unsigned short s = find_section(config, section);
    if (s == kNoSection) return -1;
    return catalogue_set(config, s, tvk::sformat("%s=%s", key, value).c_str());
}

int store_config_file(const char* name) { return store_catalogue(configuration_catalogue(), name); }

int store_environment_file(const char* name) { return store_catalogue(environment.get(), name); }

void reset_environment() {
    free_environment();
    reset_temp_directory();
    loading = false;
}

const bool state_registered =
    tvk::register_module_state("foundation/environ", reset_environment, tvk::ResetOrder::settings);

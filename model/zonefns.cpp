/*
 * Joins directories and names into paths, and on that basis tests whether a directory is a work
 * zone, copies or deletes a toolpath's numbered files, and reads or writes small text files.
 * Copying and deleting a whole set both take their files from toolpath_files, so the two agree on
 * what belongs to a number. Deleting by extension builds each name itself and lists nothing. The
 * reactivation flag has no file of its own: it goes through zone_record_read and
 * zone_record_write.
 */
#include "model/zonefns.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "foundation/cfile.h"
#include "foundation/crenom.h"
#include "foundation/dirfuns.h"
#include "foundation/sformat.h"
#include "foundation/tvkerr.h"
#include "helpers/filefns.h"
#include "model/zonerec.h"

namespace {

constexpr int kReactivationRecord = 33;

// The files of the directory that belong to exactly the toolpath number, as (path, extension):
// the pattern outil5.* also lists outil5.1.res, which is toolpath 10005. Its lock file is none of
// them: it belongs to whoever holds it (a save copying the files, a program writing the journal).
std::vector<std::pair<std::string, std::string>> toolpath_files(const char* directory, int number) {
    const std::string base = tool_file_name(number, "");
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& path : tvk::list_directory(zone_path(directory, (base + ".*").c_str()))) {
        const char* name = path_name_part(path.c_str());
        // The length test keeps the cut at base.size() below inside the name.
        if (tool_number_from_name(name) != number || std::strlen(name) < base.size()) continue;
        if (std::string_view(name).ends_with(".lck")) continue;
        // The base carries no dot, so the extension keeps its own: outil5.res gives ".res", ready
        // to be appended to another number's base.
        files.emplace_back(path, name + base.size());
    }
    return files;
}

}  // namespace

std::string zone_path(const char* directory, const char* name) {
    std::string path = directory ? directory : "";
    // An empty directory adds no separator, since "/name" would point at the root instead of the
    // current directory.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + (name ? name : "");
}

int workzone_is_valid(const char* directory) {
    if (!directory || !*directory) return 0;
    tvk::UniqueFile f = tvk::open_file(zone_path(directory, "workzone.dat").c_str(), "r");
    if (!f) return 0;
    char line[200] = "";
    int first = 0;
    // Only the leading integer counts, so "1 abc" passes as 1. A first line of 0, an empty file or
    // a missing zone.inf all give 2.
    const bool one = std::fgets(line, sizeof line, f.get()) && std::sscanf(line, "%d", &first) == 1 && first == 1;
    return one && file_exists(zone_path(directory, "zone.inf").c_str()) ? 1 : 2;
}

int write_two_line_file(const char* directory, int mode, const char* text, const char* file_name,
                        const char* mode1_text, const char* mode2_text) {
    const char* first = mode == 1 ? mode1_text : mode == 2 ? mode2_text : "??";
    tvk::UniqueFile f = tvk::open_file(zone_path(directory, file_name).c_str(), "w");
    if (!f) return -1;
    const bool written = std::fprintf(f.get(), "%s\n%s", first ? first : "", text ? text : "") >= 0;
    // Buffered text may fail to reach the disk only at the close, so the result of the close
    // decides as well.
    return tvk::close_file(f) && written ? 0 : -1;
}

int copy_toolpath_files(const char* source_dir, int number, const char* destination_dir, int new_number,
                        int* failures) {
    int count = 0;
    int failed = 0;
    // The list is complete before the first copy, so copies made into the same directory are not
    // picked up by this loop.
    for (const auto& [path, extension] : toolpath_files(source_dir, number)) {
        const std::string target = zone_path(destination_dir, tool_file_name(new_number, extension.c_str()));
        if (file_exists(target.c_str())) file_delete(target.c_str());
        if (file_copy(path.c_str(), target.c_str()) == 0) ++count;
        else ++failed;
    }
    if (failures) *failures = failed;
    return count;
}

int delete_toolpath_files(const char* directory, int number) {
    // Without this test the pattern would be relative to the current directory and the deletion
    // would happen there.
    if (!directory || !*directory) return -1;
    int count = 0;
    for (const auto& file : toolpath_files(directory, number))
        if (file_delete(file.first.c_str()) == 0) ++count;
    return count;
}

int delete_toolpath_extensions(const char* directory, int number, const char* extensions) {
    if (!extensions) return -1;
    int count = 0;
    const std::string list = extensions;
    std::size_t at = 0;
    while ((at = list.find_first_not_of(" ;", at)) != std::string::npos) {
        // For the last word end is npos: substr then takes the rest, and the next search from npos
        // ends the loop.
        const std::size_t end = list.find_first_of(" ;", at);
        const std::string extension = list.substr(at, end - at);
        at = end;
        const std::string path = zone_path(directory, tool_file_name(number, extension.c_str()));
        if (file_exists(path.c_str()) && file_delete(path.c_str()) == 0) ++count;
    }
    return count;
}

int read_lines(const char* path, std::vector<std::string>& lines) {
    lines.clear();
    if (!path || !*path) return -1;
    tvk::UniqueFile f = tvk::open_file(path, "r");
    if (!f) return -2;
    std::string line;
    int c;
    do {
        c = std::fgetc(f.get());
        if (c != EOF && c != '\n') {
            // Tested before the character is added: 1024 characters pass, the 1025th is refused.
            // Trailing blanks and a carriage return count too, as they are trimmed only at the
            // line end.
            if (line.size() == kReadLineMax) {
                tvk::report_error(
                    tvk::sformat("A line of %s is longer than %zu characters.", path, kReadLineMax).c_str());
                lines.clear();
                return tvk::kTooLong;
            }
            line += static_cast<char>(c);
            continue;
        }
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.pop_back();
        // End of file takes this path as well, so a last line without a line end is kept.
        if (!line.empty()) lines.push_back(line);
        line.clear();
    } while (c != EOF);
    return static_cast<int>(lines.size());
}

int path_is_absolute(const char* path) {
    if (!path || !*path) return 0;
    return path[0] == '/' || path[0] == '\\' || path[1] == ':' ? 1 : 0;
}

const char* join_path_if_relative(const char* directory, const char* name) {
    static std::string joined;
    // The new text is built before it is assigned, so the result of an earlier call may be passed
    // in as an argument.
    joined = path_is_absolute(name) ? std::string(name) : zone_path(directory, name);
    return joined.c_str();
}

int write_complete_reactivation(int flag) {
    char text[1025] = "";
    int at = zone_record_read(0, kReactivationRecord, text, sizeof text);
    // Only the position found matters, not the text read: above 0 that record is rewritten,
    // otherwise -1 adds one.
    const int status = zone_record_write(at > 0 ? at : -1, kReactivationRecord,
                                         tvk::sformat("%d complete_reactivation:", flag ? 1 : 0).c_str());
    return status < 0 ? status : 0;
}

int read_complete_reactivation() {
    char text[1025] = "";
    if (zone_record_read(0, kReactivationRecord, text, sizeof text) <= 0) return 0;
    return std::atoi(text) != 0 ? 1 : 0;
}

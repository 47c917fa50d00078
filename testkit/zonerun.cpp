/*
 * Gives a test a private installation tree under one root, the environment that points the
 * programs at it, and the path of a zone's temporary folder there. The layout has to be made
 * first, since the environment only names its paths.
 */
#include "testkit/zonerun.h"

#include <cstdlib>
#include <filesystem>

#include "testkit/testkit.h"

namespace testkit {

namespace fs = std::filesystem;

void lay_out_installation(const std::string& root) {
    fs::create_directories(root);
    // Links are copied as links rather than followed. No overwrite option is given, so a root that
    // already holds these files makes the copy throw.
    fs::copy(fs::path(binary_dir()) / "install", fs::path(root) / "install",
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

std::map<std::string, std::optional<std::string>> zone_env(const std::string& root) {
    const char* path = std::getenv("PATH");
    std::map<std::string, std::optional<std::string>> env{
        {"TVKHOME", root + "/install"}, {"TVKBIN", root + "/install/bin"}, {"TVKTMP", root + "/tmp"},
        {"PATH", root + "/install/bin:" + (path ? path : "")}};
    for (const char* name : {"TVKZONE", "TVKTMPDIR", "TVKCONF", "ENVPATH", "EXEPATH", "PROCDATAPATH", "TVKLANG",
                             "TXTPATH", "TVKUNITS", "TVKNULL", "TVKDEBUG"})
        env[name] = std::nullopt;
    return env;
}

std::string zone_temp_dir(const std::string& root, const std::string& zone) {
    const std::string num = zone + "/workzone.num";
    if (!fs::exists(num)) return {};
    // Only the first eight characters count, so a line end after them does not get into the path.
    const std::string id = read_file(num).substr(0, 8);
    return root + "/tmp/" + id;
}

}  // namespace testkit

/*
 * Builds a directory holding an installation and a temporary directory, then runs programs in it
 * with an environment made afresh for each call. The Chain constructor must come first, because
 * make_zone and run start programs from the installation it lays out. A zone is made once by
 * make_zone and computed by later calls to run under the same name. The example functions supply
 * the part files and options for make_zone.
 */
#include "testkit/chainzone.h"

#include "testkit/stlfile.h"
#include "testkit/zonerun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testkit {

namespace fs = std::filesystem;

std::map<std::string, std::optional<std::string>> chain_env(const std::string& dir, const std::string& zone) {
    // The layout of zone_env, with one temporary directory that the tests read.
    auto env = zone_env(dir);
    env["TVKTMPDIR"] = dir + "/tmp";
    // TVKTMP gets no value here, so that TVKTMPDIR alone names the temporary directory.
    env["TVKTMP"] = std::nullopt;
    env["TVKZONE"] = zone;
    return env;
}

Chain::Chain(const TempDir& dir) : dir_(dir.str()) {
    lay_out_installation(dir_);
    fs::create_directories(dir_ + "/tmp");
}

ProgramResult Chain::make_zone(const std::string& part, const std::string& name,
                                        const std::vector<std::string>& options) const {
    std::vector<std::string> args{part, zone(name)};
    // The options follow the part and the zone path, in the order given.
    args.insert(args.end(), options.begin(), options.end());
    return run_program(dir_ + "/install/bin/zmkzone", args, dir_, chain_env(dir_, zone(name)));
}

ProgramResult Chain::run(const std::string& name, const std::string& line,
                                  const std::map<std::string, std::optional<std::string>>& extra) const {
    auto env = chain_env(dir_, zone(name));
    // Extra variables go in last, so they override those of chain_env, and a nullopt replaces a
    // value set there.
    for (const auto& [k, v] : extra) env[k] = v;
    std::vector<std::string> args{"/C"};
    std::istringstream words(line);
    // Words are cut at white space and quotes mean nothing: a line "a b" gives the arguments "/C",
    // "a" and "b".
    for (std::string w; words >> w;) args.push_back(w);
    return run_program(dir_ + "/install/bin/cmd", args, zone(name), env);
}

std::vector<ChainExample> chain_examples() {
    std::vector<ChainExample> out;
    std::ifstream in(source_dir() + "/examples/parts/zones");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        ChainExample e;
        // A line with fewer than two words is skipped without an error.
        if (!(words >> e.name >> e.part)) continue;
        for (std::string w; words >> w;) e.options.push_back(w);
        out.push_back(e);
    }
    return out;
}

std::string example_part(const ChainExample& e, const std::string& dir) {
    fs::create_directories(dir + "/parts");
    const std::string generated = dir + "/parts/" + e.part;
    // zpartgen refuses a name it does not make: that part is a shared one.
    run_program(binary_dir() + "/install/bin/zpartgen", {fs::path(e.part).stem().string(), generated}, dir, {});
    // The program's exit code is not looked at: the presence of the file decides, so a part left
    // in this directory by an earlier call counts as well.
    if (fs::exists(generated)) return generated;
    const std::string shared = example_parts_dir();
    if (!shared.empty() && fs::exists(shared + "/" + e.part)) return shared + "/" + e.part;
    return {};
}

}  // namespace testkit

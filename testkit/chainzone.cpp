#include "testkit/chainzone.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testkit {

namespace fs = std::filesystem;

std::map<std::string, std::optional<std::string>> chain_env(const std::string& dir, const std::string& zone) {
    const char* path = std::getenv("PATH");
    return {{"TVKHOME", dir + "/install"}, {"TVKBIN", dir + "/bin"}, {"TVKTMPDIR", dir + "/tmp"},
            {"TVKZONE", zone}, {"PATH", dir + "/bin:" + (path ? path : "")}, {"TVKTMP", std::nullopt},
            {"TVKCONF", std::nullopt}, {"ENVPATH", std::nullopt}, {"TVKLANG", std::nullopt},
            {"TXTPATH", std::nullopt}, {"TVKUNITS", std::nullopt}, {"TVKNULL", std::nullopt}};
}

Chain::Chain(const TempDir& dir) : dir_(dir.str()) {
    fs::create_directories(dir_ + "/bin");
    fs::create_directories(dir_ + "/tmp");
    for (const char* p : {"tools/cmd", "tools/shellrun01", "tools/zprep", "tools/zmkzone", "calc/zrough/zrough",
                          "programs/plungemill/plungemill"})
        fs::create_symlink(built_program(p), dir_ + "/bin/" + fs::path(p).filename().string());
    fs::copy(source_dir() + "/install", dir_ + "/install", fs::copy_options::recursive);
}

ProgramResult Chain::make_zone(const std::string& part, const std::string& name,
                                        const std::vector<std::string>& options) const {
    std::vector<std::string> args{part, zone(name)};
    args.insert(args.end(), options.begin(), options.end());
    return run_program(dir_ + "/bin/zmkzone", args, dir_, chain_env(dir_, zone(name)));
}

ProgramResult Chain::run(const std::string& name, const std::string& line,
                                  const std::map<std::string, std::optional<std::string>>& extra) const {
    auto env = chain_env(dir_, zone(name));
    for (const auto& [k, v] : extra) env[k] = v;
    std::vector<std::string> args{"/C"};
    std::istringstream words(line);
    for (std::string w; words >> w;) args.push_back(w);
    return run_program(dir_ + "/bin/cmd", args, zone(name), env);
}

std::vector<ChainExample> chain_examples() {
    std::vector<ChainExample> out;
    std::ifstream in(source_dir() + "/examples/parts/zones");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        ChainExample e;
        if (!(words >> e.name >> e.part)) continue;
        for (std::string w; words >> w;) e.options.push_back(w);
        out.push_back(e);
    }
    return out;
}

}  // namespace testkit

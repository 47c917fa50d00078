/*
 * Prepares a directory for one run of the roughing program, runs it there, and collects what it
 * left as a map that can be compared between runs. The three functions share only the directory's
 * path and are meant to be called in that order.
 */
#include "testkit/zroughrun.h"

#include <filesystem>

#include "testkit/testkit.h"

namespace testkit {

namespace fs = std::filesystem;

void lay_out_rough_run(const std::string& dir,
                       const std::function<void(const std::string&, const std::string&, const std::string&)>& write) {
    fs::create_directories(dir);
    fs::copy(fs::path(source_dir()) / "install", fs::path(dir) / "install", fs::copy_options::recursive);
    // None of these three folders has been created at this point; the callback only receives their
    // paths.
    write(dir + "/tmp", dir + "/zone", dir + "/expected");
    write_file(dir + "/zone/outil7.zma", " 5.0\n");
}

ProgramResult run_zrough_in(const std::string& dir, bool reference_loops) {
    // The two modes differ in a single variable, ZROUGH_REFERENCE_LOOPS, so a difference between
    // their results comes from the choice of loops.
    return run_program(built_program("calc/zrough/zrough"), {}, dir + "/zone",
                       {{"TVKHOME", dir + "/install"}, {"TVKZONE", dir + "/zone"}, {"TVKTMPDIR", dir + "/tmp"},
                        {"TVKTMP", std::nullopt}, {"TVKCONF", std::nullopt}, {"ENVPATH", std::nullopt},
                        {"TVKLANG", std::nullopt}, {"TXTPATH", std::nullopt}, {"TVKUNITS", std::nullopt},
                        {"TVKNULL", std::nullopt},
                        {"ZROUGH_REFERENCE_LOOPS", reference_loops ? std::optional<std::string>("1") : std::nullopt}});
}

std::map<std::string, std::string> rough_run_files(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const char* sub : {"zone", "tmp"}) {
        const fs::path root = fs::path(dir) / sub;
        // A folder that is absent adds no entries, where the iterator would throw.
        if (!fs::exists(root)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file())
                files[fs::relative(e.path(), dir).generic_string()] = read_file(e.path().string());
    }
    // The keys are relative to the run's directory and sorted, so the maps of two runs in
    // different directories can be compared directly.
    return files;
}

}  // namespace testkit

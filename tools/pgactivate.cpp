// pgactivate: the activation of the part geometry of the work zone $TVKZONE (pgactiv.prc runs it).
// The part base is made anew: the one the zone holds is removed, then each geometry file of the part
// geometry goes through the converter its format's entry of the configuration section "Import" names
// (stlimport for STL), which reads the file the user gave (else the working path), and the file's
// state is written into its record of zone.inf: executing from the start, then calculated, or in
// error when its format names no converter or the converter fails.
// A complete activation clears the zone's complete-reactivation flag.
// Exit status: 0 every file activated, 1 one of them in error, 2 the part geometry cannot be read.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/expand.h"
#include "foundation/wsystem.h"
#include "model/cfgdbase.h"
#include "model/partgeom.h"
#include "model/status.h"
#include "model/zonefns.h"
#include "tools/stlpart.h"

namespace {

[[noreturn]] void refuse(const std::string& text) {
    std::fprintf(stderr, "pgactivate: %s\n", text.c_str());
    std::exit(2);
}

// The converter's exit status on the file, or -1 when it names none.
int convert(const ZPGFILE& file) {
    std::string program = file.Converter();
    if (program.empty()) {
        std::fprintf(stderr, "pgactivate: %s: no converter of this installation reads its format (%d)\n",
                     file.Name(), file.format);
        return -1;
    }
    if (program.find('/') == std::string::npos)
        if (auto found = tvk::installation_lookup().find("?EXE/" + program + ".exe")) program = *found;
    // The converter reads the file the user gave; the working path names the native file the
    // import stands for, which a zone holds only where its copy was put there.
    std::string path;
    for (const char* given : {file.Name(), file.SourcePath()}) {
        path = given;
        if (tvk::expand_text(path, 384, true) != 0) {
            std::fprintf(stderr, "pgactivate: %s: the path cannot be expanded\n", given);
            return -1;
        }
        // A path of the record without a folder is the zone's own file.
        if (!path.empty() && path[0] != '/') path = zone_path(std::getenv("TVKZONE"), path.c_str());
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) break;
    }
    return tvk::run_and_wait({program, path});
}

}  // namespace

int main(int argc, char**) {
    if (argc != 1) refuse("usage: pgactivate");
    const char* zone = std::getenv("TVKZONE");
    if (!zone || !*zone) refuse("TVKZONE does not name the work zone");
    if (zcfg_dbase().Load("menu97.cfg") != 0) refuse("cannot read menu97.cfg of the installation (TVKHOME)");
    ZPARTGM geometry;
    if (geometry.Load() != 0) refuse(std::string("the part geometry of ") + zone + " cannot be read");
    if (geometry.files.Files().empty()) refuse("the part geometry has no geometry file");
    for (const auto& file : geometry.files.Files()) file->StoreCalcStatus(WS_CALCULATING);
    if (const std::string error = tvk::remove_stl_part_base(); !error.empty()) {
        for (const auto& file : geometry.files.Files()) file->StoreCalcStatus(WS_CALCERROR);
        refuse(error);
    }
    int failed = 0;
    for (const auto& file : geometry.files.Files()) {
        const int status = convert(*file);
        if (status != 0) {
            if (status > 0) std::fprintf(stderr, "pgactivate: %s: the converter failed (%d)\n", file->Name(), status);
            ++failed;
        }
        file->StoreCalcStatus(status == 0 ? WS_CALCULATED : WS_CALCERROR);
    }
    if (failed) return 1;
    geometry.complete_reactivation = 0;
    geometry.StoreCalcStatus(WS_CALCULATED);
    return 0;
}

// Fuzz target: the language text tables texte and textg read from the TXT path, every entry looked at.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/streams.h"
#include "testkit/fuzz/fuzzfile.h"
#include "zonefiles/litext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzkit::quiet_hooks();
    const std::string& dir = fuzzkit::worker_dir();
    for (const char* file : {"texte.fz", "textg.fz"}) fuzzkit::write_worker_file(file, data, size);
    ::setenv("TVKLANG", "fz", 1);
    ::setenv("TXTPATH", dir.c_str(), 1);
    try {
        for (int k = 0; k <= 401; ++k) {
            // Every caller takes 70 columns of an entry.
            if (tvk::texte_entry(k).text.size() != 70 || tvk::textg_entry(k).text.size() != 70) __builtin_trap();
        }
    } catch (const fuzzkit::Fatal&) {
    } catch (const tvk::ProgramStop&) {
    }
    tvk::reset_language_texts();
    tvk::stream_table_reset();
    return 0;
}

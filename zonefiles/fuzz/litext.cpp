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
    char name[] = "/tmp/tvkfuzz.XXXXXX";
    if (!::mkdtemp(name)) return 0;
    const std::string dir = name;
    for (const char* file : {"/texte.fz", "/textg.fz"}) {
        if (std::FILE* f = std::fopen((dir + file).c_str(), "wb")) {
            if (size > 0) std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
    }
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
    std::filesystem::remove_all(dir);
    return 0;
}

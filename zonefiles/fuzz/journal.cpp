// Fuzz target: a toolpath journal outil<N>.inf read through the information-file engine, key by key
// and as a memory image.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "testkit/fuzz/fuzzfile.h"
#include "zonefiles/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzkit::quiet_hooks();
    // A directory of its own for each input, for the journal and its lock.
    char name[] = "/tmp/tvkfuzz.XXXXXX";
    if (!::mkdtemp(name)) return 0;
    const std::string dir = name, path = dir + "/outil1.inf";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    try {
        journal_set_dir(dir.c_str());
        std::array<char, 80> text{};
        for (int code : {0, 5, 41, 101, 102, 103, 104, 105, 106}) {
            int rec = 0;
            journal_get(1, rec, code, text.data(), static_cast<int>(text.size()));
        }
        int err = 0;
        journal_load(1, err);
        if (err == 0) {
            int rec = 0;
            journal_mem_get(rec, 41, text.data(), static_cast<int>(text.size()));
        }
    } catch (const fuzzkit::Fatal&) {
    } catch (const tvk::ProgramStop&) {
    }
    tvk::journal_reset();
    std::remove(path.c_str());
    std::remove((dir + "/outil1.lck").c_str());
    ::rmdir(dir.c_str());
    return 0;
}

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
    // The worker's directory holds the journal and its lock.
    fuzzkit::clear_worker_dir();
    const std::string dir = fuzzkit::worker_dir();
    fuzzkit::write_worker_file("outil1.inf", data, size);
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
    return 0;
}

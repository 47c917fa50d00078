// Fuzz target: a work zone's list file workzone.dat loaded into an item list; every item that
// loads must write a line that reads back as the same line.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/zonerec.h"
#include "model/zwzlist.h"
#include "testkit/fuzz/fuzzfile.h"
#include "zonefiles/journal.h"
#include "zonefiles/zone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzkit::quiet_hooks();
    // The worker's directory is the zone: the list file and whatever the items look for.
    fuzzkit::clear_worker_dir();
    const std::string dir = fuzzkit::worker_dir() + "/";
    fuzzkit::write_worker_file("workzone.dat", data, size);
    try {
        zone_set_dir(fuzzkit::worker_dir().c_str());
        ZWZ_LIST list;
        list.Load(dir.c_str(), nullptr);
        for (const ZWZ_ITEM* item = list.First(); item; item = item->Next()) {
            const std::string line = item->Write();
            ZWZ_ITEM again(nullptr, 0, 1);
            if (again.Read(line.c_str(), dir.c_str()) != 0 || line != again.Write()) std::abort();
        }
    } catch (const fuzzkit::Fatal&) {
    } catch (const tvk::ProgramStop&) {
    }
    tvk::zone_reset();
    tvk::journal_reset();
    zone_reset_dir();
    return 0;
}

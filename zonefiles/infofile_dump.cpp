// The debug print of a memory image.

#include <cstdio>

#include "zonefiles/infofile_engine.h"

namespace tvk {

// Prints one line per image entry, numbered from 1 as the records are in the file. Deleted and
// opaque entries are sorted out first, because their code may be -1 and must not reach the key
// table. Codes below 100 are text lines and print as two digits, so code 5 shows as '05'; higher
// codes print by the shape of their key.
void InfoEngine::dump() const {
    std::printf("\n%s.inf : %d records\n\n", image_name_.label.c_str(), static_cast<int>(image_.size()));
    for (std::size_t i = 0; i < image_.size(); ++i) {
        const InfoEntry& e = image_[i];
        int n = static_cast<int>(i) + 1;
        if (e.deleted || e.opaque) {
            if (e.opaque)
                std::printf("[%3d] '%s' (%d)\n", n, "??", e.code);
            else if (e.capacity == 0) std::printf("[%3d]  --  : -\n", n);
            else std::printf("[%3d]  --  : (%d bytes)\n", n, e.capacity);
            continue;
        }
        if (e.code < 100) {
            std::printf("[%3d] '%.2d' : %s\n", n, e.code, e.value.c_str());
            continue;
        }
        // Code 103 is position 3 of the key table. A plunge point has no case below and prints its
        // code instead of its values.
        const InfoKey& key = kind_.keys[static_cast<std::size_t>(e.code - 100)];
        switch (key.shape) {
        case InfoShape::kText: std::printf("[%3d] '%s' : %s\n", n, key.key, e.value.c_str()); break;
        case InfoShape::kPair: std::printf("[%3d] '%s' : %d %d\n", n, key.key, int_at(e.value, 0), int_at(e.value, 1)); break;
        case InfoShape::kInt: std::printf("[%3d] '%s' : %d\n", n, key.key, int_at(e.value, 0)); break;
        case InfoShape::kReal:
            std::printf("[%3d] '%s' : %.4f\n", n, key.key, static_cast<double>(float_at(e.value, 0)));
            break;
        default: std::printf("[%3d] '%s' (%d)\n", n, "??", e.code); break;
        }
    }
}

}  // namespace tvk

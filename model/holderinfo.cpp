/*
 * Moves a toolpath's holder between the object, the journal and the .hld file of the zone. A
 * holder is either a named file or a plain radius, and use_holder_radius_ tells which. Load
 * prefers the name in the journal and turns to the radius only without a usable one; Save stores
 * the form the flag selects.
 */
#include "model/holderinfo.h"

#include <cstdio>
#include <cstring>

#include "foundation/cfile.h"
#include "foundation/crenom.h"
#include "foundation/dirfuns.h"
#include "foundation/sformat.h"
#include "foundation/tvkerr.h"
#include "helpers/filefns.h"
#include "model/zonefns.h"
#include "model/zonerec.h"
#include "zonefiles/holder.h"

namespace {

// The journal's text line that names the holder file.
constexpr int kHolderNameLine = 9;

}  // namespace

void HOLDER_INFO::Clear() {
    data_ = HOLDER_DATA{};
    use_holder_radius_ = 0;
    holder_radius_ = 0.0f;
    holder_file_.clear();
}

int HOLDER_INFO::SetHolderFile(const char* name) {
    return set_bounded_text(holder_file_, name, kFileNameSize, "holder file name");
}

int HOLDER_INFO::Load(int number) {
    char name[kFileNameSize] = "";
    if (zone_toolpath_record_read(number, 0, kHolderNameLine, name, sizeof name) > 0 && name[0] &&
        SetHolderFile(name) == 0) {
        use_holder_radius_ = 0;
        return 0;
    }
    float radius = 0.0f, height = 0.0f;
    if (tvk::holder_dimensions(number, radius, height, 1.0f) == 1) {
        holder_radius_ = radius;
        use_holder_radius_ = 1;
        return 0;
    }
    use_holder_radius_ = 0;
    return -1;
}

int HOLDER_INFO::Save(int number, const char* zone_dir) const {
    const std::string path = zone_path(zone_dir, tool_file_name(number, ".hld"));
    // Removed first in all cases: Load looks at the name before the radius, so a name left behind
    // would hide a radius saved now.
    zone_toolpath_record_delete(number, 0, kHolderNameLine);
    // Without a collision check, a file that is already missing counts as success.
    if (Mode() == 0) return file_exists(path.c_str()) && file_delete(path.c_str()) != 0 ? -1 : 0;
    if (use_holder_radius_) {
        tvk::UniqueFile f = tvk::open_file(path.c_str(), "w");
        // One decimal is kept, so a radius of 12.34 is stored as "#2 12.3 100.0" and loads as
        // 12.3.
        const bool written = f && std::fprintf(f.get(), "#2 %.1f %.1f\n", holder_radius_, 100.0) > 0;
        // The close comes first in the test, so that it also happens after a failed write, and its
        // own failure counts.
        return tvk::close_file(f) && written ? 0 : -1;
    }
    if (holder_file_.empty()) return -1;
    if (zone_toolpath_record_write(number, -1, kHolderNameLine, holder_file_.c_str()) < 0) return -1;
    return file_copy(holder_file_.c_str(), path.c_str()) == 0 ? 0 : -1;
}

bool HOLDER_INFO::operator==(const HOLDER_INFO& other) const {
    // The reals are compared byte by byte, so 0.0 and -0.0 differ here, while the holder radius is
    // compared by value.
    return std::memcmp(data_.reals, other.data_.reals, sizeof data_.reals) == 0 && data_.value == other.data_.value &&
           use_holder_radius_ == other.use_holder_radius_ && holder_radius_ == other.holder_radius_ &&
           holder_file_ == other.holder_file_;
}

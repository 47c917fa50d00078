// The engine's reach into the record-file slot of its unit, in one place.

#include <cstdio>

#include "foundation/openmode.h"
#include "foundation/recfile.h"
#include "foundation/tvkerr.h"
#include "zonefiles/infofile_engine.h"

namespace tvk::info_engine {

// An unknown handle gives kBadUnit in place of a count, which read_records tests for before it
// uses the number.
int fb_record_count(int handle) {
    FB_SLOT* slot = fb_slot(handle);
    return slot ? slot->header.count : kBadUnit;
}

// Call it before the close: with the flag cleared, fb_sync no longer rewrites the header.
void fb_discard_header_change(int handle) {
    if (FB_SLOT* slot = fb_slot(handle)) slot->header_changed = false;
}

int fb_sync(int handle) {
    FB_SLOT* slot = fb_slot(handle);
    if (!slot) return kBadUnit;
    if (!(slot->flags & kFbOpen)) return kNotOpen;
    int rc = kOk;
    if (slot->header_changed && slot->mode != mode_value(OpenMode::read)) {
        rc = fb_rewrite_header(*slot);
        slot->header_changed = false;
    }
    // read_records takes the file's size and time with stat right after this, so nothing may wait
    // in the stdio buffer.
    if (slot->stream) std::fflush(slot->stream.get());
    return rc;
}

// When true, read_records reverses the four bytes of each number word; an unknown handle counts as
// not foreign.
bool fb_is_foreign(int handle) {
    FB_SLOT* slot = fb_slot(handle);
    return slot && slot->foreign();
}

int fb_write_byte_at(int handle, std::int64_t offset, unsigned char byte) {
    FB_SLOT* slot = fb_slot(handle);
    if (!slot) return kBadUnit;
    return tvk::fb_write_byte_at(*slot, offset, byte);
}

}  // namespace tvk::info_engine

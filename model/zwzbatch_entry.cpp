/*
 * Turns the model's command requests into COMMAND_ENTRY records for the batch information
 * functions: texts are length-checked before a new entry is added, and a status change edits the
 * record just read so that its other fields are written back as they were.
 */
#include "model/zwzbatch_entry.h"

#include <cstring>

#include "foundation/sformat.h"
#include "foundation/tvkerr.h"
#include "zonefiles/batchinfo.h"

namespace {

// The text into the field when it fits with its terminator; a longer one is refused.
bool fill(char* field, std::size_t size, const char* text, std::size_t limit, const char* what) {
    const char* value = text ? text : "";
    const std::size_t length = std::strlen(value);
    // Both bounds count: size must leave room for the terminator, while limit is the record's own
    // maximum, so a 35-character command fails on limit 34 even where the field is larger. A null
    // text was taken as empty and passes.
    if (length >= size || length > limit) {
        tvk::report_error(tvk::sformat("The %s \"%s\" is longer than the %zu characters a batch command entry holds.",
                                       what, value, limit)
                              .c_str());
        return false;
    }
    std::memcpy(field, value, length + 1);
    return true;
}

// What the record of a command and of a zone holds.
constexpr std::size_t kCommandChars = 34;
constexpr std::size_t kZoneChars = 69;

}  // namespace

int zwz_command_add(const char* command, const char* zone) {
    COMMAND_ENTRY entry{};
    if (!fill(entry.commande, sizeof entry.commande, command, kCommandChars, "command") ||
        !fill(entry.zone, sizeof entry.zone, zone, kZoneChars, "work-zone directory"))
        return tvk::kTooLong;
    entry.status = WS_TOCALCULATE;
    return add_command(entry);
}

int zwz_command_get(int n, int& status, int& free_field) {
    COMMAND_ENTRY entry{};
    const int rc = get_command(entry, n);
    if (rc != 0) return rc;
    status = entry.status;
    free_field = entry.cle_libre;
    return 0;
}

int zwz_command_set_status(int n, int status, int& old_status) {
    COMMAND_ENTRY entry{};
    if (get_command(entry, n) != 0 || entry.cle_libre == 1) return 1;
    // Stored before the write, so the caller has the old status even when set_command fails.
    old_status = entry.status;
    entry.status = status;
    return set_command(entry);
}

int zwz_command_release(int n) { return release_command(n); }

int zwz_command_reset_by_status(int status) { return reset_commands_by_status(status); }

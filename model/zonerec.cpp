/*
 * Turns library calls that report through a reference argument into functions that return the
 * value. The template status_of does this for the opening, closing and record calls: it supplies
 * the variable, runs the call, logs a negative outcome and returns it. In the record calls that
 * variable works both ways, carrying the position in and the position or failure code out.
 */
#include "model/zonerec.h"

#include "foundation/tvkerr.h"
#include "helpers/menulog.h"
#include "zonefiles/journal.h"
#include "zonefiles/zone.h"

namespace {

// Runs a library call that reports through its status argument.
template <typename Call>
int status_of(const char* what, Call call) {
    // Calls that take no position start from 0; the record wrappers overwrite it inside their
    // lambda, before the library call reads it.
    int status = 0;
    call(status);
    if (status < 0) menu_debugf("%s: %d\n", what, status);
    return status;
}

}  // namespace

int wz_zone_open() { return status_of("wz_zone_open", [](int& s) { zone_open(s); }); }
int wz_zone_close() { return status_of("wz_zone_close", [](int& s) { zone_close_unit(s); }); }
int wz_zone_begin() { return status_of("wz_zone_begin", [](int& s) { zone_load(s); }); }
int wz_zone_end() { return status_of("wz_zone_end", [](int& s) { zone_end_memory(s); }); }

int zone_record_read(int position, int key, char* buffer, int size) {
    return status_of("zone_record_read", [&](int& rec) {
        // To walk through the records of a key, start at 0 and pass each returned position back in
        // until the result is no longer above 0.
        rec = position;
        zone_get(rec, key, buffer, size);
    });
}

int zone_record_write(int position, int key, const char* text) {
    return status_of("zone_record_write", [&](int& rec) {
        // A position of -1 asks for a new record and is not taken for a failure, because only the
        // value after the call is tested.
        rec = position;
        zone_set_c(rec, key, text);
    });
}

int zone_record_delete(int position, int key) {
    return status_of("zone_record_delete", [&](int& rec) {
        rec = position;
        zone_delete(rec, key);
    });
}

// The three directory calls have no status argument, so they bypass status_of and its log.
void zone_set_dir(const char* directory) { journal_set_dir(directory); }
void zone_reset_dir() { journal_reset_dir(); }
const char* zone_dir() { return journal_get_dir(); }

int tp_journal_open(int number) { return status_of("tp_journal_open", [&](int& s) { journal_load(number, s); }); }
int tp_journal_close() { return status_of("tp_journal_close", [](int& s) { journal_end_memory(s); }); }

int zone_toolpath_record_read(int number, int position, int key, char* buffer, int size) {
    return status_of("zone_toolpath_record_read", [&](int& rec) {
        rec = position;
        journal_get(number, rec, key, buffer, size);
    });
}

int zone_toolpath_record_write(int number, int position, int key, const char* text) {
    return status_of("zone_toolpath_record_write", [&](int& rec) {
        rec = position;
        journal_set_c(number, rec, key, text);
    });
}

int zone_toolpath_record_delete(int number, int position, int key) {
    return status_of("zone_toolpath_record_delete", [&](int& rec) {
        rec = position;
        journal_delete(number, rec, key);
    });
}

bool record_gone(int deleted) {
    // A missing file and a file without records answer as read past their end.
    return deleted == tvk::kOk || deleted == tvk::kReadError || deleted == tvk::kEndOfFile;
}

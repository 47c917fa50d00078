// The model's calls into the zone and journal record library: zone.inf of the work zone and the
// toolpaths' information files outil<N>.inf. Each wrapper hands the library's status or record
// position back (negative: a failure code).
#pragma once

// zone.inf kept open under its lock, or loaded into memory for a series of accesses.
int wz_zone_open();
int wz_zone_close();
int wz_zone_begin();
// Writes the memory copy back and leaves memory mode.
int wz_zone_end();

// The next record of the key after the position (0: the first); its position.
int zone_record_read(int position, int key, char* buffer, int size);
// Rewrites the record at the position, or adds one at -1; its position.
int zone_record_write(int position, int key, const char* text);
// Deletes the records of the key (position 0) or the one at the position.
int zone_record_delete(int position, int key);

// The directory the library works in: the one set, else TVKZONE, else ".".
void zone_set_dir(const char* directory);
void zone_reset_dir();
const char* zone_dir();

// A toolpath's information file loaded into memory, and written back.
int tp_journal_open(int number);
int tp_journal_close();
int zone_toolpath_record_read(int number, int position, int key, char* buffer, int size);
int zone_toolpath_record_write(int number, int position, int key, const char* text);
// Key -1: every record.
int zone_toolpath_record_delete(int number, int position, int key);

// Whether a delete's result leaves no old record behind: done, or nothing there to delete. A record
// written after a delete that failed (the file busy, a write refused) lies behind the old one, which
// every read still finds first: a replacement stops there.
bool record_gone(int deleted);

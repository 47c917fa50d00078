// The batch information file $TVKZONE/tvkbatch.inf: one entry per command handed to the batch
// queue, shared by the work-zone manager and the daemons under the lock file $TVKZONE/lock.tmp.
#pragma once

#include <cstdint>

// State codes of a command entry.
enum : std::int32_t {
    WS_CALCULATING = 0,
    WS_TOCALCULATE = 1,
    WS_CALCULATED = 2,
    WS_CALCERROR = 3,
    WS_INPUT = 4,
};

struct COMMAND_ENTRY {
    char cle_user[35];           // user key of the submitter (34 characters and the NUL)
    char commande[35];           // the command
    char sous_commande[35];      // the sub-command
    char machine[35];            // the host that runs it
    char zone[72];               // the work-zone directory, at most 69 characters
    std::int32_t status;         // state code, WS_...
    std::int32_t heure_depart;   // start time, in seconds
    std::int32_t battement;      // last heartbeat time, in seconds
    std::int32_t cle_libre;      // free key: 0 in use, 1 released
    std::int32_t priorite;       // priority
    std::int32_t important;      // importance
    std::int32_t numero_batch;   // the entry's number, used by set_command (not stored)
};

// The new entry's number; -1 when the file cannot be opened or written, -42 for a field that
// does not fit its record, -31 for a bar in cle_user or sous_commande (the reader splits there).
int add_command(COMMAND_ENTRY entry);
// 0; -1 when n is not between 1 and the number of entries; the open's code. numero_batch becomes n.
int get_command(COMMAND_ENTRY& entry, int n);
// Rewrites the entry numero_batch names: 0; -1 out of range; the open's code; a write failure's code;
// -42 or -31 as for add_command.
int set_command(COMMAND_ENTRY entry);
// Writes back every entry in use with the status, unchanged; 0.
int reset_commands_by_status(int status);
// 0 or the open's code; count receives the number of entries.
int count_commands(int& count);
// Sets the heartbeat of entry n to now, unless n is 0 or the entry is released or out of range.
int beat_command(int& n);
// Releases entry n: 0, or -1 out of range.
int release_command(int n);
// The first released entry of the user key, else 0.
int find_free_command(const char* user_key);
// Reads entry 0.
int read_command_header(COMMAND_ENTRY& entry);
// Prints the entry on the console.
void dump_command(COMMAND_ENTRY entry);
// Fills the entry with the defaults, then reads each field from the console after a prompt.
void dump_default_command(COMMAND_ENTRY& entry);

// Takes the lock and opens the file (mode 1 read, 3 update): 0 or a result code.
int open_command_file(int& unit, int mode, int& lock_status);
// Closes the file and removes the lock when this process holds it: 0 or the close's code.
int close_command_file(int unit, int lock_status);

// The model's side of the batch information file tvkbatch.inf: the command entries that run a
// work zone's operations through the batch queue, addressed by their numbers.
#pragma once

// A new entry {command, zone, waiting}: its number; -42 (reported) for a command or zone longer
// than the entry holds, which is refused and never cut; another negative code when the file
// cannot be written.
int zwz_command_add(const char* command, const char* zone);
// The status and free field of entry n: 0, or the failure code with both left as they were.
int zwz_command_get(int n, int& status, int& free_field);
// Entry n rewritten unchanged but for its status, unless it cannot be read or is released:
// 0 written, 1 not written, or the write's failure code. old_status receives the status read.
int zwz_command_set_status(int n, int status, int& old_status);
// Entry n released (its status no longer counts): 0 or the failure code.
int zwz_command_release(int n);
// Every entry in use with the status written back as it stands.
int zwz_command_reset_by_status(int status);

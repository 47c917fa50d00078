// Shared routines of the batch queue: status names, times of day, work-zone directories and identities,
// and the daemon limit.
#pragma once

#include <ctime>

// The identity that matches any other.
inline constexpr char TVK_ANY_ZONE_ID[] = "@@@@@@@@";

// "None", "Running", "Ready", "Finished", "Stopped", "Paused", "Delayed" for 0 to 6; nullptr otherwise.
const char* batch_status_name(int code);

// The time (seconds since 1970) of the next occurrence of a time of day "h[:m[:s]]"; 0 for a missing
// text or one without any digit.
std::time_t batch_delay_from_time(const char* text);

// "hh:mm:ss" of a time of day (up to 86399) or of the local time of an absolute time; with am_pm set
// in the 12-hour form followed by "AM" or "PM". The text stays valid until the next call.
const char* batch_time_text(long seconds, int am_pm);

// Lower-cases the text in place.
void batch_lower_case(char* text);

// The absolute form of a directory (expanded; a text starting with "@" stays as it is). The text stays
// valid until the next call.
const char* batch_full_dir(const char* directory);

// The work-zone identity of a directory: the first 8 characters of its workzone.num, "@@@@@@@@" when the
// file is missing, unreadable or shorter than 9 bytes. The text stays valid until the next call.
const char* workzone_number_read(const char* directory);

// 1 when the directory holds the zone of that identity (or has no identity file but exists), else 0.
int workzone_number_check(const char* directory, const char* identity);

// 1 when the identities match: equal, or either missing or "@@@@@@@@".
int workzone_number_match(const char* a, const char* b);

// The number of daemon hosts the server accepts: TVK_BATCH_CLIENT, 1 to 32, default 1.
int batch_max_demons();

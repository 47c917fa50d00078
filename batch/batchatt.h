// Zone attribution and task choice of the queue server: a work zone is computed by one daemon at a
// time, and a daemon takes up to its allowed number of zones. Zones are compared by their normalised
// directory and matching identities, hosts by their names.
#pragma once

struct task_node;

// Index of the zone slot in use for the zone, -1 when none.
int Find_Zone(const char* zone, const char* identity);
// Slot of the registered daemon, -1 when none.
int Find_Demon(const char* host);
int Is_Demon(const char* host);
int Demon_Count();
// 1 when another daemon may register: fewer than batch_max_demons are registered and, when that
// limit is 1, the host is the server's own host.
int Demon_Accepted(const char* host);

// 1 when the zone's command was sent to its daemon, 0 when not, -1 when the zone has no slot.
int GetZoneUsage(const char* zone, const char* identity);
// Sets the sent flag; with a command stores it, without drops it. 1 when the slot exists, else 0.
int SetZoneUsage(const char* zone, const char* identity, const char* command, int sent);
// Replaces the command (none when not given) and clears sent. 1 found, 0 not found, -41.
int zone_set_command(const char* zone, const char* identity, const char* command);

// The daemon slot the zone is attributed to; -12 no daemon, -24 no room or the zone's first task on
// hold, -42 all daemon slots registered and full, -41 no memory. A zone not given waits.
int AttributeZone(const char* zone, const char* identity, const char* command);
// As AttributeZone, preferring the host.
int Attribute_For_Host(const char* host, const char* zone, const char* identity);
// When the previous daemon found the zone unusable: the new daemon slot, or -1.
int Move_Zone_Attribution(task_node* task, const char* zone, const char* identity, const char* previous);
// The first daemon slot whose check of the zone is usable, else -1.
int Zone_Checked_Daemon(const char* zone, const char* identity);
void Zone_Tasks_Set_Host(const char* host, const char* zone, const char* identity);
// 1 when the zone slot still has work, else 0.
int IsZoneUsed(int zone_slot);
// 0, or -21 when the zone has no slot.
int ReleaseZone(const char* zone, const char* identity);
// Tries to give a daemon to every queued task without one; how many got one.
int UnhandledZones();
void Unattribute_Host_Tasks(const char* host);
// 0, or -23 when the host is not registered.
int Remove_Host(const char* host);
// The host's slot, registering the host when needed; -24 when all slots are taken, -41. A socket of
// -1 registers the host without stand-by.
int Keep_Stand_By_Socket(const char* host, int socket);
// The next queued task for the daemon, or nullptr; the task stays queued.
task_node* GetTaskForHost(const char* host);

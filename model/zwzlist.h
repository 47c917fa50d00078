// The item list of the open work zone, in the user's order, and its list file workzone.dat (one
// line per item, ZWZ_ITEM::Write) with the copy workzone.dat.bak made before every save.
//
// Saving goes through the staging directory tvktemp/ of the zone whenever a toolpath or a
// composite post-processing item is to be stored: the files of every such toolpath are copied
// there under its current number (a new one starts from none), each of those items then stores
// its files and information files there, and the new list is written there (the save is then
// committed). The zone's files of the staged numbers are deleted, and the staged files and the
// list are moved in. A save that stops before its commit leaves the zone as it was; one that
// stops after it is finished by the next load. The items whose records live in zone.inf, which
// all items share, store there after the commit; result files that no item owns are removed.
// The recompute batch file and the command entries of the batch queue are made from the list as
// well.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "model/zwzitem.h"

class ZMPP_LIST;
struct EXEC_OPTIONS;

// The extensions of a toolpath's result files, removed when its computation is not done.
inline constexpr const char* kOrphanResultExtensions = ".res .xyz .edt .ned .jou .bin .zma .usi";

// The staging directory of a save, under the zone: toolpath and composite files are stored there first.
inline constexpr const char* kZwzStagingDir = "tvktemp/";

class ZWZ_LIST {
public:
    // Save's results besides 0 and 7: a file of the staging could not be copied, deleted or moved
    // (tvktemp/ is kept with what it holds); the list was not loaded whole and saving it would
    // lose items.
    static constexpr int kStagingFailed = 16;
    static constexpr int kNotSaved = 23;

    explicit ZWZ_LIST(const ZWZ_LIST* other = nullptr);
    // Deletes all items.
    ~ZWZ_LIST();
    ZWZ_LIST(const ZWZ_LIST&) = delete;
    ZWZ_LIST& operator=(const ZWZ_LIST&) = delete;

    // Removes and deletes all items, then appends a copy of each of the other's items: 0.
    int CopyFrom(const ZWZ_LIST* other);
    int Clear() { return CopyFrom(nullptr); }

    // The first (last) item of the type (0: any) and data record (null: any); null when none.
    ZWZ_ITEM* First(int type = 0, const void* data = nullptr) const;
    ZWZ_ITEM* Last(int type = 0, const void* data = nullptr) const;
    int Count() const;
    // The item at the list index, null beyond the end.
    ZWZ_ITEM* Get(int index) const;

    // The list takes the item; a composite item gets its id. The item is returned.
    ZWZ_ITEM* Append(ZWZ_ITEM* item);
    // Before the given item, at the end when none.
    ZWZ_ITEM* Insert(ZWZ_ITEM* before, ZWZ_ITEM* item);
    // Hands the item back to the caller (not deleted); its composite id becomes 0.
    ZWZ_ITEM* Remove(ZWZ_ITEM* item);

    // Finishes an interrupted save, then reads workzone.dat of the zone directory, every item
    // with the import mark. 0, or 23 when a line could not be taken (each is reported and kept in
    // FailedLines; the other items are loaded) or the file could not be read whole. A missing
    // file gives an empty list and 0.
    int Load(const char* zone_dir, const void* mark);
    // 1 when the last load found workzone.dat but could not read it, or took none of the lines it
    // holds: saving would write over the only list the zone has, so the list is not saved.
    int Unreadable() const { return unreadable_; }
    // Writes the list into the zone directory; keep 0 also removes orphan files and resets the
    // done command entries (not after a failure). 0; 7 when workzone.dat cannot be written
    // (nothing else is done); kStagingFailed; kNotSaved when the last load could not read
    // workzone.dat whole or a changed toolpath has the number of one that could not be loaded
    // (nothing is done), or 23 when an item's records could not all be stored (when that is in
    // the staging, the zone is left as it was and the items are stored again at the next save).
    int Save(const char* zone_dir, int keep);
    // The lines the last load could not take, byte for byte. Saving writes them back where they
    // stood, so a later load tries them again, and the files of their toolpaths are never deleted.
    const std::vector<std::string>& FailedLines() const { return failed_lines_; }

    // Toolpath numbers strictly increasing along the list, sub-toolpaths at their toolpath + 10000.
    void RenumberToolpaths();
    // Deletes the files of the toolpaths and composite items that this list loaded or stored and
    // that no item has any more (the user removed them), and the result files of a toolpath whose
    // computation is not done. Files of any other number are not the list's own and stay.
    void RemoveOrphanFiles(const char* zone_dir);

    // The recompute batch file: 0; 7 when it cannot be written; 23 when an operation's command
    // line was refused (reported; no batch file is left then).
    int WriteBatchFile(const char* path);
    // A command entry for every pending operation without one: 0, or 23 when one was refused.
    int CreateCommands(const char* zone_dir);
    // Submits every pending operation with a command entry to the batch queue: 0, or 23 when the
    // submission fails (the operations are back to ZIS_TODO and their entries released).
    int DaemonExecute(const char* zone_dir, const EXEC_OPTIONS& options);

    int AnyItemHas(int op, int bits) const;
    void SetStateAll(int op, int bits);
    void ClearBitsAll(int op, int bits);

    // The installation's post-processor list that command lines and composite records are checked
    // against (not owned); without one no post-processing command is made.
    void SetPostProcessors(const ZMPP_LIST* installed) { installed_ = installed; }
    const ZMPP_LIST* PostProcessors() const { return installed_; }

private:
    void DeleteAll();
    void Link(ZWZ_ITEM* before, ZWZ_ITEM* item);
    // After a load with failed lines: the numbers and ids those lines may hold.
    void ProtectUnclaimed(const char* zone_dir);
    // Every item's toolpath number and composite id become the list's own.
    void OwnItems();

    ZWZ_ITEM* first_ = nullptr;
    const ZMPP_LIST* installed_ = nullptr;
    std::vector<std::string> failed_lines_;
    std::vector<int> failed_before_;  // the count of items loaded before each failed line
    int unreadable_ = 0;  // 1: the last load could not read workzone.dat whole, or took none of it
    // The toolpath numbers and composite ids whose files the list may delete: those it loaded and
    // those its saves stored.
    std::set<int> own_numbers_, own_composites_;
    // The numbers and ids a failed line may hold: its own, and every one of the zone's files that
    // no loaded item claims. No item is stored under them, no file of them deleted.
    std::set<int> protected_numbers_, protected_composites_;
};

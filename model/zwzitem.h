// The items of a work zone and their 14 operation slots; one line of workzone.dat per item:
//   "%d : %s" of type and data field, " : ", then six "%d " command numbers for the slots of the
//   main operation, model edit, post-processing, rest-material update, stock update and collision
//   check (-1 where there is none).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "model/status.h"

class ZM_TOOLPATH_DETAILS;
class ZPARTGM;
class RDMINI_INFO;
class RDMRST_INFO;
class RDMSMG_INFO;
class RDMLIM_INFO;
class VDBINI_INFO;
class PPCOMP_INFO;
class ZMPP_LIST;

enum : int {
    ZWZ_NONE = 0,
    ZWZ_PART_GEOMETRY = 1,
    ZWZ_TOOLPATH = 2,
    ZWZ_RST_INIT = 3,
    ZWZ_RST_RESET = 4,
    ZWZ_RST_SMOOTH = 5,
    ZWZ_RST_LIMIT = 6,
    ZWZ_STK_INIT = 7,
    ZWZ_PP_COMPOSITE = 8,
    ZWZ_COMMENT_ITEM = 9,
    ZWZ_SUB_TOOLPATH = 10,
};

struct ZWZ_OPERATION {
    int command = -1;
    int bits = 0;
    int enabled = 0;
    int value = 0;
    bool operator==(const ZWZ_OPERATION&) const = default;
};

class ZWZ_OPERATION_TABLE {
public:
    ZWZ_OPERATION& operator[](int op) { return slots_[op]; }
    const ZWZ_OPERATION& operator[](int op) const { return slots_[op]; }
    void Reset();
    void ResetCommands();
    // The first slot other than slot 0 that holds the command number, 0 when none.
    int SlotOfCommand(int number) const;
    int Equals(const ZWZ_OPERATION_TABLE* other) const;

private:
    ZWZ_OPERATION slots_[ZOT_LAST];
};

class ZWZ_COMMENT {
public:
    static constexpr std::size_t kTextSize = 256;
    const char* Text() const { return text_.c_str(); }
    // ":" and control characters become blanks, so the comment cannot break its line; 0, or -42
    // (reported) for a text longer than its field.
    int SetText(const char* text);

private:
    std::string text_;
};

// The kit's list element: previous and next links, the position counted from the first.
class ZWZ_LINK {
public:
    virtual ~ZWZ_LINK() = default;
    ZWZ_LINK* PreviousLink() const { return prev_; }
    ZWZ_LINK* NextLink() const { return next_; }
    void LinkAfter(ZWZ_LINK* other);
    void LinkBefore(ZWZ_LINK* other);
    void Unlink();
    int ListIndex() const;

private:
    ZWZ_LINK* prev_ = nullptr;
    ZWZ_LINK* next_ = nullptr;
};

class ZWZ_ITEM : public ZWZ_LINK {
public:
    static constexpr std::size_t kLineMax = 1023;         // the longest workzone.dat line taken
    static constexpr int kToolpathNumberMax = 99999;      // toolpath and sub-toolpath numbers are 1 to this

    ZWZ_ITEM(void* data, int type, int owns_data);
    ~ZWZ_ITEM() override;
    ZWZ_ITEM(const ZWZ_ITEM&) = delete;
    ZWZ_ITEM& operator=(const ZWZ_ITEM&) = delete;

    void CopyConstruct(const ZWZ_ITEM* other);

    int Type() const { return type_; }
    void SetType(int type);
    int MainOperation() const { return main_op_; }
    const void* Data() const { return data_; }
    int IsToolpath() const { return type_ == ZWZ_TOOLPATH || type_ == ZWZ_SUB_TOOLPATH ? 1 : 0; }

    ZM_TOOLPATH_DETAILS* ToolpathDetails() const;
    ZPARTGM* PartGeometry() const;
    RDMINI_INFO* RdmIniInfo() const;
    RDMRST_INFO* RestResetInfo() const { return static_cast<RDMRST_INFO*>(data_); }
    RDMSMG_INFO* RestSmoothInfo() const { return static_cast<RDMSMG_INFO*>(data_); }
    RDMLIM_INFO* RestLimitFile() const { return static_cast<RDMLIM_INFO*>(data_); }
    VDBINI_INFO* StockInfo() const { return static_cast<VDBINI_INFO*>(data_); }
    PPCOMP_INFO* PpCompInfo() const { return static_cast<PPCOMP_INFO*>(data_); }
    ZWZ_COMMENT* CommentText() const { return static_cast<ZWZ_COMMENT*>(data_); }

    int InSync() const { return in_sync_; }
    void SetInSync(int flag) { in_sync_ = flag; }
    int IsGeneratedSubItem() const { return generated_; }
    void SetGeneratedSubItem(int flag) { generated_ = flag; }
    const void* ImportMark() const { return import_mark_; }
    void SetImportMark(const void* mark) { import_mark_ = mark; }
    int CompositeId() const { return composite_id_; }
    void SetCompositeId(int id) { composite_id_ = id; }

    int OperationFlags(int op) const { return ops_[op].bits; }
    int HasOperationFlags(int op, int bits) const { return (ops_[op].bits & bits) != 0 ? 1 : 0; }
    int AnyOperationHas(int bits) const;
    void ClearOperationFlags(int op) { ops_[op].bits = 0; }
    void ClearOperationBits(int op, int bits);
    int OperationEnabled(int op) const { return ops_[op].enabled; }
    void SetOperationEnabled(int op, int flag);
    int MainOperationEnabled() const { return ops_[main_op_].enabled; }
    void SetMainOperationEnabled(int flag) { SetOperationEnabled(main_op_, flag); }
    int OperationValue(int op) const { return ops_[op].value; }
    void SetOperationValue(int op, int value) { ops_[op].value = value; }
    int OperationCommand(int op) const { return ops_[op].command; }
    void SetOperationCommand(int op, int number) { ops_[op].command = number; }
    void ClearOperationCommand(int op) { ops_[op].command = -1; }
    void ForgetCommands() { ops_.ResetCommands(); }
    int OwnsCommand(int number) const { return ops_.SlotOfCommand(number) != 0 ? 1 : 0; }
    const ZWZ_OPERATION_TABLE& Operations() const { return ops_; }
    // Puts back a table taken earlier, with the in-sync flag of that time (no rules apply).
    void RestoreOperations(const ZWZ_OPERATION_TABLE& table, int in_sync) {
        ops_ = table;
        in_sync_ = in_sync;
    }

    // The one place where an operation's bits change; a locked operation keeps its bits.
    void SetOperationState(int op, int bits, int propagate);
    // The new rules applied to this item after a change of the other's operation.
    void PropagateDependency(ZWZ_ITEM* changed, int op, int old_bits, int new_bits);
    int PpCompUsesToolpath(const ZWZ_ITEM* toolpath) const;
    ZWZ_ITEM* First();

    ZWZ_ITEM* Next(int type = 0, const void* data = nullptr) const;
    ZWZ_ITEM* Previous(int type = 0, const void* data = nullptr) const;

    // The workzone.dat line, in a buffer valid until the next call.
    const char* Write() const;
    const char* CommandsText() const;
    // 0 read; 2 an empty line; 23 a bad line: longer than kLineMax, a type outside 1 to 10, a
    // toolpath number outside 1 to kToolpathNumberMax, a composite id outside 1 to 998, or a
    // number field that is not a whole integer.
    int Read(const char* line, const char* zone_dir);
    void SetCommandsFromText(const char* text);

    // Composite items: the id after the nearest earlier one, then past every equal id after it.
    void AssignPpCompId();
    // Toolpath items: the previous toolpath's number plus 1, or 1; returned.
    int NumberAfterPrevious();
    int ToolpathNumberChanged() const;
    // A renumbered toolpath that is not in sync copies its files into the staging directory
    // under its new number: 0, or the count that could not be copied (reported).
    int StageToolpathFiles(const char* zone_dir, const char* staging) const;
    // Writes the records of an item that is not in sync; the item is then in sync. 0, or 23
    // when one of its records could not be written.
    int Store(const char* zone_dir, const ZMPP_LIST* installed);

    // The operation's command line, in a buffer valid until the next call; "" for none and for
    // a line refused. Words taken from work-zone data are quoted; a word that cannot be quoted
    // (a double quote or a control character) or a post-processor the installed list does not
    // have refuses the line.
    const char* CommandLine(int op, const ZMPP_LIST* installed = nullptr) const;
    // 0 with the line (empty for none), or 23 when refused (reported).
    int BuildCommandLine(int op, const ZMPP_LIST* installed, std::string& line) const;
    // The batch lines of the pending operations: 0; 5 without a file; 7 when a line cannot be
    // written; 23 when a line was refused (the other lines are written).
    int WriteTvktravDotBatEntries(std::FILE* file, const ZMPP_LIST* installed = nullptr) const;
    // A command entry for each pending operation without one: 0, or 23 when one was refused
    // (a command or zone that does not fit the entry).
    int CreateCommands(const char* zone_dir, const ZMPP_LIST* installed = nullptr);

    // The calculation state the work zone's records hold for the operation.
    int ReadOperationStatus(int op, int skip_files);
    void UpdateOperationStatus(int op, int skip_files);
    void ReadAllCalcStatus();
    void StoreOperationState(int op);
    void StoreAllOperationStates();
    // The status of the operation's command entry; 998 without one or for a released entry.
    int GetOpStat(int op) const;
    void SetCommandStatus(int op, int state) const;

private:
    void DeleteData();

    int generated_ = 0;
    const void* import_mark_ = nullptr;
    int type_ = 0;
    int main_op_ = 0;
    void* data_ = nullptr;
    int owns_data_ = 0;
    int in_sync_ = 0;
    ZWZ_OPERATION_TABLE ops_;
    int composite_id_ = 0;
};

int zwz_item_main_operation(int type);
int wz_depends_new_rule(const ZWZ_ITEM* item, int op, const ZWZ_ITEM* changed, int changed_op);
// The old rules, before the changed item's bits become the new ones.
void wz_depends_old_rules(ZWZ_ITEM* changed, int op, int bits);
// The operation of line slot n (1 .. 6) of an item type, 0 for other n.
int zwz_item_operation(int type, int n);

// The question of a critical error: 1 ABORT, 0 IGNORE. The GUI installs its message box
// ("TVK Critical Error"); the default reports and ignores.
using zwz_question_fn = int (*)(const char* text);
void zwz_set_question(zwz_question_fn question);
// "Critical error: %s" asked; ABORT ends the program with exit code 1.
void zwz_critical_error(const char* text);
// Back to the default question (tests).
void zwzitem_reset();

int wz_tool_number_of_file(const char* name);

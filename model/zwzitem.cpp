/*
 * Keeps the ordered steps of a work zone: each item joins a typed data object to a table of
 * operation states and batch command numbers. Read builds an item from one text line and Write
 * gives the line back, both using the slot order of zwz_item_operation. SetOperationState changes
 * an operation's state and applies one of two sets of dependency rules, chosen by an environment
 * switch, which may alter other items in the list. The stored type says which class the untyped
 * data pointer holds, so the two must change together.
 */
#include "model/zwzitem.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/crenom.h"
#include "foundation/environ.h"
#include "foundation/modstate.h"
#include "foundation/tvkerr.h"
#include "foundation/sformat.h"
#include "helpers/menulog.h"
#include "helpers/menutools.h"
#include "model/numtext.h"
#include "model/partgeom.h"
#include "model/ppcomp.h"
#include "model/rdmdata.h"
#include "model/tpdetails.h"
#include "model/zonefns.h"
#include "model/wzdata.h"
#include "model/zonerec.h"

namespace {

int default_question(const char* text) {
    tvk::report_error(text);
    return 0;
}

zwz_question_fn question = default_question;

// Operations of the line slots after the main one: model edit, PP, rest and stock update, collision check.
constexpr int kLineOps[6] = {0, ZOT_TP_MODEDIT, ZOT_TP_PP, ZOT_TP_RSTUPDATE, ZOT_TP_STKUPDATE, ZOT_TP_COLCHK};

std::string trimmed(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

void zwz_set_question(zwz_question_fn fn) { question = fn ? fn : default_question; }
void zwzitem_reset() { question = default_question; }

namespace {
const bool state_registered = tvk::register_module_state("model/zwzitem", zwzitem_reset, tvk::ResetOrder::program);
}

// Returns to the caller unless the question answers 1, and the default question answers 0, so
// callers still need their own failure path, as Read has with its code 23.
void zwz_critical_error(const char* text) {
    if (question(tvk::sformat("Critical error: %s", text ? text : "").c_str()) == 1) std::exit(1);
}

int wz_tool_number_of_file(const char* name) { return tool_number_from_name(name); }

// The table is indexed by the item type, so its order must follow the type codes 0 to 10; any
// other type gets ZOT_NONE.
int zwz_item_main_operation(int type) {
    static constexpr int kMain[11] = {ZOT_NONE,         ZOT_PG_ACTIVATE, ZOT_TP_CALC,    ZOT_RST_INIT,
                                      ZOT_RST_RESET,    ZOT_RST_SMOOTH,  ZOT_RST_LIMIT,  ZOT_STK_INIT,
                                      ZOT_PP_COMPOSITE, ZOT_NONE,        ZOT_TP_CALC};
    return type >= 0 && type <= 10 ? kMain[type] : ZOT_NONE;
}

// Slots count from 1: slot 1 is the type's main operation, slot 3 is kLineOps[2], ZOT_TP_PP, and a
// number outside 1 to 6 gives 0, which the callers here take as no operation.
int zwz_item_operation(int type, int n) {
    if (n == 1) return zwz_item_main_operation(type);
    return n >= 2 && n <= 6 ? kLineOps[n - 1] : 0;
}

// ---- operation table ----

void ZWZ_OPERATION_TABLE::Reset() {
    for (ZWZ_OPERATION& slot : slots_) slot = ZWZ_OPERATION{};
}

void ZWZ_OPERATION_TABLE::ResetCommands() {
    for (ZWZ_OPERATION& slot : slots_) slot.command = -1;
}

// Starts at 1 because 0 is the answer for a number not found.
int ZWZ_OPERATION_TABLE::SlotOfCommand(int number) const {
    for (int op = 1; op < ZOT_LAST; ++op)
        if (slots_[op].command == number) return op;
    return 0;
}

int ZWZ_OPERATION_TABLE::Equals(const ZWZ_OPERATION_TABLE* other) const {
    if (!other) return 0;
    for (int op = 0; op < ZOT_LAST; ++op)
        if (!(slots_[op] == other->slots_[op])) return 0;
    return 1;
}

// ---- comment ----

int ZWZ_COMMENT::SetText(const char* text) {
    std::string clean = text ? text : "";
    // A colon would split the line when Read parses it, and a control character such as a newline
    // would break it. The cast keeps bytes above 127 from counting as negative and being blanked.
    for (char& c : clean)
        if (c == ':' || static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    return set_bounded_text(text_, clean.c_str(), kTextSize, "comment");
}

// ---- links ----

void ZWZ_LINK::LinkAfter(ZWZ_LINK* other) {
    // Leaves any former place first, so an item can be moved directly; with a null other it ends
    // up outside any list. Below, next_ is taken from other before other->next_ is overwritten.
    Unlink();
    if (!other) return;
    prev_ = other;
    next_ = other->next_;
    if (next_) next_->prev_ = this;
    other->next_ = this;
}

void ZWZ_LINK::LinkBefore(ZWZ_LINK* other) {
    Unlink();
    if (!other) return;
    next_ = other;
    prev_ = other->prev_;
    if (prev_) prev_->next_ = this;
    other->prev_ = this;
}

void ZWZ_LINK::Unlink() {
    if (prev_) prev_->next_ = next_;
    if (next_) next_->prev_ = prev_;
    prev_ = next_ = nullptr;
}

int ZWZ_LINK::ListIndex() const {
    int index = 0;
    for (const ZWZ_LINK* at = prev_; at; at = at->prev_) ++index;
    return index;
}

// ---- item ----

ZWZ_ITEM::ZWZ_ITEM(void* data, int type, int owns_data) : data_(data), owns_data_(owns_data) {
    SetType(type);
    if (type_ == ZWZ_SUB_TOOLPATH && data_) ToolpathDetails()->SetSubToolpath(1);
}

ZWZ_ITEM::~ZWZ_ITEM() {
    DeleteData();
    Unlink();
}

// The delete needs the real class, which only type_ tells, so this has to run before the type
// changes, as Read and CopyConstruct do. Data the item does not own is merely let go.
void ZWZ_ITEM::DeleteData() {
    if (owns_data_ && data_) {
        switch (type_) {
        case ZWZ_PART_GEOMETRY: delete static_cast<ZPARTGM*>(data_); break;
        case ZWZ_TOOLPATH:
        case ZWZ_SUB_TOOLPATH: delete static_cast<ZM_TOOLPATH_DETAILS*>(data_); break;
        case ZWZ_RST_INIT: delete static_cast<RDMINI_INFO*>(data_); break;
        case ZWZ_RST_RESET: delete static_cast<RDMRST_INFO*>(data_); break;
        case ZWZ_RST_SMOOTH: delete static_cast<RDMSMG_INFO*>(data_); break;
        case ZWZ_RST_LIMIT: delete static_cast<RDMLIM_INFO*>(data_); break;
        case ZWZ_STK_INIT: delete static_cast<VDBINI_INFO*>(data_); break;
        case ZWZ_PP_COMPOSITE: delete static_cast<PPCOMP_INFO*>(data_); break;
        case ZWZ_COMMENT_ITEM: delete static_cast<ZWZ_COMMENT*>(data_); break;
        default: break;
        }
    }
    data_ = nullptr;
}

void ZWZ_ITEM::SetType(int type) {
    type_ = type;
    main_op_ = zwz_item_main_operation(type);
}

void ZWZ_ITEM::CopyConstruct(const ZWZ_ITEM* other) {
    DeleteData();
    ops_.Reset();
    if (!other) {
        SetType(ZWZ_NONE);
        return;
    }
    SetType(other->type_);
    owns_data_ = other->owns_data_;
    composite_id_ = other->composite_id_;
    import_mark_ = other->import_mark_;
    generated_ = other->generated_;
    const void* from = other->data_;
    if (from) {
        switch (type_) {
        case ZWZ_PART_GEOMETRY: data_ = new ZPARTGM(static_cast<const ZPARTGM*>(from)); break;
        case ZWZ_TOOLPATH:
        case ZWZ_SUB_TOOLPATH: {
            auto* details = new ZM_TOOLPATH_DETAILS(static_cast<const ZM_TOOLPATH_DETAILS*>(from));
            if (type_ == ZWZ_SUB_TOOLPATH) details->SetSubToolpath(1);
            data_ = details;
            break;
        }
        case ZWZ_RST_INIT: data_ = new RDMINI_INFO(*static_cast<const RDMINI_INFO*>(from)); break;
        case ZWZ_RST_RESET: data_ = new RDMRST_INFO(*static_cast<const RDMRST_INFO*>(from)); break;
        case ZWZ_RST_SMOOTH: data_ = new RDMSMG_INFO(*static_cast<const RDMSMG_INFO*>(from)); break;
        case ZWZ_RST_LIMIT: data_ = new RDMLIM_INFO(*static_cast<const RDMLIM_INFO*>(from)); break;
        case ZWZ_STK_INIT: data_ = new VDBINI_INFO(static_cast<const VDBINI_INFO*>(from)); break;
        case ZWZ_PP_COMPOSITE: data_ = new PPCOMP_INFO(static_cast<const PPCOMP_INFO*>(from)); break;
        case ZWZ_COMMENT_ITEM: data_ = new ZWZ_COMMENT(*static_cast<const ZWZ_COMMENT*>(from)); break;
        default: break;
        }
    }
    // Of the operation table only the state bits come across: command numbers stay as Reset left
    // them, and an operation with bits set becomes enabled through SetOperationState.
    for (int op = 0; op < ZOT_LAST; ++op) SetOperationState(op, other->ops_[op].bits, 0);
}

// Asking for data of the wrong type is logged and gives null; a toolpath item with no data gives
// null too, without a log line.
ZM_TOOLPATH_DETAILS* ZWZ_ITEM::ToolpathDetails() const {
    if (IsToolpath()) return static_cast<ZM_TOOLPATH_DETAILS*>(data_);
    menu_debugf("ERROR : trying to access %s data from an item type %d\n", "ZM_TOOLPATH_DETAILS *", type_);
    return nullptr;
}

ZPARTGM* ZWZ_ITEM::PartGeometry() const {
    if (type_ == ZWZ_PART_GEOMETRY) return static_cast<ZPARTGM*>(data_);
    menu_debugf("ERROR : trying to access %s data from an item type %d\n", "ZPARTGM *", type_);
    return nullptr;
}

RDMINI_INFO* ZWZ_ITEM::RdmIniInfo() const {
    if (type_ == ZWZ_RST_INIT) return static_cast<RDMINI_INFO*>(data_);
    menu_debugf("ERROR : trying to access %s data from an item type %d\n", "RDMINI_INFO *", type_);
    return nullptr;
}

int ZWZ_ITEM::AnyOperationHas(int bits) const {
    for (int op = 0; op < ZOT_LAST; ++op)
        if (ops_[op].bits & bits) return 1;
    return 0;
}

void ZWZ_ITEM::ClearOperationBits(int op, int bits) {
    if (ops_[op].bits & bits) in_sync_ = 0;
    ops_[op].bits &= ~bits;
}

void ZWZ_ITEM::SetOperationEnabled(int op, int flag) {
    ops_[op].enabled = flag;
    // Disabling wipes the state too, including ZIS_LOCKED, so the operation accepts new states
    // afterwards.
    if (!flag) ops_[op].bits = 0;
}

// Replaces the operation's bits, unless it is locked. Under the old rules the effects on other
// items come first, and only if propagate is set; under the new rules they come after the store
// and propagate is ignored.
void ZWZ_ITEM::SetOperationState(int op, int bits, int propagate) {
    const bool new_rules = env_switch_on("TVK_MENU_NEW_DEPENDANCIES") != 0;
    const int old = ops_[op].bits;
    if (old & ZIS_LOCKED) return;
    if (bits & ~old) in_sync_ = 0;
    if (!new_rules) {
        // Has to precede the store below, because the old rules test whether the operation is
        // still ZIS_DONE.
        if (propagate) wz_depends_old_rules(this, op, bits);
        // A path that is no longer valid takes its model edit away and sends the toolpath's other
        // done operations back to to-do. propagate is passed on, so a reset rest or stock update
        // can reach neighbouring items.
        if (op == ZOT_TP_CALC && (bits & (ZIS_TODO | ZIS_SUBMITTED | ZIS_EXECUTING | ZIS_ERROR | ZIS_INVALID))) {
            SetOperationEnabled(ZOT_TP_MODEDIT, 0);
            for (int i = 0; i < ZOT_LAST; ++i)
                if (i != ZOT_TP_CALC && (ops_[i].bits & ZIS_DONE)) SetOperationState(i, ZIS_TODO, propagate);
        }
    }
    if (bits != 0) ops_[op].enabled = 1;
    // Stored before the walk so that dependencies leading back here find ZIS_TODO already set and
    // stop.
    ops_[op].bits = bits;
    if (new_rules)
        for (ZWZ_ITEM* y = First(); y; y = y->Next()) y->PropagateDependency(this, op, old, bits);
}

ZWZ_ITEM* ZWZ_ITEM::First() {
    ZWZ_ITEM* first = this;
    while (ZWZ_ITEM* before = first->Previous()) first = before;
    return first;
}

// Type 0 and null data act as wildcards. The cast relies on the list linking ZWZ_ITEM objects
// only.
ZWZ_ITEM* ZWZ_ITEM::Next(int type, const void* data) const {
    for (ZWZ_LINK* at = NextLink(); at; at = at->NextLink()) {
        auto* item = static_cast<ZWZ_ITEM*>(at);
        if ((type == 0 || item->type_ == type) && (!data || item->data_ == data)) return item;
    }
    return nullptr;
}

ZWZ_ITEM* ZWZ_ITEM::Previous(int type, const void* data) const {
    for (ZWZ_LINK* at = PreviousLink(); at; at = at->PreviousLink()) {
        auto* item = static_cast<ZWZ_ITEM*>(at);
        if ((type == 0 || item->type_ == type) && (!data || item->data_ == data)) return item;
    }
    return nullptr;
}

const char* ZWZ_ITEM::CommandsText() const {
    // Shared static buffer, overwritten by the next call. Six numbers of at most 11 characters
    // with a blank each take 72, so 100 leaves room for the terminator.
    static char buffer[100];
    std::string text;
    for (int n = 1; n <= 6; ++n) {
        int op = zwz_item_operation(type_, n);
        text += tvk::sformat("%d ", op > 0 ? ops_[op].command : -1);
    }
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    return buffer;
}

const char* ZWZ_ITEM::Write() const {
    static std::string line;
    std::string field;
    switch (type_) {
    case ZWZ_TOOLPATH:
    case ZWZ_SUB_TOOLPATH:
        if (data_) field = tvk::sformat("%d", ToolpathDetails()->Number());
        break;
    case ZWZ_RST_LIMIT:
        if (data_) field = RestLimitFile()->Name();
        break;
    case ZWZ_PP_COMPOSITE: field = tvk::sformat("%d", composite_id_); break;
    case ZWZ_COMMENT_ITEM:
        if (data_) {
            field = CommentText()->Text();
            // Read takes the comment as a single word, so blanks travel as '@' and are turned back
            // there.
            for (char& c : field)
                if (c == ' ') c = '@';
        }
        break;
    default: break;
    }
    // The blanks around the colons matter for an empty field: Read treats adjoining colons as one
    // separator, but "1 :  : 5" still yields three fields.
    line = tvk::sformat("%d : %s", type_, field.c_str()) + " : " + CommandsText();
    return line.c_str();
}

namespace {

// The command numbers of a line's third field, at most six words: false when a word is not an integer.
bool command_words(const std::string& text, std::vector<int>& numbers) {
    numbers.clear();
    for (std::size_t at = text.find_first_not_of(" \t"); at != std::string::npos && numbers.size() < 6;
         at = text.find_first_not_of(" \t", at)) {
        const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
        int number = 0;
        if (!numtext::whole_int(std::string_view(text).substr(at, end - at), INT32_MIN, INT32_MAX, number)) return false;
        numbers.push_back(number);
        at = end;
    }
    return true;
}

}  // namespace

void ZWZ_ITEM::SetCommandsFromText(const char* text) {
    std::string words = text ? text : "";
    if (trimmed(words).empty()) {
        ops_.Reset();
        return;
    }
    std::vector<int> numbers;
    // Numbers ahead of a bad word are kept, so "12 x 7" sets just slot 1; slots without a number
    // keep the command they had.
    command_words(words, numbers);
    for (std::size_t n = 1; n <= numbers.size(); ++n) {
        int op = zwz_item_operation(type_, static_cast<int>(n));
        if (op > 0) ops_[op].command = numbers[n - 1];
    }
}

// Returns 0 for an item read, 2 for a blank line and 23 for one that cannot be taken. The type and
// command numbers are checked before the old data is deleted, so those errors leave the item as it
// was; a later failure leaves it with the new type.
int ZWZ_ITEM::Read(const char* line, const char* zone_dir) {
    if (zone_dir && *zone_dir) Wputenv("TVKZONE", zone_dir);
    std::string copy = line ? line : "";
    // For a blank line find_last_not_of gives npos, and adding 1 wraps to 0, which leaves an empty
    // copy.
    copy = copy.substr(0, copy.find_last_not_of(" \t\r\n") + 1);
    if (copy.empty()) return 2;
    // A line is never cut: what does not fit the list's line is a line that cannot be taken.
    if (copy.size() > kLineMax) return 23;

    std::vector<std::string> fields;
    for (std::size_t at = 0; at <= copy.size();) {
        std::size_t end = copy.find(':', at);
        if (end == std::string::npos) end = copy.size();
        fields.push_back(copy.substr(at, end - at));
        // Skips a run of colons, so "8::5" has two fields, not three.
        at = copy.find_first_not_of(':', end);
        if (at == std::string::npos) break;
    }
    // The type, the toolpath number or composite id and the command numbers are whole integers in
    // their ranges; anything else (a real, 1e300, NaN, a number past its range) is a bad line.
    int type = 0;
    if (!numtext::whole_int(fields[0], ZWZ_PART_GEOMETRY, ZWZ_SUB_TOOLPATH, type)) return 23;
    const std::string commands = fields.size() > 2 ? fields[2] : std::string();
    std::vector<int> command_numbers;
    if (!command_words(commands, command_numbers)) return 23;
    DeleteData();
    owns_data_ = 1;
    SetType(type);
    const std::string data = fields.size() > 1 ? trimmed(fields[1]) : std::string();
    // An item with its import mark set does not take over the line's command numbers. The call
    // needs the type set above, since it decides which operation slot 1 stands for.
    if (!import_mark_) SetCommandsFromText(commands.c_str());

    switch (type) {
    case ZWZ_PART_GEOMETRY: {
        auto* part = new ZPARTGM();
        data_ = part;
        part->Load();
        wz_data_touch(WDS_PART_GEOMETRY_PARAMS, this);
        break;
    }
    case ZWZ_RST_INIT:
        data_ = new RDMINI_INFO();
        wz_data_touch(WDS_REST_MATERIAL_INIT_PARAMS, this);
        break;
    case ZWZ_RST_RESET:
        data_ = new RDMRST_INFO();
        wz_data_touch(WDS_REST_MATERIAL_RESET_PARAMS, this);
        break;
    case ZWZ_RST_SMOOTH:
        data_ = new RDMSMG_INFO();
        wz_data_touch(WDS_REST_MATERIAL_SMOOTH_PARAMS, this);
        break;
    case ZWZ_RST_LIMIT: {
        auto* limit = new RDMLIM_INFO();
        // Handed to the item before SetName can fail, so the item still frees it after the 23
        // return.
        data_ = limit;
        if (limit->SetName(data.c_str()) != 0) return 23;
        wz_data_touch(WDS_REST_MATERIAL_LIMIT_PARAMS, this);
        break;
    }
    case ZWZ_STK_INIT: {
        auto* stock = new VDBINI_INFO();
        data_ = stock;
        stock->Load();
        wz_data_touch(WDS_STOCK_MODEL_PARAMS, this);
        break;
    }
    case ZWZ_PP_COMPOSITE: {
        auto* comp = new PPCOMP_INFO();
        data_ = comp;
        if (data.empty()) {
            zwz_critical_error("Bad PostProComp ItemID found in file workzone.dat");
            return 23;
        }
        int id = 0;
        if (!numtext::whole_int(data, 1, 998, id)) {
            zwz_critical_error(tvk::sformat("Bad PostProComp ItemID '%s' found in file workzone.dat", data.c_str()).c_str());
            return 23;
        }
        if (comp->Read(id) != 0) return 23;
        // Set once the composite has been read, so a failed read keeps the previous id.
        composite_id_ = id;
        wz_data_touch(WDS_COMP_PP_PARAMS, this);
        break;
    }
    case ZWZ_COMMENT_ITEM: {
        auto* comment = new ZWZ_COMMENT();
        data_ = comment;
        char word[1024] = "";
        if (std::sscanf(data.c_str(), "%1023s", word) == 1) {
            for (char* c = word; *c; ++c)
                if (*c == '@') *c = ' ';
            if (comment->SetText(word) != 0) return 23;
        }
        break;
    }
    case ZWZ_TOOLPATH:
    case ZWZ_SUB_TOOLPATH: {
        int number = 0;
        if (!numtext::whole_int(data, 1, kToolpathNumberMax, number)) return 23;
        auto* details = new ZM_TOOLPATH_DETAILS();
        details->SetFileNumber(number);
        details->SetNumber(number);
        if (details->Load(number, zone_dir ? zone_dir : "") != 0) {
            // Not yet stored in data_, so it must be freed here; the item is left without data.
            delete details;
            return 23;
        }
        data_ = details;
        if (type == ZWZ_SUB_TOOLPATH) details->SetSubToolpath(1);
        wz_data_touch(WDS_TP_INFO, this);
        wz_data_touch(WDS_TP_PATH_PARAMS, this);
        if (details->more_option2 == 1) {
            wz_data_touch(WDS_TP_RST_UPDATE_PARAMS, this);
            SetOperationEnabled(ZOT_TP_RSTUPDATE, 1);
        }
        if (details->more_option1 == 1) {
            wz_data_touch(WDS_TP_STK_UPDATE_PARAMS, this);
            SetOperationEnabled(ZOT_TP_STKUPDATE, 1);
        }
        // The PP, model edit, holder and lock reads are made between this open and the close
        // below. If the journal cannot be opened, Read still succeeds, but those operations are
        // not enabled here.
        if (tp_journal_open(number) == 0) {
            if (details->PpEntry()->ReadFromToolpath(number) == 0) {
                SetOperationEnabled(ZOT_TP_PP, 1);
                details->ReadPpData();
            }
            if (details->ReadState(TP_STATE::MODEL_EDIT) != WS_NOSTATUS) SetOperationEnabled(ZOT_TP_MODEDIT, 1);
            if (details->Holder().Mode() != 0) {
                wz_data_touch(WDS_TP_COL_CHECK_PARAMS, this);
                SetOperationEnabled(ZOT_TP_COLCHK, 1);
                details->Holder().Load(details->FileNumber());
            }
            // Bit 0 of the flag locks the calculation; from then on SetOperationState leaves it
            // unchanged.
            if (details->ReadLockFlag() & 1) SetOperationState(ZOT_TP_CALC, ZIS_LOCKED, 0);
            tp_journal_close();
        }
        break;
    }
    default: break;
    }
    SetMainOperationEnabled(1);
    ReadAllCalcStatus();
    // Has to come last, since setting states above can clear the mark.
    in_sync_ = 1;
    return 0;
}

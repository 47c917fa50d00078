/*
 * Turns the codes of enumerated fields into display texts in two steps: a table gives the key of a
 * code, and enum_text finds the text of that key in the language catalogue. The function of each
 * enumeration is one call of code_text with its table and its name, so a new enumeration needs
 * these two and a declaration. The first lookup loads the language file. The load flag and the
 * made key are shared by all these functions, so one result can overwrite an earlier one.
 */
#include "model/enumtext.h"

#include <string>

#include "foundation/catalogues.h"
#include "foundation/sformat.h"
#include "helpers/menulog.h"
#include "model/status.h"
#include "foundation/modstate.h"

namespace {

// Records the attempt, not its success.
bool load_tried = false;
std::string made_key;  // "<ENUMERATION>-<code>" of the last code without a key

// Indexed by length less one, so the order must follow ENUM_SHORT, ENUM_MEDIUM, ENUM_LONG.
constexpr const char* kSections[] = {"TYPE_STRINGS_SHORT", "TYPE_STRINGS_MEDIUM", "TYPE_STRINGS_LONG"};

// Each table closes with the kTableEnd entry, the end mark handed to lookup_name. Codes need not
// start at 1 or be continuous: here 1 has no key, and in kDrivedirection 3 has none.
constexpr CODE_NAME kMpattern[] = {{2, "MP_LACE"}, {3, "MP_BOX"}, {4, "MP_SPIRAL"}, {kTableEnd, nullptr}};
constexpr CODE_NAME kZmsType[] = {
    {1, "ZMS_NONE"}, {2, "ZMS_SURFACE"}, {3, "ZMS_HOLE"}, {4, "ZMS_SURFACE_PLUS_HOLE"}, {kTableEnd, nullptr}};
// The one table in which 0 is a listed code; in the others 0 leads to a made key.
constexpr CODE_NAME kTvkBool[] = {{0, "BOOL_FALSE"}, {1, "BOOL_TRUE"}, {kTableEnd, nullptr}};
constexpr CODE_NAME kBndstop[] = {
    {1, "BND_STOPON"}, {2, "BND_STOPIN"}, {3, "BND_STOPOUT"}, {4, "BND_STOPTOUCH"}, {kTableEnd, nullptr}};
constexpr CODE_NAME kCutside[] = {{1, "CS_CLIMB"}, {2, "CS_CONVENTIONAL"}, {3, "CS_MIXED"}, {kTableEnd, nullptr}};
constexpr CODE_NAME kCuttype[] = {{1, "CT_FLATEND"}, {2, "CT_BALLEND"}, {3, "CT_BULLNOSE"}, {kTableEnd, nullptr}};
constexpr CODE_NAME kMorder[] = {{1, "MO_BYZONE"}, {2, "MO_BYLEVEL"}, {kTableEnd, nullptr}};
constexpr CODE_NAME kStartpoint[] = {
    {1, "SP_TOPLEFT"}, {2, "SP_TOPRIGHT"}, {3, "SP_BOTTOMLEFT"}, {4, "SP_BOTTOMRIGHT"}, {kTableEnd, nullptr}};
constexpr CODE_NAME kMdirection[] = {{1, "MD_X"}, {2, "MD_Y"}, {kTableEnd, nullptr}};
constexpr CODE_NAME kSteptype[] = {{1, "ST_STRAIGHT"}, {2, "ST_RADIAL"}, {kTableEnd, nullptr}};
constexpr CODE_NAME kStepvar[] = {{1, "SV_2D"}, {2, "SV_3D"}, {kTableEnd, nullptr}};
constexpr CODE_NAME kDztype[] = {{2, "DZT_FIXED"}, {3, "DZT_VARIABLE"}, {kTableEnd, nullptr}};
constexpr CODE_NAME kRemachinetype[] = {{1, "RT_CUTTER"}, {2, "RT_REST"}, {kTableEnd, nullptr}};
constexpr CODE_NAME kStockflag[] = {{1, "SF_BLOCK"}, {2, "SF_CASTING"}, {3, "SF_STOCK"}, {kTableEnd, nullptr}};
constexpr CODE_NAME kLeadintype[] = {
    {1, "LIT_VERTICAL"}, {2, "LIT_SLOPE"}, {3, "LIT_RADIAL"}, {kTableEnd, nullptr}};
constexpr CODE_NAME kZmovement[] = {{1, "ZM_BLOCKGLOBAL"}, {2, "ZM_BLOCKLOCAL"}, {3, "ZM_FOLLOW"},
                                    {4, "ZM_APPROACH"},    {5, "ZM_LEAVE"},      {kTableEnd, nullptr}};
constexpr CODE_NAME kDrivedirection[] = {{1, "DD_PERPENDICULAR"}, {2, "DD_PARALLEL"}, {4, "DD_SPIRAL"},
                                         {5, "DD_RADIAL"},        {kTableEnd, nullptr}};
// Codes have gaps: 501 is not listed, so its key becomes "TPTYPE-501".
constexpr CODE_NAME kTptype[] = {
    {201, "TPT_EBP"},  {204, "TPT_EBC"},  {205, "TPT_UPL"},     {206, "TPT_EPL"},  {207, "TPT_EBCUGV"},
    {301, "TPT_FIN"},  {302, "TPT_FIM"},  {303, "TPT_FID"},     {304, "TPT_FAS"},  {305, "TPT_FPC"},
    {306, "TPT_FSP"},  {307, "TPT_FEC"},  {308, "TPT_FPP"},     {401, "TPT_OPT"},  {402, "TPT_OPZ"},
    {502, "TPT_REP"},  {503, "TPT_RBP"},  {504, "TPT_RBO"},     {505, "TPT_RPC"},  {506, "TPT_RPZ"},
    {601, "TPT_C3D"},  {602, "TPT_FIZ"},  {603, "TPT_CDV"},     {710, "TPT_CSCB"}, {720, "TPT_CTCB"},
    {730, "TPT_CVPC"}, {750, "TPT_CREP"}, {760, "TPT_CDCP"},    {770, "TPT_CPER"}, {771, "TPT_CPER2"},
    {772, "TPT_CTAP"}, {773, "TPT_CEBC"}, {kTableEnd, nullptr},
};

void load_once() {
    if (load_tried) return;
    // Set before the load, so that a file that fails to load is not tried again at each lookup.
    // The code goes only to the log; texts that are missing then show as their keys.
    load_tried = true;
    int code = load_message_file("enumstr.$TVKLANG", "?TXT");
    menu_debugf("enum_text: load of enumstr.$TVKLANG gave %d\n", code);
}

const char* code_text(CodeNames table, const char* name, int length, int code) {
    const char* key = lookup_name(table, code, kTableEnd);
    if (!key) {
        // The key is built in a variable that outlives the call, because enum_text may return the
        // key itself. It is looked up like a listed key, so the language file can give a text to
        // "MPATTERN-9" too.
        made_key = tvk::sformat("%s-%d", name, code);
        key = made_key.c_str();
    }
    return enum_text(length, key);
}

}  // namespace

const char* enum_text(int length, const char* key) {
    // Answered before the load, so a null key does not touch the language file.
    if (!key) return "";
    load_once();
    // Must come before the loop, which uses the length as an index: 0 or 7 becomes 1.
    if (length < ENUM_SHORT || length > ENUM_LONG) length = ENUM_SHORT;
    // Falls back to shorter texts, not to longer ones, so the result does not outgrow the space
    // meant for the length asked. ENUM_MEDIUM tries the medium section, then the short one.
    for (int l = length; l >= ENUM_SHORT; --l) {
        const char* text = text_get_by_key(kSections[l - 1], key);
        // An empty text counts as none, as in the string table.
        if (text && *text) return text;
    }
    // This is the caller's own pointer, valid only as long as the key passed in.
    return key;
}

const char* mpattern_text(int length, int code) { return code_text(kMpattern, "MPATTERN", length, code); }
const char* zms_type_text(int length, int code) { return code_text(kZmsType, "ZMS_TYPE", length, code); }
const char* tvk_bool_text(int length, int code) { return code_text(kTvkBool, "TVK_BOOL", length, code); }
const char* bndstop_text(int length, int code) { return code_text(kBndstop, "BNDSTOP", length, code); }
// For example, code 2 at ENUM_MEDIUM has the key CS_CONVENTIONAL, sought in TYPE_STRINGS_MEDIUM,
// then in TYPE_STRINGS_SHORT, and returned itself when both lack it. The name "CUTSIDE" matters
// only for a code outside the table.
const char* cutside_text(int length, int code) { return code_text(kCutside, "CUTSIDE", length, code); }
const char* cuttype_text(int length, int code) { return code_text(kCuttype, "CUTTYPE", length, code); }
const char* morder_text(int length, int code) { return code_text(kMorder, "MORDER", length, code); }
const char* startpoint_text(int length, int code) { return code_text(kStartpoint, "STARTPOINT", length, code); }
const char* mdirection_text(int length, int code) { return code_text(kMdirection, "MDIRECTION", length, code); }
const char* steptype_text(int length, int code) { return code_text(kSteptype, "STEPTYPE", length, code); }
const char* stepvar_text(int length, int code) { return code_text(kStepvar, "STEPVAR", length, code); }
const char* dztype_text(int length, int code) { return code_text(kDztype, "DZTYPE", length, code); }
const char* remachinetype_text(int length, int code) {
    return code_text(kRemachinetype, "REMACHINETYPE", length, code);
}
const char* stockflag_text(int length, int code) { return code_text(kStockflag, "STOCKFLAG", length, code); }
const char* leadintype_text(int length, int code) { return code_text(kLeadintype, "LEADINTYPE", length, code); }
const char* zmovement_text(int length, int code) { return code_text(kZmovement, "ZMOVEMENT", length, code); }
const char* drivedirection_text(int length, int code) {
    return code_text(kDrivedirection, "DRIVEDIRECTION", length, code);
}
const char* tptype_text(int length, int code) { return code_text(kTptype, "TPTYPE", length, code); }

// The next lookup loads the language file again. Results that point to the made key do not survive
// this call.
void reset_enum_texts_for_tests() {
    load_tried = false;
    made_key.clear();
}

namespace {
const bool state_registered =
    tvk::register_module_state("model/enumtext", reset_enum_texts_for_tests, tvk::ResetOrder::program);
}  // namespace

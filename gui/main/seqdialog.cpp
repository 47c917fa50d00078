// The attribute dialogs of a series: the modifiers that do not apply (a gap of 0, a scale of 1)
// leave the dialog, which shrinks by their group; user data, when there are some, add a group of
// their own below, and the dialog grows by it.
#include "gui/main/seqdialog.h"

#include <cstring>
#include <string>

#include "gui/main/statbar.h"
#include "gui/params/winhelp.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/objtable.h"
#include "gui/toolkit/znctools.h"
#include "helpers/menutools.h"
#include "model/rdmdata.h"

using namespace zkit;

namespace {

// The question is its own window with the texts of the attributes' dialog.
struct Resource {
    const char* name;
    const char* textGroup;
};
constexpr Resource kAttributes{"WIN_SEQ_ATTRIBUTES", "WIN_SEQ_ATTRIBUTES"};
constexpr Resource kQuestion{"WIN_SEQ_IPXP", "WIN_SEQ_ATTRIBUTES"};

constexpr int kDialogFlags = DTW_EXIT_ON_LOAD_ERROR;
constexpr int kViewOnly = 3;

struct NumberedText {
    int id;
    const char* key;
};

// The object moved down by the lines (up when negative).
void shift(UI_WINDOW_OBJECT* object, int lines) {
    // Callers pass lookup results straight in, so a button the window does not have is skipped.
    if (!object) return;
    object->region.top += lines;
    object->region.bottom += lines;
}

}  // namespace

// The length is tested before anything is written, so a refused text leaves the record whole.
// Clearing the full array first supplies the closing zero: 200 characters fill bytes 0 to 199 and
// byte 200 stays 0. For the same reason the text must not point into the record itself.
int series_set_text(SERIES_ATTRIBUTES& attributes, const char* text) {
    const std::size_t length = text ? std::strlen(text) : 0;
    if (length > SERIES_ATTRIBUTES::kTextMax) return -42;
    std::memset(attributes.text, 0, sizeof attributes.text);
    if (length) std::memcpy(attributes.text, text, length);
    return 0;
}

// The order matters: the widgets are looked up, the texts set, the unused rows removed, and only
// then is the height adjusted, because Grow moves the buttons found at the start.
SEQ_ATTRIBUTES_WINDOW::SEQ_ATTRIBUTES_WINDOW(const SERIES_ATTRIBUTES& attributes, const char* resource)
    : DTUI_MODAL_DIALOG(resource, kAttributes.textGroup, kDialogFlags) {
    ok = Get(std::string("BTN_OK"));
    cancel = Get(std::string("BTN_CANCEL"));
    help = Get(std::string("BTN_HELP"));
    textField = Get(3);
    modifiers = Get(2);
    gapPrompt = Get(5);
    // The cast gives null when the stored object is of another class. The row is then treated like
    // one that does not apply and is removed.
    gapField = dynamic_cast<DTUI_NUMBER*>(Get(7));
    scalePrompt = Get(6);
    scaleField = dynamic_cast<DTUI_BIGNUM*>(Get(8));
    // During construction this runs the version of this class, even when a SEQ_IPXP_WINDOW is
    // being built. That is why the derived constructor calls it again.
    SetTextGroups();

    // A record whose text has no end within its room is refused, not cut.
    const std::size_t length = strnlen(attributes.text, sizeof attributes.text);
    // Without a closing zero strnlen stops at the array size, 201, which is just above the limit
    // of 200.
    if (length > SERIES_ATTRIBUTES::kTextMax)
        DTUI_ErrorBox(this, "ERR_SEQTEXTTOOLONG", static_cast<int>(length), static_cast<int>(SERIES_ATTRIBUTES::kTextMax));
    else SetFieldText(textField, std::string(attributes.text, length).c_str());

    // A gap of 0 still gets its field when the environment switch is on. Otherwise both pointers
    // are cleared, since Get tests gapField and then leaves the gap of the record alone.
    if (gapField && (attributes.gap.Value() != 0.0 || env_switch_on("TVK_USE_GAP"))) {
        gapField->SetValue(attributes.gap.Value());
    } else {
        RemoveNumbered(5);
        RemoveNumbered(7);
        gapPrompt = nullptr;
        gapField = nullptr;
    }
    // The neutral value is 1, not 0. A default-made record has scale 0 and so shows the field.
    if (scaleField && (attributes.scale != 1.0f || env_switch_on("TVK_CAN_SCALE"))) {
        scaleField->SetValue(attributes.scale);
    } else {
        RemoveNumbered(6);
        RemoveNumbered(8);
        scalePrompt = nullptr;
        scaleField = nullptr;
    }

    UI_WINDOW_OBJECT* comments = Get(1);
    // The user-data group goes below this one: the modifiers if they stay, else the comments.
    UI_WINDOW_OBJECT* above = comments;
    if (modifiers && !gapField && !scaleField) {
        // The height has to be read before the group is removed. A group 4 lines high then moves
        // the bottom edge and the buttons up by 4.
        const int height = modifiers->region.Height();
        RemoveNumbered(2);
        modifiers = nullptr;
        Grow(-height);
    } else if (modifiers) {
        above = modifiers;
    }

    if (attributes.userData && attributes.userData->Count() > 0 && comments && above) {
        // Two lines more than there are entries: 3 entries make a group of 5 lines, starting on
        // the line after the group above, and the dialog grows by the same 5.
        const int height = attributes.userData->Count() + 2;
        auto group = std::make_unique<DTUI_USER_GROUP>(attributes.userData, comments->region.left, above->region.bottom + 1,
                                                       comments->region.Width(), height, Text("GRP_USER"));
        Grow(height);
        userGroup = Add(std::move(group));
    }
}

SEQ_ATTRIBUTES_WINDOW::~SEQ_ATTRIBUTES_WINDOW() = default;

// Only the edge and the three buttons move; the groups keep their places. Nothing is drawn here,
// as the constructor calls it before the dialog runs.
void SEQ_ATTRIBUTES_WINDOW::Grow(int lines) {
    region.bottom += lines;
    for (UI_WINDOW_OBJECT* button : {ok, cancel, help}) shift(button, lines);
}

void SEQ_ATTRIBUTES_WINDOW::SetTextGroups() {
    DTUI_MODAL_DIALOG::SetTextGroups();
    SetObjectText(this, Text("TTL_WIN_SEQ_ATTRIBUTES"));
    const NumberedText texts[] = {{1, "GRP_COMMENTS"}, {4, "PMT_COMMENTS"}, {2, "GRP_MODIFIERS"}, {5, "PMT_GAP"}, {6, "PMT_SCALE"}};
    for (const NumberedText& t : texts) SetObjectText(Get(t.id), Text(t.key));
}

// A refused text does not stop the rest: the gap, scale and user data are still stored. Fields
// removed by the constructor leave their values in the record unchanged.
int SEQ_ATTRIBUTES_WINDOW::Get(SERIES_ATTRIBUTES& attributes) {
    const char* text = textField ? textField->text.c_str() : "";
    if (series_set_text(attributes, text) != 0)
        DTUI_ErrorBox(this, "ERR_SEQTEXTTOOLONG", static_cast<int>(std::strlen(text)),
                      static_cast<int>(SERIES_ATTRIBUTES::kTextMax));
    if (gapField) attributes.gap.SetDouble(gapField->GetValue());
    if (scaleField) attributes.scale = static_cast<float>(scaleField->GetValue());
    if (userGroup && attributes.userData) userGroup->GetData(attributes.userData);
    return 1;
}

SEQ_IPXP_WINDOW::SEQ_IPXP_WINDOW(const SERIES_ATTRIBUTES& attributes) : SEQ_ATTRIBUTES_WINDOW(attributes, kQuestion.name) {
    // The base constructor has already set the attribute dialog's title and button texts; this
    // replaces them with those of the question.
    SetTextGroups();
    ZSetState(textField, kViewOnly);
}

SEQ_IPXP_WINDOW::~SEQ_IPXP_WINDOW() = default;

void SEQ_IPXP_WINDOW::SetTextGroups() {
    // The base version comes first because it writes the title as well; called last, it would undo
    // the line below.
    SEQ_ATTRIBUTES_WINDOW::SetTextGroups();
    SetObjectText(this, Text("TTL_WIN_SEQ_IPXP"));
    // Each key serves twice, as the name of the object in the window and as the key of its text.
    for (const char* key : {"GRP_INSTRUCTIONS", "TXT_INSTRUCTIONS"}) SetObjectText(Get(std::string(key)), Text(key));
    SetObjectText(ok, Text("BTN_YES"));
    SetObjectText(cancel, Text("BTN_NO"));
}

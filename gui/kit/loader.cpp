/*
 * Turns stored descriptions of windows into live objects. The loader looks up a class identifier
 * in an object table, calls that row's function to make the object, applies the attributes common
 * to all classes, and then repeats this for the stored children, depth first. The per-class
 * functions pass on only what their constructors take; region, ids and user function follow in the
 * common step. The first failure stops the walk and travels up as false or null, with its reason
 * kept in the builder. Children are gathered in a scratch window and moved to the real one only
 * once everything has been built.
 */
#include "gui/kit/loader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gui/kit/fields.h"
#include "gui/kit/lists.h"
#include "gui/kit/menus.h"

namespace zkit {

namespace {

struct Geometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// "size" wins over "width", and a lone width means one row: width 20 gives 20 by 1. With neither,
// both dimensions stay 0.
Geometry geometry(const StoredObject& s) {
    const auto [left, top] = s.Pair("at");
    Geometry g{left, top, 0, 0};
    if (s.Has("size")) {
        const auto [w, h] = s.Pair("size");
        g.width = w;
        g.height = h;
    } else if (s.Has("width")) {
        g.width = static_cast<int>(s.Number("width"));
        g.height = 1;
    }
    return g;
}

unsigned flags_of(const StoredObject& s, const char* attribute, unsigned fallback = 0) {
    return static_cast<unsigned>(s.Number(attribute, fallback));
}

int int_of(const StoredObject& s, const char* attribute, int fallback = 0) {
    return static_cast<int>(s.Number(attribute, fallback));
}

// The pixels of a button's bitmap: from the file being read, else from the default storage.
void give_bitmap(UIW_BUTTON& button, const UI_STORAGE* file) {
    // A missing image is no error: the button keeps its name, gets no pixels, and loading goes on.
    if (button.bitmapName.empty()) return;
    const StoredImage* image = file ? file->Bitmap(button.bitmapName) : nullptr;
    if (!image && default_storage()) image = default_storage()->Bitmap(button.bitmapName);
    if (image) button.SetBitmap(image->pixels);
}

// Parsing stops at the first part that does not fit, and the remaining fields keep what UI_TIME
// starts with: "12:30" sets hour and minute only.
UI_TIME time_of(const std::string& text) {
    UI_TIME t;
    std::sscanf(text.c_str(), "%d:%d:%d", &t.hour, &t.minute, &t.second);
    return t;
}

// Where a stored child goes in its parent.
bool add_child(UI_WINDOW_OBJECT& parent, std::unique_ptr<UI_WINDOW_OBJECT> child) {
    // A combo box is a window too, so it must be tested before the window case; otherwise the
    // entry would become a child of the box instead of its list.
    if (parent.Inherits(ID_COMBO_BOX)) {
        static_cast<UIW_COMBO_BOX&>(parent).AddEntry(std::move(child));
        return true;
    }
    if (auto* item = dynamic_cast<UI_MENU_ITEM*>(&parent)) {
        auto* sub = dynamic_cast<UI_MENU_ITEM*>(child.get());
        // A menu item accepts only menu items. The refused child is still owned by `child` and is
        // destroyed on return.
        if (!sub) return false;
        // `sub` points to the same object, so ownership is given up here before the new pointer
        // takes it; two owners would delete it twice.
        child.release();
        item->Add(std::unique_ptr<UI_MENU_ITEM>(sub));
        return true;
    }
    if (parent.Inherits(ID_WINDOW)) {
        static_cast<UIW_WINDOW&>(parent).Add(std::move(child));
        return true;
    }
    return false;
}

// State of one load: the inputs shared by the whole walk and the message of the failure that ended
// it. The pointers are borrowed and must outlive the walk.
struct Build {
    const UI_STORAGE* storage;
    const UI_ITEM* table;
    const UI_USER_TABLE* users;
    std::string error;

    // Returns false so that a caller can report and leave in one statement. The message begins
    // with the place of the stored object.
    bool Fail(const StoredObject& s, const std::string& what) {
        error = s.Where() + ": " + what;
        return false;
    }

    // Checked before the object is made, because apply_stored_attributes passes over an unknown
    // name silently. Without a user table, any stored "userfn" is a failure.
    bool UserFunctionKnown(const StoredObject& s) {
        if (!s.Has("userfn")) return true;
        if (users && users->count(s.Text("userfn"))) return true;
        return Fail(s, "no user function \"" + s.Text("userfn") + "\" in the user table");
    }

    std::unique_ptr<UI_WINDOW_OBJECT> Object(const char* name, const StoredObject& s) {
        const UI_ITEM* row = find_object_row(table, s.classId);
        // A row without a function counts as no row at all, and gives the same message.
        if (!row || !row->newFunction) {
            Fail(s, "no class " + std::to_string(s.classId) + " in the object table");
            return nullptr;
        }
        if (!UserFunctionKnown(s)) return nullptr;
        auto object = row->newFunction(name, storage, &s, table, users);
        if (!object) {
            Fail(s, "class " + std::to_string(s.classId) + " made no object");
            return nullptr;
        }
        // Runs after construction, so stored values replace or add to what the constructor set.
        apply_stored_attributes(*object, s, users);
        // Replaces the identifier set by the constructor, so an object made through a program's
        // own row carries that row's value.
        object->searchID = row->value;
        // Children come last, when the parent is complete. On failure the object is destroyed here
        // along with the children it already took.
        if (!Children(name, s, *object)) return nullptr;
        return object;
    }

    // Adds children in stored order and calls Object again for each, so the recursion is as deep
    // as the stored nesting. `name` remains the name of the outermost window at every level.
    bool Children(const char* name, const StoredObject& s, UI_WINDOW_OBJECT& parent) {
        for (const StoredObject& c : s.children) {
            auto child = Object(name, c);
            if (!child) return false;
            if (!add_child(parent, std::move(child))) return Fail(c, "its parent holds no such object");
        }
        return true;
    }
};

}  // namespace

// A null table simply finds nothing, and the first of several equal rows wins. The value -1 ends
// the table, so it can never be looked up as a class.
const UI_ITEM* find_object_row(const UI_ITEM* table, int classId) {
    for (const UI_ITEM* row = table; row && row->value != -1; ++row)
        if (row->value == classId) return row;
    return nullptr;
}

const UI_ITEM* find_object_row_by_name(const UI_ITEM* table, const std::string& className) {
    const UI_ITEM* found = nullptr;
    for (const UI_ITEM* row = table; row && row->value != -1; ++row) {
        if (!row->text || className != row->text) continue;
        // A second match makes the name ambiguous, so the search gives up rather than prefer one
        // row.
        if (found) return nullptr;
        found = row;
    }
    return found;
}

void apply_stored_attributes(UI_WINDOW_OBJECT& object, const StoredObject& s, const UI_USER_TABLE* users) {
    if (s.Has("id")) object.numberID = int_of(s, "id");
    if (s.Has("name")) object.stringID = s.Text("name");
    // Without any of these attributes the region chosen by the constructor stays.
    if (s.Has("at") || s.Has("size") || s.Has("width")) {
        const Geometry g = geometry(s);
        // Right and bottom are the last cells inside, hence the - 1: at 5,2 with size 10 by 3
        // gives 5, 2, 14, 4.
        object.region = {g.left, g.top, g.left + g.width - 1, g.top + g.height - 1};
    }
    const std::string& units = s.Text("units");
    if (units == "mini") object.woFlags |= WOF_MINICELL;
    if (units == "pixel") object.woFlags |= WOF_PIXEL;
    // Flag words are combined by OR, so stored values can add bits but never clear those a
    // constructor set.
    object.woFlags |= flags_of(s, "wo");
    object.woAdvancedFlags |= flags_of(s, "woa");
    object.woStatus |= flags_of(s, "status");
    if (s.Has("help")) object.helpContext = int_of(s, "help");
    if (s.Has("user")) object.userFlags = static_cast<unsigned short>(s.Number("user"));
    if (s.Has("font")) object.font = int_of(s, "font");
    if (s.Has("userfn") && users) {
        // A name missing from the table leaves the function unchanged; the loader has already
        // rejected such objects through UserFunctionKnown.
        auto at = users->find(s.Text("userfn"));
        if (at != users->end()) object.userFunction = at->second;
    }
}

namespace stored {

// Gives every function the signature of UI_NEW_FUNCTION. Only `file` and `sp` are named, as the
// bodies use nothing else, and some use neither.
#define TVK_STORED_NEW(fn) \
    std::unique_ptr<UI_WINDOW_OBJECT> fn(const char*, [[maybe_unused]] const UI_STORAGE* file, \
                                         [[maybe_unused]] const StoredObject* sp, const UI_ITEM*, const UI_USER_TABLE*)

// These five read nothing from the stored object themselves; its attributes arrive through
// apply_stored_attributes.
TVK_STORED_NEW(NewBorder) { return std::make_unique<UIW_BORDER>(); }
TVK_STORED_NEW(NewMaximizeButton) { return std::make_unique<UIW_MAXIMIZE_BUTTON>(); }
TVK_STORED_NEW(NewMinimizeButton) { return std::make_unique<UIW_MINIMIZE_BUTTON>(); }
TVK_STORED_NEW(NewSystemButton) { return std::make_unique<UIW_SYSTEM_BUTTON>(); }
TVK_STORED_NEW(NewGeometryManager) { return std::make_unique<UI_GEOMETRY_MANAGER>(); }

// BTF_NO_TOGGLE is the fallback for a missing "bt"; a stored value replaces it. The user function
// is passed empty and the height not at all, since apply_stored_attributes sets both afterwards.
TVK_STORED_NEW(NewButton) {
    const StoredObject& s = *sp;
    const Geometry g = geometry(s);
    auto button = std::make_unique<UIW_BUTTON>(g.left, g.top, g.width, s.Text("text"), flags_of(s, "bt", BTF_NO_TOGGLE),
                                               flags_of(s, "wo"), USER_FUNCTION{}, int_of(s, "value"), s.Text("bitmap"));
    give_bitmap(*button, file);
    return button;
}

// With an empty compare function the sort in AddEntry does nothing, so entries keep their stored
// order.
TVK_STORED_NEW(NewComboBox) {
    const Geometry g = geometry(*sp);
    return std::make_unique<UIW_COMBO_BOX>(g.left, g.top, g.width, g.height, UI_OBJECT_COMPARE{}, flags_of(*sp, "wn"),
                                           flags_of(*sp, "wo"));
}

TVK_STORED_NEW(NewGroup) {
    const Geometry g = geometry(*sp);
    return std::make_unique<UIW_GROUP>(g.left, g.top, g.width, g.height, sp->Text("text"), flags_of(*sp, "wo"));
}

TVK_STORED_NEW(NewIcon) {
    const Geometry g = geometry(*sp);
    return std::make_unique<UIW_ICON>(g.left, g.top, sp->Text("text"));
}

TVK_STORED_NEW(NewPopUpItem) {
    const StoredObject& s = *sp;
    return std::make_unique<UIW_POP_UP_ITEM>(s.Text("text"), flags_of(s, "mni"), flags_of(s, "bt", BTF_NO_TOGGLE),
                                             flags_of(s, "wo"), USER_FUNCTION{}, int_of(s, "value"));
}

// Only the position is passed here; a stored size takes effect when the region is set afterwards.
TVK_STORED_NEW(NewPopUpMenu) {
    const Geometry g = geometry(*sp);
    return std::make_unique<UIW_POP_UP_MENU>(g.left, g.top, 0, flags_of(*sp, "wo"));
}

TVK_STORED_NEW(NewPrompt) {
    const Geometry g = geometry(*sp);
    auto prompt = std::make_unique<UIW_PROMPT>(g.left, g.top, sp->Text("text"), flags_of(*sp, "wo"));
    return prompt;
}

// The constructor gets no "wo" flags; they are added by apply_stored_attributes.
TVK_STORED_NEW(NewPullDownItem) {
    const StoredObject& s = *sp;
    return std::make_unique<UIW_PULL_DOWN_ITEM>(s.Text("text"), flags_of(s, "mni"), USER_FUNCTION{}, int_of(s, "value"));
}

TVK_STORED_NEW(NewPullDownMenu) {
    return std::make_unique<UIW_PULL_DOWN_MENU>(0, flags_of(*sp, "wo"));
}

// Reads the leading number of the text: "12.5 m" gives 12.5, and a text without one gives 0.
TVK_STORED_NEW(NewReal) {
    const Geometry g = geometry(*sp);
    const float value = narrow_to_float(std::strtod(sp->Text("text").c_str(), nullptr));
    return std::make_unique<UIW_REAL>(g.left, g.top, g.width, value, int_of(*sp, "nm", -1), flags_of(*sp, "wo"));
}

// The value passes through a double, so it carries about 15 significant digits. The kit's own
// table has no row for this class; it is made only through a table that names this function.
TVK_STORED_NEW(NewBigNum) {
    const Geometry g = geometry(*sp);
    return std::make_unique<UIW_BIGNUM>(g.left, g.top, g.width, UI_BIGNUM(std::strtod(sp->Text("text").c_str(), nullptr)),
                                        int_of(*sp, "nm", -1), flags_of(*sp, "wo"));
}

TVK_STORED_NEW(NewScrollBar) {
    const Geometry g = geometry(*sp);
    return std::make_unique<UIW_SCROLL_BAR>(g.left, g.top, g.width, g.height, flags_of(*sp, "st", SBF_VERTICAL));
}

// A stored "maxlen" is taken as it is. Otherwise the larger of width and text length counts: width
// 10 with 14 stored characters gives 14, with 4 characters 10.
TVK_STORED_NEW(NewString) {
    const StoredObject& s = *sp;
    const Geometry g = geometry(s);
    // Without a length the field holds what it shows, and at least its stored text.
    const int length = int_of(s, "maxlen", std::max<int>(g.width, static_cast<int>(s.Text("text").size())));
    return std::make_unique<UIW_STRING>(g.left, g.top, g.width, s.Text("text"), length, flags_of(s, "st"), flags_of(s, "wo"));
}

TVK_STORED_NEW(NewText) {
    const StoredObject& s = *sp;
    const Geometry g = geometry(s);
    return std::make_unique<UIW_TEXT>(g.left, g.top, g.width, g.height, s.Text("text"), int_of(s, "maxlen", 1024),
                                      flags_of(s, "st"), flags_of(s, "wo"));
}

TVK_STORED_NEW(NewTime) {
    const Geometry g = geometry(*sp);
    return std::make_unique<UIW_TIME>(g.left, g.top, g.width, time_of(sp->Text("text")), flags_of(*sp, "wo"));
}

// Centring applies only when no "wo" is stored. It survives the common step, which then adds no
// bits; a stored "wo" without centring turns it off.
TVK_STORED_NEW(NewTitle) {
    return std::make_unique<UIW_TITLE>(sp->Text("text"), flags_of(*sp, "wo", WOF_JUSTIFY_CENTER));
}

TVK_STORED_NEW(NewToolBar) {
    const Geometry g = geometry(*sp);
    return std::make_unique<UIW_TOOL_BAR>(g.left, g.top, g.width, g.height, flags_of(*sp, "wo"));
}

// Like the big number, this class has no row in the kit's table. The height is at least 1, even
// with no stored size.
TVK_STORED_NEW(NewStatusBar) {
    const Geometry g = geometry(*sp);
    return std::make_unique<UIW_STATUS_BAR>(std::max(1, g.height), flags_of(*sp, "wo"));
}

// No compare function is set, so rows stay in stored order until the program supplies one and
// sorts.
TVK_STORED_NEW(NewVtList) {
    const Geometry g = geometry(*sp);
    return std::make_unique<UIW_VT_LIST>(g.left, g.top, g.width, g.height, UI_OBJECT_COMPARE{}, flags_of(*sp, "wn"),
                                         flags_of(*sp, "wo"), flags_of(*sp, "ls"));
}

TVK_STORED_NEW(NewWindow) {
    const Geometry g = geometry(*sp);
    auto window = std::make_unique<UIW_WINDOW>(g.left, g.top, g.width, g.height);
    // "wn" is not among the common attributes, so it has to be set here.
    window->wnFlags = flags_of(*sp, "wn");
    return window;
}

#undef TVK_STORED_NEW

}  // namespace stored

const UI_ITEM* kit_object_table() {
    using namespace stored;
    // Built once and shared by all callers, who must not free it. The lookup functions stop at the
    // -1 row, so new rows belong before it.
    static const UI_ITEM table[] = {
        {ID_BORDER, NewBorder, "UIW_BORDER", 0},
        {ID_BUTTON, NewButton, "UIW_BUTTON", 0},
        {ID_COMBO_BOX, NewComboBox, "UIW_COMBO_BOX", 0},
        {ID_GROUP, NewGroup, "UIW_GROUP", 0},
        {ID_ICON, NewIcon, "UIW_ICON", 0},
        {ID_MAXIMIZE_BUTTON, NewMaximizeButton, "UIW_MAXIMIZE_BUTTON", 0},
        {ID_MINIMIZE_BUTTON, NewMinimizeButton, "UIW_MINIMIZE_BUTTON", 0},
        {ID_POP_UP_ITEM, NewPopUpItem, "UIW_POP_UP_ITEM", 0},
        {ID_POP_UP_MENU, NewPopUpMenu, "UIW_POP_UP_MENU", 0},
        {ID_PROMPT, NewPrompt, "UIW_PROMPT", 0},
        {ID_PULL_DOWN_ITEM, NewPullDownItem, "UIW_PULL_DOWN_ITEM", 0},
        {ID_PULL_DOWN_MENU, NewPullDownMenu, "UIW_PULL_DOWN_MENU", 0},
        {ID_REAL, NewReal, "UIW_REAL", 0},
        {ID_SCROLL_BAR, NewScrollBar, "UIW_SCROLL_BAR", 0},
        {ID_STRING, NewString, "UIW_STRING", 0},
        {ID_SYSTEM_BUTTON, NewSystemButton, "UIW_SYSTEM_BUTTON", 0},
        {ID_TEXT, NewText, "UIW_TEXT", 0},
        {ID_TIME, NewTime, "UIW_TIME", 0},
        {ID_TITLE, NewTitle, "UIW_TITLE", 0},
        {ID_TOOL_BAR, NewToolBar, "UIW_TOOL_BAR", 0},
        {ID_VT_LIST, NewVtList, "UIW_VT_LIST", 0},
        {ID_WINDOW, NewWindow, "UIW_WINDOW", 0},
        {ID_GEOMETRY_MANAGER, NewGeometryManager, "UI_GEOMETRY_MANAGER", 0},
        {-1, nullptr, nullptr, 0},
    };
    return table;
}

bool load_stored_window(UIW_WINDOW& window, const UI_STORAGE* storage, const std::string& name,
                        const UI_ITEM* objectTable, const UI_USER_TABLE* userTable, std::string* error) {
    // Set before any check, so a window that failed to load still carries the name that was asked
    // for.
    window.stringID = name;
    // Every failure leaves through here, which sets the status bit and, if wanted, the message. On
    // success `error` is not written.
    auto fail = [&](const std::string& why) {
        window.woStatus |= WOS_READ_ERROR;
        if (error) *error = why;
        return false;
    };
    if (!storage) return fail("no storage");
    if (storage->storageError) return fail(storage->ErrorText());
    const StoredObject* stored = storage->Window(name);
    if (!stored) return fail(storage->Path() + ": no window " + name);

    // Built apart first: a window that cannot be read whole stays empty.
    UIW_WINDOW scratch;
    Build build{storage, objectTable, userTable, {}};
    // The outer window is not made through the table, so its user function needs its own check
    // here.
    if (!build.UserFunctionKnown(*stored) || !build.Children(name.c_str(), *stored, scratch)) return fail(build.error);

    // Nothing after this point reports failure, so a failed load has changed only the string id
    // and the status bit of the window.
    apply_stored_attributes(window, *stored, userTable);
    // Set again because a stored "name" attribute may just have replaced it.
    window.stringID = name;
    window.wnFlags |= flags_of(*stored, "wn");
    if (stored->Has("text")) window.text = stored->Text("text");
    while (UI_WINDOW_OBJECT* child = scratch.First()) window.Add(scratch.Subtract(child));
    // By now Subtract has handed over each child in order, so the scratch window is empty when it
    // is destroyed here.
    return true;
}

}  // namespace zkit

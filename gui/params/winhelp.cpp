#include "gui/params/winhelp.h"

#include "gui/toolkit/dtwindow.h"

void SetChildTextAndEvent(zkit::UIW_WINDOW* window, int childNumber, const char* text, int event) {
    if (!window) return;
    if (zkit::UI_WINDOW_OBJECT* child = window->Get(childNumber))
        DTUI_WINDOW::SetObjectMessage(child, text, event, 0);
}

void SetObjectText(zkit::UI_WINDOW_OBJECT* object, const char* text) {
    if (!object || !text) return;
    object->Information(zkit::I_SET_TEXT, const_cast<char*>(text));
    // A window shows its text in its own title line.
    if (!object->Inherits(zkit::ID_WINDOW)) return;
    auto* window = static_cast<zkit::UIW_WINDOW*>(object);
    for (auto* o = window->First(); o; o = static_cast<zkit::UI_WINDOW_OBJECT*>(o->Next()))
        if (o->Inherits(zkit::ID_TITLE)) o->Information(zkit::I_SET_TEXT, const_cast<char*>(text));
}

void DestroyWindowObject(zkit::UIW_WINDOW* window) { KitObjectDestroy(window); }

void KitObjectDestroy(zkit::UIW_WINDOW* window) { delete window; }

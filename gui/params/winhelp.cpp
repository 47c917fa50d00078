/*
 * Thin wrappers over kit calls that pass over null pointers: text goes in through the object's own
 * request handler, and both destroy functions end in the same delete.
 */
#include "gui/params/winhelp.h"

#include "gui/toolkit/dtwindow.h"

void SetChildTextAndEvent(zkit::UIW_WINDOW* window, int childNumber, const char* text, int event) {
    if (!window) return;
    if (zkit::UI_WINDOW_OBJECT* child = window->Get(childNumber))
        DTUI_WINDOW::SetObjectMessage(child, text, event, 0);
}

void SetObjectText(zkit::UI_WINDOW_OBJECT* object, const char* text) {
    if (object && text) object->Information(zkit::I_SET_TEXT, const_cast<char*>(text));
}

void DestroyWindowObject(zkit::UIW_WINDOW* window) { KitObjectDestroy(window); }

void KitObjectDestroy(zkit::UIW_WINDOW* window) { delete window; }

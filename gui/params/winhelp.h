// Small operations on windows that the parameter windows and the windows of the main window share.
#pragma once

#include "gui/kit/object.h"

// Sets the text of the window's child with that numeric id and the event it sends; nothing when
// the window has no such child.
void SetChildTextAndEvent(zkit::UIW_WINDOW* window, int childNumber, const char* text, int event);
// Sets the object's text through the kit's text request; nothing for a null object or text.
void SetObjectText(zkit::UI_WINDOW_OBJECT* object, const char* text);
// Destroy a window made with new through the kit window's (virtual) destructor, which takes it off
// the window manager that holds it. A null window is left.
void DestroyWindowObject(zkit::UIW_WINDOW* window);
void KitObjectDestroy(zkit::UIW_WINDOW* window);

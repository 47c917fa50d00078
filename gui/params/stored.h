// The parameter windows' classes made from their stored form: the kit's object is made first,
// for its place, text and flags, and the class is built from it in its place.
#pragma once

#include <memory>

#include "gui/kit/loader.h"
#include "gui/kit/lists.h"
#include "gui/kit/widgets.h"

template <typename Button>
std::unique_ptr<zkit::UI_WINDOW_OBJECT> new_from_stored_button(const char* name, const zkit::UI_STORAGE* file,
                                                               const zkit::StoredObject* stored,
                                                               const zkit::UI_ITEM* objects,
                                                               const zkit::UI_USER_TABLE* users) {
    auto base = zkit::stored::NewButton(name, file, stored, objects, users);
    return std::make_unique<Button>(static_cast<const zkit::UIW_BUTTON&>(*base));
}

template <typename Box>
std::unique_ptr<zkit::UI_WINDOW_OBJECT> new_from_stored_box(const char* name, const zkit::UI_STORAGE* file,
                                                            const zkit::StoredObject* stored,
                                                            const zkit::UI_ITEM* objects,
                                                            const zkit::UI_USER_TABLE* users) {
    auto base = zkit::stored::NewComboBox(name, file, stored, objects, users);
    return std::make_unique<Box>(static_cast<const zkit::UIW_COMBO_BOX&>(*base));
}

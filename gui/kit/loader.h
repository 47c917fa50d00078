// Building windows from the storage: the object table that maps a stored class identifier to the
// function that makes the object, the kit's own rows, and the loader that walks a stored window.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "gui/kit/storage.h"

namespace zkit {

struct UI_ITEM;
// Named user functions that stored objects refer to ("userfn").
using UI_USER_TABLE = std::map<std::string, USER_FUNCTION>;

// Makes one object from its stored form: (stored name, storage file, stored object, object table,
// user table). The loader adds the stored children afterwards.
using UI_NEW_FUNCTION = std::unique_ptr<UI_WINDOW_OBJECT> (*)(const char* name, const UI_STORAGE* file,
                                                             const StoredObject* object, const UI_ITEM* objectTable,
                                                             const UI_USER_TABLE* userTable);

// A row of an object table; a table ends with the row whose value is -1.
struct UI_ITEM {
    int value;                    // class identifier
    UI_NEW_FUNCTION newFunction;  // null: the class is known but cannot be made
    const char* text;             // class name
    int flags;
};

// The row of an identifier, or null.
const UI_ITEM* find_object_row(const UI_ITEM* table, int classId);
// The row of a class name when exactly one row has it, else null.
const UI_ITEM* find_object_row_by_name(const UI_ITEM* table, const std::string& className);

// The kit's rows, one per kit class that stored windows use.
const UI_ITEM* kit_object_table();

// The kit's New functions, for the program's own table.
namespace stored {
std::unique_ptr<UI_WINDOW_OBJECT> NewBorder(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewButton(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewComboBox(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewGroup(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewIcon(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewMaximizeButton(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewMinimizeButton(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewPopUpItem(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewPopUpMenu(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewPrompt(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewPullDownItem(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewPullDownMenu(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewReal(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewScrollBar(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewString(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewSystemButton(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewText(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewTime(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewTitle(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewToolBar(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewVtList(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewWindow(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewGeometryManager(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewBigNum(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
std::unique_ptr<UI_WINDOW_OBJECT> NewStatusBar(const char*, const UI_STORAGE*, const StoredObject*, const UI_ITEM*, const UI_USER_TABLE*);
}  // namespace stored

// Sets what every stored object carries (ids, region, flag words, help, user flags, font, user
// function) on an object; the class-specific values are the New function's.
void apply_stored_attributes(UI_WINDOW_OBJECT& object, const StoredObject& stored, const UI_USER_TABLE* userTable);

// Reads the stored window `name` into `window`: its attributes (the stored name becomes its string
// id), then its children in stored order, each made through the object table with the row's
// identifier as its type id. False, with the read-error status bit set and `error` saying why,
// when the storage is missing or damaged, holds no such window, or names a class without a row,
// a user function missing from the user table, or children under an object that holds none.
bool load_stored_window(UIW_WINDOW& window, const UI_STORAGE* storage, const std::string& name,
                        const UI_ITEM* objectTable, const UI_USER_TABLE* userTable, std::string* error = nullptr);

}  // namespace zkit

// The program's object table: the stored class identifiers of the window resource file and the
// functions that make their objects (the kit's classes and the program's own, 3500 and up); the
// user table of named user functions; and the group that shows a work zone's user data.
//
// Rows of classes that are not built yet make the kit class they derive from, with the row's
// identifier as type id; each class registers its own function as it lands.
#pragma once

#include <string>

#include "gui/kit/loader.h"
#include "gui/kit/widgets.h"
#include "helpers/userdata.h"

// The table, ended by the row of identifier -1.
const zkit::UI_ITEM* ZObjectTable();
// Gives an identifier's row its own New function: 1, or 0 when the table has no such row.
int ZRegisterObjectClass(int classId, zkit::UI_NEW_FUNCTION newFunction);
// Every row back to its first function (tests).
void ZResetObjectTable();

// The user table of the process: user functions by the names stored windows give them.
zkit::UI_USER_TABLE& ZUserTable();
void ZResetUserTable();

// A group of prompts (names) and string fields (values), one row per entry.
class DTUI_USER_GROUP : public zkit::UIW_GROUP {
public:
    // Values are shown and edited in fields of at most this many characters.
    static constexpr int kValueLength = 64;
    DTUI_USER_GROUP(const ZUSER_LIST* data, int left, int top, int width, int height, const char* text, unsigned flags = 0);
    // 0 without a list, else 1 after adding one row per entry.
    int SetData(const ZUSER_LIST* data);
    // 0 without a list, else 1 after rebuilding it from the fields in order.
    int GetData(ZUSER_LIST* data) const;
};

// The part of a path after its last backslash (or slash); the whole path without one.
const char* path_basename(const char* path);

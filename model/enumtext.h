// Enumeration texts: each enumerated field of a toolpath maps a code to a key, and the key to a
// text in one of three lengths from the language file enumstr.$TVKLANG (along ?TXT), sections
// "TYPE_STRINGS_SHORT", "TYPE_STRINGS_MEDIUM" and "TYPE_STRINGS_LONG". A code without a key gives
// "<ENUMERATION>-<code>"; a key without a text gives the key.
#pragma once

// Text lengths; any other length counts as short.
enum : int { ENUM_SHORT = 1, ENUM_MEDIUM = 2, ENUM_LONG = 3 };

// The text of the key in the length asked or a shorter one, else the key. The language file is
// loaded on the first call, once per process, whether or not that succeeds. The result is valid
// until the next call of any function of this header.
const char* enum_text(int length, const char* key);

const char* mpattern_text(int length, int code);
const char* zms_type_text(int length, int code);
const char* tvk_bool_text(int length, int code);
const char* bndstop_text(int length, int code);
const char* cutside_text(int length, int code);
const char* cuttype_text(int length, int code);
const char* morder_text(int length, int code);
const char* startpoint_text(int length, int code);
const char* mdirection_text(int length, int code);
const char* steptype_text(int length, int code);
const char* stepvar_text(int length, int code);
const char* dztype_text(int length, int code);
const char* remachinetype_text(int length, int code);
const char* stockflag_text(int length, int code);
const char* leadintype_text(int length, int code);
const char* zmovement_text(int length, int code);
const char* drivedirection_text(int length, int code);
const char* tptype_text(int length, int code);

// Forgets that the language file was loaded (tests; the text catalogue itself belongs to the
// foundation's reset).
void reset_enum_texts_for_tests();

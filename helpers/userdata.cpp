/*
 * Both setters go through set_bounded_text, so names and values share one length rule.
 */
#include "helpers/userdata.h"

#include "helpers/strfns.h"

int ZUSER_ENTRY::SetName(const char* name) { return set_bounded_text(name_, name, kTextSize, "user data name"); }

int ZUSER_ENTRY::SetValue(const char* value) { return set_bounded_text(value_, value, kTextSize, "user data value"); }

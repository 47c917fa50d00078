// The process-wide configuration and message-text catalogues, and the "formats" table.
#pragma once

#include <string>

#include "foundation/messages.h"

// Loads «<directory>/<file>» for every directory of the list (blanks, commas or semicolons),
// from the last to the first, into the configuration catalogue.
int load_config_file(const char* file, const char* directories);
unsigned short config_find_section(const char* name);
const char* config_get_text(int section, int index);
const char* config_get_by_key(int section, const char* key);
const char* config_get(const char* section, const char* key);

// Loads «<directory>/<file>» (the directory may be a path list «?X») into the message texts.
int load_message_file(const char* file, const char* directory);
unsigned short text_find_section(const char* name);
const char* text_section_name(int section);
const char* get_text(int section, int index);
const char* text_get(const char* section, int index);
const char* get_text_by_key(int section, const char* key);
const char* text_get_by_key(const char* section, const char* key);

// The catalogues themselves, null while not loaded.
MESSAGE_CATALOGUE* configuration_catalogue();
MESSAGE_CATALOGUE* text_catalogue();

// The "formats" table: rows of a key and its column values, from the section "formats".
int select_format(int column);
int current_format();
// Adds the rows of another section; the table must have at least that many columns.
int format_table_extend(const char* section, int columns);
// The text by index with each «$word$» replaced by the word's value in the current column.
int format_message(std::string& out, int section, int index);

// Releases both catalogues and the table (tests; free_configuration and free_texts release one).
void reset_catalogues();

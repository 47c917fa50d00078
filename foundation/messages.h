// Message catalogues: the in-memory form of the sectioned text files (the environ.cfg chain,
// configuration files, language message files), with conditions, redefinitions and write-back.
#pragma once

#include <memory>
#include <string>

// Opaque; made by catalogue_create or load_messages, released by free_catalogue.
struct MESSAGE_CATALOGUE;

// find_section's answer when there is no such section (callers test the top bit).
constexpr unsigned short kNoSection = 0xFFFF;

// Longest item text, also for a value after its "+" references are resolved.
constexpr int kMaxItemText = 255;

MESSAGE_CATALOGUE* catalogue_create();

// Reads a file into a new catalogue (null given) or into an existing one. A missing file gives the
// catalogue back unchanged; a load that fails releases the catalogue and gives null.
MESSAGE_CATALOGUE* load_messages(MESSAGE_CATALOGUE* catalogue, const char* path);

int free_catalogue(MESSAGE_CATALOGUE* catalogue);

// Owns a catalogue and releases it with free_catalogue.
struct CatalogueDeleter {
    void operator()(MESSAGE_CATALOGUE* catalogue) const { free_catalogue(catalogue); }
};
using CataloguePtr = std::unique_ptr<MESSAGE_CATALOGUE, CatalogueDeleter>;

unsigned short find_section(const MESSAGE_CATALOGUE* catalogue, const char* name);
const char* section_name(const MESSAGE_CATALOGUE* catalogue, int section);
int section_count(const MESSAGE_CATALOGUE* catalogue);
int item_count(const MESSAGE_CATALOGUE* catalogue, int section);

// The item's current text, "" for a deleted item, null for a bad catalogue or index.
const char* get_message(const MESSAGE_CATALOGUE* catalogue, int section, int index);

// The value of the first live item of the key, "+" references resolved (then in a process-wide
// buffer that the next call overwrites); null when absent.
const char* get_message_by_key(const MESSAGE_CATALOGUE* catalogue, int section, const char* key);

// Defines or redefines «key = value»; origin is the file path, or null when the program sets it.
int set_parameter(MESSAGE_CATALOGUE* catalogue, int section, const char* text, const char* origin,
                  int line);
int catalogue_set(MESSAGE_CATALOGUE* catalogue, int section, const char* text);

// Whether items added from now on are parameters; returns the previous state.
int set_parameter_mode(int on);

// "set by program" or "from '<file>' line <n>" for the item holding the text position.
int message_origin(std::string& out, const MESSAGE_CATALOGUE* catalogue, const char* text);

// Writes back what came from that file / the whole catalogue.
int store_messages(MESSAGE_CATALOGUE* catalogue, const char* path);
int dump_messages(MESSAGE_CATALOGUE* catalogue, const char* path);

// Turns every backslash-n pair of every text into a line feed.
void unescape_catalogue(MESSAGE_CATALOGUE* catalogue);

// Appends a section; returns its index or -1.
int catalogue_add_section(MESSAGE_CATALOGUE* catalogue, const char* name);
// Sets the item at an index: the count appends, a smaller index redefines, a larger one first
// fills with "undefined message". 0 or -1.
int catalogue_set_item(MESSAGE_CATALOGUE* catalogue, int section, int index, const char* text);
// Marks the item of the key deleted with its whole chain: 0, -2 no such key, -1 bad section.
int catalogue_delete_key(MESSAGE_CATALOGUE* catalogue, int section, const char* key);

// Restores the parameter mode (tests).
void reset_messages();

// Environment lookup: the process environment first, then the environ.cfg chain; path lists;
// the work zone's temporary directory; setting variables and path lists.
#pragma once

#include <string>

// The value of a variable, or null. "TMP" is the work zone's temporary directory, never the
// process variable. A catalogue value stays valid until the environment catalogue changes.
const char* Wgetenv(const char* name);

// The directory list of X: the process variable XPATH, else key X of the section "path".
const char* get_path_list(const char* x);

// Where a variable's or a path list's value came from.
int env_origin(std::string& out, const char* name, const char* value);
int path_origin(std::string& out, const char* x, const char* value);

// Reads the environ.cfg chain into a new environment catalogue.
void load_environment();

// Release a process-wide catalogue; the next lookup of the environment reloads the chain.
int free_environment();
int free_configuration();
int free_texts();

// Drops the temporary directory worked out for this process, so that the next lookup of "TMP"
// works it out again (after the work zone changed).
void reset_temp_directory();

int Wputenv(const char* name, const char* value);
int Wputpath(const char* x, const char* value);
void Wputenv_f(const char* name, int name_length, const char* value, int value_length, int& result);

// Defines "key=value" in a section of the configuration catalogue.
int config_set(const char* section, const char* key, const char* value);

// Writes back the items that came from the file (its name is expanded first).
int store_config_file(const char* name);
int store_environment_file(const char* name);

// Forgets the catalogues and the temporary directory (tests).
void reset_environment();

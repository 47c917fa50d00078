// The toolpath record mapped to and from the 140-value parameter array that the computation
// programs read, and the toolpath database tpinfo97.cfg: one section per type code ("[204]")
// with the keys "Command Name", "String Key" and "Access".
#pragma once

#include <array>
#include <string>

class TOOLPATH_RECORD;

// Six values that travel with the parameters (values 91 to 96): the tool holder's five reals
// and one integer.
struct HOLDER_DATA {
    float reals[5] = {};
    int value = 0;
};

// The parameter array: value n at index n (index 0 holds nothing), with the texts beside them;
// an empty text is no text.
class PAR_ARRAY {
public:
    static constexpr int kCount = 141;
    static constexpr int kTextLength = 80;
    virtual ~PAR_ARRAY() = default;

    std::array<float, kCount> values{};
    std::array<std::string, kCount> texts{};
};

// Record to array. 0, or -42 (the array left as far as it got) when a text does not fit its
// 80-character slot.
int par_array_from_toolpath(const TOOLPATH_RECORD& record, PAR_ARRAY& array, const HOLDER_DATA* holder,
                            const char* curveDirectory, int number);
// Array to record; the record starts from the type-0 defaults. A given number receives value 2.
// 0, or -42 when a text is longer than its field (the field keeps its default), or -34 (the
// record untouched) when a value read as an integer is out of the integers' range.
int toolpath_from_par_array(TOOLPATH_RECORD& record, const PAR_ARRAY& array, HOLDER_DATA* holder,
                            const char* parDirectory, int* number);

// The stored form of a curve name: bare when the curve lies in the directory (write), or
// completed with ".crv" and the directory when the stored name is no file (read).
std::string curve_name_to_par(const std::string& name, const char* directory);
std::string curve_name_from_par(const std::string& name, const char* directory);

class TP_COMMAND_CONFIG {
public:
    enum : int { kUsable = 1, kLoaded = 2, kOpened = 4 };

    TP_COMMAND_CONFIG() { Reset(); }
    // 0, or 23 while the string table is not loaded or when the file cannot be loaded.
    int Open(const char* fileName);
    // Forgets the file; usable only once the string table is loaded.
    void Reset();

    const char* CommandName(int type) const;
    const char* TypeKey(const TOOLPATH_RECORD& record) const;
    const char* TypeName(const TOOLPATH_RECORD& record) const;
    int Access(int type) const;

    int flags = 0;

private:
    const char* Key(int type, const char* key) const;
    std::string fileName_;  // at most 64 characters
};

// The program's one toolpath database.
TP_COMMAND_CONFIG& tp_command_config();
void reset_tp_command_config_for_tests();

// The tool-holder record of a toolpath's collision check, and its holder file outil<N>.hld in the
// work zone: one line "#2 <radius> 100.0" for a holder given by its radius, or a copy of the named
// holder file, whose name the toolpath's journal keeps in its text line 9.
#pragma once

#include <cstddef>
#include <string>

#include "model/tpparams.h"

class HOLDER_INFO {
public:
    // The holder file name holds at most this many characters less one.
    static constexpr std::size_t kFileNameSize = 256;

    HOLDER_INFO() { Clear(); }
    // The eight values 0 and no file name.
    void Clear();

    // The first five reals and the mode are the parameter file's values 91 to 96.
    HOLDER_DATA& Data() { return data_; }
    const HOLDER_DATA& Data() const { return data_; }
    float Precision() const { return data_.reals[0]; }
    float StockAllowance() const { return data_.reals[1]; }
    float ToolLength() const { return data_.reals[2]; }
    float ShankRadius() const { return data_.reals[3]; }
    float Overlap() const { return data_.reals[4]; }
    // 0 no collision check; 1 to 4 the check modes.
    int Mode() const { return data_.value; }
    void SetPrecision(float value) { data_.reals[0] = value; }
    void SetStockAllowance(float value) { data_.reals[1] = value; }
    void SetToolLength(float value) { data_.reals[2] = value; }
    void SetShankRadius(float value) { data_.reals[3] = value; }
    void SetOverlap(float value) { data_.reals[4] = value; }
    void SetMode(int mode) { data_.value = mode; }

    // 1: the holder is a plain radius; 0: it is a holder file.
    int UseHolderRadius() const { return use_holder_radius_; }
    void SetUseHolderRadius(int flag) { use_holder_radius_ = flag; }
    float HolderRadius() const { return holder_radius_; }
    void SetHolderRadius(float radius) { holder_radius_ = radius; }
    const char* HolderFile() const { return holder_file_.c_str(); }
    // 0, or -42 (reported, the name unchanged) for a name that does not fit.
    int SetHolderFile(const char* name);

    // Reads the toolpath's holder: its file name from the journal, else the radius of its holder
    // file. 0, or -1 when neither is there.
    int Load(int number);
    // Writes the toolpath's holder file in the zone directory (removes it for mode 0): 0 or -1.
    int Save(int number, const char* zone_dir) const;

    bool operator==(const HOLDER_INFO& other) const;

private:
    HOLDER_DATA data_;
    int use_holder_radius_ = 0;
    float holder_radius_ = 0.0f;
    std::string holder_file_;
};

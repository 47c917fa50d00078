// The part geometry of a work zone: its geometry files (surfaces, curves, stock), the part's box
// and machine frame, the gap and the zone setting of key CN (non-zero: curves on).
//
// Each geometry file has one SU record in zone.inf, a text written with
//   "%d %s %f %d %d %d %s %d %d"
//   type, working path, stock, status, format, third integer, name, second integer, text record
// and its stock text in a text record of key 7. The record is read back by words, so the
// working path and the name can hold no blank: they are refused at entry, as is a record longer
// than the 239 characters a zone text holds.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/tpfiles.h"
#include "helpers/units.h"
#include "model/values.h"

// Geometry-file types.
enum : int {
    PGFT_SURFACE = 1,   // ".tvk"
    PGFT_CURVELMT = 2,  // ".crv"
    PGFT_BRUT = 3,      // stock, ".brt"
    PGFT_CURVE = 4,     // ".crv"
    PGFT_OTHER = 5,     // ".unknwn", and any other code
};

// The native extension of a type.
const char* pgft_extension(int type);

// The plain fields of a geometry-file entry, copied whole.
struct ZPGFILE_FIELDS {
    int status = 1;           // the calculation state of the file
    int second = 1;           // kept in the zone record
    int type = PGFT_SURFACE;
    UNIT_VALUE stock;         // also written into the base part's entities of this file
    int format = 1;           // 1 native; else a code of the configuration section "Import"
    int third = 0;            // kept in the zone record
    int copy = 0;             // 1: saving copies the file even in a foreign format; not stored
    int record_number = 0;    // position of the SU record in zone.inf
    int text_position = 0;    // position of the stock text record (key 7)
};

class ZPGFILE : public ZPGFILE_FIELDS {
public:
    static constexpr std::size_t kNameSize = 611;
    static constexpr std::size_t kStockTextSize = 256;
    // The longest SU record a zone text holds.
    static constexpr std::size_t kRecordMax = 239;

    explicit ZPGFILE(const ZPGFILE* other = nullptr);
    virtual ~ZPGFILE() = default;
    ZPGFILE(const ZPGFILE&) = delete;
    ZPGFILE& operator=(const ZPGFILE&) = delete;

    // Every field, or the construction values for none.
    void CopyFrom(const ZPGFILE* other);

    // The working path (and the name, when empty). 0, or -42 (reported, nothing changed) for a
    // path longer than its field or holding a blank.
    int SetFromEnv(const char* path);
    int SetName(const char* name);
    int SetStockText(const char* text);
    const char* Name() const { return name_.c_str(); }
    const char* StockText() const { return stock_text_.c_str(); }
    const char* SourcePath() const { return file_ ? file_->Path() : ""; }

    // Display texts of the type (0: its own) and of the format (0: its own), and the file filter.
    const char* TypeText(int type = 0) const;
    const char* FormatText(int format = 0) const;
    const char* OpenFilter() const;
    // The converter the "Import" entry of the format names; none for the native format.
    std::string Converter() const;

    // The SU record read again at the record number: the status, 999 when it cannot be read.
    int ReadCalcStatus();
    void StoreCalcStatus(int state);
    // The next SU record after the position: 0, 2 when there is none, 23 when it cannot be read.
    int Read(int position, int& text_position);
    // 0, or 23 when the SU record cannot be written (or does not fit).
    int Write();
    // Copies the working file into the data directory and points the entry at it there; the
    // entries before it decide a unique name. 0, or 23 (reported) when the copy fails or no unique
    // name is left.
    int StoreInDataDir(const char* zone_dir, const char* data_dir,
                       std::span<const std::unique_ptr<ZPGFILE>> before = {});

    // The SU record's text, and its parse (fields missing at the end leave the values).
    std::string RecordText() const;
    void ParseRecord(const char* text);

private:
    std::unique_ptr<TP_FILE> file_;  // the working file, kind 1, mode 1
    std::string name_;               // as the user gave it
    std::string stock_text_;
};

class ZPGFILE_LIST {
public:
    ZPGFILE_LIST() = default;
    explicit ZPGFILE_LIST(const ZPGFILE_LIST* other) { CopyFrom(other); }
    virtual ~ZPGFILE_LIST() = default;
    ZPGFILE_LIST(const ZPGFILE_LIST&) = delete;
    ZPGFILE_LIST& operator=(const ZPGFILE_LIST&) = delete;

    void CopyFrom(const ZPGFILE_LIST* other);
    void Clear() { files_.clear(); }
    void Add(std::unique_ptr<ZPGFILE> file) { files_.push_back(std::move(file)); }
    const std::vector<std::unique_ptr<ZPGFILE>>& Files() const { return files_; }
    ZPGFILE* First() const { return files_.empty() ? nullptr : files_.front().get(); }

    // The zone's SU records, without the stock (type 3) entries: 0 (2 counts as 0) or 23.
    virtual int Load();
    // Removes the records of files gone from the list, then writes every entry.
    virtual int Save();
    int StoreInDataDir(const char* zone_dir, const char* data_dir);
    // Same count, and each entry's working path (exact) and stock found in the other.
    bool Equals(const ZPGFILE_LIST& other) const;

protected:
    // The entries of the zone's SU records that keep(entry) accepts.
    int LoadWhere(bool (*keep)(const ZPGFILE&));

    std::vector<std::unique_ptr<ZPGFILE>> files_;
};

class ZPARTGM {
public:
    explicit ZPARTGM(const ZPARTGM* other = nullptr) { CopyFrom(other); }
    virtual ~ZPARTGM() = default;
    ZPARTGM(const ZPARTGM&) = delete;
    ZPARTGM& operator=(const ZPARTGM&) = delete;

    void CopyFrom(const ZPARTGM* other);
    int Load();
    int Save();
    // The part's state from the zone (and the files' when include_files is not 0).
    int ReadCalcStatus(int include_files);
    // Stores the complete-reactivation flag; the state itself is not stored.
    void StoreCalcStatus(int state);
    int ReadMachine();
    int CurrentMachine();
    bool Equals(const ZPARTGM& other) const;

    // The zone setting of key CN; non-zero when the part geometry is made of curves.
    int CurveFlag() const { return zone_integer; }

    UNIT_VALUE gap;
    int zone_integer = 0;         // zone key CN
    ZPGFILE_LIST files;
    POINT2 box;                   // the base part's bounding box
    float matrix[16] = {};        // the machine matrix
    int complete_reactivation = 0;
};

// The worse of two calculation states: 998 < 4 < 2 < 1 < 0 < 3 < 999 < any other code.
int worse_calc_state(int a, int b);

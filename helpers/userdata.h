// The user data of a work zone: free entries of a name and a value, in order. The model keeps
// them in the zone's records; the windows show and edit them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class ZUSER_ENTRY {
public:
    static constexpr std::size_t kTextSize = 1024;

    ZUSER_ENTRY() = default;
    // A text that does not fit is refused, as by SetName and SetValue.
    ZUSER_ENTRY(const char* name, const char* value) {
        SetName(name);
        SetValue(value);
    }
    const char* Name() const { return name_.c_str(); }
    const char* Value() const { return value_.c_str(); }
    // 0, or -42 (reported, unchanged) for a text of 1024 characters or more.
    int SetName(const char* name);
    int SetValue(const char* value);

private:
    std::string name_;
    std::string value_;
};

// The entries in order.
class ZUSER_LIST {
public:
    const std::vector<ZUSER_ENTRY>& Entries() const { return entries_; }
    std::vector<ZUSER_ENTRY>::const_iterator begin() const { return entries_.begin(); }
    std::vector<ZUSER_ENTRY>::const_iterator end() const { return entries_.end(); }
    ZUSER_ENTRY* First() { return entries_.empty() ? nullptr : &entries_.front(); }
    int Count() const { return static_cast<int>(entries_.size()); }
    void Add(const ZUSER_ENTRY& entry) { entries_.push_back(entry); }
    void DestroyAll() { entries_.clear(); }
    // The other's entries, or none.
    void CopyFrom(const ZUSER_LIST* other) { entries_ = other ? other->entries_ : std::vector<ZUSER_ENTRY>{}; }

protected:
    std::vector<ZUSER_ENTRY> entries_;
};

#pragma once
// Settings objects that persist themselves as one checked binary value under
// the settings key: payload = Int32 data version + the object's data.
// Platform-free except Load and Save, which live with the registry side
// (unitSettingsKey.cpp).
//
// Life of a settings object (C++ has no hook after the constructor chain or
// before the destructor chain, so the owner runs them):
//   1. construct (FChanged is true; descendants set up empty members only);
//   2. Load(): read the stored value; when nothing valid is stored the object
//      runs SetDefaults() and stays changed, so the next Save rewrites it;
//   3. descendants set FChanged on every change;
//   4. Save() before destruction, while the most-derived object still exists:
//      writes the whole value only when FChanged.
// CreateStreamOptions<T>(...) does 1-2 and returns a pointer whose deleter
// does 4, so owners normally write
//     FCache = CreateStreamOptions<TPluginsCache>();
// An object held any other way needs Load() after construction and Save()
// before destruction by hand (a base destructor cannot reach the descendant's
// data any more).
//
// Readers (ReadData/ReadItem) follow the rule of unitStreams.h: return false
// on anything that does not fit and never apply partial data. TListOptions
// reads every item into a temporary list and swaps it in only at the end;
// the base applies ReadData's result only when the whole value was accepted.
#include "settings/unitStreams.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TStreamOptions {
public:
    virtual ~TStreamOptions() = default;
    TStreamOptions(const TStreamOptions&) = delete;
    TStreamOptions& operator=(const TStreamOptions&) = delete;

    // Registry side (Windows only).
    void Load();
    void Save();

    // The whole checked value as bytes: what Load and Save exchange with the
    // registry. LoadFromBytes returns whether the value was accepted (then
    // FChanged is cleared); a rejected value leaves the object untouched.
    bool LoadFromBytes(const void* Data, std::size_t Size);
    TBytes SaveToBytes();

    bool Changed() const { return FChanged; }

protected:
    TStreamOptions() = default;

    virtual void SetDefaults() {}
    virtual std::wstring GetValueName() const { return {}; }
    virtual int GetVersion() const { return 1; }
    virtual bool IsValidVersion(int Version) const { return Version == GetVersion(); }
    virtual void WriteData(TMemoryStream& Stream) const { (void)Stream; }
    // Reads the data behind the version; true when all of it was read and
    // applied. Must not change the object when it returns false.
    virtual bool ReadData(TMemoryStream& Stream, int Version)
    {
        (void)Stream;
        (void)Version;
        return true;
    }

    bool FChanged = true;

private:
    bool ReadValue(TMemoryStream& Stream);
    void WriteValue(TMemoryStream& Stream);
};

// A settings object that is a list of records: Int32 count, then the items.
// FList owns its records; a record's address stays valid until it is removed.
template <class TItem>
class TListOptions : public TStreamOptions {
public:
    int Count() const { return static_cast<int>(FList.size()); }

protected:
    using TItemList = std::vector<std::unique_ptr<TItem>>;

    // Reads one record into Item (a fresh default TItem); false when it does
    // not fit in the remaining data.
    virtual bool ReadItem(TMemoryStream& Stream, int Version, TItem& Item)
    {
        (void)Stream;
        (void)Version;
        (void)Item;
        return true;
    }
    virtual void WriteItem(TMemoryStream& Stream, const TItem& Item) const
    {
        (void)Stream;
        (void)Item;
    }

    void WriteData(TMemoryStream& Stream) const override
    {
        Stream.WriteInt32(Count());
        for (const auto& item : FList)
            WriteItem(Stream, *item);
    }

    bool ReadData(TMemoryStream& Stream, int Version) override
    {
        std::int32_t count = 0;
        if (!Stream.ReadInt32(count))
            return false;
        TItemList read;
        if (count > 0) {
            // Every stored record takes at least one byte; a larger count is
            // corrupt and must not drive a huge allocation.
            if (std::size_t(count) > Stream.Remaining())
                return false;
            read.reserve(std::size_t(count));
            for (std::int32_t i = 0; i < count; ++i) {
                auto item = std::make_unique<TItem>();
                if (!ReadItem(Stream, Version, *item) || Stream.Failed())
                    return false;
                read.push_back(std::move(item));
            }
        }
        FList = std::move(read);
        return true;
    }

    TItemList FList;
};

// Saves a settings object, then frees it.
struct TStreamOptionsSaver {
    void operator()(TStreamOptions* Options) const
    {
        if (Options) {
            Options->Save();
            delete Options;
        }
    }
};

template <class T>
using TStreamOptionsPtr = std::unique_ptr<T, TStreamOptionsSaver>;

// Constructs a settings object and loads it (or gives it its defaults).
template <class T, class... TArgs>
TStreamOptionsPtr<T> CreateStreamOptions(TArgs&&... Args)
{
    TStreamOptionsPtr<T> options(new T(std::forward<TArgs>(Args)...));
    options->Load();
    return options;
}

#pragma once
// Which (personality, file name) pairs a group's records carry, file names
// compared without regard to case: answers PluginExists without a walk over
// the records, and holds no copy of their texts (one pointer per record).
#include "common/unitTypes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

class TRecordIndex {
public:
    // The record must keep its personality and file name while it is here.
    void Add(const TPlugin* Plugin) { FRecords.insert(Plugin); }
    void Remove(const TPlugin* Plugin);
    bool Contains(std::wstring_view Personality, std::wstring_view FileName) const
    {
        return FRecords.find(TProbe{Personality, FileName}) != FRecords.end();
    }
    void Clear() { FRecords.clear(); }

private:
    struct TProbe {
        std::wstring_view Personality;
        std::wstring_view FileName;
    };
    static TProbe ProbeOf(const TPlugin* Plugin) { return {Plugin->Personality, Plugin->FileName}; }
    static TProbe ProbeOf(const TProbe& Probe) { return Probe; }
    static std::size_t HashOf(const TProbe& Probe);
    static bool SameKey(const TProbe& Left, const TProbe& Right);

    struct THash {
        using is_transparent = void;
        template <class T>
        std::size_t operator()(const T& Key) const
        {
            return HashOf(ProbeOf(Key));
        }
    };
    struct TEqual {
        using is_transparent = void;
        template <class L, class R>
        bool operator()(const L& Left, const R& Right) const
        {
            return SameKey(ProbeOf(Left), ProbeOf(Right));
        }
    };
    std::unordered_multiset<const TPlugin*, THash, TEqual> FRecords;
};

#pragma once
// The order a key stores its values in, as Windows keeps it: the order they
// were created in; writing an existing value keeps its place and deleting
// one closes the gap. The IDE loads a key's values in that order. Wine
// enumerates values in name order instead, so a test follows the stored
// order through the registry layer's writes and deletions while this lives.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace testsupport {

class TValueOrder {
public:
    TValueOrder();
    ~TValueOrder();
    TValueOrder(const TValueOrder&) = delete;
    TValueOrder& operator=(const TValueOrder&) = delete;

    // The values of a key as the test created them, in that order.
    void Created(HKEY Root, const std::wstring& Path, const std::vector<std::wstring>& Names);
    // The values of a key in the order Windows would now store them.
    std::vector<std::wstring> Of(HKEY Root, const std::wstring& Path) const;
    // Every write and deletion seen, as "+name" or "-name" after the key's path.
    const std::vector<std::wstring>& Journal() const { return FJournal; }

private:
    void Changed(HKEY Key, const std::wstring& Name, bool Deleted);

    std::map<std::wstring, std::vector<std::wstring>> FKeys; // by the key's full name, lower-cased
    std::vector<std::wstring> FJournal;
};

// The full name the system gives an open key ("\REGISTRY\USER\...").
std::wstring KeyFullName(HKEY Key);

} // namespace testsupport

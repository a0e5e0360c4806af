#include "support/valueOrder.h"

#include "common/unitText.h"
#include "startup/unitRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace testsupport {

namespace {

// KEY_NAME_INFORMATION of ntdll's NtQueryKey, looked up at run time.
constexpr int KeyNameInformation = 3;
using TNtQueryKey = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);

std::wstring KeyId(HKEY Root, const std::wstring& Path)
{
    HKEY key = nullptr;
    if (!RegOpenKeyRead(Root, Path, key))
        return {};
    const std::wstring name = KeyFullName(key);
    TRegKeyCloser::Close(key);
    return LowerText(name);
}

} // namespace

std::wstring KeyFullName(HKEY Key)
{
    static const auto query = reinterpret_cast<TNtQueryKey>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryKey")));
    if (!query)
        return {};
    std::vector<BYTE> buffer(4096);
    ULONG size = 0;
    if (query(Key, KeyNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &size) != 0)
        return {};
    ULONG length = 0;
    std::memcpy(&length, buffer.data(), sizeof(length));
    return std::wstring(reinterpret_cast<const wchar_t*>(buffer.data() + sizeof(ULONG)), length / sizeof(wchar_t));
}

TValueOrder::TValueOrder()
{
    RegistryHooks.ValueChanged = [this](HKEY Key, const std::wstring& Name, bool Deleted) {
        Changed(Key, Name, Deleted);
    };
}

TValueOrder::~TValueOrder()
{
    RegistryHooks.ValueChanged = nullptr;
}

void TValueOrder::Created(HKEY Root, const std::wstring& Path, const std::vector<std::wstring>& Names)
{
    const std::wstring id = KeyId(Root, Path);
    ASSERT_FALSE(id.empty()) << "the key is there";
    FKeys[id] = Names;
}

std::vector<std::wstring> TValueOrder::Of(HKEY Root, const std::wstring& Path) const
{
    const auto found = FKeys.find(KeyId(Root, Path));
    return found == FKeys.end() ? std::vector<std::wstring>() : found->second;
}

void TValueOrder::Changed(HKEY Key, const std::wstring& Name, bool Deleted)
{
    const std::wstring id = LowerText(KeyFullName(Key));
    FJournal.push_back(id + (Deleted ? L" -" : L" +") + Name);
    std::vector<std::wstring>& names = FKeys[id];
    const auto same = std::find_if(names.begin(), names.end(),
                                   [&](const std::wstring& Stored) { return SameFileName(Stored, Name); });
    if (Deleted) {
        if (same != names.end())
            names.erase(same);
    } else if (same == names.end()) {
        names.push_back(Name); // a new value goes last; an existing one keeps its place
    }
}

} // namespace testsupport

#include "startup/unitRegistry.h"

#include <shlwapi.h>

namespace {
constexpr REGSAM KeyReadAccess = KEY_READ;                                      // 0x20019
constexpr REGSAM KeyWriteAccess = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY; // 0x2001F
}

TRegKey& TRegKey::operator=(TRegKey&& other) noexcept
{
    if (this != &other) {
        Close();
        FKey = other.Release();
    }
    return *this;
}

HKEY* TRegKey::Put()
{
    Close();
    return &FKey;
}

HKEY TRegKey::Release()
{
    HKEY key = FKey;
    FKey = nullptr;
    return key;
}

void TRegKey::Close()
{
    if (FKey) {
        RegCloseKey(FKey);
        FKey = nullptr;
    }
}

bool RegOpenKeyRead(HKEY root, const std::wstring& subKey, HKEY& key)
{
    key = nullptr;
    LONG rc = RegOpenKeyExW(root, subKey.c_str(), 0, KeyReadAccess, &key);
    if (rc != ERROR_SUCCESS)
        key = nullptr;
    return rc == ERROR_SUCCESS;
}

bool RegCreateKeyWrite(HKEY root, const std::wstring& subKey, HKEY& key)
{
    key = nullptr;
    LONG rc = RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KeyWriteAccess, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        key = nullptr;
    return rc == ERROR_SUCCESS;
}

bool RegDeleteKeyTree(HKEY root, const std::wstring& subKey)
{
    return SHDeleteKeyW(root, subKey.c_str()) == ERROR_SUCCESS;
}

bool RegMoveKey(HKEY sourceRoot, const std::wstring& sourceKey,
                HKEY targetRoot, const std::wstring& targetKey)
{
    TRegKey source;
    if (!RegOpenKeyRead(sourceRoot, sourceKey, source))
        return false;
    bool copied = false;
    {
        TRegKey target;
        if (!RegCreateKeyWrite(targetRoot, targetKey, target))
            return false;
        copied = SHCopyKeyW(source, nullptr, target, 0) == ERROR_SUCCESS;
    }
    source.Close();
    // Only a complete copy may remove the original: a failed copy keeps it.
    if (copied)
        RegDeleteKeyTree(sourceRoot, sourceKey);
    return copied;
}

bool RegValueExists(HKEY key, const std::wstring& name)
{
    return RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::wstring RegistryDataText(const wchar_t* Data, DWORD Size)
{
    // Whole characters only; the text ends at the first null, wherever the
    // data put it (a terminator, an embedded one, or none at all).
    const std::size_t count = Size / sizeof(wchar_t);
    std::size_t length = 0;
    while (length < count && Data[length] != L'\0')
        ++length;
    return std::wstring(Data, length);
}

bool RegReadString(HKEY key, const std::wstring& name, std::wstring& value)
{
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return false;
    // Room for the whole data, rounded up to whole characters.
    std::wstring buffer((size + 1) / sizeof(wchar_t), L'\0');
    DWORD read = size;
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                         reinterpret_cast<BYTE*>(buffer.data()), &read) != ERROR_SUCCESS)
        return false;
    value = RegistryDataText(buffer.data(), read);
    return true;
}

void RegReadStringDef(HKEY key, const std::wstring& name, std::wstring& value)
{
    if (!RegReadString(key, name, value))
        value.clear();
}

bool RegWriteString(HKEY key, const std::wstring& name, const std::wstring& value)
{
    const BYTE* data = value.empty() ? nullptr : reinterpret_cast<const BYTE*>(value.c_str());
    DWORD size = value.empty() ? 0 : static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name.c_str(), 0, REG_SZ, data, size) == ERROR_SUCCESS;
}

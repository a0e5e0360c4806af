#include "settings/unitSettingsKey.h"

#include "settings/unitStreamOptions.h"

#include <algorithm>
#include <cstring>

bool OpenSettingsKey(TRegKey& Key)
{
    return RegOpenKeyRead(HKEY_CURRENT_USER, SettingsKeyName, Key);
}

bool CreateSettingsKey(TRegKey& Key)
{
    return RegCreateKeyWrite(HKEY_CURRENT_USER, SettingsKeyName, Key);
}

bool ReadValueBytes(HKEY Key, const std::wstring& ValueName, TBytes& Data)
{
    DWORD size = 0;
    if (RegQueryValueExW(Key, ValueName.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return false;
    TBytes bytes(size);
    DWORD read = size;
    if (RegQueryValueExW(Key, ValueName.c_str(), nullptr, nullptr, bytes.data(), &read) != ERROR_SUCCESS)
        return false;
    bytes.resize(std::min(read, size));
    Data = std::move(bytes);
    return true;
}

bool LoadCheckedValue(HKEY Key, const std::wstring& ValueName, const TStreamReader& Reader)
{
    TBytes data;
    if (!ReadValueBytes(Key, ValueName, data))
        return false;
    return ParseCheckedData(data.data(), data.size(), Reader);
}

void SaveCheckedValue(HKEY Key, const std::wstring& ValueName, const TStreamWriter& Writer)
{
    const TBytes data = BuildCheckedData(Writer);
    WriteBinaryValue(Key, ValueName, data.data(), DWORD(data.size()));
}

bool ReadBinaryValue(HKEY Key, const std::wstring& ValueName, void* Buffer, DWORD Size)
{
    TBytes data;
    if (!ReadValueBytes(Key, ValueName, data) || data.size() > Size)
        return false;
    if (!data.empty())
        std::memcpy(Buffer, data.data(), data.size());
    return true;
}

void WriteBinaryValue(HKEY Key, const std::wstring& ValueName, const void* Buffer, DWORD Size)
{
    RegSetValueExW(Key, ValueName.c_str(), 0, REG_BINARY, static_cast<const BYTE*>(Buffer), Size);
}

// The registry side of TStreamOptions.

void TStreamOptions::Load()
{
    TRegKey key;
    if (OpenSettingsKey(key)) {
        TBytes data;
        if (ReadValueBytes(key, GetValueName(), data))
            LoadFromBytes(data.data(), data.size());
    }
    if (FChanged)
        SetDefaults();
}

void TStreamOptions::Save()
{
    if (!FChanged)
        return;
    TRegKey key;
    if (!CreateSettingsKey(key))
        return;
    const TBytes data = SaveToBytes();
    WriteBinaryValue(key, GetValueName(), data.data(), DWORD(data.size()));
}

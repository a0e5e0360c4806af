/*
 * Moves settings between memory and the registry. Checked values are read whole and passed through
 * ParseCheckedData, or built by BuildCheckedData and written in one go; plain records skip the
 * checksum. TStreamOptions loads and saves itself over the same helpers, with FChanged deciding
 * whether defaults are needed and whether anything is written.
 */
#include "settings/unitSettingsKey.h"

#include "settings/unitStreamOptions.h"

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
    // TBytes is the layer's byte vector: the data lands in Data directly.
    return RegReadBinary(Key, ValueName, Data);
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
    // With a Size of 12, 8 stored bytes fill the first 8 and leave the last 4 as they were, so
    // fill Buffer with defaults before the call.
    if (!ReadValueBytes(Key, ValueName, data) || data.size() > Size)
        return false;
    if (!data.empty())
        std::memcpy(Buffer, data.data(), data.size());
    return true;
}

void WriteBinaryValue(HKEY Key, const std::wstring& ValueName, const void* Buffer, DWORD Size)
{
    RegWriteBinary(Key, ValueName, Buffer, Size);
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
    // Only an accepted value clears FChanged. On a new object, a missing key, a missing value and
    // a rejected one therefore all end here.
    if (FChanged)
        SetDefaults();
}

void TStreamOptions::Save()
{
    if (!FChanged)
        return;
    TRegKey key;
    // Leaving before SaveToBytes keeps FChanged set, so a later Save tries again.
    if (!CreateSettingsKey(key))
        return;
    const TBytes data = SaveToBytes();
    WriteBinaryValue(key, GetValueName(), data.data(), DWORD(data.size()));
}

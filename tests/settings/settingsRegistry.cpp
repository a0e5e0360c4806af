/*
 * Gives tests raw access to values under the settings key and clears the named values before and
 * after a test. The key's presence is noted at construction. That lets the destructor drop a key
 * which was absent then and is empty now, while one holding other values or subkeys stays.
 */
#include "settingsRegistry.h"

std::optional<TBytes> ReadSettingsValue(const std::wstring& Name)
{
    TRegKey key;
    TBytes data;
    if (!OpenSettingsKey(key) || !ReadValueBytes(key, Name, data))
        return std::nullopt;
    return data;
}

void WriteSettingsValue(const std::wstring& Name, const TBytes& Data)
{
    TRegKey key;
    if (CreateSettingsKey(key))
        WriteBinaryValue(key, Name, Data.data(), DWORD(Data.size()));
}

namespace {
bool SettingsKeyExists()
{
    TRegKey key;
    return OpenSettingsKey(key);
}

bool SettingsKeyEmpty()
{
    TRegKey key;
    DWORD subKeys = 0, values = 0;
    // A failed query counts as not empty, so the key is kept in doubt.
    return OpenSettingsKey(key) &&
           RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                            nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
           subKeys == 0 && values == 0;
}
} // namespace

TSettingsScratch::TSettingsScratch(std::initializer_list<const wchar_t*> Names)
    : FNames(Names.begin(), Names.end()), FKeyExisted(SettingsKeyExists())
{
    for (const auto& name : FNames)
        DeleteSettingsValue(name);
}

TSettingsScratch::~TSettingsScratch()
{
    for (const auto& name : FNames)
        DeleteSettingsValue(name);
    if (!FKeyExisted && SettingsKeyEmpty())
        RegDeleteKeyW(HKEY_CURRENT_USER, SettingsKeyName);
}

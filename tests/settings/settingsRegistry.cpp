#include "settingsRegistry.h"

#include "settings/unitCRC32.h"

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

TBytes Int32Bytes(std::int32_t Value)
{
    const auto u = static_cast<std::uint32_t>(Value);
    return {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16), std::uint8_t(u >> 24)};
}

TBytes StringBytes(const std::wstring& S)
{
    TBytes bytes = Int32Bytes(std::int32_t(S.size() * 2));
    for (wchar_t c : S) {
        bytes.push_back(std::uint8_t(c));
        bytes.push_back(std::uint8_t(std::uint16_t(c) >> 8));
    }
    return bytes;
}

TBytes Concat(std::initializer_list<TBytes> Parts)
{
    TBytes all;
    for (const auto& part : Parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TBytes Checked(const TBytes& Payload)
{
    return Concat({Int32Bytes(std::int32_t(CalcCRC32(Payload.data(), Payload.size()))), Payload});
}

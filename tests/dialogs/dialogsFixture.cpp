/*
 * Reads registry values as raw type and bytes, and wraps each test in a saved and restored state.
 * SetUp copies the start-up switches from memory and from the registry, clears the association
 * keys and only then makes the options; TearDown drops the options first and then restores the
 * rest. The tests work on the real registry of the current user, so a value written outside these
 * places has to be removed by the test itself.
 */
#include "dialogsFixture.h"

#include "common/unitIdentity.h"
#include "settings/unitAssociation.h"
#include "support/toolkitSupport.h"

namespace dialogstest {

std::optional<TRawValue> ReadRawValue(HKEY Root, const std::wstring& Key, const std::wstring& Name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(Root, Key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    TRawValue value;
    DWORD size = 0;
    // The first call gets only the type and size, the second fills the buffer. A value of 0 bytes
    // still counts as present.
    LONG rc = RegQueryValueExW(key, Name.c_str(), nullptr, &value.Type, nullptr, &size);
    if (rc == ERROR_SUCCESS) {
        value.Data.resize(size);
        rc = RegQueryValueExW(key, Name.c_str(), nullptr, &value.Type, value.Data.data(), &size);
        value.Data.resize(size);
    }
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

TRawValue StringValue(const std::wstring& Text)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(Text.c_str());
    // Takes in the terminating null: "abc" gives (3 + 1) * 2 = 8 bytes, an empty text 2.
    return {REG_SZ, std::vector<BYTE>(bytes, bytes + (Text.size() + 1) * sizeof(wchar_t))};
}

bool KeyExists(HKEY Root, const std::wstring& Key)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(Root, Key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::vector<std::pair<std::wstring, TRawValue>> SettingsValues()
{
    std::vector<std::pair<std::wstring, TRawValue>> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, VorlaneKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // Set again in each round, since RegEnumValueW overwrites both the name length and the
        // data size with what it found.
        DWORD length = 256;
        BYTE data[4096];
        DWORD size = sizeof data;
        TRawValue value;
        if (RegEnumValueW(key, index, name, &length, nullptr, &value.Type, data, &size) != ERROR_SUCCESS)
            break;
        value.Data.assign(data, data + size);
        values.emplace_back(std::wstring(name, length), value);
    }
    RegCloseKey(key);
    return values;
}

void RemoveAssociationKeys()
{
    for (const wchar_t* key : {PluginListExtensionKey, PluginListProgId}) {
        // The user's key goes first. While it exists, it hides the machine's key of the same name
        // in the merged HKEY_CLASSES_ROOT, and the next call would not reach that one.
        RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(UserClassesKey) + L"\\" + key).c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
        RegDeleteKeyW(HKEY_CLASSES_ROOT, key);
        RegDeleteKeyW(HKEY_CURRENT_USER, (std::wstring(UserClassesKey) + L"\\" + key).c_str());
    }
}

void DialogsTest::SetUp()
{
    testsupport::InitToolkit();
    FSavedStartup = StartupSettings;
    FSavedStartupValue = ReadRawValue(HKEY_CURRENT_USER, VorlaneKey, StartupValueName);
    RemoveAssociationKeys();
    FOptions.emplace();
}

void DialogsTest::TearDown()
{
    FOptions.reset();
    RemoveAssociationKeys();
    StartupSettings = FSavedStartup;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, VorlaneKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        // A value that was missing before the test is deleted again, not stored as an empty one.
        if (FSavedStartupValue)
            RegSetValueExW(key, StartupValueName, 0, FSavedStartupValue->Type, FSavedStartupValue->Data.data(),
                           static_cast<DWORD>(FSavedStartupValue->Data.size()));
        else
            RegDeleteValueW(key, StartupValueName);
        RegCloseKey(key);
    }
}

void DialogsTest::StoreStartup(bool SplashScreen, bool MultipleInstances)
{
    // Changes the global switches as well as the stored value; TearDown puts both back.
    StartupSettings.ShowSplashScreen = SplashScreen ? 1 : 0;
    StartupSettings.MultipleInstances = MultipleInstances ? 1 : 0;
    WriteStartupSettings();
}

} // namespace dialogstest

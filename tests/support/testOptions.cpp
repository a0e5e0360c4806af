#include "testOptions.h"

#include "settings/unitSettingsKey.h"

#include <windows.h>

namespace testsupport {

void DeleteSettingsValue(const std::wstring& Name)
{
    TRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKeyName, 0, KEY_SET_VALUE, key.Put()) == ERROR_SUCCESS)
        RegDeleteValueW(key, Name.c_str());
}

void ClearOptionsValues()
{
    for (const wchar_t* name : {L"Options", L"Position", L"Recent", L"Required", L"Favorites", L"Version", L"Tools",
                                L"MoreOptions", L"AddinCache", L"DialogSizes", L"RecentAdd"})
        DeleteSettingsValue(name);
}

TTestOptions::TTestOptions() : FPrevious(Options)
{
    ClearOptionsValues();
    FOptions = std::make_unique<TOptions>();
    FOptions->Save(false);
    Options = FOptions.get();
}

TTestOptions::~TTestOptions()
{
    // The global is moved off the object first, so it is never left pointing at a freed one.
    Options = FPrevious;
    FOptions.reset();
    ClearOptionsValues();
}

void TTestOptions::Restart(bool ForgetVersion)
{
    Options = FPrevious;
    FOptions.reset();
    if (ForgetVersion)
        DeleteSettingsValue(L"Version");
    FOptions = std::make_unique<TOptions>();
    Options = FOptions.get();
}

} // namespace testsupport

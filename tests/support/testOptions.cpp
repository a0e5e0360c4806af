#include "testOptions.h"

#include "settings/unitSettingsKey.h"

#include <windows.h>

namespace testsupport {

namespace {

void DeleteValue(const wchar_t* Name)
{
    TRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKeyName, 0, KEY_SET_VALUE, key.Put()) == ERROR_SUCCESS)
        RegDeleteValueW(key, Name);
}

} // namespace

void ClearOptionsValues()
{
    for (const wchar_t* name : {L"Options", L"Position", L"Recent", L"Required", L"Favorites", L"Version"})
        DeleteValue(name);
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
    Options = FPrevious;
    FOptions.reset();
    ClearOptionsValues();
}

void TTestOptions::Restart(bool ForgetVersion)
{
    Options = FPrevious;
    FOptions.reset();
    if (ForgetVersion)
        DeleteValue(L"Version");
    FOptions = std::make_unique<TOptions>();
    Options = FOptions.get();
}

} // namespace testsupport

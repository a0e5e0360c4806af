#pragma once
// Scratch access to the real settings key for the settings tests: raw value
// reads and writes, and removal of exactly the values a test used.
#include "settings/unitSettingsKey.h"
#include "support/settingsBytes.h"
#include "support/testOptions.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

std::optional<TBytes> ReadSettingsValue(const std::wstring& Name);
void WriteSettingsValue(const std::wstring& Name, const TBytes& Data);
using testsupport::DeleteSettingsValue;

// Removes the named values on construction and destruction, and the
// settings key too when it did not exist before and is empty afterwards.
class TSettingsScratch {
public:
    TSettingsScratch(std::initializer_list<const wchar_t*> Names);
    ~TSettingsScratch();

private:
    std::vector<std::wstring> FNames;
    bool FKeyExisted;
};

// The byte builders of expected data.
using testsupport::Checked;
using testsupport::Concat;
using testsupport::Int32Bytes;
using testsupport::StringBytes;

#pragma once
// The settings dialogs, the association and the about box in this process:
// the toolkit, fresh test options, the start-up switches and the ".vorpl"
// registration of both the user's and the machine's classes put back as
// they were after each test.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "startup/unitStartup.h"
#include "support/testOptions.h"

namespace dialogstest {

// A value's type and bytes, or nothing when it is missing.
struct TRawValue {
    DWORD Type = 0;
    std::vector<BYTE> Data;
    bool operator==(const TRawValue&) const = default;
};
std::optional<TRawValue> ReadRawValue(HKEY Root, const std::wstring& Key, const std::wstring& Name);
// A REG_SZ as it is stored: the text with its terminating null.
TRawValue StringValue(const std::wstring& Text);
bool KeyExists(HKEY Root, const std::wstring& Key);
// Every value of the program's settings key, name and bytes, in order.
std::vector<std::pair<std::wstring, TRawValue>> SettingsValues();

// Removes the ".vorpl" and "Vorlane.PluginList" keys of the user's and the
// machine's classes.
void RemoveAssociationKeys();

class DialogsTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TOptions& TestOptions() { return FOptions->Get(); }
    // Stores the start-up switches as the program would.
    static void StoreStartup(bool SplashScreen, bool MultipleInstances);

private:
    std::optional<TRawValue> FSavedStartupValue;
    TStartupSettings FSavedStartup{};
    std::optional<testsupport::TTestOptions> FOptions;
};

} // namespace dialogstest

#pragma once
// The tools suite's ground: a stand-in installation of the IDE in a scratch
// folder (its keys, personalities and bds.exe), the stored "Tools" value
// removed before and after each test, and the program-wide list installed
// while a test runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "settings/unitStreams.h"
#include "standin/layout.h"
#include "support/studioScratch.h"
#include "support/testOptions.h"
#include "tools/unitTools.h"

class ToolsTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Lays out the IDE with the given personalities and reads its
    // environment as the program does at start.
    void Install(bool Delphi, bool CBuilder);
    const standin::Installation& Installation() const { return *FInstallation; }
    const std::wstring& Scratch() const { return FScratch; }

    // The stored "Tools" value (false when absent), and writing one.
    static bool ReadToolsValue(TBytes& Data);
    static void WriteToolsValue(const TBytes& Data);
    static void DeleteToolsValue();

    // A list loaded from the registry as the main window loads it, and
    // installed as ExternalTools until the test ends (or the next call).
    TExternalTools& LoadTools();
    // Saves and frees the installed list, as the program does at its end.
    void FreeTools();

private:
    testsupport::TSavedStudioEnvironment FSavedEnvironment;
    std::wstring FScratch;
    std::unique_ptr<standin::Installation> FInstallation;
    std::unique_ptr<TExternalTools> FTools;
};

// A tool entry in one line.
TToolData Tool(const std::wstring& Caption, const std::wstring& Command, const std::wstring& Directory = L"",
               const std::wstring& Parameters = L"", bool Enabled = true);
TToolData Separator(bool Enabled = true);
// Names an entry in test failure messages.
void PrintTo(const TToolData& Data, std::ostream* Out);

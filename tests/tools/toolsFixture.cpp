#include "toolsFixture.h"

#include "settings/unitSettingsKey.h"
#include "startup/unitStudio.h"
#include "support/toolkitSupport.h"

void ToolsTest::SetUp()
{
    testsupport::InitToolkit();
    FScratch = testsupport::ScratchFolder(L"tools");
    testsupport::RemoveTree(FScratch);
    DeleteToolsValue();
}

void ToolsTest::TearDown()
{
    // Freeing saves the list, so the value is deleted after it; the other order could leave
    // entries for the next test.
    FreeTools();
    DeleteToolsValue();
    FInstallation.reset();
    testsupport::RemoveTree(FScratch);
}

void ToolsTest::Install(bool Delphi, bool CBuilder)
{
    // The old installation is released first because the new one uses the same root folder.
    FInstallation.reset();
    standin::InstallOptions options;
    options.RootDir = FScratch + L"\\Studio\\20.0";
    options.Delphi = Delphi;
    options.CBuilder = CBuilder;
    FInstallation = std::make_unique<standin::Installation>(options);
    ASSERT_TRUE(FInstallation->Ok());
    InitStudio();
    ASSERT_EQ(StudioRootDir, FInstallation->RootDir());
    ASSERT_EQ(DelphiPersonality, Delphi);
    ASSERT_EQ(CBuilderPersonality, CBuilder);
}

bool ToolsTest::ReadToolsValue(TBytes& Data)
{
    TRegKey key;
    // A missing key counts the same as a missing value: both give false.
    return OpenSettingsKey(key) && ReadValueBytes(key, L"Tools", Data);
}

void ToolsTest::WriteToolsValue(const TBytes& Data)
{
    TRegKey key;
    ASSERT_TRUE(CreateSettingsKey(key));
    ASSERT_TRUE(RegWriteBinary(key, L"Tools", Data.data(), DWORD(Data.size())));
}

void ToolsTest::DeleteToolsValue()
{
    testsupport::DeleteSettingsValue(L"Tools");
}

TExternalTools& ToolsTest::LoadTools()
{
    FreeTools();
    FTools = std::make_unique<TExternalTools>();
    FTools->Load();
    ExternalTools = FTools.get();
    return *FTools;
}

void ToolsTest::FreeTools()
{
    if (!FTools)
        return;
    FTools->Save();
    // The global is cleared only while it points to this list, and before the list is freed.
    if (ExternalTools == FTools.get())
        ExternalTools = nullptr;
    FTools.reset();
}

TToolData Tool(const std::wstring& Caption, const std::wstring& Command, const std::wstring& Directory,
               const std::wstring& Parameters, bool Enabled)
{
    TToolData data;
    data.Enabled = Enabled;
    data.Caption = Caption;
    data.Command = Command;
    data.Directory = Directory;
    data.Parameters = Parameters;
    return data;
}

TToolData Separator(bool Enabled)
{
    TToolData data;
    data.Enabled = Enabled;
    data.Separator = true;
    return data;
}

void PrintTo(const TToolData& Data, std::ostream* Out)
{
    *Out << (Data.Enabled ? "on " : "off ") << (Data.Separator ? "separator " : "")
         << testing::PrintToString(Data.Caption) << " " << testing::PrintToString(Data.Command) << " "
         << testing::PrintToString(Data.Directory) << " " << testing::PrintToString(Data.Parameters);
}

#pragma once
// The safety net on the real registry: a scratch IDE root and backup folder,
// the IDE's lists of both hives and the parking keys cleared around each
// test, the options, and a plugin model on a list view of its own. The
// registry is read here with the plain API, apart from the code under test.
#include "support/sharedTextPrint.h"
#include "backups/unitBackups.h"
#include "plugins/unitPlugins.h"
#include "support/studioScratch.h"
#include "support/testOptions.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkListView.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

inline const std::wstring StudioPath = L"Software\\Embarcadero\\BDS\\20.0\\";
inline const std::wstring ParkingPath = L"Software\\D101Vorlane\\";

// Everything below the backed-up keys: each key by its full name (exact
// case), each value by "key|name" with its type and bytes.
struct TRegistryImage {
    std::set<std::wstring> Keys;
    std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>> Values;
    bool operator==(const TRegistryImage&) const = default;
};
void PrintTo(const TRegistryImage& Image, std::ostream* Out);

// The registry's image of the backed-up keys.
TRegistryImage ReadImage();
// A value of any type with raw bytes; the key is created.
void PutRaw(HKEY Root, const std::wstring& Path, const std::wstring& Name, DWORD Type, const std::vector<BYTE>& Data);
void PutText(HKEY Root, const std::wstring& Path, const std::wstring& Name, const std::wstring& Text,
             DWORD Type = REG_SZ);
void MakeKey(HKEY Root, const std::wstring& Path);
void DeleteTree(HKEY Root, const std::wstring& Path);
std::vector<BYTE> TextBytes(const std::wstring& Text);
// A busy installation: values of every type, personalities, an empty key,
// a deeper key, the machine's lists and parked ones.
void FillInstallation();

// The plugin model on a list view of its own form; the caller keeps both.
class TModelHost {
public:
    TModelHost();
    ~TModelHost();
    TPlugins& Model() { return *FPlugins; }
    // The record of a group by file name (experts: by name).
    PPlugin Find(TPluginGroupType Type, const std::wstring& FileName);

private:
    TFormPtr<TForm> FForm;
    std::unique_ptr<TPlugins> FPlugins;
};

class BackupsTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::wstring& Root() const { return FRoot; }
    std::wstring Folder() const { return FRoot + L"\\Backups"; }
    std::vector<std::wstring> FolderFiles() const;

private:
    testsupport::TSavedStudioEnvironment FSavedEnvironment;
    std::wstring FRoot;
    std::unique_ptr<testsupport::TTestOptions> FOptions;
};

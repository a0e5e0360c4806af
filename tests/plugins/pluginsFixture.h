#pragma once
// The plugin model on the real registry and a real list view: a scratch IDE
// root folder, the IDE's six lists of the user and the machine and the
// program's parking keys cleared before and after each test, the options,
// and the toolkit's list view, set up as the main window's, on a form of its
// own. Messages about list view groups are recorded (the list view of the
// test platform ignores groups, so they are observed on the way in).
#include "support/sharedTextPrint.h"
#include "plugins/unitPlugins.h"
#include "support/studioScratch.h"
#include "support/testOptions.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkListView.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Key paths in the program's own view.
inline const std::wstring StudioPath = L"Software\\Embarcadero\\BDS\\20.0\\";
inline const std::wstring ParkingPath = L"Software\\D101Vorlane\\";

using TValues = std::map<std::wstring, std::wstring>;

// One group message as the list view received it.
struct TGroupMessage {
    UINT Message = 0;
    WPARAM Id = 0;     // wParam: insert index, group id, or removed id
    UINT Mask = 0;
    int GroupId = 0;
    UINT State = 0;
    UINT StateMask = 0;
    UINT Size = 0;     // cbSize
    std::wstring Header;
};

// A record's fields that loading and files decide.
struct TEntry {
    TPluginGroupType Group = pgtIDE;
    std::wstring Caption;
    std::wstring FileName;
    std::wstring Description;
    std::wstring Personality;
    bool Enabled = false;
    bool operator==(const TEntry&) const = default;
};
void PrintTo(const TEntry& Entry, std::ostream* Out);

class PluginsTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The registry.
    static void Put(HKEY Root, const std::wstring& Path, const std::wstring& Name, const std::wstring& Data);
    static TValues Values(HKEY Root, const std::wstring& Path, REGSAM View = 0);
    static std::vector<std::wstring> SubKeys(HKEY Root, const std::wstring& Path);
    static bool KeyExists(HKEY Root, const std::wstring& Path, REGSAM View = 0);

    // The scratch IDE root and files below it.
    const std::wstring& Root() const { return FRoot; }
    std::wstring BinFile(const std::wstring& Name) const { return FRoot + L"\\Bin\\" + Name; }
    static void MakeFile(const std::wstring& Path);
    std::wstring TempFile(const std::wstring& Name) const { return FRoot + L"\\" + Name; }

    // The model.
    TPlugins& Model() { return *FPlugins; }
    TPluginGroup& Group(TPluginGroupType Type) { return FPlugins->Groups(Type); }
    // The start-up load, with the file named on the command line or none.
    void Load(const wchar_t* CommandLineFile = nullptr);
    // Every record not removed, in group and list order.
    std::vector<TEntry> Entries();
    // The record of a group whose file name (or, for experts, name) is given.
    PPlugin Find(TPluginGroupType Type, const std::wstring& FileName);

    // The list view.
    TListView& List() { return *FList; }
    HWND ListView() const { return FList->Handle(); }
    int ItemCount() const;
    std::wstring ItemText(int Item, int SubItem) const;
    bool ItemChecked(int Item) const;
    // A click on the item's check box as the user makes it: the list view
    // changes the state and notifies the parent.
    void ToggleCheckByUser(int Item);
    std::vector<TGroupMessage>& GroupMessages() { return FGroupMessages; }

    // Hook calls seen.
    int FCaptionUpdates = 0;
    int FButtonUpdates = 0;
    int FSortResets = 0;
    std::vector<std::wstring> FSplash;

private:
    static LRESULT CALLBACK ListViewProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    void CreateWindows();

    testsupport::TSavedStudioEnvironment FSavedEnvironment;
    std::wstring FRoot;
    TFormPtr<TForm> FForm;
    TListView* FList = nullptr;
    WNDPROC FListViewProc = nullptr;
    std::unique_ptr<testsupport::TTestOptions> FOptions;
    std::unique_ptr<TPlugins> FPlugins;
    std::vector<TGroupMessage> FGroupMessages;
};

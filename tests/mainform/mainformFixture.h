#pragma once
// The real main window in this process under Xvfb: a stand-in installation
// of the IDE in a scratch folder (registry keys, bds.exe), the test options,
// and the window created as the program creates it. The IDE's plugin lists
// of both hives, the program's parking keys and its description cache are
// cleared before and after each test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/sharedTextPrint.h"
#include "standin/layout.h"
#include "support/studioScratch.h"
#include "support/testOptions.h"
#include "ui/formMain.h"

class MainFormTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // An entry of the current user's list (package: file and description;
    // expert: name and file).
    static void Add(standin::PluginList List, const std::wstring& Personality, const std::wstring& Name,
                    const std::wstring& Data);
    // Which personalities the window sees; before CreateMainForm.
    static void SetPersonalities(bool Delphi, bool CBuilder);

    // Creates and shows the window (loading the lists), then pumps.
    void CreateMainForm();
    void DestroyMainForm();
    TMainForm& Form() { return *FForm; }

    // Client size in pixels; the window keeps to its minimum size.
    void SetClientSize(int Width, int Height);
    // Prepares a menu's items as its opening does (WM_INITMENUPOPUP).
    void Open(TMenuItem* Item);
    // A check box change the way the list view reports a click on it.
    void ToggleByUser(int Item);
    // Captions of the items in the order shown.
    std::vector<std::wstring> Captions();
    int IndexOfCaption(const std::wstring& Caption);
    // Whether a WM_QUIT is waiting (taken off the queue).
    static bool QuitPosted();

    const std::wstring& Scratch() const { return FScratch; }
    const standin::Installation& Installation() const { return *FInstallation; }

private:
    testsupport::TSavedStudioEnvironment FSavedEnvironment;
    std::wstring FScratch;
    std::unique_ptr<standin::Installation> FInstallation;
    std::unique_ptr<testsupport::TTestOptions> FOptions;
    TFormPtr<TMainForm> FForm;
};

// Strips the "&" that marks a menu item's access key.
std::wstring PlainCaption(const std::wstring& Caption);

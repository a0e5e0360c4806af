#pragma once
// The real main window in this process under Xvfb on a stand-in
// installation of the IDE whose Bin folder holds the six tweak files with
// the catalogue's versions, sizes and bytes; the Extras hooks filled as the
// program fills them. What the tweaks read in a run is forgotten before and
// after each test.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/unitHandles.h"
#include "extras/formExtras.h"
#include "standin/layout.h"
#include "support/standinProcesses.h"
#include "support/studioScratch.h"
#include "support/testOptions.h"
#include "ui/formMain.h"

namespace standin {
// Names a variant in test failure messages.
void PrintTo(TweakFileVariant Variant, std::ostream* Out);
} // namespace standin

// The bytes of the six files, in catalogue order.
using TFileSnapshot = std::array<std::vector<char>, 6>;

class ExtrasTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void CreateMainForm();
    TMainForm& Form() { return *FForm; }

    // Opens the dialog with the Extras button and runs Steps on it while it
    // is shown modally; Steps end it (OK or Cancel; otherwise it is
    // cancelled). Answers whether the dialog was shown.
    bool WithExtrasDialog(const std::function<void(TExtrasForm&)>& Steps);

    // Lays out one tweak file again (the others stay as they are).
    void WriteTweakFile(int File, standin::TweakFileVariant Variant);
    std::wstring TweakFilePath(int File) const;
    TFileSnapshot Snapshot() const;
    // The snapshot with the new bytes of these tweaks (catalogue indexes).
    static TFileSnapshot WithNewBytes(TFileSnapshot Files, const std::vector<int>& Tweaks);

    const std::wstring& Scratch() const { return FScratch; }
    // The suffix the six files are named with: the catalogue's 240, or
    // 10.3's own 260 (set before SetUp).
    std::wstring PackageSuffix = L"240";
    const standin::Installation& Installation() const { return *FInstallation; }

private:
    testsupport::TSavedStudioEnvironment FSavedEnvironment;
    std::wstring FScratch;
    std::unique_ptr<standin::Installation> FInstallation;
    std::unique_ptr<testsupport::TTestOptions> FOptions;
    TFormPtr<TMainForm> FForm;
};

// The user's click on a check box or button of the dialog.
void Click(TWinControl& Control);

// Opens a file without sharing, as a running IDE holds its modules.
TOwnedFile LockFile(const std::wstring& Path);

// The stand-in bds.exe of the installation, running with its IDE window.
using testsupport::TRunningStandinIde;

// Closes every IDE window of the stand-in (started by a Run button) and
// waits for its process to end.
void CloseStandinIdes();

// Whether a WM_QUIT is waiting (taken off the queue).
bool QuitPosted();

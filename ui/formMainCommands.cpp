// The main window's commands: the File, Edit, View and Help items, the OK
// sequence of the three OK buttons, and the plugin list's own events (column
// sort, context menu, double click, keys).
#include "ui/formMain.h"

#include "plugins/unitLoadChanges.h"

#include "backups/unitElevation.h"
#include "checks/formCheck.h"
#include "checks/unitAddinCheck.h"
#include "plugins/unitMacros.h"
#include "plugins/unitPlugins.h"
#include "common/unitHandles.h"
#include "common/unitText.h"
#include "common/unitUtils.h"
#include "settings/unitOptions.h"
#include "startup/unitLaunch.h"
#include "startup/unitMessages.h"
#include "startup/unitRegistry.h"
#include "startup/unitStartup.h"
#include "startup/unitStudio.h"
#include "toolkit/tkApplication.h"
#include "toolkit/tkDialogs.h"

#include <optional>
#include <utility>

namespace {

constexpr const wchar_t* PluginListFilter = L"Plugin List (*.vorpl)|*.vorpl|All Files (*.*)|*.*";
constexpr const wchar_t* PluginListExtension = L"vorpl";

} // namespace

// A non-empty value under VorlaneKey in the current user's registry overrides the built-in
// address. A missing key, a failed read and an empty value all end in DefaultUpdateUrl, so the
// result needs no further test.
std::wstring UpdateUrl()
{
    std::wstring url;
    TRegKey key;
    if (RegOpenKeyRead(HKEY_CURRENT_USER, VorlaneKey, key) && RegReadString(key, UpdateUrlValueName, url)
        && !url.empty())
        return url;
    return DefaultUpdateUrl;
}

// ---- File ----------------------------------------------------------------------

void TMainForm::mniFileRevertClick()
{
    // The tweaks stay pending: only the lists are read again.
    if (!MayDiscardChanges(false))
        return;
    Repaint();
    Plugins->RevertToRegistry();
}

void TMainForm::mniFileOpenClick()
{
    Repaint();
    TOpenDialog dialog;
    dialog.Filter = PluginListFilter;
    dialog.InitialDir = Options->RecentOpenPath();
    dialog.Options = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_ENABLESIZING | OFN_DONTADDTORECENT;
    if (!dialog.Execute(Handle()) || !MayDiscardChanges(false))
        return;
    Repaint();
    Plugins->LoadFromFile(dialog.FileName);
}

void TMainForm::mniFileReopenItemClick(TComponent* Sender)
{
    const TNameList& recent = Options->RecentFiles();
    if (Sender->Tag < 0 || Sender->Tag >= static_cast<int>(recent.size()))
        return;
    const std::wstring fileName = recent[static_cast<std::size_t>(Sender->Tag)];
    if (!MayDiscardChanges(false))
        return;
    Repaint();
    Plugins->LoadFromFile(fileName);
}

void TMainForm::mniFileSaveAsClick()
{
    Repaint();
    TSaveDialog dialog;
    dialog.Filter = PluginListFilter;
    dialog.DefaultExt = PluginListExtension;
    dialog.Options = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_ENABLESIZING
                     | OFN_DONTADDTORECENT;
    const std::wstring& shown = Plugins->FileName();
    if (!shown.empty()) {
        dialog.InitialDir = FolderOf(shown);
        dialog.FileName = BareFileName(shown);
    } else {
        dialog.InitialDir = Options->RecentSavePath();
    }
    if (!dialog.Execute(Handle()))
        return;
    Repaint();
    Plugins->SaveToFile(dialog.FileName);
}

void TMainForm::mniFileExitClick()
{
    Close();
}

// ---- Edit ----------------------------------------------------------------------

void TMainForm::mniEditEnableClick(TComponent* Sender)
{
    Plugins->EnableSelection(Sender->Tag == 1);
}

void TMainForm::mniEditRemoveClick(TComponent* Sender)
{
    const int first = lstPlugins.NextSelected();
    if (!Sender && first < 0)
        return;
    if (first >= 0)
        lstPlugins.MakeVisible(first);
    // Only the Delete File items (Tag 1) delete files; the Delete key never does.
    const bool deleteFiles = Sender && Sender->Tag == 1;
    if (!Confirm(deleteFiles ? RemoveAndRecycleQuestion(SelectedFiles()) : RemoveQuestion))
        return;
    Repaint();
    Plugins->DeleteSelection(deleteFiles);
}

void TMainForm::mniEditCopyItemClick(TComponent* Sender)
{
    // The item's Tag carries the copy type, which is why the list's Ctrl+C passes a menu item here
    // and not null. Every type but pctAll needs a selection.
    const auto copyType = static_cast<TPluginCopyType>(Sender->Tag);
    if (copyType != pctAll && lstPlugins.SelCount() == 0)
        return;
    Repaint();
    if (!Plugins->CopyToClipboard(copyType))
        ShowDetailedMessage(L"Cannot copy to the clipboard.", L"The clipboard is in use by another program",
                            MB_ICONERROR);
}

void TMainForm::mniEditSelectGroupClick(TComponent* Sender)
{
    Plugins->SelectGroupType(static_cast<TPluginGroupType>(Sender->Tag));
}

void TMainForm::mniEditSelectEnabledClick(TComponent* Sender)
{
    Plugins->SelectEnabled(Sender->Tag == 1);
}

void TMainForm::mniEditSelectHighlightClick(TComponent* Sender)
{
    Plugins->SelectHighlightType(static_cast<TPluginHighlightType>(Sender->Tag));
}

void TMainForm::mniEditFavoritesAddClick()
{
    Plugins->AddFavoritePlugins();
    RepaintFavorites();
}

void TMainForm::mniEditFavoritesDeleteClick()
{
    Plugins->DeleteFavoritePlugins();
    RepaintFavorites();
}

void TMainForm::RepaintFavorites()
{
    // The list shows favorites by their mark or by the favorite highlight. With both off, a
    // changed favorite looks the same and nothing is redrawn.
    if (Options->MarkFavoritePlugins() || Options->HighlightType() == phtFavorite)
        InvalidateList();
}

void TMainForm::mniEditPropertiesClick(TComponent* Sender)
{
    // A null Sender is the Enter key in the list, which does nothing without a selection.
    if (!Sender && lstPlugins.SelCount() == 0)
        return;
    Repaint();
    Plugins->ShowProperties();
}

void TMainForm::mniEditFindFileClick()
{
    Repaint();
    Plugins->FindFile();
}

void TMainForm::mniEditFindRegistryClick()
{
    Repaint();
    Plugins->FindRegistryKey();
}

// ---- View ----------------------------------------------------------------------

void TMainForm::InvalidateList()
{
    lstPlugins.Invalidate(false);
}

void TMainForm::mniViewGroupItemClick(TComponent* Sender)
{
    const auto type = static_cast<TPluginGroupType>(Sender->Tag);
    // A click toggles one group in a copy of the set, which is stored before UpdateView runs for
    // that group. Any column sort is then dropped: ResetSortSettings goes back to ascending by
    // description.
    TPluginGroupTypes groups = Options->PluginGroups();
    if (groups.Contains(type))
        groups.Exclude(type);
    else
        groups.Include(type);
    Options->SetPluginGroups(groups);
    Repaint();
    Plugins->UpdateView(type);
    ResetSortSettings();
}

void TMainForm::mniViewAlternateBackgroundClick()
{
    Options->SetAlternateBackgroundColor(!Options->AlternateBackgroundColor());
    InvalidateList();
}

void TMainForm::mniViewMarkFavoritePluginsClick()
{
    // The option is switched before the list is invalidated, so the repaint that follows draws
    // with the new setting.
    Options->SetMarkFavoritePlugins(!Options->MarkFavoritePlugins());
    InvalidateList();
    Plugins->ScrollToFirstFavorite();
}

void TMainForm::mniViewMarkNonexistentFilesClick()
{
    Options->SetMarkNonexistentFiles(!Options->MarkNonexistentFiles());
    InvalidateList();
    Plugins->ScrollToFirstNonexistent();
}

void TMainForm::mniViewExpandFileNamesClick()
{
    Options->SetExpandFileNames(!Options->ExpandFileNames());
    Plugins->ExpandFileNames();
}

void TMainForm::mniViewHighlightItemClick(TComponent* Sender)
{
    Options->SetHighlightType(static_cast<TPluginHighlightType>(Sender->Tag));
    InvalidateList();
    Plugins->ScrollToFirstHighlighted();
}

// ---- Help ----------------------------------------------------------------------

void TMainForm::mniHelpUpdateClick()
{
    Repaint();
    RunProgram(UpdateUrl(), L"", true);
}

void TMainForm::mniToolsCheckAddinsClick()
{
    if (!Plugins)
        return;
    Repaint();
    const TAddinCheckRun run = [](bool SwitchedOffToo) {
        return TAddinCheck(TModuleSearch::OfStudio(), true).Check(*Plugins, SwitchedOffToo);
    };
    std::vector<TAddinProblem> problems;
    {
        THourglass hourglass;
        problems = run(false);
    }
    MarkAddinProblems(*Plugins, problems);
    InvalidateList();
    const int switchedOff = ShowCheckDialog(this, problems, run);
    MarkAddinProblems(*Plugins, problems);
    InvalidateList();
    if (switchedOff > 0) {
        UpdateCaption();
        UpdateButtons();
        ShowNotice(L"Switched off " + std::to_wstring(switchedOff) +
                   (switchedOff == 1 ? L" failing add-in" : L" failing add-ins") + L"; OK applies the change");
    }
}

// ---- Buttons -------------------------------------------------------------------

void TMainForm::btnExtrasClick()
{
    // Without an installed hook the button does nothing. Tweaks left pending by the dialog count
    // as changes for the OK buttons, hence the update.
    if (!MainFormHooks.ShowExtras)
        return;
    Repaint();
    if (MainFormHooks.ShowExtras())
        UpdateButtons();
}

void TMainForm::btnOkClick(TComponent* Sender)
{
    const int tag = Sender ? Sender->Tag : 1;
    // The program's own writes are no outside change; stopped before the
    // review, so that the plan reviewed is the one carried out.
    RunHook(MainFormHooks.StopRegistryMonitor);
    FApplying = true;
    FReviewed = false;
    bool applied = false;
    const TScopeGuard restartMonitor([&] {
        FApplying = false;
        // A change reported before the stop: asked about now, unless OK
        // wrote the lists from the model anyway.
        const bool pending = std::exchange(FRegistryChangePending, false);
        if (applied)
            return;
        if (pending)
            PostMessageW(Handle(), WM_REGISTRYCHANGE, 0, 0);
        else if (Options->MonitorRegistry())
            RunHook(MainFormHooks.StartRegistryMonitor);
    });
    std::optional<TRegistryPlan> plan;
    if (Plugins && Plugins->Changed())
        plan = Plugins->PlanSave();
    const TRegistryPlan* planned = plan ? &*plan : nullptr;
    // What the IDE will load differently: asked about when a required
    // package may be lost, told when the window stays.
    const bool stays = !Options->CloseOnApply() || HidesToTray(Options->CloseToTray());
    std::optional<TLoadChanges> changes;
    if (plan && (stays || MayLoseRequiredPackages(*Plugins)))
        changes = CompareWithLists(*Plugins, plan->Start);
    // Whether the machine's lists are parked is known once the rights are settled.
    if (!ReviewBeforeApply(planned) || (changes && !ConfirmRequiredPackages(*changes)) ||
        (plan && (!AskForDeniedSteps(*plan) || !ConfirmSharedMachineLists(*plan))) ||
        (plan && !AskAboutRunningStudio()))
        return;
    // Tweaks are written to IDE files, which a running IDE holds open.
    if (HasPendingExtras() && WaitForStudioClosed())
        return;
    applied = true;
    const std::wstring summary = AppliedSummary(changes ? &*changes : nullptr);
    FBackupKept = false;
    if (ApplyPlan(planned, tag))
        ReportApplied(summary);
}

bool TMainForm::AskForDeniedSteps(TRegistryPlan& Plan)
{
    // No denied entries means no question. Cancel, which is also what Escape gives in this box, is
    // the one answer that stops OK.
    const std::vector<std::wstring> names = Plan.DeniedEntries();
    if (names.empty())
        return true;
    switch (ShowMessageBox(ElevationQuestion + JoinEntryNames(names) + L". Apply them as administrator?",
                           MB_YESNOCANCEL | MB_ICONWARNING)) {
    case IDYES:
        Plan.ElevateDenied = true;
        return true;
    case IDNO:
        // The rest is applied; the save's report names what stays.
        return true;
    default:
        return false;
    }
}

bool TMainForm::ApplyPlan(const TRegistryPlan* Plan, int Tag)
{
    const bool closeOnApply = Options->CloseOnApply();
    std::optional<THourglass> hourglass;
    bool refused = false; // the safety net found no backup and the user kept the changes
    if (!closeOnApply) {
        Repaint();
        hourglass.emplace();
    }
    // Runs also when a step below fails.
    const TScopeGuard finish([&] {
        if (refused && closeOnApply) {
            if (Options->ShowTrayIcon())
                CreateTrayIcon();
            Show();
        }
        if (refused || !closeOnApply || HidesToTray(Options->CloseToTray())) {
            UpdateCaption();
            UpdateButtons();
            if (Options->MonitorRegistry())
                RunHook(MainFormHooks.StartRegistryMonitor);
            hourglass.reset();
        } else {
            Close();
        }
    });
    const auto hide = [this] {
        Hide();
        if (!Options->CloseToTray())
            DeleteTrayIcon(); // the program is about to end
    };
    // The consent prompt and the wait for the copy running as administrator
    // keep their window: hidden only once the copy has ended.
    const bool elevates = Plan && HandsStepsToCopy(*Plan);
    if (closeOnApply && !elevates)
        hide();
    // The model is needed after the save only while the program goes on.
    const bool stays = !closeOnApply || HidesToTray(Options->CloseToTray());
    if (!(Plan ? Plugins->SaveToRegistry(*Plan, stays) : Plugins->SaveToRegistry())) {
        refused = true;
        return false;
    }
    if (closeOnApply && elevates)
        hide();
    // What could not be written is said before the IDE starts on it.
    if (!Plugins->LastSaveComplete())
        ShowMessageBox(Plugins->LastSaveReport().Text(), MB_ICONWARNING);
    RunHook(MainFormHooks.ApplyExtras);
    StartStudio(Tag);
    return true;
}

// ---- The plugin list -------------------------------------------------------------

int ComparePluginItems(const TPlugin& Plugin1, const TPlugin& Plugin2, int Column, bool Ascending)
{
    // Groups compare before the direction is applied, so they keep their order in a descending
    // sort too: a group type of 0 stays before 2, and just the entries inside a group turn round.
    if (Plugin1.GroupType != Plugin2.GroupType)
        return Plugin1.GroupType < Plugin2.GroupType ? -1 : 1;
    int result;
    if (Column == 0) {
        // The Description column sorts as the group keeps its records.
        result = ComparePlugins(Plugin1, Plugin2);
    } else {
        // Entries with the same shown file name are ordered by caption, which keeps their order
        // predictable.
        result = CompareLocale(GetShownFileName(&Plugin1), GetShownFileName(&Plugin2), 0);
        if (result == 0)
            result = CompareLocale(Plugin1.Caption, Plugin2.Caption, 0);
    }
    return Ascending ? result : -result;
}

void TMainForm::lstPluginsColumnClick(int Column)
{
    if (!Plugins || Column < 0 || Column > 1)
        return;
    // A column marked ascending (Tag 1) sorts descending now, any other ascending.
    SortByColumn(Column, lstPlugins.Columns[Column].Tag == 0);
}

void TMainForm::lstPluginsContextPopup(POINT MousePos, bool& Handled)
{
    // Windows reports a context menu opened from the keyboard at -1, -1. That is no place in the
    // list, so the check box test is skipped.
    const bool fromKeyboard = MousePos.x == -1 && MousePos.y == -1;
    // A right click on a check box opens nothing.
    if (!fromKeyboard && lstPlugins.GetHitTestInfoAt(MousePos.x, MousePos.y) == htOnStateIcon)
        Handled = true;
}

void TMainForm::lstPluginsDblClick(POINT Position)
{
    const THitTests hit = lstPlugins.GetHitTestInfoAt(Position.x, Position.y);
    // Double clicks on empty space or on a check box open no properties.
    if (hit != htOnItem && hit != htOnIcon && hit != htOnLabel)
        return;
    Repaint();
    Plugins->ShowProperties();
}

void TMainForm::lstPluginsKeyDown(WORD& Key, TShiftState Shift)
{
    if (Shift == 0 && Key == VK_RETURN) {
        mniEditPropertiesClick(nullptr);
    } else if (Shift == 0 && Key == VK_DELETE) {
        mniEditRemoveClick(nullptr);
    } else if (Shift == ssCtrl && Key == 'A') {
        Plugins->SelectAll();
    } else if (Shift == ssCtrl && Key == 'C') {
        mniEditCopyItemClick(mniEditItems.CopySelected);
    } else {
        return;
    }
    // A zero Key marks the key as handled. Keys not listed above return earlier with Key untouched
    // and keep their normal effect in the list.
    Key = 0;
}

bool TMainForm::lstPluginsNotify(NMHDR& Header, LRESULT& Result)
{
    // The header's notifications come through the list: the File Name
    // column follows a change of the Description column's width.
    if ((Header.code == HDN_ITEMCHANGEDW || Header.code == HDN_ITEMCHANGEDA)
        && Header.hwndFrom != lstPlugins.Handle()) {
        const auto& change = reinterpret_cast<const NMHEADERW&>(Header);
        // Item 0 is the Description column. A width set on the File Name column arrives as item 1
        // and is ignored, so fitting that column does not call itself again.
        if (change.iItem == 0 && change.pitem && (change.pitem->mask & HDI_WIDTH))
            FitFileNameColumn();
        return false;
    }
    // Where the double click happened, as the list saw it: the mouse may
    // have moved on since.
    if (Header.code == NM_DBLCLK && Header.hwndFrom == lstPlugins.Handle()) {
        lstPluginsDblClick(reinterpret_cast<const NMITEMACTIVATE&>(Header).ptAction);
        Result = 0;
        return true;
    }
    return false;
}

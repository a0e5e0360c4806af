// The main window's status bar: each shown group's entries and how many of
// them are switched on (the list view of some systems shows no group
// headers), then how many changes are pending, or what the last command
// did until the next change.
#include "ui/formMain.h"

#include "backups/unitBackups.h"
#include "plugins/unitLoadChanges.h"
#include "plugins/unitPlugins.h"
#include "plugins/unitPluginsOptions.h"
#include "toolkit/tkHandles.h"

#include <algorithm>

namespace {

// At 96 DPI: around each part's text.
constexpr int PartPadding = 16;

std::wstring GroupStatus(const TPluginGroup& Group)
{
    return std::wstring(PluginGroupName(Group.GroupType())) + L": " + std::to_wstring(Group.GetEnabledCount()) +
           L" of " + std::to_wstring(Group.Count() - Group.DeletedCount()) + L" on";
}

std::wstring Plural(int Count, const wchar_t* One, const wchar_t* More)
{
    return std::to_wstring(Count) + L" " + (Count == 1 ? One : More);
}

} // namespace

std::wstring TMainForm::PendingText() const
{
    std::wstring text;
    if (Plugins && Plugins->Changed()) {
        const TLoadChanges changes = CompareWithLists(*Plugins, Plugins->ListKeys());
        text = changes.Empty() ? L"No change to what the IDE loads"
                               : Plural(static_cast<int>(changes.Changes.size()), L"change pending", L"changes pending") +
                                     L": " + changes.Summary();
    }
    if (MainFormHooks.PendingExtrasLines && HasPendingExtras()) {
        const int tweaks = static_cast<int>(MainFormHooks.PendingExtrasLines().size());
        text += (text.empty() ? L"" : L"; ") + Plural(tweaks, L"tweak pending", L"tweaks pending");
    }
    return text.empty() ? L"No changes pending" : text;
}

std::vector<std::wstring> TMainForm::StatusTexts() const
{
    std::vector<std::wstring> texts;
    if (Plugins)
        for (TPluginGroupType type : AllPluginGroupTypes)
            if (Shown(type))
                texts.push_back(GroupStatus(Plugins->Groups(type)));
    texts.push_back(FNotice.empty() ? PendingText() : FNotice);
    return texts;
}

void TMainForm::UpdateStatus()
{
    const std::vector<std::wstring> texts = StatusTexts();
    std::vector<int> widths;
    {
        TWindowDC screen(nullptr);
        TSelectObject font(screen, Font.Handle());
        for (const std::wstring& text : texts) {
            SIZE extent{};
            GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &extent);
            widths.push_back(extent.cx + Scale(PartPadding));
        }
    }
    widths.back() = -1;
    stbStatus.SetParts(widths);
    for (std::size_t i = 0; i < texts.size(); ++i)
        stbStatus.SetPartText(static_cast<int>(i), texts[i]);
}

void TMainForm::ShowNotice(const std::wstring& Text)
{
    FNotice = Text;
    UpdateStatus();
}

void TMainForm::PlaceStatusBar(int Width, int Height)
{
    const int height = stbStatus.PreferredHeight();
    // Beside the size grip, which keeps the corner; across when maximized.
    const int grip = IsZoomed(Handle()) ? 0 : FSizeGrip.Size();
    stbStatus.SetBounds(0, Height - height, std::max(0, Width - grip), height);
}

void TMainForm::WatchBackups()
{
    if (!Plugins)
        return;
    // The safety net names its backup in the apply record until the last
    // write is done: read just before it clears it.
    const std::function<void()> clearRecord = Plugins->Hooks.AfterRegistryWrite;
    Plugins->Hooks.AfterRegistryWrite = [this, clearRecord] {
        TApplyRecord record;
        FBackupKept = ReadApplyRecord(record) && !record.BackupFile.empty();
        if (clearRecord)
            clearRecord();
    };
}

void TMainForm::ReportApplied(const std::wstring& Summary)
{
    if (!HandleAllocated() || !IsWindowVisible(Handle()) || (Plugins && Plugins->Changed()))
        return;
    std::wstring text = Plugins && !Plugins->LastSaveComplete() ? L"Applied in part: " : L"Applied: ";
    text += Summary.empty() ? L"no change to what the IDE loads" : Summary;
    if (FBackupKept)
        text += L"; backup kept";
    ShowNotice(text);
}

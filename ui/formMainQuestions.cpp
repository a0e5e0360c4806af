// The questions an OK asks before it writes the lists, each of its own:
// the IDE's required packages it would switch off or remove, and the IDE
// that is running (it reads the lists only when it starts); starting the
// IDE afterwards, which never makes a second one beside a running one, and
// what the OK applied. Remove And > Delete File's question, which names
// the files.
#include "ui/formMain.h"

#include <algorithm>

#include "common/unitText.h"
#include "plugins/unitLoadChanges.h"
#include "plugins/unitMacros.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitMessages.h"
#include "startup/unitStudio.h"

bool MayLoseRequiredPackages(const TPlugins& Plugins)
{
    // A plugin list file may leave out any entry of the lists.
    if (!Plugins.FileName().empty())
        return true;
    for (TPluginGroupType type : AllPluginGroupTypes) {
        const TPluginGroup& group = Plugins.Groups(type);
        for (int index = 0; index < group.Count(); ++index) {
            const TPlugin& plugin = *group.Items(index);
            if (plugin.Required && (plugin.Deleted || (!plugin.Enabled && plugin.EnabledInitial)))
                return true;
        }
    }
    return false;
}

bool TMainForm::ConfirmRequiredPackages(const TLoadChanges& Changes)
{
    if (!Options)
        return true;
    const std::vector<std::wstring> lost =
        Changes.Lost([](const std::wstring& Name) { return Options->IsRequiredPlugin(Name); });
    if (lost.empty())
        return true;
    return ShowMessageBox(RequiredPackagesWarning(lost) + L" Apply anyway?", MB_YESNO | MB_ICONWARNING) == IDYES;
}

bool TMainForm::AskAboutRunningStudio()
{
    if (!IsStudioRunning())
        return true;
    switch (ShowMessageBox(RunningStudioQuestion, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        // As for the tweaks: asked again while one runs; Cancel there stops.
        return !WaitForStudioClosed();
    case IDNO:
        return true;
    default:
        return false;
    }
}

void TMainForm::StartStudio(int Tag)
{
    if (Tag != 2 && Tag != 3)
        return;
    // The running IDE comes forward: a second one would load the same
    // packages beside it.
    if (const HWND running = FindWindowW(StudioWindowClass, nullptr)) {
        ForceActivateWindow(running, true);
        return;
    }
    if (Tag == 2)
        RunDelphi();
    else
        RunCBuilder();
}

std::wstring TMainForm::AppliedSummary(const TLoadChanges* Changes) const
{
    std::wstring text = Changes ? Changes->Summary() : std::wstring();
    if (MainFormHooks.PendingExtrasLines && HasPendingExtras()) {
        const std::size_t tweaks = MainFormHooks.PendingExtrasLines().size();
        text += (text.empty() ? L"" : L"; ") + std::to_wstring(tweaks) + (tweaks == 1 ? L" tweak" : L" tweaks");
    }
    return text;
}

std::vector<std::wstring> TMainForm::SelectedFiles() const
{
    std::vector<std::wstring> files;
    for (int item : Plugins->SelectedItems()) {
        const PPlugin plugin = Plugins->ItemPlugin(item);
        if (!plugin)
            continue;
        const std::wstring file = ExpandMacros(plugin->FileName);
        const bool listed = std::any_of(files.begin(), files.end(),
                                        [&file](const std::wstring& other) { return SameFileName(other, file); });
        if (!listed && GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES)
            files.push_back(file);
    }
    return files;
}

std::wstring RemoveAndRecycleQuestion(const std::vector<std::wstring>& Files)
{
    if (Files.empty())
        return RemoveQuestion;
    // A long list would push the buttons off the screen.
    constexpr std::size_t shown = 15;
    std::wstring text = L"Remove the selected plugins and move their files to the Recycle Bin?\r\n";
    for (std::size_t i = 0; i < Files.size() && i < shown; ++i)
        text += L"\r\n" + Files[i];
    if (Files.size() > shown)
        text += L"\r\nand " + std::to_wstring(Files.size() - shown) + L" more";
    return text;
}

// Adding add-ins from their files: Edit > Add... (and the list's popup, Ins)
// chooses packages and experts in the open dialog, or they are dropped on
// the window; each is examined and checked before the "Add Add-ins" dialog
// asks, and what is added is a pending change like any other.
#include "ui/formMain.h"

#include "checks/formAddAddins.h"
#include "checks/unitAddinFiles.h"
#include "common/unitPaths.h"
#include "common/unitText.h"
#include "common/unitUtils.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitMessages.h"
#include "toolkit/tkApplication.h"
#include "toolkit/tkDialogs.h"

#include <algorithm>

namespace {

constexpr const wchar_t* AddinFilter = L"Packages and experts (*.bpl;*.dll)|*.bpl;*.dll|All Files (*.*)|*.*";

bool IsAddinFileName(const std::wstring& Name)
{
    const std::wstring lower = LowerText(Name);
    return lower.ends_with(L".bpl") || lower.ends_with(L".dll");
}

// What the files that cannot be added are told when there is nothing to ask.
std::wstring RefusalText(const std::vector<TAddinFile>& Files)
{
    std::vector<const TAddinFile*> refused;
    for (const TAddinFile& file : Files)
        if (file.State == TAddinFileState::Refused)
            refused.push_back(&file);
    if (refused.size() == 1)
        return FormatDetailedMessage(refused.front()->Path, AddinFileFindingsText(*refused.front()));
    std::wstring text = L"These files cannot be added:\r\n";
    for (const TAddinFile* file : refused)
        text += L"\r\n" + file->Path + L": " + AddinFileFindingsText(*file);
    return text;
}

} // namespace

TMenuItem* TMainForm::CreateAddItem(TMenuItem& Parent)
{
    TMenuItem* item = Parent.Add(L"&Add...", 0, VK_INSERT);
    item->OnClick = [this](TComponent*) { mniEditAddClick(); };
    return item;
}

void TMainForm::mniEditAddClick()
{
    Repaint();
    TOpenDialog dialog;
    dialog.Filter = AddinFilter;
    dialog.InitialDir = Options->RecentAddPath();
    dialog.Options = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_ENABLESIZING | OFN_DONTADDTORECENT |
                     OFN_ALLOWMULTISELECT;
    if (!dialog.Execute(Handle()) || dialog.Files.empty())
        return;
    Options->SetRecentAddPath(FolderOf(dialog.Files.front()));
    AddAddins(dialog.Files);
}

void TMainForm::AddAddins(const std::vector<std::wstring>& Files)
{
    if (!Plugins || Files.empty())
        return;
    Repaint();
    TAddinCheck check(TModuleSearch::OfStudio(), true);
    std::vector<TAddinFile> files;
    {
        THourglass hourglass;
        files = ExamineAddinFiles(*Plugins, Files, check);
        CheckAddinFiles(*Plugins, files, check);
    }
    std::vector<const TAddinFile*> chosen;
    const bool addable =
        std::ranges::any_of(files, [](const TAddinFile& File) { return File.State == TAddinFileState::Addable; });
    if (addable) {
        chosen = ShowAddAddinsDialog(this, files, [&check](std::vector<TAddinFile>& Files) {
            CheckAddinFiles(*Plugins, Files, check);
        });
        if (chosen.empty())
            return;
    } else if (std::ranges::any_of(files, [](const TAddinFile& File) { return File.State == TAddinFileState::Refused; })) {
        ShowMessageBox(RefusalText(files), MB_ICONWARNING);
    }
    std::vector<TPlugin*> shown = AddAddinFiles(*Plugins, chosen);
    // A file listed already is not added again: its entry is shown instead.
    for (const TAddinFile& file : files)
        if (file.State == TAddinFileState::Listed)
            shown.push_back(file.Entry);
    if (shown.empty())
        return;
    RevealEntries(shown);
    lstPlugins.SetFocus();
    UpdateCaption();
    UpdateButtons();
}

void TMainForm::RevealEntries(const std::vector<TPlugin*>& Entries)
{
    TPluginGroupTypes groups = Options->PluginGroups();
    const TPluginGroupTypes before = groups;
    for (const TPlugin* entry : Entries)
        groups.Include(entry->GroupType);
    if (groups != before) {
        Options->SetPluginGroups(groups);
        Plugins->UpdateView(Entries.front()->GroupType);
        ResetSortSettings();
    }
    if (!std::ranges::all_of(Entries, [](const TPlugin* Entry) { return Plugins->PassesFilter(*Entry); }))
        ClearFilter();
    Plugins->ShowEntries(Entries);
}

bool TMainForm::DropAddins(HDROP Drop)
{
    const UINT count = DragQueryFileW(Drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::wstring> names;
    for (UINT index = 0; index < count; ++index) {
        std::wstring name(DragQueryFileW(Drop, index, nullptr, 0), L'\0');
        if (name.empty() || DragQueryFileW(Drop, index, name.data(), static_cast<UINT>(name.size() + 1)) == 0)
            return false;
        if (!IsAddinFileName(name) || !FileExists(name))
            return false;
        names.push_back(std::move(name));
    }
    if (names.empty())
        return false;
    AddAddins(names);
    return true;
}

// The window's caption and buttons, and the list's sort state, as the plugin
// model asks for them.
#include "ui/formMain.h"

#include "common/unitIdentity.h"
#include "common/unitPaths.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitStudio.h"

void TMainForm::UpdateCaption()
{
    const std::wstring fileName = Plugins ? Plugins->FileName() : std::wstring();
    std::wstring caption = fileName.empty() ? std::wstring(ProgramCaption)
                                            : BareFileName(fileName) + L" - " + ProgramCaption;
    if (!IsDefaultStudioEnvironment())
        caption += L" (" + StudioEnvironment + L")";
    SetCaption(caption);
    UpdateTrayTip();
}

void TMainForm::UpdateButtons()
{
    const bool changed = HasPendingExtras() || (Plugins && Plugins->Changed());
    btnDelphi.SetEnabled(changed && DelphiPersonality);
    btnBuilder.SetEnabled(changed && CBuilderPersonality);
    btnOk.SetEnabled(changed && (DelphiPersonality || CBuilderPersonality));
    // OK will ask to apply machine-wide changes as administrator: its plan
    // has steps this process may not write (planned only where some machine
    // key cannot be written at all).
    const bool shield =
        changed && Plugins && Plugins->NeedsMachineRights() && !Plugins->PlanSave().DeniedEntries().empty();
    for (TButton* button : {&btnOk, &btnDelphi, &btnBuilder})
        button->SetShield(shield);
    // A change makes what the last command did old news.
    FNotice.clear();
    UpdateStatus();
    // A button that loses its enabled state drops the focus: give it to the list.
    HWND focus = GetFocus();
    if (HandleAllocated() && (!focus || (IsChild(Handle(), focus) && !IsWindowEnabled(focus)))
        && GetActiveWindow() == Handle())
        lstPlugins.SetFocus();
}

void TMainForm::ResetSortSettings()
{
    // After a load the items stand in the groups' own order: ascending by
    // description. The user's last sort, kept between runs, comes back.
    const int column = Options ? Options->SortColumn() : 0;
    const bool ascending = Options ? Options->SortAscending() : true;
    SortByColumn(column, ascending, !(column == 0 && ascending));
}

void TMainForm::SortByColumn(int Column, bool Ascending, bool SortItems)
{
    if (Column < 0 || Column > 1)
        return;
    lstPlugins.Columns[Column].Tag = Ascending ? 1 : 0;
    lstPlugins.Columns[1 - Column].Tag = 0;
    lstPlugins.SetSortArrow(Column, Ascending);
    if (Options)
        Options->SetSort(Column, Ascending);
    if (!Plugins)
        return;
    // Entries the filter lets in again take their place by this order;
    // ascending by description is the groups' own.
    if (Column == 0 && Ascending)
        Plugins->Hooks.CompareItems = nullptr;
    else
        Plugins->Hooks.CompareItems = [Column, Ascending](const TPlugin& Left, const TPlugin& Right) {
            return ComparePluginItems(Left, Right, Column, Ascending);
        };
    if (!SortItems)
        return;
    lstPlugins.BeginUpdate();
    lstPlugins.SortItems([Column, Ascending](void* Data1, void* Data2) {
        if (!Data1 || !Data2)
            return 0;
        return ComparePluginItems(*static_cast<const TPlugin*>(Data1), *static_cast<const TPlugin*>(Data2), Column,
                                  Ascending);
    });
    Plugins->Reindex();
    lstPlugins.EndUpdate();
}

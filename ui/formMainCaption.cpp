// The window's caption and buttons, and the list's sort state, as the plugin
// model asks for them.
#include "ui/formMain.h"

#include "common/unitIdentity.h"
#include "common/unitPaths.h"
#include "plugins/unitPlugins.h"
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
    // OK will ask to apply machine-wide changes as administrator.
    const bool shield = changed && Plugins && Plugins->NeedsMachineRights();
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
    // The natural order: ascending by description.
    lstPlugins.Columns[0].Tag = 1;
    lstPlugins.Columns[1].Tag = 0;
    if (Plugins)
        Plugins->Hooks.CompareItems = nullptr;
}

#include "tools/formTool.h"

#include "common/unitBrowse.h"
#include "common/unitFiles.h"
#include "common/unitPaths.h"
#include "common/unitUtils.h"
#include "settings/unitOptions.h"
#include "toolkit/tkDialogs.h"
#include "tools/unitTools.h"

// FormCreate calls through this variable, so another function with the same signature can be put
// in place of the shell's.
TAutoCompleteCall AutoCompleteCall = SHAutoComplete;

namespace {

constexpr const wchar_t* CommandFilter = L"All Files (*.*)|*.*|Programs (*.exe)|*.exe";

std::wstring RecentToolPath()
{
    return Options ? Options->RecentToolPath() : std::wstring();
}

void SetRecentToolPath(const std::wstring& Path)
{
    if (Options)
        Options->SetRecentToolPath(Path);
}

} // namespace

// Strips spaces and all control characters below them, such as tabs and line breaks, from both
// ends. Two spaces, "a b" and a tab make first 2 and last 5, leaving "a b"; blank text becomes
// empty.
std::wstring TrimText(const std::wstring& Text)
{
    std::size_t first = 0;
    std::size_t last = Text.size();
    while (first < last && Text[first] <= L' ')
        ++first;
    while (last > first && Text[last - 1] <= L' ')
        --last;
    return Text.substr(first, last - first);
}

TToolForm::TToolForm(TForm* Owner)
    : TForm(Owner, {.WindowClassName = L"TToolForm",
                    .BorderStyle = bsDialog,
                    .Position = poOwnerFormCenter,
                    .DesignClientWidth = 400,
                    .DesignClientHeight = 321,
                    .KeyPreview = true})
{
    shkSeparator.OnClick = [this](TComponent*) { shkSeparatorClick(); };
    edtCaption.OnChange = [this](TComponent*) { edtCaptionChange(); };
    // Caption and command share a handler, because the buttons depend on both.
    edtCommand.OnChange = [this](TComponent*) { edtCaptionChange(); };
    btnCommand.OnClick = [this](TComponent*) { btnCommandClick(); };
    btnDirectory.OnClick = [this](TComponent*) { btnDirectoryClick(); };
    btnTest.OnClick = [this](TComponent*) { btnTestClick(); };
    OnCreate = [this](TComponent*) { FormCreate(); };
    OnKeyDown = [this](TComponent*, WORD& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
}

// Auto-completion attaches to window handles, so it is set up here rather than in the constructor.
void TToolForm::FormCreate()
{
    SetSystemFont(Font);
    AutoCompleteCall(edtCommand.Handle(), SHACF_DEFAULT);
    AutoCompleteCall(edtDirectory.Handle(), SHACF_FILESYS_ONLY);
    AutoCompleteCall(edtParameters.Handle(), SHACF_DEFAULT);
}

void TToolForm::FormKeyDown(WORD& Key, TShiftState Shift)
{
    // Enter and Escape choose in or close the auto-complete list while it
    // shows, instead of pressing OK or Cancel.
    if (Shift != 0 || (Key != VK_RETURN && Key != VK_ESCAPE) || !IsAutoSuggestVisible())
        return;
    // Sent straight to the focused control, so the auto-complete list attached to it gets the key.
    if (HWND focus = GetFocus())
        SendMessageW(focus, WM_KEYDOWN, Key, 0);
    // Key is a reference: the zero tells the caller that nothing is left to handle.
    Key = 0;
}

// For a separator the text fields stay at their defaults, whatever the disabled edits still
// contain.
TToolData TToolForm::ToolData() const
{
    TToolData data;
    data.Separator = shkSeparator.Checked();
    if (!data.Separator) {
        data.Caption = TrimText(edtCaption.Text());
        data.Command = TrimText(edtCommand.Text());
        data.Directory = TrimText(edtDirectory.Text());
        data.Parameters = TrimText(edtParameters.Text());
    }
    return data;
}

void TToolForm::PrepareAdd()
{
    FEditMode = false;
    SetCaption(L"Add Tool");
    // Sets the buttons for the fields as they stand; with these empty, OK and Test start out
    // disabled.
    edtCaptionChange();
}

void TToolForm::PrepareEdit(const TToolData& Data)
{
    FEditMode = true;
    SetCaption(L"Edit Tool");
    // An existing entry cannot change its kind here, and EditTool accordingly leaves
    // Data.Separator alone.
    shkSeparator.SetEnabled(false);
    edtCaption.SetText(Data.Caption);
    edtCommand.SetText(Data.Command);
    edtDirectory.SetText(Data.Directory);
    edtParameters.SetText(Data.Parameters);
    edtCaptionChange();
}

void TToolForm::edtCaptionChange()
{
    // A separator needs no text, so OK is available at once, but there is nothing to test.
    if (shkSeparator.Checked()) {
        btnOk.SetEnabled(true);
        btnTest.SetEnabled(false);
        return;
    }
    // Tested on trimmed text, as ToolData will return it: a command of two spaces counts as
    // missing.
    const bool complete = !TrimText(edtCaption.Text()).empty() && !TrimText(edtCommand.Text()).empty();
    btnOk.SetEnabled(complete);
    btnTest.SetEnabled(complete);
}

void TToolForm::shkSeparatorClick()
{
    // Drawing is held back while the controls switch, so they do not flicker one by one. Turning
    // it on again paints nothing by itself, hence the RedrawWindow at the end.
    SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
    edtCaptionChange();
    const bool tool = !shkSeparator.Checked();
    for (TControl* control : Controls())
        if (control != &shkSeparator && control != &btnTest && control != &btnOk && control != &btnCancel)
            control->SetEnabled(tool);
    SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
    RedrawWindow(Handle(), nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TToolForm::btnCommandClick()
{
    Repaint();
    TOpenDialog dialog;
    dialog.Filter = CommandFilter;
    dialog.Options = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_ENABLESIZING | OFN_DONTADDTORECENT;
    const std::wstring command = FullPathName(TrimText(edtCommand.Text()));
    if (!command.empty() && FileExists(command)) {
        dialog.InitialDir = FolderOf(command);
        dialog.FileName = BareFileName(command);
    } else {
        dialog.InitialDir = RecentToolPath();
    }
    if (!dialog.Execute(Handle()))
        return;
    const std::wstring folder = FolderOf(dialog.FileName);
    SetRecentToolPath(folder);
    if (!FEditMode && TrimText(edtDirectory.Text()).empty())
        edtDirectory.SetText(folder);
    edtCommand.SetText(dialog.FileName);
    edtCommand.SetFocus();
}

void TToolForm::btnDirectoryClick()
{
    Repaint();
    std::wstring folder = TrimText(edtDirectory.Text());
    // The start folder is the typed directory if it exists, else the command's folder, else the
    // recent one.
    if (folder.empty() || !DirectoryExists(folder)) {
        folder = FolderOf(TrimText(edtCommand.Text()));
        if (folder.empty() || !DirectoryExists(folder))
            folder = RecentToolPath();
    }
    // folder serves both ways: the start folder goes in and the chosen one comes out. Cancelling
    // leaves the edit and the recent path as they were.
    if (!BrowseForFolder(Handle(), folder))
        return;
    SetRecentToolPath(folder);
    edtDirectory.SetText(folder);
    edtDirectory.SetFocus();
}

// Runs the tool from the current texts without closing the form or storing anything; the caption
// plays no part in running it.
void TToolForm::btnTestClick()
{
    Repaint();
    TToolData data;
    data.Command = TrimText(edtCommand.Text());
    data.Directory = TrimText(edtDirectory.Text());
    data.Parameters = TrimText(edtParameters.Text());
    if (ExternalTools)
        ExternalTools->Execute(data);
}

// Returns true only after OK; otherwise Data is untouched. For a separator only the Separator
// field is written, so the caller's other fields keep their values.
bool AddTool(TForm& Owner, TToolData& Data)
{
    TFormPtr<TToolForm> form = CreateForm<TToolForm>(&Owner);
    if (!form)
        return false;
    form->PrepareAdd();
    if (form->ShowModal() != mrOk)
        return false;
    const TToolData typed = form->ToolData();
    Data.Separator = typed.Separator;
    if (!typed.Separator) {
        Data.Caption = typed.Caption;
        Data.Command = typed.Command;
        Data.Directory = typed.Directory;
        Data.Parameters = typed.Parameters;
    }
    return true;
}

// Data supplies the initial texts and is overwritten only after OK, so cancelling keeps the old
// tool.
bool EditTool(TForm& Owner, TToolData& Data)
{
    TFormPtr<TToolForm> form = CreateForm<TToolForm>(&Owner);
    if (!form)
        return false;
    form->PrepareEdit(Data);
    if (form->ShowModal() != mrOk)
        return false;
    const TToolData typed = form->ToolData();
    Data.Caption = typed.Caption;
    Data.Command = typed.Command;
    Data.Directory = typed.Directory;
    Data.Parameters = typed.Parameters;
    return true;
}

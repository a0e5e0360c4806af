// The Extras dialog and the applying of pending tweaks.
#include "extras/formExtras.h"

#include "common/unitText.h"
#include "extras/unitExtras.h"
#include "startup/unitMessages.h"
#include "toolkit/tkHandles.h"

#include <algorithm>
#include <cstdio>

TExtrasForm::TExtrasForm(TForm* Owner)
    : TForm(Owner, {.Caption = L"Extras",
                    .WindowClassName = L"TExtrasForm",
                    .BorderStyle = bsDialog,
                    .Position = poOwnerFormCenter,
                    .DesignClientWidth = 430,
                    .DesignClientHeight = 457})
{
    OnCreate = [this](TComponent*) { FormCreate(); };
}

void TExtrasForm::FormCreate()
{
    SetSystemFont(Font);
    lblVersions.SetFontColor(clBtnShadow);
}

std::array<TCheckBox*, 9> TExtrasForm::CheckBoxes()
{
    // The numbering of the boxes is neither the screen's nor the catalogue's order.
    return {&chkOption1, &chkOption2, &chkOption8, &chkOption3, &chkOption4,
            &chkOption5, &chkOption6, &chkOption7, &chkOption9};
}

void TExtrasForm::SetOptions()
{
    const std::array<TCheckBox*, 9> boxes = CheckBoxes();
    for (int i = 0; i < ExtraOptionCount; ++i) {
        const TExtraOption& option = ExtraOptions[i];
        boxes[i]->SetEnabled(option.Build != 0);
        boxes[i]->SetChecked(option.Build != 0 && option.Wanted);
        // Only now: filling the boxes raises no click.
        boxes[i]->OnClick = [this](TComponent*) { OptionChanged(); };
    }
    ShowUnavailableReasons();
    OptionChanged();
}

void TExtrasForm::ShowUnavailableReasons()
{
    const std::array<TCheckBox*, 9> boxes = CheckBoxes();
    std::vector<std::wstring> reasons;
    for (int i = 0; i < ExtraOptionCount; ++i) {
        const std::wstring reason = UnavailableReason(i);
        boxes[i]->Hint = reason;
        if (!reason.empty() && std::find(reasons.begin(), reasons.end(), reason) == reasons.end())
            reasons.push_back(reason);
    }
    if (reasons.empty() || !HandleAllocated())
        return;
    std::wstring text = L"Greyed tweaks cannot be applied:";
    for (const std::wstring& reason : reasons)
        text += L"\r\n" + reason;
    // As tall as the text is at the label's width, in design pixels.
    RECT rect{0, 0, Scale(410), 0};
    {
        TWindowDC dc(Handle());
        TSelectObject font(dc, Font.Handle());
        DrawTextW(dc, text.c_str(), -1, &rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    }
    const int height = MulDiv(rect.bottom, 96, static_cast<int>(Dpi()));
    lblUnavailable.SetCaption(text);
    lblUnavailable.SetDesignBounds(10, 416, 410, height);
    lblUnavailable.SetVisible(true);
    const int below = height + 8;
    btnOk.SetDesignBounds(262, 422 + below, 75, 25);
    btnCancel.SetDesignBounds(345, 422 + below, 75, 25);
    SetClientSize(Scale(430), Scale(457 + below));
}

void TExtrasForm::UpdateOptions()
{
    const std::array<TCheckBox*, 9> boxes = CheckBoxes();
    for (int i = 0; i < ExtraOptionCount; ++i)
        ExtraOptions[i].Wanted = boxes[i]->Enabled() && boxes[i]->Checked();
}

void TExtrasForm::OptionChanged()
{
    const std::array<TCheckBox*, 9> boxes = CheckBoxes();
    bool changed = false;
    for (int i = 0; i < ExtraOptionCount; ++i)
        changed = changed || boxes[i]->Checked() != ExtraOptions[i].Wanted;
    btnOk.SetEnabled(changed);
}

bool ShowExtras(TForm* Owner)
{
    LoadExtras();
    TFormPtr<TExtrasForm> form = CreateForm<TExtrasForm>(Owner);
    if (!form)
        return false;
    form->SetOptions();
    if (form->ShowModal() != mrOk)
        return false;
    form->UpdateOptions();
    return true;
}

bool ExtrasPending()
{
    if (!ExtrasLoaded)
        return false;
    for (const TExtraOption& option : ExtraOptions)
        if (NeedsWrite(option))
            return true;
    return false;
}

namespace {

bool FilePending(const TExtrasFile& File)
{
    for (int i = File.FirstOption; i < File.FirstOption + File.OptionCount; ++i)
        if (NeedsWrite(ExtraOptions[i]))
            return true;
    return false;
}

std::wstring Quoted(const std::vector<std::wstring>& Captions)
{
    std::wstring text;
    for (const std::wstring& caption : Captions)
        text += (text.empty() ? L"\"" : L", \"") + caption + L"\"";
    return text;
}

std::wstring OffsetText(uint32_t Offset)
{
    wchar_t text[16] = {};
    swprintf(text, std::size(text), L"0x%06X", Offset);
    return text;
}

// How writing one file went, tweak by tweak.
struct TFileOutcome {
    std::vector<std::wstring> Written;
    std::vector<std::wstring> NotWritten;
    // Set when a short write could not be undone.
    std::wstring Damage;
    // Why the file was not written at all; empty when it was opened.
    std::wstring Refusal;
    DWORD Error = ERROR_SUCCESS;

    bool Complete() const { return NotWritten.empty() && Damage.empty() && Refusal.empty(); }
    bool Untouched() const { return Written.empty() && Damage.empty(); }
    // What was and was not written, one line each.
    std::wstring Summary(const std::wstring& Indent) const
    {
        std::wstring lines;
        const auto add = [&](const std::wstring& Line) { lines += (lines.empty() ? L"" : L"\r\n") + Indent + Line; };
        if (!Damage.empty())
            add(Damage);
        if (!NotWritten.empty())
            add(L"Not changed: " + Quoted(NotWritten) + L".");
        if (!Written.empty())
            add(L"Written: " + Quoted(Written) + L".");
        return lines;
    }
    // The box of a window that stays open.
    std::wstring Details() const
    {
        if (!Refusal.empty())
            return Refusal;
        return Summary(L"") + L"\r\n" + SystemErrorText(Error);
    }
};

std::vector<std::wstring> PendingCaptions(const TExtrasFile& File)
{
    std::vector<std::wstring> captions;
    for (int i = File.FirstOption; i < File.FirstOption + File.OptionCount; ++i)
        if (NeedsWrite(ExtraOptions[i]))
            captions.emplace_back(ExtraOptions[i].Caption);
    return captions;
}

void WriteOptions(const TExtrasFile& File, HANDLE Handle, TFileOutcome& Outcome)
{
    for (int i = File.FirstOption; i < File.FirstOption + File.OptionCount; ++i) {
        TExtraOption& option = ExtraOptions[i];
        if (!NeedsWrite(option))
            continue;
        const std::wstring caption = option.Caption;
        const uint32_t offset = option.Offsets[option.Build];
        switch (WriteOption(Handle, option)) {
        case owWritten:
            Outcome.Written.push_back(caption);
            break;
        case owFailed:
            Outcome.Error = GetLastError();
            Outcome.NotWritten.push_back(caption);
            break;
        case owDamaged:
            Outcome.Error = GetLastError();
            Outcome.Damage = L"The file is damaged at offset " + OffsetText(offset) + L": \"" + caption +
                             L"\" was written only in part and could not be put back.";
            break;
        }
    }
}

TFileOutcome WriteExtrasFile(const TExtrasFile& File)
{
    TFileOutcome outcome;
    // The version is read through the path, which the file opened without
    // sharing would refuse; size and bytes are checked through the handle.
    const std::wstring version = FileVersionText(ExtrasFileName(File));
    bool changed = false;
    {
        TOwnedFile handle;
        if (!OpenExtrasFile(ExtrasFileName(File), efmWrite, handle)) {
            outcome.Error = GetLastError();
            outcome.Refusal = SystemErrorText(outcome.Error);
            outcome.NotWritten = PendingCaptions(File);
            return outcome;
        }
        changed = !ExtrasFileUnchanged(File, handle, version);
        if (!changed)
            WriteOptions(File, handle, outcome);
    }
    if (changed) {
        // What was read no longer describes the file (an IDE update, another
        // tool): the choices made for it are dropped, and the dialog and the
        // OK buttons follow the file as it is now.
        outcome.Refusal = L"The file has changed since it was read; none of its tweaks was written.\r\n"
                          L"It has been read again: Extras shows it as it is now.";
        outcome.NotWritten = PendingCaptions(File);
        ReadExtrasFile(File);
    }
    return outcome;
}

// The box shown before the window closes: each file that is not fully
// written, and for one written in part what was and was not.
void ShowFilesNotWritten(const std::vector<std::pair<std::wstring, TFileOutcome>>& Files)
{
    std::vector<std::wstring> lines;
    bool untouched = true;
    for (const auto& [path, outcome] : Files) {
        lines.push_back(path);
        if (outcome.Untouched())
            continue;
        untouched = false;
        lines.push_back(outcome.Summary(L"    "));
    }
    const bool one = Files.size() == 1;
    const std::wstring heading = untouched ? (one ? L"The IDE tweaks of this file were not changed"
                                                  : L"The IDE tweaks of these files were not changed")
                                           : (one ? L"Not every IDE tweak of this file was written"
                                                  : L"Not every IDE tweak of these files was written");
    ShowDetailedMessage(JoinLines(lines), heading, MB_ICONERROR);
}

} // namespace

TExtrasApplyResult ApplyExtras(bool WindowStaysOpen)
{
    TExtrasApplyResult result;
    if (!ExtrasLoaded)
        return result;
    std::vector<std::pair<std::wstring, TFileOutcome>> notWritten;
    for (const TExtrasFile& file : ExtrasFiles) {
        if (!FilePending(file))
            continue;
        TFileOutcome outcome = WriteExtrasFile(file);
        if (outcome.Complete())
            continue;
        const std::wstring path = ExtrasFilePath(ExtrasFileName(file));
        result.FilesNotChanged.push_back(path);
        if (WindowStaysOpen) {
            // One problem at a time; what is left stays pending for the next OK.
            ShowDetailedMessage(path, outcome.Details(), MB_ICONERROR);
            return result;
        }
        notWritten.emplace_back(path, std::move(outcome));
    }
    if (!notWritten.empty())
        ShowFilesNotWritten(notWritten);
    return result;
}

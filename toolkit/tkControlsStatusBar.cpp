// The status bar: parts of given widths and their texts. The form places it;
// it never moves or sizes itself, so it also fits beside a size grip.
#include "toolkit/tkControls.h"

#include <commctrl.h>

#include <algorithm>

#include "toolkit/tkForms.h"

TStatusBar::TStatusBar(TWinControl* Parent) : TControl(Parent, {.TabStop = false})
{
    FWidths = {-1};
    FTexts = {L""};
}

void TStatusBar::CreateParams(TControlParams& Params)
{
    Params.ClassName = STATUSCLASSNAMEW;
    Params.Style = CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
}

void TStatusBar::HandleCreated()
{
    ApplyParts();
}

void TStatusBar::SetParts(const std::vector<int>& Widths)
{
    FWidths = Widths.empty() ? std::vector<int>{-1} : Widths;
    FTexts.resize(FWidths.size());
    ApplyParts();
}

void TStatusBar::ApplyParts()
{
    if (!FHandle)
        return;
    // The bar takes each part's right edge; -1 reaches to its end.
    std::vector<int> edges;
    int right = 0;
    for (std::size_t i = 0; i < FWidths.size(); ++i) {
        right += FWidths[i];
        edges.push_back(i + 1 == FWidths.size() ? -1 : right);
    }
    SendMessageW(FHandle, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    for (std::size_t i = 0; i < FTexts.size(); ++i)
        SendMessageW(FHandle, SB_SETTEXTW, i, reinterpret_cast<LPARAM>(FTexts[i].c_str()));
}

void TStatusBar::SetPartText(int Part, const std::wstring& Text)
{
    if (Part < 0 || Part >= PartCount() || FTexts[static_cast<std::size_t>(Part)] == Text)
        return;
    FTexts[static_cast<std::size_t>(Part)] = Text;
    if (FHandle)
        SendMessageW(FHandle, SB_SETTEXTW, static_cast<WPARAM>(Part), reinterpret_cast<LPARAM>(Text.c_str()));
}

const std::wstring& TStatusBar::PartText(int Part) const
{
    static const std::wstring none;
    return Part >= 0 && Part < PartCount() ? FTexts[static_cast<std::size_t>(Part)] : none;
}

int TStatusBar::PreferredHeight() const
{
    TForm* form = ParentForm();
    if (!form)
        return 22;
    TWindowDC dc(nullptr);
    TSelectObject font(dc, form->Font.Handle());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The text and the bar's own borders above and below it.
    return std::max(int(metrics.tmHeight) + form->Scale(9), form->Scale(22));
}

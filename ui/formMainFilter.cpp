// The filter box beside the "Plugins:" label: typing narrows the list to the
// entries whose description or file name holds every word of the text;
// Ctrl+F comes here, Escape or the clear button beside it empties it, Down
// goes on into the list. The text is not stored.
#include "ui/formMain.h"

#include "plugins/unitPlugins.h"

#include <commctrl.h>

#include <algorithm>

namespace {

// At 96 DPI.
constexpr int FilterGap = 6;        // between the label and the box
constexpr int FilterWidth = 200;
constexpr int FilterMinHeight = 21;
constexpr int FilterTextMargin = 8; // the box's frame and inner margins around its text
constexpr int FilterClearGap = 2;   // between the box and its clear button

} // namespace

void TMainForm::CreateFilter()
{
    edtFilter.Hint = L"Show only the plugins whose description or file name contains each of these words";
    // A grey hint inside the empty box tells what it is for and how to reach it.
    edtFilter.Perform(EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(L"Filter (Ctrl+F)"));
    edtFilter.OnChange = [this](TComponent*) { edtFilterChange(); };
    edtFilter.OnKeyDown = [this](TComponent*, WORD& Key, TShiftState Shift) { edtFilterKeyDown(Key, Shift); };
    btnClearFilter.Hint = L"Show every plugin again (Escape)";
    btnClearFilter.OnClick = [this](TComponent*) {
        ClearFilter();
        edtFilter.SetFocus();
    };
    // First in the tab order: the filter, then the list (which the label's
    // mnemonic reaches), then the buttons.
    SetWindowPos(edtFilter.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(btnClearFilter.Handle(), edtFilter.Handle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TMainForm::PlaceFilter()
{
    // Centred on the label's line and inside the margin above the list, so
    // the list keeps its place under the label.
    const int labelHeight = lblPlugins.Height();
    const int height = std::max(Scale(FilterMinHeight), labelHeight + Scale(FilterTextMargin));
    const int left = lblPlugins.Left() + lblPlugins.Width() + Scale(FilterGap);
    const int top = std::max(0, lblPlugins.Top() + (labelHeight - height) / 2);
    const int right = lstPlugins.Left() + lstPlugins.Width();
    const int clear = height + Scale(FilterClearGap);
    const int width = std::max(0, std::min(Scale(FilterWidth), right - left - clear));
    edtFilter.SetBounds(left, top, width, height);
    btnClearFilter.SetBounds(left + width + Scale(FilterClearGap), top, height, height);
}

void TMainForm::FocusFilter()
{
    edtFilter.SetFocus();
    edtFilter.SelectAll();
}

void TMainForm::ClearFilter()
{
    edtFilter.SetText(L"");
    // The box reports its change itself; this covers a box without a window.
    edtFilterChange();
}

void TMainForm::edtFilterChange()
{
    const std::wstring text = edtFilter.Text();
    if (Plugins)
        Plugins->SetFilter(text);
    // Blanks before the words count for nothing.
    const std::size_t first = text.find_first_not_of(L" \t");
    const std::wstring words = first == std::wstring::npos ? std::wstring() : text.substr(first);
    btnClearFilter.SetVisible(!text.empty());
    const std::wstring empty = words.empty() ? NoPluginsText : NoPluginMatchesText(words);
    if (lstPlugins.EmptyText != empty) {
        lstPlugins.EmptyText = empty;
        if (lstPlugins.Count() == 0)
            lstPlugins.Invalidate(true);
    }
}

std::wstring NoPluginMatchesText(const std::wstring& Words)
{
    std::wstring shown = Words;
    while (!shown.empty() && (shown.back() == L' ' || shown.back() == L'\t'))
        shown.pop_back();
    return L"No plugin matches \"" + shown + L"\"";
}

void TMainForm::edtFilterKeyDown(WORD& Key, TShiftState Shift)
{
    if (Key != VK_DOWN || Shift != 0)
        return;
    Key = 0;
    lstPlugins.SetFocus();
    if (!Plugins || lstPlugins.Count() == 0 || lstPlugins.SelCount() > 0)
        return;
    // Nothing chosen yet: the first entry shown, as Down does in the list.
    {
        TPlugins::TUpdate update(*Plugins);
        lstPlugins.SetSelected(0, true);
        lstPlugins.SetItemFocused(0);
    }
    lstPlugins.MakeVisible(0);
}

#include "tools/formTools.h"

#include "startup/unitMessages.h"
#include "toolkit/tkHandles.h"
#include "tools/formTool.h"
#include "tools/formToolsImages.h"
#include "tools/unitTools.h"

#include <utility>

namespace {

constexpr wchar_t EmDash = L'\x2014';
constexpr UINT ChangeTimerDelay = 50; // ms: a quick run of selection changes updates once

TMenuItem* AddItem(TMenuItem& Parent, const std::wstring& Caption, const TNotifyEvent& OnClick)
{
    TMenuItem* item = Parent.Add(Caption);
    item->OnClick = OnClick;
    return item;
}

} // namespace

TToolsForm::TToolsForm(TForm* Owner)
    : TForm(Owner, {.Caption = L"External Tools",
                    .WindowClassName = L"TToolsForm",
                    .BorderStyle = bsSizeableDialog,
                    .Position = poOwnerFormCenter,
                    .DesignClientWidth = 380,
                    .DesignClientHeight = 300,
                    .RememberSize = true})
{
    lstTools.Anchors = akAll;
    for (TButton* button : {&btnAdd, &btnEdit, &btnDelete, &btnMoveUp, &btnMoveDown})
        button->Anchors = akTop | akRight;
    btnClose.Anchors = akRight | akBottom;
    lstTools.Checkboxes = true;
    lstTools.RowSelect = true;
    lstTools.HideSelection = false;
    lstTools.ShowColumnHeaders = false;
    lstTools.DoubleBuffered = true;
    lstTools.AddColumn(L"", 260);
    lstTools.OnNotify = [this](TListView*, NMHDR& Header, LRESULT& Result) { return lstToolsNotify(Header, Result); };
    lstTools.OnContextPopup = [this](TComponent*, POINT MousePos, bool& Handled) {
        lstToolsContextPopup(MousePos, Handled);
    };
    lstTools.OnCustomDrawItem = [this](TListView*, int Index, TItemDrawInfo& Draw) {
        lstToolsCustomDrawItem(Index, Draw);
    };
    lstTools.OnGetImageIndex = [this](TListView*, int Index) { return lstToolsGetImageIndex(Index); };
    lstTools.OnKeyDown = [this](TComponent*, WORD& Key, TShiftState Shift) { lstToolsKeyDown(Key, Shift); };

    btnAdd.OnClick = [this](TComponent*) { btnAddClick(); };
    btnEdit.OnClick = [this](TComponent*) { btnEditClick(); };
    btnDelete.OnClick = [this](TComponent*) { btnDeleteClick(); };
    btnMoveUp.OnClick = [this](TComponent*) { btnMoveUpClick(); };
    btnMoveDown.OnClick = [this](TComponent*) { btnMoveDownClick(); };

    CreatePopupMenu();
    OnCreate = [this](TComponent*) { FormCreate(); };
    OnClose = [this](TComponent*, TCloseAction&) { FormClose(); };
    OnResize = [this](TComponent*) { FormResize(); };
    // The two image buttons tell what they do.
    btnMoveUp.Hint = L"Move Up";
    btnMoveDown.Hint = L"Move Down";
}

void TToolsForm::CreatePopupMenu()
{
    mniToolsEnable = AddItem(mnuTools, L"&Enable", [this](TComponent*) { mniToolsEnableClick(true); });
    mniToolsDisable = AddItem(mnuTools, L"&Disable", [this](TComponent*) { mniToolsEnableClick(false); });
    mniToolsSeperator1 = mnuTools.Add(L"-");
    mniToolsAdd = AddItem(mnuTools, L"&Add...", [this](TComponent*) { btnAddClick(); });
    mniToolsEdit = AddItem(mnuTools, L"&Edit...", [this](TComponent*) { btnEditClick(); });
    mniToolsDelete = AddItem(mnuTools, L"&Delete", [this](TComponent*) { btnDeleteClick(); });
    mniToolsSeperator2 = mnuTools.Add(L"-");
    mniToolsMoveUp = AddItem(mnuTools, L"Move &Up", [this](TComponent*) { btnMoveUpClick(); });
    mniToolsMoveDown = AddItem(mnuTools, L"Move Do&wn", [this](TComponent*) { btnMoveDownClick(); });
    mnuTools.OnPopup = [this](TComponent*) { mnuToolsPopup(); };
}

// The font comes first because the separator text is measured with it, and the images come before
// the items that show them.
void TToolsForm::FormCreate()
{
    SetSystemFont(Font);
    CreateImages();
    // So that the first update really sets both buttons.
    FMoveUpEnabled = true;
    FMoveDownEnabled = true;
    // Ends in UpdateToolButtons with nothing selected, so both flags go from true to false and the
    // move buttons get their disabled pictures.
    FillList();
}

void TToolsForm::CreateImages()
{
    CreateToolImages(imlTools, Scale(ToolImageDesignSize));
    lstTools.SetSmallImages(imlTools.Handle());
    const int arrow = Scale(ArrowImageDesignSize);
    CreateArrowImage(imlMoveUpEnabled, arrow, true, true);
    CreateArrowImage(imlMoveUpDisabled, arrow, true, false);
    CreateArrowImage(imlMoveDownEnabled, arrow, false, true);
    CreateArrowImage(imlMoveDownDisabled, arrow, false, false);
}

void TToolsForm::FormResize()
{
    if (!lstTools.HandleAllocated() || lstTools.Count() == 0)
        return;
    // The column and the separators' lines reach across the list's new width.
    FSeparator.clear();
    for (int i = 0; i < lstTools.Count(); ++i)
        if (ItemTool(i) && ItemTool(i)->Data.Separator)
            lstTools.SetItemCaption(i, GetSeparatorCaption());
    lstTools.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
}

void TToolsForm::FormClose()
{
    // A timer still pending from the last selection has no buttons left to update.
    StopChangeTimer();
    if (ExternalTools)
        ExternalTools->Save();
}

// ---- The list --------------------------------------------------------------------

void TToolsForm::BeginListUpdate()
{
    // The program's own changes are no selection or check by the user.
    lstTools.OnSelectItem = nullptr;
    lstTools.OnItemChecked = nullptr;
    // Each call needs its EndListUpdate, which attaches both handlers again and lets the list
    // paint.
    lstTools.BeginUpdate();
}

void TToolsForm::AttachListEvents()
{
    lstTools.OnSelectItem = [this](TListView*, int, bool) { lstToolsSelectItem(); };
    lstTools.OnItemChecked = [this](TListView*, int Index) { lstToolsItemChecked(Index); };
}

// Item is the index to focus and select, or negative to leave the selection as it is.
void TToolsForm::EndListUpdate(int Item)
{
    // For the last column, here the sole one, this value fills the width that is left; it is set
    // anew because a scroll bar may have come or gone.
    lstTools.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    if (Item >= 0) {
        lstTools.SetItemFocused(Item);
        lstTools.SetSelected(Item, true);
    }
    // Attached after the selection above, so that it starts no timer; the buttons are updated
    // directly below instead.
    AttachListEvents();
    lstTools.EndUpdate();
    if (Item >= 0)
        lstTools.MakeVisible(Item);
    UpdateToolButtons();
}

void TToolsForm::FillList()
{
    // Expects an empty list view, as nothing is cleared here. Without ExternalTools the list stays
    // empty, but the handlers and buttons are still set up.
    BeginListUpdate();
    if (ExternalTools)
        for (int i = 0; i < ExternalTools->Count(); ++i) {
            PToolsItem tool = ExternalTools->GetItem(i);
            // The entry's pointer is kept as item data. It stays valid when entries are added or
            // moved, until that entry is deleted.
            lstTools.AddItem(GetToolCaption(tool->Data), tool, tool->Data.Enabled);
        }
    EndListUpdate(-1);
}

// The dashes exist in the list view alone; the separator's entry keeps its empty caption.
std::wstring TToolsForm::GetToolCaption(const TToolData& Data)
{
    return Data.Separator ? GetSeparatorCaption() : Data.Caption;
}

// Measured on the first call and kept from then on, so all separators of one dialog have the same
// length.
const std::wstring& TToolsForm::GetSeparatorCaption()
{
    if (!FSeparator.empty())
        return FSeparator;
    RECT label{};
    if (lstTools.Count() > 0) {
        label = lstTools.ItemRect(0, LVIR_LABEL);
    } else {
        // No item to measure yet: the label starts behind the check box and
        // the icon.
        GetClientRect(lstTools.Handle(), &label);
        label.left = Scale(2 * ToolImageDesignSize + 6);
    }
    // Room for a vertical scroll bar is left even while there is none, since the text is not
    // measured again when one appears.
    label.right -= GetSystemMetricForDpi(SM_CXVSCROLL, Dpi());
    int dashWidth = 0;
    {
        TWindowDC dc(lstTools.Handle());
        // A fresh window DC holds the system font; without this the dash would be measured in the
        // wrong one. Declared after dc, so the old font is back before the DC is released.
        TSelectObject font(dc, Font.Handle());
        SIZE size{};
        if (GetTextExtentPoint32W(dc, &EmDash, 1, &size))
            dashWidth = size.cx;
    }
    const int width = label.right - label.left;
    // One dash less than fits: a label from 30 to 264 with a dash of 12 gives 234 / 12 = 19, less
    // 1 is 18. A failed measurement leaves dashWidth at 0, which must not be divided by.
    const int count = dashWidth > 0 ? width / dashWidth - 1 : 0;
    FSeparator.assign(static_cast<std::size_t>(count > 1 ? count : 1), EmDash);
    return FSeparator;
}

// A negative result means that nothing is selected; callers test for it before they use the index.
int TToolsForm::Selected() const
{
    return lstTools.NextSelected();
}

bool TToolsForm::SelectedIsSeparator() const
{
    const int selected = Selected();
    return selected >= 0 && ItemTool(selected)->Data.Separator;
}

// ---- Buttons -----------------------------------------------------------------

void TToolsForm::UpdateToolButtons()
{
    // With three items, index 0 allows only the move down, index 2 only the move up, and index 1
    // both. No selection switches off everything but Add and Close.
    const int selected = Selected();
    btnDelete.SetEnabled(selected >= 0);
    btnEdit.SetEnabled(selected >= 0 && !SelectedIsSeparator());
    // While the form is still hidden, as during FormCreate, there is nothing to repaint at once.
    const bool redraw = IsWindowVisible(Handle()) != FALSE;
    SetMoveUpEnabled(selected > 0, redraw);
    SetMoveDownEnabled(selected >= 0 && selected < lstTools.Count() - 1, redraw);
}

// FMoveUpEnabled mirrors the state and picture the button has now, so a selection change that
// leaves it as it was causes no repaint and no flicker.
void TToolsForm::SetMoveUpEnabled(bool Value, bool Redraw)
{
    if (FMoveUpEnabled == Value)
        return;
    FMoveUpEnabled = Value;
    SetButtonState(btnMoveUp, Value, Redraw, imlMoveUpDisabled, imlMoveUpEnabled);
}

void TToolsForm::SetMoveDownEnabled(bool Value, bool Redraw)
{
    if (FMoveDownEnabled == Value)
        return;
    FMoveDownEnabled = Value;
    SetButtonState(btnMoveDown, Value, Redraw, imlMoveDownDisabled, imlMoveDownEnabled);
}

// State and picture change with drawing switched off, so the button does not appear for a moment
// with the new state and the old picture. Switching drawing on again paints nothing by itself,
// hence the Invalidate and Update.
void TToolsForm::SetButtonState(TButton& Button, bool Enabled, bool Redraw, const TImageList& DisabledImages,
                                const TImageList& EnabledImages)
{
    Button.Perform(WM_SETREDRAW, FALSE);
    Button.SetEnabled(Enabled);
    Button.SetImages(Enabled ? EnabledImages.Handle() : DisabledImages.Handle());
    Button.Perform(WM_SETREDRAW, TRUE);
    if (Redraw) {
        Button.Invalidate();
        Button.Update();
    }
}

// Starts the delay over on each call: changes at 0, 30 and 60 ms lead to one update at about 110
// ms.
void TToolsForm::StartChangeTimer()
{
    StopChangeTimer();
    FChangeTimer = SetTimer(Handle(), ChangeTimerId, ChangeTimerDelay, nullptr);
}

// FChangeTimer is 0 while no timer runs, so this may be called at any time.
void TToolsForm::StopChangeTimer()
{
    if (FChangeTimer != 0) {
        KillTimer(Handle(), FChangeTimer);
        FChangeTimer = 0;
    }
}

LRESULT TToolsForm::WndProc(UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (Msg == WM_TIMER && wParam == ChangeTimerId) {
        // A window timer repeats until it is killed; stopping it here makes it fire once per run
        // of changes.
        StopChangeTimer();
        UpdateToolButtons();
        return 0;
    }
    return TForm::WndProc(Msg, wParam, lParam);
}

// ---- List events ---------------------------------------------------------------

bool TToolsForm::lstToolsNotify(NMHDR& Header, LRESULT& Result)
{
    // Where the double click happened, as the list saw it.
    if (Header.code == NM_DBLCLK && Header.hwndFrom == lstTools.Handle()) {
        // For a list view, NM_DBLCLK comes with an NMITEMACTIVATE, whose first member is this
        // header, so the cast reaches the click position.
        lstToolsDblClick(reinterpret_cast<const NMITEMACTIVATE&>(Header).ptAction);
        Result = 0;
        return true;
    }
    return false;
}

void TToolsForm::lstToolsContextPopup(POINT MousePos, bool& Handled)
{
    // A context menu opened by keyboard reports the position -1, -1, which is no point to
    // hit-test.
    const bool fromKeyboard = MousePos.x == -1 && MousePos.y == -1;
    // A right click on a check box opens nothing.
    if (!fromKeyboard && lstTools.GetHitTestInfoAt(MousePos.x, MousePos.y) == htOnStateIcon)
        Handled = true;
}

void TToolsForm::lstToolsCustomDrawItem(int Index, TItemDrawInfo& Draw)
{
    if (PToolsItem tool = ItemTool(Index); tool && !tool->Data.Enabled)
        Draw.FontColor = clGrayText;
}

void TToolsForm::lstToolsDblClick(POINT Position)
{
    // The check box is left out, as a double click there is two switches and no wish to edit.
    // Empty space is left out as well.
    const THitTests hit = lstTools.GetHitTestInfoAt(Position.x, Position.y);
    if (hit == htOnItem || hit == htOnIcon || hit == htOnLabel)
        btnEditClick();
}

int TToolsForm::lstToolsGetImageIndex(int Index)
{
    PToolsItem tool = ItemTool(Index);
    if (!tool)
        return -1;
    // Bit 0 says enabled and bit 1 separator, so an enabled separator gives 1 + 2 = 3.
    // CreateToolImages draws its images in this same order.
    return (tool->Data.Enabled ? 1 : 0) + (tool->Data.Separator ? 2 : 0);
}

// Shift is compared as a whole, so Ctrl+Shift+Up is not taken for Ctrl+Up. Key is cleared even if
// the command finds nothing to do, as with Ctrl+Up on the first item.
void TToolsForm::lstToolsKeyDown(WORD& Key, TShiftState Shift)
{
    if (Shift == 0 && Key == VK_RETURN)
        btnEditClick();
    else if (Shift == 0 && Key == VK_DELETE)
        btnDeleteClick();
    else if (Shift == ssCtrl && Key == VK_UP)
        btnMoveUpClick();
    else if (Shift == ssCtrl && Key == VK_DOWN)
        btnMoveDownClick();
    else
        return;
    Key = 0;
}

void TToolsForm::lstToolsSelectItem()
{
    // Moving from one item to another reports a deselection and a selection; the timer merges them
    // into one update.
    StartChangeTimer();
}

void TToolsForm::lstToolsItemChecked(int Index)
{
    if (PToolsItem tool = ItemTool(Index); tool && ExternalTools)
        ExternalTools->SetEnabled(tool, lstTools.Checked(Index));
}

// ---- Commands --------------------------------------------------------------------

void TToolsForm::mnuToolsPopup()
{
    // Worked out from the selection itself and not from the buttons, which may lag behind it while
    // the change timer runs.
    const int selected = Selected();
    const bool selection = selected >= 0;
    mniToolsEdit->Enabled = selection && !SelectedIsSeparator();
    mniToolsDelete->Enabled = selection;
    mniToolsDisable->Enabled = selection && ItemTool(selected)->Data.Enabled;
    // Exactly one of Enable and Disable is available for a selected entry, separators included.
    mniToolsEnable->Enabled = selection && !mniToolsDisable->Enabled;
    mniToolsMoveUp->Enabled = selected > 0;
    mniToolsMoveDown->Enabled = selection && selected < lstTools.Count() - 1;
}

void TToolsForm::mniToolsEnableClick(bool Enable)
{
    const int selected = Selected();
    if (selected < 0 || !ExternalTools)
        return;
    // The entry changes before the check box, because the item's colour and picture are read from
    // the entry when it is painted.
    ExternalTools->SetEnabled(ItemTool(selected), Enable);
    // The check box follows without reporting a change by the user.
    lstTools.OnItemChecked = nullptr;
    lstTools.SetChecked(selected, Enable);
    AttachListEvents();
}

void TToolsForm::btnAddClick()
{
    if (!ExternalTools)
        return;
    Repaint();
    TToolData data;
    if (!AddTool(*this, data))
        return;
    // The dialog has no switch for this; the new item below is added checked to match.
    data.Enabled = true;
    PToolsItem tool = ExternalTools->Add(data);
    BeginListUpdate();
    const int item = lstTools.AddItem(GetToolCaption(tool->Data), tool, true);
    EndListUpdate(item);
}

void TToolsForm::btnEditClick()
{
    const int selected = Selected();
    // Tested here again because Enter and a double click arrive without regard to the button's
    // state.
    if (selected < 0 || SelectedIsSeparator() || !ExternalTools)
        return;
    Repaint();
    PToolsItem tool = ItemTool(selected);
    TToolData data;
    // The dialog works on a copy, so Cancel leaves the entry untouched. The copy also carries the
    // Enabled and Separator values, which SetData then writes back unchanged.
    ExternalTools->GetData(tool, data);
    if (!EditTool(*this, data))
        return;
    BeginListUpdate();
    ExternalTools->SetData(tool, data);
    lstTools.SetItemCaption(selected, tool->Data.Caption);
    EndListUpdate(selected);
}

void TToolsForm::btnDeleteClick()
{
    const int selected = Selected();
    if (selected < 0 || !ExternalTools)
        return;
    // Scrolled into view first, so the user sees the tool the question is about. A separator goes
    // without a question.
    lstTools.MakeVisible(selected);
    if (!SelectedIsSeparator() && !Confirm(L"Are you sure you want to delete the selected tool?"))
        return;
    Repaint();
    BeginListUpdate();
    // Destroys the entry the item still points to, so the item must go before the list paints
    // again; BeginListUpdate holds the painting back until then.
    ExternalTools->Delete(selected);
    lstTools.DeleteItem(selected);
    // Selects the item that has the focus after the deletion; a negative index selects nothing.
    EndListUpdate(lstTools.ItemFocused());
}

void TToolsForm::btnMoveUpClick()
{
    MoveSelected(-1);
}

void TToolsForm::btnMoveDownClick()
{
    MoveSelected(1);
}

// Offset is -1 or 1, since MoveUp and MoveDown go one place.
void TToolsForm::MoveSelected(int Offset)
{
    const int selected = Selected();
    const int target = selected + Offset;
    // Without a selection, Offset 1 gives target 0, which looks valid; that is why selected is
    // tested on its own.
    if (selected < 0 || target < 0 || target >= lstTools.Count() || !ExternalTools)
        return;
    BeginListUpdate();
    if (Offset < 0)
        ExternalTools->MoveUp(selected);
    else
        ExternalTools->MoveDown(selected);
    // The list view has not changed yet, so the item at the old index still holds the moved entry.
    PToolsItem tool = ItemTool(selected);
    const bool checked = lstTools.Checked(selected);
    const std::wstring caption = lstTools.ItemCaption(selected);
    lstTools.DeleteItem(selected);
    // Target counts without the deleted item: moving 1 down in a list of three leaves two items,
    // and inserting at 2 appends.
    const int item = lstTools.InsertItem(target, caption, tool, checked);
    EndListUpdate(item);
}

void ShowToolsDialog(TForm& Owner)
{
    TFormPtr<TToolsForm> form = CreateForm<TToolsForm>(&Owner);
    if (form)
        form->ShowModal();
}

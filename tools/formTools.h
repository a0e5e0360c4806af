#pragma once
// The "External Tools" dialog: the tools list with check boxes to switch
// entries off, and commands to add, edit, delete and reorder them. Every
// change goes straight into ExternalTools; the list is written when the
// dialog closes, only if it changed.
#include "toolkit/tkForms.h"
#include "toolkit/tkHandles.h"
#include "toolkit/tkListView.h"
#include "toolkit/tkMenus.h"
#include "tools/unitToolsList.h"

#include <string>

class TToolsForm : public TForm {
public:
    explicit TToolsForm(TForm* Owner);

    TListView lstTools{this, {.Bounds = {8, 8, 281, 284}, .PopupMenu = &mnuTools}};
    TButton btnAdd{this, {.Caption = L"&Add...", .Bounds = {297, 8, 75, 25}}};
    TButton btnEdit{this, {.Caption = L"&Edit...", .Bounds = {297, 39, 75, 25}}};
    TButton btnDelete{this, {.Caption = L"&Delete", .Bounds = {297, 70, 75, 25}}};
    TButton btnMoveUp{this, {.Bounds = {297, 110, 34, 25}, .Enabled = false}};
    TButton btnMoveDown{this, {.Bounds = {338, 110, 34, 25}, .Enabled = false}};
    TButton btnClose{this,
                     {.Caption = L"Close", .Bounds = {297, 267, 75, 25}, .Cancel = true, .ModalResult = mrCancel}};

    TImageList imlTools;
    TImageList imlMoveUpEnabled;
    TImageList imlMoveUpDisabled;
    TImageList imlMoveDownEnabled;
    TImageList imlMoveDownDisabled;

    TPopupMenu mnuTools;
    TMenuItem* mniToolsEnable = nullptr;
    TMenuItem* mniToolsDisable = nullptr;
    TMenuItem* mniToolsSeperator1 = nullptr;
    TMenuItem* mniToolsAdd = nullptr;
    TMenuItem* mniToolsEdit = nullptr;
    TMenuItem* mniToolsDelete = nullptr;
    TMenuItem* mniToolsSeperator2 = nullptr;
    TMenuItem* mniToolsMoveUp = nullptr;
    TMenuItem* mniToolsMoveDown = nullptr;


    // The text a separator shows: em dashes across the list.
    const std::wstring& SeparatorCaption() { return GetSeparatorCaption(); }
    // The entry an item shows.
    PToolsItem ItemTool(int Index) const { return static_cast<PToolsItem>(lstTools.Data(Index)); }

protected:
    LRESULT WndProc(UINT Msg, WPARAM wParam, LPARAM lParam) override;

private:
    void CreatePopupMenu();
    void FormCreate();
    void FormClose();
    void FormResize();
    void CreateImages();

    void FillList();
    void BeginListUpdate();
    void EndListUpdate(int Item);
    std::wstring GetToolCaption(const TToolData& Data);
    const std::wstring& GetSeparatorCaption();
    int Selected() const;
    bool SelectedIsSeparator() const;
    void UpdateToolButtons();
    void SetButtonState(TButton& Button, bool Enabled, bool Redraw, const TImageList& DisabledImages,
                        const TImageList& EnabledImages);
    void SetMoveUpEnabled(bool Value, bool Redraw);
    void SetMoveDownEnabled(bool Value, bool Redraw);
    void StartChangeTimer();
    void StopChangeTimer();
    void AttachListEvents();

    bool lstToolsNotify(NMHDR& Header, LRESULT& Result);
    void lstToolsContextPopup(POINT MousePos, bool& Handled);
    void lstToolsCustomDrawItem(int Index, TItemDrawInfo& Draw);
    void lstToolsDblClick(POINT Position);
    int lstToolsGetImageIndex(int Index);
    void lstToolsKeyDown(WORD& Key, TShiftState Shift);
    void lstToolsSelectItem();
    void lstToolsItemChecked(int Index);
    void mnuToolsPopup();
    void mniToolsEnableClick(bool Enable);
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnMoveUpClick();
    void btnMoveDownClick();
    void MoveSelected(int Offset);

    static constexpr UINT_PTR ChangeTimerId = 1;
    UINT_PTR FChangeTimer = 0;
    bool FMoveUpEnabled = true;
    bool FMoveDownEnabled = true;
    std::wstring FSeparator;
};

// Shows the dialog owned by Owner, then writes the list if it changed.
void ShowToolsDialog(TForm& Owner);

#pragma once
// The report-style list view. Items are addressed by their index in the
// current order and carry a data pointer (their lParam), by which they can
// also be found and sorted. Images come on demand (OnGetImageIndex), colours
// and bold per item (OnCustomDrawItem). An empty list shows EmptyText: the
// list view is asked for it through LVN_GETEMPTYMARKUP where it supports
// that, and the text is painted by the wrapper where the list view never
// asks.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/tkControls.h"
#include "toolkit/tkHandles.h"

// Where a point lies relative to the items (a set of these flags).
using THitTests = unsigned;
inline constexpr THitTests htAbove = 0x0001;
inline constexpr THitTests htBelow = 0x0002;
inline constexpr THitTests htNowhere = 0x0004;
inline constexpr THitTests htOnItem = 0x0008; // icon, label and state icon at once (row select)
inline constexpr THitTests htOnIcon = 0x0010;
inline constexpr THitTests htOnLabel = 0x0020;
inline constexpr THitTests htOnStateIcon = 0x0040; // the check box
inline constexpr THitTests htToLeft = 0x0080;
inline constexpr THitTests htToRight = 0x0100;

struct TListColumn {
    std::wstring Caption;
    int DesignWidth = 50; // at 96 DPI, used when the list is created
    int Tag = 0;          // free for the form (the sort state)
    // File names and keys: a text too long for the column loses its middle
    // ("C:\Program Files\...\Bin\x.bpl"), never its end. Before the
    // column is added.
    bool PathEllipsis = false;
};

// Colours and font style of one item. A colour left empty keeps the one the
// list view chose (selection and focus included).
struct TItemDrawInfo {
    std::optional<TColor> BrushColor;
    std::optional<TColor> FontColor;
    bool Bold = false;
};

class TListView : public TControl {
public:
    explicit TListView(TWinControl* Parent, const TControlArgs& Args = {});
    ~TListView() override;

    // Settings: before the window is created.
    bool Checkboxes = false;
    bool MultiSelect = false;
    bool RowSelect = false;
    bool GroupView = false;
    bool HideSelection = false; // false: selection stays visible without focus
    bool ShowColumnHeaders = true;
    bool DoubleBuffered = true;
    std::vector<TListColumn> Columns;
    TListColumn& AddColumn(const std::wstring& Caption, int DesignWidth);

    // Text shown centred when the list has no items.
    std::wstring EmptyText;
    // The small image list (not owned; it must outlive the list's use).
    void SetSmallImages(HIMAGELIST Images);

    // Columns while the window exists (pixels).
    int ColumnWidth(int Column) const;
    // Width in pixels, or LVSCW_AUTOSIZE / LVSCW_AUTOSIZE_USEHEADER.
    void SetColumnWidth(int Column, int Width);
    // A column put in before Index (existing items get empty texts in it),
    // and one taken out with its texts.
    TListColumn& InsertColumnAt(int Index, const std::wstring& Caption, int DesignWidth);
    void DeleteColumn(int Index);
    // The header's sort arrow on one column (every other loses it); a
    // Column of -1 shows none.
    void SetSortArrow(int Column, bool Ascending);
    // The column whose header shows the arrow, or -1, and its direction.
    int SortArrowColumn(bool* Ascending = nullptr) const;

    // Items.
    int Count() const;
    // Appends (Index -1) or inserts an item; GroupId -1: no group. Its image
    // is asked for through OnGetImageIndex.
    // Caption is not read where the list asks its owner for the texts.
    int InsertItem(int Index, const wchar_t* Caption, void* Data, bool Checked = false, int GroupId = -1);
    int InsertItem(int Index, const std::wstring& Caption, void* Data, bool Checked = false, int GroupId = -1)
    {
        return InsertItem(Index, Caption.c_str(), Data, Checked, GroupId);
    }
    int AddItem(const wchar_t* Caption, void* Data, bool Checked = false, int GroupId = -1)
    {
        return InsertItem(-1, Caption, Data, Checked, GroupId);
    }
    int AddItem(const std::wstring& Caption, void* Data, bool Checked = false, int GroupId = -1)
    {
        return InsertItem(-1, Caption.c_str(), Data, Checked, GroupId);
    }
    bool DeleteItem(int Index);
    void Clear();
    std::wstring ItemCaption(int Index) const;
    void SetItemCaption(int Index, const std::wstring& Caption);
    std::wstring SubItem(int Index, int Column) const;
    void SetSubItem(int Index, int Column, const std::wstring& Text);
    // Whether the owner gives this column's texts as they are painted
    // (OnGetText): SetSubItem then takes no text.
    bool AsksOwner(int Column) const;
    // The item's data pointer, or nullptr.
    void* Data(int Index) const;
    // The first item carrying Data, or -1.
    int IndexOfData(const void* Data) const;
    bool Checked(int Index) const;
    void SetChecked(int Index, bool Value);
    bool Selected(int Index) const;
    // Index -1: every item at once.
    void SetSelected(int Index, bool Value);
    // All items at once (Index -1 in LVM_SETITEMSTATE).
    void SelectAll();
    void ClearSelection();
    int SelCount() const;
    // Next selected item after Start (-1: from the beginning), or -1.
    int NextSelected(int Start = -1) const;
    int ItemFocused() const;
    void SetItemFocused(int Index);
    // Scrolls so that the item is fully visible.
    void MakeVisible(int Index);
    RECT ItemRect(int Index, int Part = LVIR_BOUNDS) const;
    int ItemGroupId(int Index) const;
    // Repaints one item.
    void UpdateItem(int Index);

    // Groups (LVM_*GROUP*; ignored by list views without group support).
    bool EnableGroupView(bool Enable);
    bool InsertGroup(int GroupId, const std::wstring& Header, int Index, bool Collapsible);
    // Changes the header text; the id is moved away and back so that the
    // list view repaints the header.
    bool SetGroupHeader(int GroupId, const std::wstring& Header);
    bool RemoveGroup(int GroupId);
    void RemoveAllGroups();

    // Batch update: no repainting until the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }

    // Sorts with a comparison of the items' data pointers (LVM_SORTITEMS);
    // with groups shown, items stay in their groups.
    bool SortItems(const std::function<int(void* Data1, void* Data2)>& Compare);

    // X, Y in client coordinates.
    THitTests GetHitTestInfoAt(int X, int Y) const;
    int GetItemAt(int X, int Y) const;
    // The mouse cursor's position in client coordinates.
    POINT CursorPos() const;

    // Sees every notification first; answering true (with Result) ends its
    // handling, so an owner can answer one itself.
    std::function<bool(TListView* Sender, NMHDR& Header, LRESULT& Result)> OnNotify;

    // Events. OnItemChecked runs when an item's check box changes, by the
    // user or by the program: the owner detaches it while it changes check
    // marks itself (also from inside the handler).
    std::function<void(TListView* Sender, int Index)> OnItemChecked;
    std::function<void(TListView* Sender, int Index, bool Selected)> OnSelectItem;
    std::function<void(TListView* Sender, int Column)> OnColumnClick;
    std::function<void(TListView* Sender, int Index, TItemDrawInfo& Draw)> OnCustomDrawItem;
    std::function<int(TListView* Sender, int Index)> OnGetImageIndex;
    // Where set (before items are added), the captions and the path columns'
    // texts are asked of the owner as they are shown and read: the owner
    // keeps them, and thousands of items need no second copy here.
    std::function<std::wstring(TListView* Sender, int Index, int Column)> OnGetText;
    // An item's overlay image (1-based, 0 for none) and its tip (empty for
    // the list's own), asked for as the items are drawn and pointed at.
    void SetOverlayCallback(std::function<int(TListView* Sender, int Index)> Callback);
    std::function<std::wstring(TListView* Sender, int Index)> OnGetInfoTip;
    TNotifyEvent OnDblClick;

    bool HandleNotify(NMHDR& Header, LRESULT& Result) override;
    void InfoTip(NMLVGETINFOTIPW& Tip);
    // A text cut off in its column, whole; empty where nothing is cut (and
    // over an item that has a tip of its own).
    std::wstring HintAt(POINT Client) const override;
    // The text a column shows for an item at the column's present width.
    std::wstring ShownText(int Index, int Column) const;
    POINT PopupPoint() const override;
    void DpiChanged(UINT OldDpi, UINT NewDpi) override;
    // Whether the list view has ever asked for the empty markup itself.
    bool AsksForEmptyMarkup() const { return FMarkupAsked; }
    // Paints the empty text unless the list view does (exposed for tests).
    bool PaintEmptyText(HDC DC);

protected:
    void CreateParams(TControlParams& Params) override;
    void HandleCreated() override;
    LRESULT ControlProc(UINT Msg, WPARAM wParam, LPARAM lParam) override;

private:
    // Adds the window's column for Columns[Index], scaled to the form's DPI.
    void InsertColumn(size_t Index);
    LRESULT CustomDraw(NMLVCUSTOMDRAW& Draw);
    void ItemChanged(const NMLISTVIEW& Change);
    void ApplyDrawInfo(NMLVCUSTOMDRAW& Draw, const TItemDrawInfo& Info);
    void SetItemState(int Index, UINT State, UINT Mask);
    bool IsPathColumn(int Column) const;
    // The whole texts of path columns, by the item's lasting id and column.
    std::uint64_t TextKey(int Index, int Column) const;
    void ProvideText(NMLVDISPINFOW& Info);
    void ForgetItem(int Index);
    // Where the list gets the focus without a focused item, one comes.
    void FocusAnItem();
    // Without OnGetText every path text is kept here; with it only those
    // shortened for painting, a bounded cache.
    struct TPathText {
        std::wstring Text;
        // The text shortened for a room, kept: the list asks again and again as it paints.
        int Room = -1;
        std::wstring Shown;
    };
    mutable std::unordered_map<std::uint64_t, TPathText> FPathTexts;
    static constexpr std::size_t MaxShortenedPaths = 512;
    // Where path texts are measured as they are painted: made once.
    mutable TOwnedMemoryDC FMeasureDC;

    int FUpdateCount = 0;
    bool FInserting = false;
    bool FMarkupAsked = false;
    HIMAGELIST FSmallImages = nullptr;
    std::function<int(TListView* Sender, int Index)> FOverlayCallback;
    TOwnedFont FBoldFont;
};

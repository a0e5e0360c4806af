// The list view's groups; list views without group support ignore them.
#include "toolkit/tkListView.h"

#include "common/unitUtils.h"

namespace {

// Vista's LVGROUP is larger; older common controls want the XP size.
static_assert(sizeof(void*) != 4 || sizeof(LVGROUP) == 96, "the Vista group record");

UINT GroupInfoSize()
{
    return IsWinVistaOrLater() ? sizeof(LVGROUP) : LVGROUP_V5_SIZE;
}

// Collapsible groups came with Vista.
bool GroupsCollapsible()
{
    return IsWinVistaOrLater();
}

// A group record naming its id and header; Header must outlive its use.
LVGROUP HeaderGroup(int GroupId, const std::wstring& Header)
{
    LVGROUP group{};
    group.cbSize = GroupInfoSize();
    group.mask = LVGF_HEADER | LVGF_GROUPID;
    group.pszHeader = const_cast<wchar_t*>(Header.c_str());
    group.cchHeader = int(Header.size());
    group.iGroupId = GroupId;
    return group;
}

} // namespace

bool TListView::EnableGroupView(bool Enable)
{
    return Perform(LVM_ENABLEGROUPVIEW, Enable) != -1;
}

bool TListView::InsertGroup(int GroupId, const std::wstring& Header, int Index, bool Collapsible)
{
    LVGROUP group = HeaderGroup(GroupId, Header);
    if (Collapsible && GroupsCollapsible()) {
        group.mask |= LVGF_STATE;
        group.stateMask = LVGS_COLLAPSIBLE;
        group.state = LVGS_COLLAPSIBLE;
    }
    return Perform(LVM_INSERTGROUP, WPARAM(Index), reinterpret_cast<LPARAM>(&group)) != -1;
}

bool TListView::SetGroupHeader(int GroupId, const std::wstring& Header)
{
    constexpr int TemporaryId = 0x7FFFFFFF;
    LVGROUP group = HeaderGroup(TemporaryId, Header);
    bool changed = Perform(LVM_SETGROUPINFO, WPARAM(GroupId), reinterpret_cast<LPARAM>(&group)) != -1;
    LVGROUP back{};
    back.cbSize = GroupInfoSize();
    back.mask = LVGF_GROUPID;
    back.iGroupId = GroupId;
    Perform(LVM_SETGROUPINFO, WPARAM(TemporaryId), reinterpret_cast<LPARAM>(&back));
    return changed;
}

bool TListView::RemoveGroup(int GroupId)
{
    return Perform(LVM_REMOVEGROUP, WPARAM(GroupId)) != -1;
}

void TListView::RemoveAllGroups()
{
    Perform(LVM_REMOVEALLGROUPS);
}

// The required and favourite plugin lists: bare file names kept in name
// order, edited as text with one name a line.
#include "settings/unitOptions.h"

std::wstring TOptions::RequiredPlugins() const
{
    return NamesText(FRequiredPlugins);
}

void TOptions::SetRequiredPlugins(const std::wstring& Text)
{
    if (Text == RequiredPlugins())
        return;
    FRequiredChanged = true;
    FRequiredPlugins.clear();
    for (const auto& line : SplitLines(Text)) {
        // A line that gives no name, such as a blank one, is skipped. AddSortedString puts each
        // name in its place, since the lookups below need the list in order.
        const std::wstring name = BarePluginName(line);
        if (!name.empty())
            AddSortedString(FRequiredPlugins, name);
    }
    Save(false);
}

std::wstring TOptions::DefaultRequiredPlugins() const
{
    return NamesText(NameList(DefaultRequiredList));
}

std::wstring TOptions::FavoritePlugins() const
{
    return NamesText(FFavoritePlugins);
}

void TOptions::SetFavoritePlugins(const std::wstring& Text)
{
    if (Text == FavoritePlugins())
        return;
    // Set here because AddFavoritePlugins marks a change only when a name goes in; emptying the
    // list with a blank text would otherwise leave no mark.
    FFavoritesChanged = true;
    FFavoritePlugins.clear();
    AddFavoritePlugins(SplitLines(Text));
    Save(false);
}

std::wstring TOptions::DefaultFavoritePlugins() const
{
    return NamesText(NameList(DefaultFavoriteList));
}

void TOptions::AddFavoritePlugins(const TNameList& Strings)
{
    for (const auto& s : Strings) {
        const std::wstring name = BarePluginName(s);
        // A 10.3 name whose 240 form is listed is a favourite already.
        const std::wstring listed = ListedSpelling(name);
        if (!listed.empty() && SortedStringExists(FFavoritePlugins, listed))
            continue;
        if (!name.empty() && AddSortedString(FFavoritePlugins, name))
            FFavoritesChanged = true;
    }
}

void TOptions::DeleteFavoritePlugins(const TNameList& Strings)
{
    for (const auto& s : Strings) {
        // A 10.3 name is a favourite also by its 240 form: both go.
        const std::wstring name = BarePluginName(s);
        for (const std::wstring& spelling : {name, ListedSpelling(name)}) {
            int index = 0;
            if (!spelling.empty() && FindSortedString(FFavoritePlugins, spelling, index)) {
                FFavoritePlugins.erase(FFavoritePlugins.begin() + index);
                FFavoritesChanged = true;
            }
        }
    }
}

bool TOptions::IsRequiredPlugin(const std::wstring& Value) const
{
    return SortedNameListed(FRequiredPlugins, Value);
}

bool TOptions::IsFavoritePlugin(const std::wstring& Value) const
{
    return SortedNameListed(FFavoritePlugins, Value);
}

bool TOptions::IsDefaultPlugin(const std::wstring& Value) const
{
    return IsDefaultPackage(Value);
}

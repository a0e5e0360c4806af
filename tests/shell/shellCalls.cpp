/*
 * Records what the tested code asks of the shell, so that no property sheet or Explorer window
 * appears. The recorder saves the ShellCalls table, puts its own functions in and restores the
 * saved table when it is destroyed. Each of these functions appends one entry to the shared Log
 * and reports success. Creating a recorder clears Log and sets the multi-file switch, so two
 * recorders alive at once would disturb each other.
 */
#include "shellCalls.h"

#include <shellapi.h>

namespace shelltest {

namespace {

std::vector<TShellCall> Log;
bool MultiFileAvailable = true;

// A null list, or one with no file system path, becomes visible text in the log, so a comparison
// in a test shows it.
std::wstring ItemListPath(PCIDLIST_ABSOLUTE List)
{
    wchar_t path[MAX_PATH] = {};
    if (!List || !SHGetPathFromIDListW(List, path))
        return L"<no path>";
    return path;
}

BOOL WINAPI ObjectPropertiesStandIn(HWND Owner, DWORD ObjectType, PCWSTR ObjectName, PCWSTR PropertyPage)
{
    Log.push_back({L"properties", L"", {ObjectName ? ObjectName : L"<null>"},
                   !Owner && ObjectType == SHOP_FILEPATH && !PropertyPage});
    return TRUE;
}

// The items behind the data object, from its shell item list array (the
// folder's item list and each item's list relative to it), as the shell's
// own sheet reads them.
HRESULT WINAPI MultiFilePropertiesStandIn(IDataObject* DataObject, DWORD Flags)
{
    TShellCall call{L"multi", L"", {}, Flags == 0};
    FORMATETC format{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_SHELLIDLIST)), nullptr,
                     DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (DataObject && SUCCEEDED(DataObject->GetData(&format, &medium))) {
        const auto* array = static_cast<const CIDA*>(GlobalLock(medium.hGlobal));
        const auto* base = reinterpret_cast<const BYTE*>(array);
        // The offsets count bytes from the start of the CIDA. Entry 0 is the folder and entries 1
        // to cidl are the items, so the loop includes cidl: two items use offsets 0, 1 and 2.
        const auto folder = reinterpret_cast<PCIDLIST_ABSOLUTE>(base + array->aoffset[0]);
        for (UINT i = 1; i <= array->cidl; ++i) {
            const auto item = reinterpret_cast<PCUIDLIST_RELATIVE>(base + array->aoffset[i]);
            // ILCombine allocates a new list, which must be freed once its path is copied.
            PIDLIST_ABSOLUTE full = ILCombine(folder, item);
            call.Paths.push_back(ItemListPath(full));
            ILFree(full);
        }
        GlobalUnlock(medium.hGlobal);
        ReleaseStgMedium(&medium);
    } else {
        call.Paths.push_back(L"<no items>");
    }
    Log.push_back(call);
    return S_OK;
}

TMultiFileProperties FindMultiFilePropertiesStandIn()
{
    return MultiFileAvailable ? MultiFilePropertiesStandIn : nullptr;
}

HRESULT WINAPI OpenFolderAndSelectItemsStandIn(PCIDLIST_ABSOLUTE Folder, UINT Count, PCUITEMID_CHILD_ARRAY Items,
                                               DWORD Flags)
{
    // Count and array must agree as well: no items go with a null array, one or more with a real
    // one.
    TShellCall call{L"explorer", ItemListPath(Folder), {}, Flags == 0 && (Count > 0) == (Items != nullptr)};
    for (UINT i = 0; i < Count; ++i)
        call.Paths.push_back(ItemListPath(reinterpret_cast<PCIDLIST_ABSOLUTE>(Items[i])));
    Log.push_back(call);
    return S_OK;
}

std::string Narrow(const std::wstring& Text)
{
    // Each character is cut to one byte, which is exact for ASCII; the result goes only into
    // PrintTo's output.
    return std::string(Text.begin(), Text.end());
}

} // namespace

void PrintTo(const TShellCall& Call, std::ostream* Out)
{
    *Out << Narrow(Call.Kind) << "(" << Narrow(Call.Folder) << " |";
    for (const std::wstring& path : Call.Paths)
        *Out << " " << Narrow(path);
    *Out << (Call.Standard ? ")" : ", unusual arguments)");
}

TShellRecorder::TShellRecorder(bool WithMultiFile) : FSaved(ShellCalls)
{
    Log.clear();
    MultiFileAvailable = WithMultiFile;
    ShellCalls = {ObjectPropertiesStandIn, FindMultiFilePropertiesStandIn, OpenFolderAndSelectItemsStandIn};
}

TShellRecorder::~TShellRecorder()
{
    ShellCalls = FSaved;
}

const std::vector<TShellCall>& TShellRecorder::Calls() const
{
    return Log;
}

void TShellRecorder::AddBox(const std::wstring& Text)
{
    Log.push_back({L"box", Text, {}, true});
}

} // namespace shelltest

/*
 * Sorts the given paths into existing and missing ones, then shows properties for the first group
 * and reports the second. Show picks the route by count: one file goes straight to the shell,
 * several go through one data object built by ShowMultiFileSheet, or get a sheet each where the
 * combined call is not available.
 */
#include "shell/unitFileProperties.h"

#include "shell/unitShellCalls.h"

#include "common/unitUtils.h"
#include "startup/unitMessages.h"

TFileProperties::TFileProperties(const std::vector<std::wstring>& Files)
{
    // Both branches are lvalues, so push_back lands in the chosen member itself, and each list
    // keeps the input order.
    for (const std::wstring& path : Files)
        (FileExists(path) ? FFiles : FUnexistentFiles).push_back(path);
}

void TFileProperties::Show()
{
    if (FFiles.size() == 1) {
        ShellCalls.ObjectProperties(nullptr, SHOP_FILEPATH, FFiles.front().c_str(), nullptr);
    } else if (FFiles.size() > 1) {
        if (const TMultiFileProperties multiFileProperties = ShellCalls.FindMultiFileProperties()) {
            ShowMultiFileSheet(multiFileProperties);
        } else {
            for (const std::wstring& path : FFiles)
                ShellCalls.ObjectProperties(nullptr, SHOP_FILEPATH, path.c_str(), nullptr);
        }
    }
    if (!FUnexistentFiles.empty())
        ShowFilesNotFound(FUnexistentFiles);
}

// The data object that stands for all the files is asked of the desktop,
// which accepts full item lists; without one nothing is shown.
void TFileProperties::ShowMultiFileSheet(TMultiFileProperties MultiFileProperties)
{
    TComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop.Put())))
        return;
    std::vector<TItemList> lists;
    std::vector<PCUITEMID_CHILD> items;
    for (const std::wstring& path : FFiles) {
        PIDLIST_RELATIVE list = nullptr;
        std::wstring name = path; // the parser takes a writable name
        if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &list, nullptr)) || !list)
            continue;
        // lists owns the memory from here and frees it on every return; items holds the same
        // pointer unowned.
        lists.emplace_back(reinterpret_cast<PIDLIST_ABSOLUTE>(list));
        items.push_back(reinterpret_cast<PCUITEMID_CHILD>(list));
    }
    if (items.empty())
        return;
    TComPtr<IDataObject> dataObject;
    const HRESULT result =
        desktop->GetUIObjectOf(nullptr, static_cast<UINT>(items.size()), items.data(), IID_IDataObject,
                               nullptr, dataObject.PutVoid());
    // The item lists are needed only for the request above; the pointers in items dangle
    // afterwards.
    lists.clear();
    if (SUCCEEDED(result) && dataObject)
        MultiFileProperties(dataObject.Get(), 0);
}

void ShowFileProperties(const std::vector<std::wstring>& Files)
{
    TFileProperties properties(Files);
    properties.Show();
}

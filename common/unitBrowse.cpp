#include "common/unitBrowse.h"

#include "common/unitHandles.h"
#include "common/unitUtils.h"

namespace {

// Restores the process error mode on every way out.
class TErrorMode {
public:
    explicit TErrorMode(UINT mode) : FPrevious(SetErrorMode(mode)) {}
    TErrorMode(const TErrorMode&) = delete;
    TErrorMode& operator=(const TErrorMode&) = delete;
    ~TErrorMode() { SetErrorMode(FPrevious); }

private:
    UINT FPrevious;
};

// Memory of the shell's allocator, freed on every way out.
template <typename T>
class TShellMemory {
public:
    TShellMemory(IMalloc* allocator, T* memory) : FAllocator(allocator), FMemory(memory) {}
    TShellMemory(const TShellMemory&) = delete;
    TShellMemory& operator=(const TShellMemory&) = delete;
    ~TShellMemory()
    {
        if (FMemory)
            FAllocator->Free(FMemory);
    }
    T* Get() const { return FMemory; }

private:
    IMalloc* FAllocator;
    T* FMemory;
};

// Lets the name-space tree grow upward into the space of the hidden
// instruction text, so that its top margin equals its left margin.
void EnlargeTree(HWND dialog)
{
    HWND tree = FindWindowExW(dialog, nullptr, L"SHBrowseForFolder ShellNameSpace Control", nullptr);
    if (!tree)
        return;
    if (HWND text = FindWindowExW(dialog, nullptr, L"Static", nullptr))
        ShowWindow(text, SW_HIDE);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(tree, &placement))
        return;
    placement.rcNormalPosition.top = placement.rcNormalPosition.left;
    SetWindowPlacement(tree, &placement);
}

void ValidateSelection(HWND dialog, TCallBackData& data, LPARAM item)
{
    wchar_t path[MAX_PATH] = {};
    SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(item), path);
    data.Selection = path;
    SendMessageW(dialog, BFFM_ENABLEOK, 0, DirectoryExists(path) ? 1 : 0);
}

int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM data)
{
    auto* callBackData = reinterpret_cast<TCallBackData*>(data);
    if (message == BFFM_INITIALIZED) {
        EnlargeTree(dialog);
        callBackData->Initialized = Win32Version().Major < 6;
        if (!callBackData->Selection.empty())
            SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE,
                         reinterpret_cast<LPARAM>(callBackData->Selection.c_str()));
    } else if (message == BFFM_SELCHANGED && callBackData->Initialized) {
        ValidateSelection(dialog, *callBackData, lParam);
    }
    return 0;
}

} // namespace

bool BrowseForFolder(HWND Owner, std::wstring& Folder)
{
    TComPtr<IMalloc> allocator;
    if (FAILED(SHGetMalloc(allocator.Put())) || !allocator.Get())
        return false;
    TErrorMode errorMode(SEM_FAILCRITICALERRORS);
    TShellMemory<wchar_t> buffer(allocator.Get(),
                                 static_cast<wchar_t*>(allocator.Get()->Alloc(MAX_PATH * sizeof(wchar_t))));
    if (!buffer.Get())
        return false;
    buffer.Get()[0] = L'\0';

    PIDLIST_ABSOLUTE root = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(Owner, CSIDL_DRIVES, &root)))
        root = nullptr;
    TShellMemory<ITEMIDLIST_ABSOLUTE> rootMemory(allocator.Get(), root);

    BROWSEINFOW info{};
    info.hwndOwner = Owner;
    info.pidlRoot = root;
    info.pszDisplayName = buffer.Get();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    info.lpfn = BrowseCallback;
    TCallBackData data;
    data.BrowseInfo = &info;
    if (DirectoryExists(Folder))
        data.Selection = Folder;
    info.lParam = reinterpret_cast<LPARAM>(&data);

    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (!chosen)
        return false;
    TShellMemory<ITEMIDLIST_ABSOLUTE> chosenMemory(allocator.Get(), chosen);
    if (!SHGetPathFromIDListW(chosen, buffer.Get()))
        return false;
    Folder = buffer.Get();
    return true;
}

#include "toolkit/tkDialogs.h"

#include <commdlg.h>

#include <vector>

#include "toolkit/tkApplication.h"
#include "toolkit/tkHandles.h"

namespace {

// Long enough for any path the dialog can return.
constexpr size_t FileNameCapacity = 32768;

// Opens the clipboard, retrying briefly while another program holds it.
bool OpenClipboardRetrying(HWND owner)
{
    // Ten attempts with a 10 ms pause after each give up after roughly a tenth of a second; the
    // calling thread is blocked meanwhile.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (OpenClipboard(owner))
            return true;
        Sleep(10);
    }
    return false;
}

class TClipboardOpen {
public:
    explicit TClipboardOpen(HWND owner) : FOpen(OpenClipboardRetrying(owner)) {}
    TClipboardOpen(const TClipboardOpen&) = delete;
    TClipboardOpen& operator=(const TClipboardOpen&) = delete;
    // Closes only what this object opened; after a failed attempt the clipboard may belong to
    // another program.
    ~TClipboardOpen() { if (FOpen) CloseClipboard(); }
    explicit operator bool() const { return FOpen; }

private:
    bool FOpen;
};

// What the dialog leaves in its buffer: one full name, or (Several allowed)
// with several chosen the folder and then each name, each ending in a null,
// and a final null.
std::vector<std::wstring> ChosenFiles(const std::vector<wchar_t>& Buffer, bool Several)
{
    std::vector<std::wstring> parts{Buffer.data()};
    // Past the first name only with several allowed: the rest may be left
    // of a longer preset name.
    for (std::size_t at = parts.back().size() + 1; Several && at < Buffer.size() && Buffer[at] != L'\0';) {
        parts.emplace_back(&Buffer[at]);
        at += parts.back().size() + 1;
    }
    if (parts.front().empty())
        return {};
    if (parts.size() < 2)
        return parts;
    std::wstring folder = parts.front();
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    std::vector<std::wstring> files;
    for (std::size_t index = 1; index < parts.size(); ++index)
        files.push_back(folder + parts[index]);
    return files;
}

} // namespace

std::wstring DialogFilter(const std::wstring& Filter)
{
    std::wstring result = Filter;
    for (wchar_t& c : result)
        if (c == L'|')
            c = L'\0';
    // The first null ends the last string, the second ends the list.
    result.push_back(L'\0');
    result.push_back(L'\0');
    return result;
}

bool TOpenDialog::Execute(HWND Owner)
{
    std::wstring filter = DialogFilter(Filter);
    std::vector<wchar_t> name(FileNameCapacity, L'\0');
    FileName.copy(name.data(), std::min(FileName.size(), FileNameCapacity - 1));
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = Owner;
    dialog.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = DWORD(FilterIndex);
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = DWORD(name.size());
    dialog.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
    dialog.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
    dialog.lpstrDefExt = DefaultExt.empty() ? nullptr : DefaultExt.c_str();
    dialog.Flags = Options | OFN_EXPLORER;
    if (!Run(dialog))
        return false;
    Files = ChosenFiles(name, (Options & OFN_ALLOWMULTISELECT) != 0);
    FileName = Files.empty() ? std::wstring() : Files.front();
    FilterIndex = int(dialog.nFilterIndex);
    return true;
}

BOOL TOpenDialog::Run(OPENFILENAMEW& Dialog)
{
    return GetOpenFileNameW(&Dialog);
}

BOOL TSaveDialog::Run(OPENFILENAMEW& Dialog)
{
    return GetSaveFileNameW(&Dialog);
}

bool SetClipboardText(const std::wstring& Text)
{
    // Counts the terminating null: "ab" takes 3 characters, 6 bytes.
    size_t bytes = (Text.size() + 1) * sizeof(wchar_t);
    TOwnedGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory)
        return false;
    void* target = GlobalLock(memory);
    if (!target)
        return false;
    memcpy(target, Text.c_str(), bytes);
    GlobalUnlock(memory);
    TClipboardOpen clipboard(Application.Handle());
    // The order matters: the clipboard must be open before it can be emptied, and emptied before
    // new data is set. Until SetClipboardData succeeds the block still belongs to memory.
    if (!clipboard || !EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, memory))
        return false;
    memory.Release(); // the clipboard owns it now
    return true;
}

bool GetClipboardText(std::wstring& Text)
{
    TClipboardOpen clipboard(Application.Handle());
    if (!clipboard)
        return false;
    // The handle stays the clipboard's: it is not freed here, and its text is copied before the
    // guard closes the clipboard.
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (!data)
        return false;
    const auto* source = static_cast<const wchar_t*>(GlobalLock(data));
    if (!source)
        return false;
    size_t capacity = GlobalSize(data) / sizeof(wchar_t);
    // The search for the terminator stops at the block's size, so data without one is not read
    // past its end.
    Text.assign(source, wcsnlen(source, capacity));
    GlobalUnlock(data);
    return true;
}

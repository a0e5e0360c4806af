// A tooltip's tools are read by sending it messages whose pointers point into
// its owner's memory. The owner may be of the other pointer size than this
// process: Wine's tray belongs to the 64-bit explorer.exe, while the suites
// of the shipped product run as 32-bit programs under WOW64. The tool record
// is therefore laid out for the owner, and the buffer placed below 2 GB,
// where a 32-bit sender's pointer means the same in a 64-bit receiver.
#include "foreignTooltips.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstring>

namespace traytest {
namespace {

// TTTOOLINFOW as a process of either pointer size lays it out.
template <class TPointer>
struct TToolInfo {
    UINT cbSize;
    UINT uFlags;
    TPointer hwnd;
    TPointer uId;
    RECT rect;
    TPointer hinst;
    TPointer lpszText;
    TPointer lParam;
    TPointer lpReserved;
};
static_assert(sizeof(TToolInfo<std::uint32_t>) == 48 && sizeof(TToolInfo<std::uint64_t>) == 72);

BOOL CALLBACK CollectForeignTooltip(HWND Window, LPARAM Data)
{
    wchar_t className[64] = {};
    GetClassNameW(Window, className, 64);
    DWORD process = 0;
    GetWindowThreadProcessId(Window, &process);
    if (process != GetCurrentProcessId() && wcscmp(className, TOOLTIPS_CLASSW) == 0)
        reinterpret_cast<std::vector<HWND>*>(Data)->push_back(Window);
    return TRUE;
}

// Whether a process runs 64-bit code: on 64-bit Windows every process that
// is not under WOW64; a 32-bit process asks whether it is itself under WOW64.
bool Is64BitProcess(HANDLE Process)
{
    BOOL wow64 = FALSE;
    if (!IsWow64Process(Process, &wow64) || wow64)
        return false;
    if constexpr (sizeof(void*) == 8)
        return true;
    BOOL selfWow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &selfWow64) && selfWow64;
}

// Committed memory in the owner that a pointer of either size can name.
BYTE* AllocateLow(HANDLE Process, SIZE_T Size)
{
    if (void* anywhere = VirtualAllocEx(Process, nullptr, Size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {
        if (reinterpret_cast<std::uintptr_t>(anywhere) < 0x80000000u)
            return static_cast<BYTE*>(anywhere);
        VirtualFreeEx(Process, anywhere, 0, MEM_RELEASE);
    }
    // A 64-bit owner may place it high: ask for fixed places instead.
    for (std::uintptr_t place = 0x10000000u; place < 0x7F000000u; place += 0x01000000u)
        if (void* low = VirtualAllocEx(Process, reinterpret_cast<void*>(place), Size, MEM_COMMIT | MEM_RESERVE,
                                       PAGE_READWRITE))
            return static_cast<BYTE*>(low);
    return nullptr;
}

template <class TPointer>
void ReadTips(HANDLE Process, HWND Tooltip, std::vector<std::wstring>& Texts)
{
    using TInfo = TToolInfo<TPointer>;
    constexpr SIZE_T textLength = 1024;
    const SIZE_T size = sizeof(TInfo) + textLength * sizeof(wchar_t);
    BYTE* remote = AllocateLow(Process, size);
    if (!remote)
        return;
    const auto remoteText = static_cast<TPointer>(reinterpret_cast<std::uintptr_t>(remote) + sizeof(TInfo));
    const auto remoteInfo = reinterpret_cast<LPARAM>(remote);
    const LRESULT count = SendMessageW(Tooltip, TTM_GETTOOLCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        TInfo info{};
        info.cbSize = sizeof(info);
        info.lpszText = remoteText;
        WriteProcessMemory(Process, remote, &info, sizeof(info), nullptr);
        if (!SendMessageW(Tooltip, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), remoteInfo))
            continue;
        ReadProcessMemory(Process, remote, &info, sizeof(info), nullptr);
        // The tool of an icon no longer shown keeps its text but loses its place.
        const HWND owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(info.hwnd));
        if (IsRectEmpty(&info.rect) || !IsWindowVisible(owner))
            continue;
        info.lpszText = remoteText;
        WriteProcessMemory(Process, remote, &info, sizeof(info), nullptr);
        SendMessageW(Tooltip, TTM_GETTEXTW, textLength, remoteInfo);
        wchar_t text[textLength] = {};
        ReadProcessMemory(Process, remote + sizeof(TInfo), text, sizeof(text) - sizeof(wchar_t), nullptr);
        Texts.emplace_back(text);
    }
    VirtualFreeEx(Process, remote, 0, MEM_RELEASE);
}

} // namespace

std::vector<std::wstring> ForeignTooltipTexts()
{
    std::vector<HWND> tooltips;
    EnumWindows(CollectForeignTooltip, reinterpret_cast<LPARAM>(&tooltips));
    std::vector<std::wstring> texts;
    for (HWND tooltip : tooltips) {
        DWORD processId = 0;
        GetWindowThreadProcessId(tooltip, &processId);
        HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE |
                                         PROCESS_QUERY_LIMITED_INFORMATION,
                                     FALSE, processId);
        if (!process)
            continue;
        if (Is64BitProcess(process))
            ReadTips<std::uint64_t>(process, tooltip, texts);
        else
            ReadTips<std::uint32_t>(process, tooltip, texts);
        CloseHandle(process);
    }
    return texts;
}

} // namespace traytest

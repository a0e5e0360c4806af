// Keeps the executable startable on Windows XP. The static threads library
// calls GetTickCount64, which kernel32 has only from Vista on; defining its
// import slot here keeps that export out of the import table and answers
// from GetTickCount where the system lacks it.
#include <windows.h>

#include "common/unitUtils.h"

namespace {

using TGetTickCount64 = ULONGLONG(WINAPI*)();

ULONGLONG WINAPI TickCount64()
{
    auto systemTickCount64 = SystemFunction<TGetTickCount64>(L"kernel32.dll", "GetTickCount64");
    if (systemTickCount64)
        return systemTickCount64();
    // Wraps after 49.7 days; the library only measures short timeouts with it.
    return GetTickCount();
}

} // namespace

extern "C" {
// The name the import library would give the slot of kernel32's export.
TGetTickCount64 VorlaneGetTickCount64Slot __asm__("__imp__GetTickCount64@0") = TickCount64;
}

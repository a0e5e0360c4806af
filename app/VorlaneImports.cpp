// Import slots the executable fills itself instead of the loader.
//
// Keeps the executable startable on Windows XP: the static threads library
// calls GetTickCount64, which kernel32 has only from Vista on; defining its
// import slot here keeps that export out of the import table and answers
// from GetTickCount where the system lacks it.
//
// Binds the common controls and the common dialogs at their first call:
// loading comctl32 registers every control class, about a third of the
// start under Wine, and comdlg32 would load it too. Until then the start
// reads the lists on a thread of its own (see TListKeysReading), which a
// static import would hold up. Both are loaded by name, so that the
// manifest's version 6 of the controls is the one loaded, and from the
// system folder alone, as every DLL the program loads.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#include <type_traits>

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

// ---- Slots bound at their first call -------------------------------------------

// A function's address in a DLL of the system folder, loading the DLL
// where it is not yet; null where either is missing.
FARPROC BoundFunction(const wchar_t* Dll, const char* Name)
{
    HMODULE module = GetModuleHandleW(Dll);
    if (!module)
        module = LoadLibraryExW(Dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Systems before Windows 7 without the update know no such flag; their
    // search was already narrowed at the start.
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER)
        module = LoadLibraryW(Dll);
    return module ? GetProcAddress(module, Name) : nullptr;
}

template <typename TFunction>
struct TLateBound;

// Slot holds first the address of Bind, which puts the function's address
// in the slot and calls it. A function that cannot be found answers zero,
// as these functions fail.
template <typename TResult, typename... TArguments>
struct TLateBound<TResult(WINAPI*)(TArguments...)> {
    using TFunction = TResult(WINAPI*)(TArguments...);

    template <TFunction& Slot, const wchar_t* Dll, const char* Name>
    static TResult WINAPI Bind(TArguments... Arguments)
    {
        const auto bound = reinterpret_cast<TFunction>(reinterpret_cast<void*>(BoundFunction(Dll, Name)));
        if (!bound) {
            if constexpr (!std::is_void_v<TResult>)
                return TResult{};
            else
                return;
        }
        // Another thread may bind it at the same moment, to the same address.
        InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&Slot), reinterpret_cast<void*>(bound));
        return bound(Arguments...);
    }

    // The bytes of arguments a 32-bit caller pushes, which the slot's
    // decorated name states.
    static constexpr std::size_t ArgumentBytes = (((sizeof(TArguments) + 3) / 4 * 4) + ... + 0);
};

constexpr wchar_t Comctl32[] = L"comctl32.dll";
constexpr wchar_t Comdlg32[] = L"comdlg32.dll";

} // namespace

// The name the import library gives a function's slot: decorated with the
// bytes of its arguments in 32-bit code.
#ifdef _WIN64
#define VORLANE_IMPORT_SLOT(Name, Bytes) "__imp_" #Name
#else
#define VORLANE_IMPORT_SLOT(Name, Bytes) "__imp__" #Name "@" #Bytes
#endif

// A slot bound at the first call of Name from Dll, whose 32-bit callers
// push Bytes of arguments.
#define VORLANE_LATE_BOUND(Dll, Name, Bytes)                                                                      \
    namespace {                                                                                                   \
    constexpr char Name##Text[] = #Name;                                                                          \
    using T##Name = decltype(&::Name);                                                                            \
    static_assert(sizeof(void*) == 8 || TLateBound<T##Name>::ArgumentBytes == Bytes);                             \
    }                                                                                                             \
    extern "C" T##Name Name##Slot __asm__(VORLANE_IMPORT_SLOT(Name, Bytes));                                      \
    T##Name Name##Slot = &TLateBound<T##Name>::Bind<Name##Slot, Dll, Name##Text>

extern "C" {
// The name the import library would give the slot of kernel32's export.
TGetTickCount64 VorlaneGetTickCount64Slot __asm__("__imp__GetTickCount64@0") = TickCount64;
}

VORLANE_LATE_BOUND(Comctl32, InitCommonControlsEx, 4);
VORLANE_LATE_BOUND(Comctl32, ImageList_Add, 12);
VORLANE_LATE_BOUND(Comctl32, ImageList_Create, 20);
VORLANE_LATE_BOUND(Comctl32, ImageList_Destroy, 4);
VORLANE_LATE_BOUND(Comctl32, ImageList_GetImageCount, 4);
VORLANE_LATE_BOUND(Comctl32, ImageList_Remove, 8);
VORLANE_LATE_BOUND(Comctl32, ImageList_ReplaceIcon, 12);
VORLANE_LATE_BOUND(Comctl32, ImageList_SetOverlayImage, 12);
VORLANE_LATE_BOUND(Comdlg32, GetOpenFileNameW, 4);
VORLANE_LATE_BOUND(Comdlg32, GetSaveFileNameW, 4);

#pragma once
// The shell calls that show property sheets and Explorer windows, held as
// replaceable function pointers: the shell's windows stay open on their own
// and cannot be asked afterwards what they show, so tests put stand-ins here
// to see the calls that were made.
#include <windows.h>
#include <objidl.h>
#include <shlobj.h>

#include "common/unitHandles.h"

using TObjectProperties = BOOL(WINAPI*)(HWND Owner, DWORD ObjectType, PCWSTR ObjectName,
                                        PCWSTR PropertyPage);
using TMultiFileProperties = HRESULT(WINAPI*)(IDataObject* DataObject, DWORD Flags);
using TOpenFolderAndSelectItems = HRESULT(WINAPI*)(PCIDLIST_ABSOLUTE Folder, UINT Count,
                                                   PCUITEMID_CHILD_ARRAY Items, DWORD Flags);

struct TShellCalls {
    TObjectProperties ObjectProperties;
    // Looked up at each use: shells before Vista may lack the function (null).
    TMultiFileProperties (*FindMultiFileProperties)();
    TOpenFolderAndSelectItems OpenFolderAndSelectItems;
};
extern TShellCalls ShellCalls;

// "SHMultiFileProperties" of shell32.dll, or null where it does not exist.
TMultiFileProperties FindSystemMultiFileProperties();

// An item list (PIDL): the shell allocates it with the COM task allocator.
using TItemList = TOwnedTaskMemory<ITEMIDLIST_ABSOLUTE>;

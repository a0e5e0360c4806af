// The shell's recent documents and the program's jump list. Everything newer
// than XP is looked up at run time; the options ignore every failure.
#include "settings/unitOptions.h"

#include "common/unitHandles.h"
#include "common/unitUtils.h"
#include "common/unitIdentity.h"
#include "startup/unitStudio.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

// CLSID_ApplicationDestinations and IID_IApplicationDestinations.
constexpr GUID ApplicationDestinationsClass = {
    0x86c14003, 0x4d6b, 0x4ef3, {0xa7, 0xb4, 0x05, 0x06, 0x66, 0x3b, 0x2e, 0x68}};
constexpr GUID ApplicationDestinationsInterface = {
    0x12337d35, 0x94c6, 0x48a0, {0xbc, 0xe7, 0x6a, 0x9c, 0x69, 0xd4, 0xd6, 0x00}};
constexpr GUID ShellItemInterface = {
    0x43826d1e, 0xe718, 0x42ee, {0xbc, 0x55, 0xa1, 0xe2, 0x61, 0xc3, 0x7b, 0xfe}};

using TSHCreateItemFromParsingName = HRESULT(WINAPI*)(PCWSTR, IBindCtx*, REFIID, void**);

} // namespace

void AddToRecentDocuments(const std::wstring& FileName)
{
    // Before Windows 7 the shell takes the bare path. From 7 on, the file is handed over as a
    // shell item together with the application ID, which ties the entry to this program's jump
    // list.
    if (!IsWin7OrLater()) {
        SHAddToRecentDocs(SHARD_PATHW, FileName.c_str());
        return;
    }
    auto create = SystemFunction<TSHCreateItemFromParsingName>(L"shell32.dll", "SHCreateItemFromParsingName");
    if (!create)
        return;
    TComPtr<IShellItem> item;
    if (FAILED(create(FileName.c_str(), nullptr, ShellItemInterface, item.PutVoid())) || !item.Get())
        return;
    // The structure holds plain pointers, so item has to stay alive until SHAddToRecentDocs
    // returns.
    SHARDAPPIDINFO info{item.Get(), AppUserModelID};
    SHAddToRecentDocs(SHARD_APPIDINFO, &info);
}

HRESULT ClearRecentDocuments()
{
    // S_FALSE tells that there was nothing to do, yet it still passes a SUCCEEDED test.
    if (!IsWin7OrLater())
        return S_FALSE;
    TComPtr<IApplicationDestinations> destinations;
    // COM must already be initialised on the calling thread, or this fails and the error is
    // returned.
    HRESULT result = CoCreateInstance(ApplicationDestinationsClass, nullptr, CLSCTX_INPROC_SERVER,
                                      ApplicationDestinationsInterface, destinations.PutVoid());
    if (FAILED(result))
        return result;
    if (!destinations.Get())
        return E_NOINTERFACE;
    // Has to come before the removal, as it selects whose list is emptied. It is the same ID under
    // which AddToRecentDocuments files its entries.
    result = destinations->SetAppID(AppUserModelID);
    if (FAILED(result))
        return result;
    return destinations->RemoveAllDestinations();
}

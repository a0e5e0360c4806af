/*
 * Replaces the access list of a registry key with one that denies a right to everyone, and sets an
 * allow-everyone list when the guard object ends. The key's earlier list is not kept.
 */
#include "support/registryAccess.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <utility>

namespace testsupport {

namespace {

void SetAccess(HKEY Root, const std::wstring& Path, const wchar_t* Sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(Sddl, SDDL_REVISION_1, &descriptor, nullptr));
    HKEY key = nullptr;
    // Only the right to change the access list is requested. The guards do not deny it, so their
    // destructors can still open the key.
    ASSERT_EQ(RegOpenKeyExW(Root, Path.c_str(), 0, WRITE_DAC, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
    RegCloseKey(key);
    LocalFree(descriptor);
}

} // namespace

TWritesDenied::TWritesDenied(HKEY Root, std::wstring Path) : FRoot(Root), FPath(std::move(Path))
{
    SetAccess(FRoot, FPath, L"D:(D;;0x2;;;WD)(A;;GA;;;WD)");
}

TWritesDenied::~TWritesDenied()
{
    SetAccess(FRoot, FPath, L"D:(A;;GA;;;WD)");
}

TReadsDenied::TReadsDenied(HKEY Root, std::wstring Path) : FRoot(Root), FPath(std::move(Path))
{
    // Querying values and listing sub-keys.
    SetAccess(FRoot, FPath, L"D:(D;;0x9;;;WD)(A;;GA;;;WD)");
}

TReadsDenied::~TReadsDenied()
{
    SetAccess(FRoot, FPath, L"D:(A;;GA;;;WD)");
}

} // namespace testsupport

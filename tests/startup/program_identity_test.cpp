// The taskbar identity, set only from Windows 7 on.
#include <gtest/gtest.h>

#include "startup/unitProgram.h"
#include "startup/unitStudio.h"

#include <windows.h>
#include <objbase.h>

namespace {

std::wstring CurrentIdentity()
{
    using TGetAppID = HRESULT(WINAPI*)(PWSTR*);
    auto get = reinterpret_cast<TGetAppID>(reinterpret_cast<void*>(
        GetProcAddress(LoadLibraryW(L"shell32.dll"), "GetCurrentProcessExplicitAppUserModelID")));
    PWSTR id = nullptr;
    if (!get || FAILED(get(&id)) || !id)
        return L"";
    std::wstring result = id;
    CoTaskMemFree(id);
    return result;
}

} // namespace

TEST(TaskbarIdentity, SetOnlyFromWindows7On)
{
    const TWin32Version saved = Win32Version();
    Win32Version() = TWin32Version{VER_PLATFORM_WIN32_NT, 6, 0};
    EXPECT_FALSE(SetTaskbarIdentity());
    EXPECT_NE(CurrentIdentity(), L"D101Vorlane");
    Win32Version() = saved;
    ASSERT_TRUE(IsWin7OrLater());
    EXPECT_TRUE(SetTaskbarIdentity());
    // Wine's shell accepts the identity but cannot tell it back.
    const std::wstring identity = CurrentIdentity();
    if (!identity.empty()) {
        EXPECT_EQ(identity, L"D101Vorlane");
    }
}

// The common owners: each closes its handle exactly once, on every way out.
#include <gtest/gtest.h>

#include <windows.h>

#include "common/unitHandles.h"

namespace {

// The flags themselves are not used: the call fails for a value that is no longer an open handle,
// and that failure is the answer. Windows may give a closed handle's value to a new one, so the
// tests check before they create another handle.
bool IsOpen(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

HANDLE NewEvent()
{
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

// Counts its releases as a COM object would.
struct TCountedObject {
    // Starts at zero because the tests compare the number of releases, not a reference count; the
    // object lives on the stack, so a release frees nothing.
    int Releases = 0;
    ULONG Release() { return static_cast<ULONG>(++Releases); }
};

} // namespace

TEST(Handles, MovingTransfersOwnershipAndResetClosesTheOldHandle)
{
    const HANDLE first = NewEvent();
    const HANDLE second = NewEvent();
    ASSERT_TRUE(first && second);
    {
        TOwnedKernelHandle owner(first);
        TOwnedKernelHandle moved(std::move(owner));
        EXPECT_FALSE(owner);
        EXPECT_EQ(moved.Get(), first);
        EXPECT_TRUE(IsOpen(first)) << "a move closes nothing";

        moved.Reset(second);
        EXPECT_FALSE(IsOpen(first));
        EXPECT_TRUE(IsOpen(second));
        moved.Reset(second);
        EXPECT_TRUE(IsOpen(second)) << "resetting to the same handle keeps it";
    }
    // At the closing brace "moved" goes first and closes the handle; "owner", emptied by the move,
    // has nothing left to close.
    EXPECT_FALSE(IsOpen(second));

    const HANDLE kept = NewEvent();
    {
        TOwnedKernelHandle owner(kept);
        EXPECT_EQ(owner.Release(), kept);
    }
    EXPECT_TRUE(IsOpen(kept)) << "a released handle is the caller's";
    CloseHandle(kept);
}

TEST(Handles, AFailedFileOpenOwnsNothing)
{
    TOwnedFile file(CreateFileW(L"Z:\\no\\such\\folder\\file.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    // CreateFileW reports failure with this value instead of null, so the owner has to treat both
    // as empty.
    EXPECT_EQ(file.Get(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(file);
}

TEST(Handles, ComPointerReleasesOnceAndScopeGuardRunsOnEveryWayOut)
{
    TCountedObject object;
    {
        TComPtr<TCountedObject> owner(&object);
        TComPtr<TCountedObject> moved(std::move(owner));
        EXPECT_EQ(object.Releases, 0);
    }
    EXPECT_EQ(object.Releases, 1);

    int runs = 0;
    int reachedEnd = 0;
    // The first call leaves early, giving runs 1 and reachedEnd 0; the second runs to the end,
    // giving 2 and 1. The final check on reachedEnd proves that the two ways out really differed.
    const auto leave = [&](bool early) {
        const TScopeGuard guard([&] { ++runs; });
        if (early)
            return;
        ++reachedEnd;
    };
    leave(true);
    EXPECT_EQ(runs, 1);
    leave(false);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(reachedEnd, 1);
}

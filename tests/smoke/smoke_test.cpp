#include <windows.h>
#include <gtest/gtest.h>

#include "support/bitness.h"

// The build runs as a 32-bit process under WOW64, as the program assumes.
TEST(Platform, RunsAs32BitProcessUnderWow64)
{
    SKIP_UNLESS_32BIT_BUILD();
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_TRUE(wow64);
    EXPECT_EQ(sizeof(void*), 4u);
}

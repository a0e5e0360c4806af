#pragma once

// The product is a 32-bit program that runs under WOW64. Where the test
// machine cannot run 32-bit code, the suites are built for 64-bit Windows and
// run under 64-bit Wine: the registry and file-system views then have no
// redirection, and the tests that are about WOW64 itself have nothing to test.
#include <gtest/gtest.h>

#include <string>

namespace testsupport {

constexpr bool Is32BitBuild = sizeof(void*) == 4;

// The machine's "Software" key of this process, as 64-bit tools spell it.
inline std::wstring MachineSoftwareIn64BitView()
{
    return Is32BitBuild ? L"Software\\Wow6432Node" : L"Software";
}

} // namespace testsupport

#define SKIP_UNLESS_32BIT_BUILD()                                                            \
    if (!testsupport::Is32BitBuild)                                                          \
    GTEST_SKIP() << "a 64-bit build of the suites has no WOW64 to test"

#pragma once
// A registry key that refuses writes, as one a user has no rights to.
#include <windows.h>

#include <string>

namespace testsupport {

// Denies setting values on a key (so it cannot be opened for writing) while
// it lives; everything is allowed again afterwards, so it can be cleaned up.
class TWritesDenied {
public:
    TWritesDenied(HKEY Root, std::wstring Path);
    ~TWritesDenied();
    TWritesDenied(const TWritesDenied&) = delete;
    TWritesDenied& operator=(const TWritesDenied&) = delete;

private:
    HKEY FRoot;
    std::wstring FPath;
};

} // namespace testsupport

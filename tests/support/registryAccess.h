#pragma once
// Registry keys that refuse writes or reads, as keys a user has no rights to.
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

// Denies reading a key (its values and sub-keys), as a damaged or foreign
// key would, while it lives.
class TReadsDenied {
public:
    TReadsDenied(HKEY Root, std::wstring Path);
    ~TReadsDenied();
    TReadsDenied(const TReadsDenied&) = delete;
    TReadsDenied& operator=(const TReadsDenied&) = delete;

private:
    HKEY FRoot;
    std::wstring FPath;
};

} // namespace testsupport

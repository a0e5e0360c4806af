#include "common/unitRecycleBin.h"

#include <windows.h>
#include <shellapi.h>

bool MoveToRecycleBin(const std::wstring& FileName)
{
    if (GetFileAttributesW(FileName.c_str()) == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    // The shell takes a list of names, each ended by a zero, the list by another.
    std::wstring from = FileName;
    from.push_back(L'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    return SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted &&
           GetFileAttributesW(FileName.c_str()) == INVALID_FILE_ATTRIBUTES;
}

#include "startup/unitLaunch.h"

#include <windows.h>
#include <shellapi.h>

#include "common/unitUtils.h"
#include "startup/unitMessages.h"

namespace {

// The error code behind a shell result, for when the shell left none.
DWORD ShellResultError(INT_PTR result)
{
    switch (result) {
    case SE_ERR_NOASSOC:
        return ERROR_NO_ASSOCIATION;
    case 0:
        return ERROR_OUTOFMEMORY;
    default:
        // The low results (file or path not found, access denied, ...) are
        // the system's error codes themselves.
        return static_cast<DWORD>(result);
    }
}

} // namespace

bool RunProgram(const std::wstring& FileName, const std::wstring& Parameters,
                bool NoAssociationOnly)
{
    INT_PTR result;
    DWORD error;
    {
        TScreenCursor cursor(IDC_APPSTARTING);
        result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", FileName.c_str(),
                          Parameters.empty() ? nullptr : Parameters.c_str(), nullptr,
                          SW_SHOWNORMAL));
        error = GetLastError();
    }
    if (result > 32)
        return true;
    if (result != SE_ERR_NOASSOC && NoAssociationOnly)
        return false;
    SetLastError(error ? error : ShellResultError(result));
    ShowLastError(FileName, result == SE_ERR_NOASSOC ? MB_ICONINFORMATION : MB_ICONERROR);
    return false;
}

/*
 * Opens a file through the shell and, when that fails, turns the last error and the shell's result
 * code into one reason that is shown to the user.
 */
#include "startup/unitLaunch.h"

#include <windows.h>
#include <shellapi.h>

#include "common/unitUtils.h"
#include "startup/unitMessages.h"

std::wstring ShellFailureText(DWORD LastError, INT_PTR Result)
{
    if (LastError != ERROR_SUCCESS)
        return SystemErrorText(LastError);
    switch (Result) {
    // Zero needs its own case, since passed on as a system code it would give the text for
    // success.
    case 0:
        return SystemErrorText(ERROR_OUTOFMEMORY);
    case SE_ERR_SHARE:
        return SystemErrorText(ERROR_SHARING_VIOLATION);
    case SE_ERR_ASSOCINCOMPLETE:
        return L"The file name association is incomplete or invalid";
    case SE_ERR_DDETIMEOUT:
        return L"The request to the program timed out";
    case SE_ERR_DDEFAIL:
        return L"The program did not accept the request";
    case SE_ERR_DDEBUSY:
        return L"The program is busy with other requests";
    case SE_ERR_NOASSOC:
        return SystemErrorText(ERROR_NO_ASSOCIATION);
    case SE_ERR_DLLNOTFOUND:
        return SystemErrorText(ERROR_MOD_NOT_FOUND);
    default:
        // The low results (file or path not found, access denied, ...) are
        // the system's error codes themselves.
        return SystemErrorText(static_cast<DWORD>(Result));
    }
}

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
        // Read inside the block, because the cursor object's destructor runs at its end and could
        // change the last error.
        error = GetLastError();
    }
    if (result > 32)
        return true;
    // With NoAssociationOnly, other failures are only answered false; a missing association, 31
    // and so not above 32, is still shown, as information.
    if (result != SE_ERR_NOASSOC && NoAssociationOnly)
        return false;
    ShowDetailedMessage(FileName, ShellFailureText(error, result),
                        result == SE_ERR_NOASSOC ? MB_ICONINFORMATION : MB_ICONERROR);
    return false;
}

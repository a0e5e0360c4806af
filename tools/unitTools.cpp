#include "tools/unitTools.h"

#include "common/unitPaths.h"
#include "common/unitUtils.h"
#include "startup/unitLaunch.h"
#include "startup/unitMessages.h"
#include "startup/unitStudio.h"

#include <windows.h>
#include <shellapi.h>

TExternalTools* ExternalTools = nullptr;

namespace {

// Texts go to the shell as written; an empty one as none at all.
const wchar_t* TextOrNull(const std::wstring& Text)
{
    return Text.empty() ? nullptr : Text.c_str();
}

// The reason for a failed open: the error the shell set, else the one its
// result stands for, so the box never reports success.
TToolData Tool(const std::wstring& Caption, const std::wstring& Command, const std::wstring& Parameters,
               bool Enabled)
{
    TToolData data;
    data.Enabled = Enabled;
    data.Caption = Caption;
    data.Command = Command;
    data.Parameters = Parameters;
    return data;
}

} // namespace


void TExternalTools::SetDefaults()
{
    const std::wstring program = OwnFileName();
    const std::wstring defaultList = FolderWithDelimiter(program) + DefaultPluginListName;
    if (FileExists(defaultList)) {
        Add(Tool(L"Default (Architect) Plugins Configuration", program, L"\"" + defaultList + L"\"", true));
        TToolData separator;
        separator.Enabled = true;
        separator.Separator = true;
        Add(separator);
    }
    const std::wstring studio = StudioBinPath + StudioExeName;
    Add(Tool(L"Run RAD Studio 10.3", studio, L"", true));
    Add(Tool(L"Run Delphi 10.3", studio, L"-pDelphi", DelphiPersonality));
    Add(Tool(L"Run C++Builder 10.3", studio, L"-pCBuilder", CBuilderPersonality));
}

void TExternalTools::Execute(int Index)
{
    Execute(GetItem(Index)->Data);
}

void TExternalTools::Execute(const TToolData& Data)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // The failure is ours to report, with the command named.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = TextOrNull(Data.Command);
    info.lpParameters = TextOrNull(Data.Parameters);
    info.lpDirectory = TextOrNull(Data.Directory);
    info.nShow = SW_SHOWNORMAL;
    BOOL started;
    DWORD error;
    {
        TScreenCursor cursor(IDC_APPSTARTING);
        SetLastError(ERROR_SUCCESS);
        started = ShellExecuteExW(&info);
        error = GetLastError();
    }
    if (started)
        return;
    ShowDetailedMessage(Data.Command, ShellFailureText(error, reinterpret_cast<INT_PTR>(info.hInstApp)), MB_ICONERROR);
}

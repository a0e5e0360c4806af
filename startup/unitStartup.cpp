/*
 * Decides whether this process goes on with a window of its own or ends after passing its command
 * line to a running instance. StartupCheck fixes the order: the marker sets FirstInstance, the
 * arguments fill CmdLineFileBuffer and StudioEnvironment, the registry fills StartupSettings, and
 * only then does OfferToInstance walk the top-level windows. The results live in globals, so the
 * hand-over works on whatever file was parsed before it. A decline, a timeout or no matching
 * window lets the start go on.
 */
#include "startup/unitStartup.h"

#include <cwchar>

#include "common/unitArguments.h"
#include "startup/unitMessages.h"
#include "startup/unitRegistry.h"
#include "startup/unitStudio.h"

TStartupSettings StartupSettings;
bool FirstInstance = true;
wchar_t CmdLineFileBuffer[CmdLineFileBufferLength] = {};
const wchar_t* CmdLineFile = nullptr;

namespace {

// The request carries the whole buffer so that the receiver never reads
// past it, whatever the length of the name.
constexpr DWORD HandOverDataSize = CmdLineFileBufferLength * sizeof(wchar_t); // 522

bool IsSwitch(const wchar_t* argument)
{
    return argument[0] == L'-' || argument[0] == L'/';
}

// Travels through EnumWindows as its LPARAM. Result changes only when a window takes or refuses
// the request, so finding no window at all also reads as Declined.
struct THandOver {
    COPYDATASTRUCT Request{};
    UINT TimeoutMs = HandOverTimeoutMs;
    THandOverResult Result = THandOverResult::Declined;
};

BOOL CALLBACK HandOverProc(HWND window, LPARAM data)
{
    auto* handOver = reinterpret_cast<THandOver*>(data);
    if (!IsProgramWindow(window))
        return TRUE;
    // A hung instance must not hold this start for ever: without a reply in
    // time it counts as declined and the next window is asked.
    DWORD_PTR reply = 0;
    // A zero return means failure or timeout, a zero reply means declined. A window procedure that
    // passes WM_COPYDATA on to DefWindowProc replies 0 too, and so counts as declining.
    if (SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&handOver->Request),
                            SMTO_ABORTIFHUNG | SMTO_BLOCK, handOver->TimeoutMs, &reply) == 0 ||
        reply == static_cast<DWORD_PTR>(HandOverDeclined))
        return TRUE;
    // Every reply other than 0 and 2 counts as taken: 1 does, and so would 5.
    handOver->Result =
        reply == static_cast<DWORD_PTR>(HandOverRefused) ? THandOverResult::Refused : THandOverResult::Taken;
    // FALSE stops EnumWindows, so no second window receives the same file.
    return FALSE;
}

} // namespace

void ReadStartupSettings()
{
    TRegKey key;
    if (!RegOpenKeyRead(HKEY_CURRENT_USER, VorlaneKey, key))
        return;
    // Read into a copy: a failed or short read must leave the record as it was.
    TStartupSettings settings = StartupSettings;
    DWORD size = sizeof(settings);
    if (RegReadBinaryInto(key, StartupValueName, &settings, size))
        StartupSettings = settings;
}

void WriteStartupSettings()
{
    TRegKey key;
    if (!RegCreateKeyAccess(HKEY_CURRENT_USER, VorlaneKey, KEY_WRITE, key))
        return;
    // Each switch is stored as 0 or 1: a 5 in memory is written as 1, while StartupSettings itself
    // keeps the 5.
    TStartupSettings stored;
    stored.ShowSplashScreen = StartupSettings.ShowSplashScreen ? 1 : 0;
    stored.MultipleInstances = StartupSettings.MultipleInstances ? 1 : 0;
    RegWriteBinary(key, StartupValueName, &stored, sizeof(stored));
}

bool IsProgramWindow(HWND window)
{
    wchar_t className[256];
    int length = GetClassNameW(window, className, 256);
    // Exact comparison: the locale-aware lstrcmpW is not.
    if (length <= 0 || wcscmp(className, MainFormClassName) != 0)
        return false;
    return GetPropW(window, ProgramWindowProperty) != nullptr;
}

THandOverResult OfferToInstance(UINT TimeoutMs)
{
    THandOver handOver;
    handOver.TimeoutMs = TimeoutMs;
    handOver.Request.dwData = 0;
    // Without a file the request still goes out, with cbData 0 and a null lpData.
    if (CmdLineFile) {
        handOver.Request.cbData = HandOverDataSize;
        handOver.Request.lpData = CmdLineFileBuffer;
    }
    // EnumWindows also returns FALSE when the callback stops it, so its return value tells nothing
    // here and the answer comes from Result.
    EnumWindows(HandOverProc, reinterpret_cast<LPARAM>(&handOver));
    return handOver.Result;
}

bool HandOverToInstance(UINT TimeoutMs)
{
    return OfferToInstance(TimeoutMs) == THandOverResult::Taken;
}

std::wstring HandOverRefusedText()
{
    return std::wstring(ProgramCaption) +
           L" is already running and cannot open this file now: finish what is open in its window, then open the "
           L"file again.";
}

void ExpandCmdLineFile()
{
    if (!CmdLineFile)
        return;
    wchar_t full[CmdLineFileBufferLength] = {};
    const DWORD length = GetFullPathNameW(CmdLineFileBuffer, CmdLineFileBufferLength - 1, full, nullptr);
    // On success the length excludes the terminator, so 1 to 259 fits. A path of 260 characters
    // returns 261, the size needed, and the typed text stays. The copy goes into the same buffer,
    // which keeps CmdLineFile pointing at the current text.
    if (length > 0 && length < CmdLineFileBufferLength - 1)
        lstrcpynW(CmdLineFileBuffer, full, CmdLineFileBufferLength - 1);
}

void ParseCmdLineFile(const wchar_t* commandLine)
{
    ParseCmdLineFile(SplitArguments(commandLine));
}

void ParseCmdLineFile(const std::vector<std::wstring>& Arguments)
{
    CmdLineFile = nullptr;
    CmdLineFileBuffer[0] = L'\0';
    for (const std::wstring& argument : Arguments) {
        if (!IsSwitch(argument.c_str())) {
            lstrcpynW(CmdLineFileBuffer, argument.c_str(), CmdLineFileBufferLength - 1);
            CmdLineFile = CmdLineFileBuffer;
            break;
        }
    }
}

bool TInstanceMarker::Create()
{
    // Must come first: with its own handle still open, a repeated call would find the mapping
    // already there and clear FirstInstance.
    Close();
    Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, InstanceMarkerName));
    if (!*this)
        return false;
    // An existing mapping still yields a valid handle; only the last error tells the two cases
    // apart, so it has to be read before another API call replaces it.
    FirstInstance = GetLastError() != ERROR_ALREADY_EXISTS;
    return true;
}

bool StartupCheck(TInstanceMarker& marker)
{
    return StartupCheck(marker, SplitArguments(GetCommandLineW()));
}

bool StartupCheck(TInstanceMarker& marker, const std::vector<std::wstring>& Arguments)
{
    if (!marker.Create())
        return false;
    ParseCmdLineFile(Arguments);
    // Must precede the IsDefaultStudioEnvironment test below; without the switch StudioEnvironment
    // keeps its value.
    if (const std::wstring environment = ParseStudioEnvironment(Arguments); !environment.empty())
        StudioEnvironment = environment;
    ReadStartupSettings();
    // The request cannot name an environment: a start for another one than
    // the default opens its own window.
    if (FirstInstance || StartupSettings.MultipleInstances != 0 || !IsDefaultStudioEnvironment())
        return true;
    // The running window opens the file in its own folder's terms otherwise.
    ExpandCmdLineFile();
    switch (OfferToInstance()) {
    case THandOverResult::Taken:
        return false;
    case THandOverResult::Refused:
        ShowDetailedMessage(CmdLineFile ? CmdLineFile : L"", HandOverRefusedText(), MB_ICONINFORMATION);
        return false;
    case THandOverResult::Declined:
        break;
    }
    return true;
}

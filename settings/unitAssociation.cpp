#include "settings/unitAssociation.h"

#include "common/unitUtils.h"
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "common/unitText.h"
#include "startup/unitRegistry.h"

namespace {

constexpr const wchar_t* OpenCommandKey = L"Shell\\Open\\Command";
constexpr const wchar_t* DefaultIconKey = L"DefaultIcon";
// Index 3 (from 0) of the program file's icons is the plugin list's.
constexpr const wchar_t* IconIndexSuffix = L",3";

std::wstring UserClassKey(const std::wstring& SubKey)
{
    return std::wstring(UserClassesKey) + L"\\" + SubKey;
}

// A key's default value through the merged class view (the user's classes
// over the machine's), as the shell sees it; empty when it is missing.
bool ReadClassDefault(const std::wstring& SubKey, std::wstring& Value)
{
    TRegKey key;
    if (!RegOpenClassKeyRead(SubKey, key))
        return false;
    RegReadStringDef(key, L"", Value);
    return true;
}

// Deletes a key of the user's classes that holds nothing any more, so that
// switching off leaves no husk of what switching on created.
void DeleteUserClassKeyIfEmpty(const std::wstring& SubKey)
{
    {
        TRegKey key;
        if (!RegOpenKeyRead(HKEY_CURRENT_USER, UserClassKey(SubKey), key))
            return;
        if (!RegValueNames(key).empty() || !RegSubKeyNames(key).empty())
            return;
    }
    RegDeleteKeyTree(HKEY_CURRENT_USER, UserClassKey(SubKey));
}

void NotifyShell()
{
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_FLUSH, nullptr, nullptr);
}

void Register(const std::wstring& ExePath)
{
    {
        TRegKey extension;
        if (RegCreateKeyWrite(HKEY_CURRENT_USER, UserClassKey(PluginListExtensionKey), extension)) {
            TRegKey openWith;
            if (RegCreateKeyWrite(extension, OpenWithProgidsKey, openWith))
                RegWriteString(openWith, OpenWithProgidsValue, L"");
            // Another program's default is kept, to be put back.
            std::wstring previous;
            if (RegReadString(extension, L"", previous) && !previous.empty() && previous != PluginListProgId &&
                !RegValueExists(extension, PreviousDefaultValue))
                RegWriteString(extension, PreviousDefaultValue, previous);
            RegWriteString(extension, L"", PluginListProgId);
        }
    }
    TRegKey progId;
    if (!RegCreateKeyWrite(HKEY_CURRENT_USER, UserClassKey(PluginListProgId), progId))
        return;
    {
        TRegKey icon;
        if (RegCreateKeyWrite(progId, DefaultIconKey, icon))
            RegWriteString(icon, L"", ExePath + IconIndexSuffix);
    }
    {
        TRegKey command;
        if (RegCreateKeyWrite(progId, OpenCommandKey, command))
            RegWriteString(command, L"", L"\"" + ExePath + L"\" \"%1\"");
    }
    RegWriteString(progId, L"", PluginListTypeName);
}

// Removes only what Register wrote: the class key, the extension's default
// value while it still names the class, and the "Open with" entry. Other
// programs' entries under ".vorpl" stay.
void Unregister()
{
    RegDeleteKeyTree(HKEY_CURRENT_USER, UserClassKey(PluginListProgId));
    const std::wstring extensionKey = UserClassKey(PluginListExtensionKey);
    const std::wstring openWithKey = extensionKey + L"\\" + OpenWithProgidsKey;
    {
        TRegKey openWith;
        if (RegOpenKeyWrite(HKEY_CURRENT_USER, openWithKey, openWith))
            RegRemoveValue(openWith, OpenWithProgidsValue);
    }
    {
        TRegKey extension;
        std::wstring progId;
        std::wstring previous;
        if (RegOpenKeyWrite(HKEY_CURRENT_USER, extensionKey, extension)) {
            const bool kept = RegReadString(extension, PreviousDefaultValue, previous) && !previous.empty();
            if (RegReadString(extension, L"", progId) && progId == PluginListProgId) {
                if (kept)
                    RegWriteString(extension, L"", previous);
                else
                    RegRemoveValue(extension, L"");
            }
            RegRemoveValue(extension, PreviousDefaultValue);
        }
    }
    DeleteUserClassKeyIfEmpty(std::wstring(PluginListExtensionKey) + L"\\" + OpenWithProgidsKey);
    DeleteUserClassKeyIfEmpty(PluginListExtensionKey);
}

} // namespace


std::wstring GetCommandLineArg(const std::wstring& CommandLine, int Index)
{
    // The shell's split answers the running program's own path for an empty
    // line; an empty line has no arguments.
    if (CommandLine.empty())
        return {};
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(CommandLine.c_str(), &count);
    if (!arguments)
        return {};
    std::wstring argument;
    if (Index >= 0 && Index < count)
        argument = arguments[Index];
    LocalFree(arguments);
    return argument;
}

bool AssociationExists(const std::wstring& ExePath)
{
    std::wstring progId;
    if (!ReadClassDefault(PluginListExtensionKey, progId) || progId != PluginListProgId)
        return false;
    std::wstring command;
    if (!ReadClassDefault(std::wstring(PluginListProgId) + L"\\" + OpenCommandKey, command))
        return false;
    return SameFileName(GetCommandLineArg(command, 0), ExePath);
}

bool WriteAssociation(bool Value, const std::wstring& ExePath)
{
    if (Value)
        Register(ExePath);
    else
        Unregister();
    NotifyShell();
    return AssociationExists(ExePath) == Value;
}

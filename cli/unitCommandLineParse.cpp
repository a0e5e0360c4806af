// Reading the command line: which command it names, with its arguments,
// and the usage text that says what it may name.
#include "cli/unitCommandLine.h"

#include <windows.h>

#include <array>
#include <cwchar>

#include "backups/unitElevation.h"
#include "common/unitPaths.h"
#include "common/unitText.h"
#include "common/unitUtils.h"
#include "startup/unitMessages.h"
#include "startup/unitStudio.h"

namespace {

struct TCommandSwitch {
    const wchar_t* Name;
    TCommand Command;
    // What its argument is, for the message when it is missing; null: none.
    const wchar_t* Argument;
};

constexpr std::array<TCommandSwitch, 11> CommandSwitches = {{
    {L"/?", TCommand::Help, nullptr},
    {L"/help", TCommand::Help, nullptr},
    {L"-h", TCommand::Help, nullptr},
    {L"--help", TCommand::Help, nullptr},
    {L"/list", TCommand::List, nullptr},
    {L"/check", TCommand::Check, nullptr},
    {L"/export", TCommand::Export, L"a plugin list file"},
    {L"/apply", TCommand::Apply, L"a plugin list file"},
    {L"/enable", TCommand::Enable, L"the file name of a plugin"},
    {L"/disable", TCommand::Disable, L"the file name of a plugin"},
    {L"/add", TCommand::Add, L"the files of packages or experts"},
}};

const TCommandSwitch* FindCommandSwitch(const std::wstring& Argument)
{
    for (const TCommandSwitch& command : CommandSwitches)
        if (SameFileName(Argument, command.Name))
            return &command;
    return nullptr;
}

bool IsEnvironmentSwitch(const std::wstring& Argument)
{
    return Argument.starts_with(StudioEnvironmentSwitch);
}

constexpr const wchar_t* ElevateSwitch = L"/elevate";

bool IsElevateSwitch(const std::wstring& Argument)
{
    return SameFileName(Argument, ElevateSwitch);
}

// "/add FILE...": every argument up to the next switch.
std::wstring TakeAddFiles(TCommandLine& Line, const std::vector<std::wstring>& Arguments, std::size_t& Index)
{
    while (Index + 1 < Arguments.size() && !Arguments[Index + 1].starts_with(L"/") &&
           !Arguments[Index + 1].starts_with(L"-")) {
        if (Arguments[++Index].empty())
            return FormatDetailedMessage(L"/add", L"A file name is empty.");
        Line.Files.push_back(Arguments[Index]);
    }
    if (Line.Files.empty())
        return FormatDetailedMessage(L"/add", L"This command needs the files of packages or experts.");
    return {};
}

// Only one environment, one command and the command's argument.
std::wstring CheckArgument(TCommandLine& Line, const std::vector<std::wstring>& Arguments, std::size_t& Index)
{
    const std::wstring& argument = Arguments[Index];
    if (IsElevateSwitch(argument)) {
        Line.Elevate = true;
        return {};
    }
    if (IsEnvironmentSwitch(argument)) {
        const std::wstring name = argument.substr(std::wcslen(StudioEnvironmentSwitch));
        if (!IsValidStudioEnvironmentName(name))
            return FormatDetailedMessage(argument, L"This is not the name of a RAD Studio environment.");
        if (!Line.Environment.empty())
            return FormatDetailedMessage(argument, L"Only one environment can be given.");
        Line.Environment = name;
        return {};
    }
    const TCommandSwitch* command = FindCommandSwitch(argument);
    if (!command)
        return FormatDetailedMessage(argument, argument.starts_with(L"/") || argument.starts_with(L"-")
                                                   ? L"This is not a command of this program."
                                                   : L"Only one command and its argument can be given.");
    if (Line.Command != TCommand::None)
        return FormatDetailedMessage(argument, L"Only one command can be given.");
    Line.Command = command->Command;
    if (!command->Argument)
        return {};
    if (Index + 1 >= Arguments.size() || Arguments[Index + 1].empty())
        return FormatDetailedMessage(argument, std::wstring(L"This command needs ") + command->Argument + L".");
    if (Line.Command == TCommand::Add)
        return TakeAddFiles(Line, Arguments, Index);
    Line.Argument = Arguments[++Index];
    return {};
}

// The file name the program's path as it was started (the command line's
// first argument) gives it ("Vorlane.com" when the console companion
// started it).
std::wstring ProgramName(const std::wstring& Started)
{
    // The program's own name as it was started: Vorlane.com passes its own.
    std::wstring name = BareFileName(Started);
    if (name.empty())
        return L"Vorlane.exe";
    // Typed without its extension, the name is this program's.
    if (name.find(L'.') == std::wstring::npos)
        name += L".exe";
    return name;
}

} // namespace

bool IsMachinePlanRun(const std::vector<std::wstring>& Arguments)
{
    return Arguments.size() == 3 && Arguments[0] == MachinePlanSwitch;
}

bool IsCommandLineCommand(const wchar_t* CommandLine)
{
    return IsCommandLineCommand(SplitCommandLine(CommandLine));
}

bool IsCommandLineCommand(const TSplitCommandLine& Line)
{
    bool unknownSwitch = false;
    bool file = false;
    const std::vector<std::wstring>& arguments = Line.Arguments;
    if (IsMachinePlanRun(arguments))
        return true;
    for (const std::wstring& argument : arguments) {
        if (FindCommandSwitch(argument))
            return true;
        if (!argument.starts_with(L"/") && !argument.starts_with(L"-"))
            file = true;
        else if (!IsEnvironmentSwitch(argument) && !IsElevateSwitch(argument))
            unknownSwitch = true;
    }
    // A window start skips switches it does not know beside a file to open;
    // with nothing to open such a switch is a mistyped command, refused
    // with the usage rather than opening the window.
    return unknownSwitch && !file;
}

TCommandLine ParseCommandLine(const TSplitCommandLine& Split)
{
    TCommandLine line;
    const std::vector<std::wstring>& arguments = Split.Arguments;
    for (std::size_t index = 0; index < arguments.size() && line.Error.empty(); ++index)
        line.Error = CheckArgument(line, arguments, index);
    line.Program = ProgramName(Split.Program);
    if (line.Error.empty() && line.Command == TCommand::None)
        line.Error = L"No command was given.";
    if (line.Error.empty() && line.Elevate && line.Command != TCommand::Apply && line.Command != TCommand::Enable &&
        line.Command != TCommand::Disable)
        line.Error = FormatDetailedMessage(ElevateSwitch, L"This switch goes with /apply, /enable or /disable.");
    if (!line.Error.empty() || line.Command == TCommand::Help) {
        line.Argument.clear();
        line.Files.clear();
    }
    return line;
}

std::wstring UsageText(const std::wstring& Program)
{
    const std::wstring indent(7, L' '); // under the name, past "Usage: "
    return L"Usage: " + Program + L" [-r<Name>] [FILE]\r\n" +
           indent + Program + L" [-r<Name>] /list | /check | /export FILE\r\n" +
           indent + Program + L" [-r<Name>] [/elevate] /apply FILE | /enable NAME | /disable NAME\r\n" +
           indent + Program + L" [-r<Name>] /add FILE...\r\n"
           L"\r\n"
           L"  FILE           a plugin list file (.vorpl); without a command the window opens it\r\n"
           L"  -r<Name>       the RAD Studio environment whose plugin lists are used, as bds.exe -r<Name>\r\n"
           L"  /list          writes every plugin, one a line, fields separated by tabs: group, state,\r\n"
           L"                 user or machine, personality, description, file name\r\n"
           L"  /check         writes every problem that will keep the IDE from loading a switched-on\r\n"
           L"                 plugin, one a line, fields separated by tabs: group, file name, problem, details\r\n"
           L"  /export FILE   saves the plugin lists of the registry to FILE\r\n"
           L"  /apply FILE    applies FILE to the registry, as opening it and pressing OK does\r\n"
           L"  /enable NAME   switches on every plugin whose file name without folder is NAME\r\n"
           L"  /disable NAME  switches off every plugin whose file name without folder is NAME\r\n"
           L"  /add FILE...   adds the packages and experts of the files, switched on, each checked first in\r\n"
           L"                 the context of the lists; writes one line per file, fields separated by tabs:\r\n"
           L"                 group, file name, added (and what the check found) or why it was not\r\n"
           L"  /elevate       changes machine-wide entries as administrator (Windows asks for the rights)\r\n"
           L"  /?, /help      shows this text (also -h, --help)\r\n"
           L"\r\n"
           L"/apply, /enable and /disable write what they changed (\"switched off: 1\"), and warn on\r\n"
           L"standard error before they switch off or remove a package the IDE needs.\r\n"
           L"\r\n"
           L"Exit codes: 0 done; 1 RAD Studio or the registry refused (the changes were taken back;\r\n"
           L"where that failed too, the keys are named and the window offers to put them back);\r\n"
           L"2 bad arguments, an unreadable or corrupted file, or no plugin named NAME;\r\n"
           L"3 /check found problems.\r\n"
           L"/add: 0 all added, 1 a file could not be added, 3 a file was added but the check found problems.\r\n";
}

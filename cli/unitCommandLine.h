#pragma once
// The program's commands for scripts: list the plugins, export them to a
// plugin list file, apply such a file, switch plugins on or off by file
// name. They run without any window, splash screen or hand-over to a
// running instance; results go to standard output, the texts the message
// boxes would show to standard error, and the exit code tells the outcome.
#include <string>
#include <vector>

#include "common/unitArguments.h"
#include "common/unitTypes.h"

class TLoadChanges;

enum class TCommand { None, Help, List, Export, Apply, Enable, Disable, Check, Add };

// The exit codes of a command.
inline constexpr int ExitDone = 0;
// The IDE is not installed, the environment does not exist, or the registry
// refused a write (what was written is taken back, or the window's next
// start offers to).
inline constexpr int ExitRefused = 1;
// What a command says when taking a failed save back failed too: the apply
// record stays for the window.
inline constexpr const wchar_t* TakeBackFailedHint =
    L"Start the program without a command: it offers to put the lists back as they were.";
// Bad arguments, an unreadable or corrupted file, or a name that matches no plugin.
inline constexpr int ExitBadInput = 2;
// "/check": switched-on entries that the IDE will fail to load; "/add":
// a file was added, but the check found problems with it.
inline constexpr int ExitProblems = 3;

struct TCommandLine {
    TCommand Command = TCommand::None;
    std::wstring Argument;    // the FILE or NAME of the command
    std::vector<std::wstring> Files; // "/add": the FILEs
    std::wstring Environment; // from "-r<Name>"; empty for the default one
    // "/elevate": steps below HKEY_LOCAL_MACHINE that need administrator
    // rights are carried out by a copy of the program started as administrator.
    bool Elevate = false;
    // Why the arguments cannot be run, as a message text; empty when they can.
    std::wstring Error;
    // The program's name as it was started, for the usage.
    std::wstring Program = L"Vorlane.exe";
};

// The copy started as administrator by another run of the program: its
// switch, the plan file and the result file, nothing else.
bool IsMachinePlanRun(const std::vector<std::wstring>& Arguments);
// Whether the command line names one of the commands, or holds a switch
// that is none of the program's and no file to open (the program then runs
// or refuses it instead of opening its window). The line is split once, by
// the caller or here.
bool IsCommandLineCommand(const TSplitCommandLine& Line);
bool IsCommandLineCommand(const wchar_t* CommandLine);
TCommandLine ParseCommandLine(const TSplitCommandLine& Line);
// What "/?" prints, naming the program as Program.
std::wstring UsageText(const std::wstring& Program = L"Vorlane.exe");
// What /apply, /enable and /disable write when they are done: a line per
// kind of change ("switched off: 1").
std::wstring ChangesReport(const TLoadChanges& Changes);

// Runs the command the command line names; answers the exit code.
int RunCommandLine(const TSplitCommandLine& Line);
int RunCommandLine(const wchar_t* CommandLine);

// The words of the groups in the commands' lines: "IDE", "Design", "Expert".
const wchar_t* GroupWord(TPluginGroupType Group);
// A text as one field of a line: tabs and line breaks become spaces.
std::wstring OutputField(const std::wstring& Text);

// One line of "/list" (without its line break): group, state, source,
// personality, description without the personality prefix, and the file
// name as the list shows it with the path macros folded, separated by tabs.
std::wstring PluginListLine(const TPlugin& Plugin);

#include "cli/unitCommandLine.h"

#include <windows.h>
#include <shellapi.h>

#include <array>
#include <cwchar>
#include <memory>
#include <vector>

#include "backups/unitBackups.h"
#include "backups/unitElevation.h"
#include "checks/unitAddinCheck.h"
#include "checks/unitModuleImports.h"
#include "cli/unitCommandAdd.h"
#include "cli/unitConsole.h"
#include "common/unitArguments.h"
#include "common/unitHandles.h"
#include "common/unitPaths.h"
#include "common/unitText.h"
#include "common/unitUtils.h"
#include "plugins/unitLoadChanges.h"
#include "plugins/unitMacros.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "startup/unitMessages.h"
#include "startup/unitRegistry.h"
#include "startup/unitStudio.h"
#include "toolkit/tkApplication.h"
#include "toolkit/tkForms.h"
#include "toolkit/tkListView.h"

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

// The copy started as administrator by another run of the program: its
// switch, the plan file and the result file, nothing else.
bool IsMachinePlanRun(const std::vector<std::wstring>& Arguments)
{
    return Arguments.size() == 3 && Arguments[0] == MachinePlanSwitch;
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

// The button a box would answer when the user declines: no question a
// command meets may go on by itself.
int DecliningAnswer(UINT Flags)
{
    switch (Flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDOK;
    }
}

// The folder a full file name lies in; empty for a drive root's file.
std::wstring FolderOf(const std::wstring& FileName)
{
    const std::size_t at = FileName.find_last_of(L"\\/");
    return at == std::wstring::npos || at < 3 ? std::wstring() : FileName.substr(0, at);
}

bool FolderExists(const std::wstring& Folder)
{
    const DWORD attributes = GetFileAttributesW(Folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring FullPathName(const std::wstring& Name)
{
    wchar_t full[MAX_PATH * 2] = {};
    const DWORD length = GetFullPathNameW(Name.c_str(), MAX_PATH * 2, full, nullptr);
    return length > 0 && length < MAX_PATH * 2 ? std::wstring(full, length) : Name;
}

// One field of a line: the tab separates fields and the line break lines.
std::wstring Field(std::wstring Text)
{
    for (wchar_t& c : Text)
        if (c == L'\t' || c == L'\r' || c == L'\n')
            c = L' ';
    return Text;
}

constexpr std::array<const wchar_t*, PluginGroupTypeCount> GroupWords = {L"IDE", L"Design", L"Expert"};

// The plugin model needs a list view to fill; this window holding one is
// created hidden and never shown.
class THiddenListForm : public TForm {
public:
    THiddenListForm() : TForm(nullptr, {.WindowClassName = L"TVorlaneCommandList"})
    {
        SetUpPluginList(lstPlugins);
    }

    TListView lstPlugins{this, {.Bounds = {0, 0, 640, 480}}};
};

// One run of a command: the streams, the IDE's environment and the model.
class TCommandRun {
public:
    explicit TCommandRun(const TCommandLine& Line) : FLine(Line) {}

    int Run()
    {
        // Every text a message box would show goes to standard error.
        MessageSink = [this](const std::wstring& Text, UINT Flags) {
            FError.Write(Text + L"\r\n");
            return DecliningAnswer(Flags);
        };
        const TScopeGuard sink([] { MessageSink = nullptr; });
        if (FLine.Command == TCommand::Help) {
            FOutput.Write(UsageText(FLine.Program));
            return ExitDone;
        }
        if (!FLine.Error.empty()) {
            FError.Write(FLine.Error + L"\r\n\r\n" + UsageText(FLine.Program));
            return ExitBadInput;
        }
        InitUtils();
        InitStudio();
        const std::wstring shownEnvironment = StudioEnvironment;
        const TScopeGuard studio([&shownEnvironment] {
            StudioEnvironment = shownEnvironment;
            DoneStudio();
        });
        if (!FLine.Environment.empty())
            StudioEnvironment = FLine.Environment;
        if (!CheckWindowsVersion() || !CheckStudioInstalled() || !CheckStudioEnvironment())
            return ExitRefused;
        if (!CreateModel())
            return ExitRefused;
        switch (FLine.Command) {
        case TCommand::List:
            return List();
        case TCommand::Check:
            return Check();
        case TCommand::Export:
            return Export();
        case TCommand::Apply:
            return Apply();
        case TCommand::Enable:
        case TCommand::Disable:
            return Switch(FLine.Command == TCommand::Enable);
        case TCommand::Add:
            return Add();
        default:
            return ExitBadInput;
        }
    }

    ~TCommandRun()
    {
        if (Plugins == FModel.get())
            Plugins = nullptr;
        FModel.reset();
        FForm.reset();
    }

private:
    bool CreateModel()
    {
        Application.Initialize();
        FForm = CreateForm<THiddenListForm>();
        if (!FForm)
            return false;
        FModel = std::make_unique<TPlugins>(FForm->lstPlugins);
        InstallModuleImports(FModel->Hooks);
        Plugins = FModel.get();
        return true;
    }

    void LoadRegistry()
    {
        TPlugins::TUpdate update(*FModel);
        FModel->LoadAllFromRegistry();
    }

    int List()
    {
        LoadRegistry();
        std::wstring text;
        for (TPluginGroupType type : AllPluginGroupTypes) {
            const TPluginGroup& group = FModel->Groups(type);
            for (int i = 0; i < group.Count(); ++i)
                if (!group.Items(i)->Deleted)
                    text += PluginListLine(*group.Items(i)) + L"\r\n";
        }
        return FOutput.Write(text) ? ExitDone : ExitRefused;
    }

    // One line per problem: group, file name, problem, details.
    int Check()
    {
        LoadRegistry();
        TAddinCheck check(TModuleSearch::OfStudio(), true);
        std::wstring text;
        const std::vector<TAddinProblem> problems = check.Check(*FModel);
        for (const TAddinProblem& problem : problems)
            text += std::wstring(GroupWords[problem.Plugin->GroupType]) + L"\t" +
                    Field(GetShownFileName(problem.Plugin->FileName, false)) + L"\t" + Field(problem.Problem) + L"\t" +
                    Field(problem.Details) + L"\r\n";
        if (!FOutput.Write(text))
            return ExitRefused;
        return problems.empty() ? ExitDone : ExitProblems;
    }

    int Export()
    {
        LoadRegistry();
        const std::wstring fileName = FullPathName(FLine.Argument);
        // Said in words rather than as the system's code for a missing path.
        if (const std::wstring folder = FolderOf(fileName); !folder.empty() && !FolderExists(folder)) {
            ShowDetailedMessage(fileName, L"The folder " + folder + L" does not exist.", MB_ICONERROR);
            return ExitBadInput;
        }
        FModel->SaveToFile(fileName);
        // A failed write has been reported; only a written file is named.
        return FModel->FileName() == fileName ? ExitDone : ExitBadInput;
    }

    int Apply()
    {
        if (!FModel->LoadFromFile(FullPathName(FLine.Argument)))
            return ExitBadInput;
        return Save();
    }

    int Switch(bool Enable)
    {
        LoadRegistry();
        int matched = 0;
        for (TPluginGroupType type : AllPluginGroupTypes) {
            TPluginGroup& group = FModel->Groups(type);
            for (int i = 0; i < group.Count(); ++i) {
                TPlugin& plugin = *group.Items(i);
                if (plugin.Deleted || !SameFileName(BareFileName(plugin.FileName), FLine.Argument))
                    continue;
                // A machine entry of the IDE's switched-on key is shown off,
                // yet the IDE loads it until that key is parked: switching it
                // off is a change that must be saved.
                if (!Enable && plugin.RegistryRoot != HKEY_CURRENT_USER && plugin.RegistrySource == rsStudio &&
                    plugin.RegistryEnabled)
                    plugin.EnabledInitial = true;
                group.Enable(&plugin, Enable);
                ++matched;
            }
        }
        if (matched == 0) {
            ShowInformation(FLine.Argument, L"Cannot find a plugin with this file name.");
            return ExitBadInput;
        }
        return Save();
    }

    // The files added as the window adds them, saved as OK saves; the
    // lines say what became of each once the save is done.
    int Add()
    {
        LoadRegistry();
        const TAddCommand command(*FModel, FLine.Files);
        // Only the user's lists take the entries: parking the machine's
        // lists as well is left where it needs rights.
        // Its lines have said what was added.
        const int saved = command.AddedAny() ? Save(true, false) : ExitDone;
        if (!FOutput.Write(command.Lines(saved == ExitDone)))
            return ExitRefused;
        return saved != ExitDone ? saved : command.ExitCode();
    }

    // Saves as the OK button does, with its backup and apply record; a save
    // that could not carry out every step is taken back whole, and the
    // entries are named. With LeaveDenied the steps that need
    // administrator rights are left without a question, as OK's No does;
    // SayWhatChanged writes what the IDE will load differently.
    int Save(bool LeaveDenied = false, bool SayWhatChanged = true)
    {
        // Only the window recovers an unfinished apply: its record stays.
        if (TApplyRecord record; ReadApplyRecord(record)) {
            ShowMessageBox(ApplyRecordWriterRunning(record) ? std::wstring(ApplyInProgressText)
                                                            : UnfinishedApplyText(record),
                           MB_ICONERROR);
            return ExitRefused;
        }
        if (!FModel->Changed())
            return ExitDone;
        TRegistryPlan plan = FModel->PlanSave();
        TBackup before;
        if (!BackupOfListKeys(plan.Start, brBeforeOk, before)) {
            ShowDetailedMessage(L"HKEY_CURRENT_USER\\" + StudioUserKey(),
                                L"The plugin lists cannot be read whole, so nothing was changed.", MB_ICONERROR);
            return ExitRefused;
        }
        if (const std::vector<std::wstring> denied = plan.DeniedEntries(); !denied.empty() && !LeaveDenied) {
            if (!FLine.Elevate) {
                ShowMessageBox(NeedsRightsText + JoinEntryNames(denied) + L"\r\n\r\nNothing was changed.",
                               MB_ICONERROR);
                return ExitRefused;
            }
            plan.ElevateDenied = true;
            InstallElevation(FModel->Hooks);
        }
        if (!IsDefaultStudioEnvironment() && plan.ParksMachineLists())
            FError.Write(SharedMachineListsNote(StudioEnvironment) + L"\r\n");
        const TLoadChanges changes = CompareWithLists(*FModel, plan.Start);
        WarnOfRequiredPackages(changes);
        InstallSafetyNet(FModel->Hooks, true);
        // Refused before the first write: the safety net has said why.
        if (!FModel->SaveToRegistry(plan, false)) // the command ends with it
            return ExitRefused;
        if (FModel->LastSaveComplete()) {
            ClearApplyRecord();
            if (SayWhatChanged)
                FOutput.Write(ChangesReport(changes));
            return ExitDone;
        }
        TakeBack(before);
        return ExitRefused;
    }

    // A command goes on where OK would ask: the warning is said and kept in
    // the script's log.
    void WarnOfRequiredPackages(const TLoadChanges& Changes)
    {
        const TNameList required = StoredRequiredPlugins();
        const std::vector<std::wstring> lost =
            Changes.Lost([&required](const std::wstring& Name) { return SortedNameListed(required, Name); });
        if (!lost.empty())
            FError.Write(L"Warning: " + RequiredPackagesWarning(lost) + L"\r\n");
    }

    // Puts the lists back as the backup holds them. The apply record goes
    // only once the keys read back as they were, and only then is "nothing
    // was changed" said; otherwise it stays, so that the window's next
    // start offers to put them back.
    void TakeBack(const TBackup& Before)
    {
        const std::wstring report = FModel->LastSaveReport().Text();
        const std::vector<std::wstring> failures = RestoreBackup(Before);
        TBackup now;
        const bool asBefore = failures.empty() && CaptureBackup(brBeforeOk, now) && SameListContents(now, Before);
        if (asBefore) {
            ClearApplyRecord();
            ShowDetailedMessage(L"HKEY_CURRENT_USER\\" + StudioUserKey(),
                                report + L"\r\n\r\nThe plugin lists cannot be written, so nothing was changed.",
                                MB_ICONERROR);
            return;
        }
        ShowMessageBox(report + L"\r\n\r\nTaking the changes back failed as well; these keys may differ from "
                                L"before:\r\n" +
                           JoinLines(failures.empty()
                                         ? std::vector<std::wstring>{L"HKEY_CURRENT_USER\\" + StudioUserKey()}
                                         : failures) +
                           L"\r\n\r\n" + TakeBackFailedHint,
                       MB_ICONERROR);
    }

    const TCommandLine& FLine;
    TConsoleStream FOutput{STD_OUTPUT_HANDLE};
    TConsoleStream FError{STD_ERROR_HANDLE};
    TFormPtr<THiddenListForm> FForm;
    std::unique_ptr<TPlugins> FModel;
};

} // namespace

bool IsCommandLineCommand(const wchar_t* CommandLine)
{
    bool unknownSwitch = false;
    bool file = false;
    const std::vector<std::wstring> arguments = SplitArguments(CommandLine);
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

TCommandLine ParseCommandLine(const wchar_t* CommandLine)
{
    TCommandLine line;
    const std::vector<std::wstring> arguments = SplitArguments(CommandLine);
    for (std::size_t index = 0; index < arguments.size() && line.Error.empty(); ++index)
        line.Error = CheckArgument(line, arguments, index);
    line.Program = ProgramNameOf(CommandLine);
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

const wchar_t* GroupWord(TPluginGroupType Group)
{
    return GroupWords[Group];
}

std::wstring OutputField(const std::wstring& Text)
{
    return Field(Text);
}

std::wstring ProgramNameOf(const wchar_t* CommandLine)
{
    // The program's own name as it was started: Vorlane.com passes its own.
    std::wstring name;
    if (CommandLine && *CommandLine) {
        int count = 0;
        if (LPWSTR* split = CommandLineToArgvW(CommandLine, &count)) {
            if (count > 0)
                name = BareFileName(split[0]);
            LocalFree(split);
        }
    }
    if (name.empty())
        return L"Vorlane.exe";
    // Typed without its extension, the name is this program's.
    if (name.find(L'.') == std::wstring::npos)
        name += L".exe";
    return name;
}

std::wstring ChangesReport(const TLoadChanges& Changes)
{
    std::wstring text;
    for (int kind = 0; kind < LoadChangeKindCount; ++kind)
        if (const int count = Changes.Count(static_cast<TLoadChangeKind>(kind)); count > 0)
            text += std::wstring(LoadChangeWord(static_cast<TLoadChangeKind>(kind))) + L": " +
                    std::to_wstring(count) + L"\r\n";
    return text.empty() ? L"nothing changed for the IDE\r\n" : text;
}

std::wstring PluginListLine(const TPlugin& Plugin)
{
    const std::wstring personality = PersonalityCaption(Plugin.Personality);
    std::wstring description = Plugin.Caption;
    if (const std::wstring prefix = L"[" + personality + L"] ";
        !Plugin.Personality.empty() && description.starts_with(prefix))
        description.erase(0, prefix.size());
    const std::array<std::wstring, 6> fields = {
        GroupWords[Plugin.GroupType],
        Plugin.Enabled ? L"on" : L"off",
        Plugin.RegistryRoot == HKEY_CURRENT_USER ? L"user" : L"machine",
        personality,
        description,
        GetShownFileName(Plugin.FileName, false),
    };
    std::wstring line;
    for (const std::wstring& field : fields) {
        if (&field != &fields.front())
            line += L'\t';
        line += Field(field);
    }
    return line;
}

int RunCommandLine(const wchar_t* CommandLine)
{
    if (const std::vector<std::wstring> arguments = SplitArguments(CommandLine); IsMachinePlanRun(arguments))
        return RunMachinePlanFile(arguments[1], arguments[2]);
    const TCommandLine line = ParseCommandLine(CommandLine);
    TCommandRun run(line);
    return run.Run();
}

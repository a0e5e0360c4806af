#include "cli/unitCommandLine.h"

#include <windows.h>
#include <shellapi.h>

#include <array>
#include <cwchar>
#include <memory>
#include <vector>

#include "backups/unitBackups.h"
#include "backups/unitRestore.h"
#include "backups/unitSafetyNet.h"
#include "backups/unitElevation.h"
#include "checks/unitAddinCheck.h"
#include "checks/unitModuleImports.h"
#include "cli/unitCommandAdd.h"
#include "cli/unitConsole.h"
#include "common/unitArguments.h"
#include "common/unitFiles.h"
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

// The button a box would answer when the user declines: no question a
// command meets may go on by itself.
int DecliningAnswer(UINT Flags)
{
    // The mask drops the icon and default-button bits: MB_YESNO with MB_ICONWARNING is 0x34,
    // masked to 0x04, and so answers IDNO.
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
        // A plain MB_OK box has no button to decline with, so its one button is the answer.
        return IDOK;
    }
}

// The folder a full file name lies in; empty for a drive root's file.
std::wstring NonRootFolderOf(const std::wstring& FileName)
{
    const std::size_t at = FileName.find_last_of(L"\\/");
    return at == std::wstring::npos || at < 3 ? std::wstring() : FileName.substr(0, at);
}

bool FolderExists(const std::wstring& Folder)
{
    const DWORD attributes = GetFileAttributesW(Folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// One field of a line: the tab separates fields and the line break lines.
std::wstring Field(std::wstring Text)
{
    // Each such character becomes one blank, so the length stays the same and a description
    // holding a line break still fills one line of output.
    for (wchar_t& c : Text)
        if (c == L'\t' || c == L'\r' || c == L'\n')
            c = L' ';
    return Text;
}

// Indexed by a plugin's GroupType, so the words must stand in the order of that enumeration. A
// count raised without a new word would leave a null pointer here, which must not reach a string
// constructor.
constexpr std::array<const wchar_t*, PluginGroupTypeCount> GroupWords = {L"IDE", L"Design", L"Expert"};

// The plugin model needs a list view to fill; this window holding one is
// created hidden and never shown.
class THiddenListForm : public TForm {
public:
    THiddenListForm() : TForm(nullptr, {.WindowClassName = L"TVorlaneCommandList"})
    {
        // Members are built before the constructor's body runs, so the list view already exists
        // here.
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
        // The global is cleared only while it still points to this model, so another model set in
        // the meantime is left alone.
        if (Plugins == FModel.get())
            Plugins = nullptr;
        // The model works on the form's list view, so it has to go before the form.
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
        // The update object lives to the end of the function and so spans the whole load.
        TPlugins::TUpdate update(*FModel);
        FModel->LoadAllFromRegistry();
    }

    // The text is gathered first and written in one go. With no plugins it is empty, which still
    // counts as done as long as there is an output to write to.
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
        // A failed write outranks the findings: a script must not take ExitProblems for a complete
        // list when nothing reached it.
        if (!FOutput.Write(text))
            return ExitRefused;
        return problems.empty() ? ExitDone : ExitProblems;
    }

    int Export()
    {
        LoadRegistry();
        const std::wstring fileName = FullPathName(FLine.Argument);
        // Said in words rather than as the system's code for a missing path.
        if (const std::wstring folder = NonRootFolderOf(fileName); !folder.empty() && !FolderExists(folder)) {
            ShowDetailedMessage(fileName, L"The folder " + folder + L" does not exist.", MB_ICONERROR);
            return ExitBadInput;
        }
        FModel->SaveToFile(fileName);
        // A failed write has been reported; only a written file is named.
        return FModel->FileName() == fileName ? ExitDone : ExitBadInput;
    }

    int Apply()
    {
        // LoadRegistry is not called here; the model Save works on comes from the file.
        if (!FModel->LoadFromFile(FullPathName(FLine.Argument)))
            return ExitBadInput;
        return Save();
    }

    // Goes through all groups without stopping at the first match, so a file name registered in
    // several places is switched in each of them.
    int Switch(bool Enable)
    {
        LoadRegistry();
        // Counts the entries found, whether or not their state changes, so switching on a plugin
        // that is already on is not reported as an unknown name.
        int matched = 0;
        for (TPluginGroupType type : AllPluginGroupTypes) {
            TPluginGroup& group = FModel->Groups(type);
            for (int i = 0; i < group.Count(); ++i) {
                TPlugin& plugin = *group.Items(i);
                // NAME is compared with the part after the folder: Foo.bpl matches C:\Lib\Foo.bpl,
                // while a NAME with a folder matches nothing.
                if (plugin.Deleted || !SameFileName(BareFileName(plugin.FileName), FLine.Argument))
                    continue;
                // A machine entry of the IDE's switched-on key is shown off,
                // yet the IDE loads it until that key is parked: switching it
                // off is a change that must be saved.
                if (!Enable && plugin.RegistryRoot != HKEY_CURRENT_USER && plugin.RegistrySource == rsStudio &&
                    plugin.RegistryEnabled)
                    plugin.EnabledInitial = true;
                // Comes after the adjustment of EnabledInitial, so that the switched-off state is
                // measured against "on" when Save asks whether anything changed.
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

    // A reference, not a copy: the parsed line must outlive the run, as the local in
    // RunCommandLine does.
    const TCommandLine& FLine;
    TConsoleStream FOutput{STD_OUTPUT_HANDLE};
    TConsoleStream FError{STD_ERROR_HANDLE};
    TFormPtr<THiddenListForm> FForm;
    std::unique_ptr<TPlugins> FModel;
};

} // namespace

const wchar_t* GroupWord(TPluginGroupType Group)
{
    return GroupWords[Group];
}

std::wstring OutputField(const std::wstring& Text)
{
    return Field(Text);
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
    std::wstring description = Plugin.Caption.str();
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
    return RunCommandLine(SplitCommandLine(CommandLine));
}

int RunCommandLine(const TSplitCommandLine& Split)
{
    if (IsMachinePlanRun(Split.Arguments))
        return RunMachinePlanFile(Split.Arguments[1], Split.Arguments[2]);
    const TCommandLine line = ParseCommandLine(Split);
    TCommandRun run(line);
    return run.Run();
}

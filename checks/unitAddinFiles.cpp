#include "checks/unitAddinFiles.h"

#include "checks/unitAddinTexts.h"
#include "common/unitFiles.h"
#include "common/unitPaths.h"
#include "common/unitText.h"
#include "common/unitUtils.h"
#include "plugins/unitMacros.h"
#include "plugins/unitPlugins.h"

#include <windows.h>

#include <algorithm>

namespace {

std::wstring WithoutExtension(const std::wstring& FileName)
{
    const std::size_t dot = FileName.rfind(L'.');
    return dot == std::wstring::npos || dot == 0 ? FileName : FileName.substr(0, dot);
}

TAddinProblem Finding(const TAddinFile& File, const std::wstring& Problem, const std::wstring& Details)
{
    return {nullptr, File.Group, File.Path, Problem, Details, {}};
}

// The entry of the model that lists this path, in any group.
TPlugin* ListedEntry(const TPlugins& Plugins, const std::wstring& Path)
{
    for (const TPluginGroupType type : AllPluginGroupTypes)
        if (TPlugin* entry = Plugins.Groups(type).EntryOfFile(Path))
            return entry;
    return nullptr;
}

// Where the module says it goes, or why it cannot be added: false with the
// reason in the file's findings.
bool DecideGroup(TAddinFile& File, const TModuleFacts& Facts)
{
    const auto refuse = [&File](const std::wstring& Problem, const std::wstring& Details) {
        File.Findings.push_back(Finding(File, Problem, Details));
        return false;
    };
    if (!Facts.Exists)
        return DirectoryExists(File.Path) ? refuse(ProblemNotModule, L"It is a folder, not a module.")
                                          : refuse(ProblemFileMissing, L"Cannot find the file specified.");
    if (const TModuleReason reason = UnloadableReason(Facts))
        return refuse(reason.Problem, reason.Details);
    if (Facts.IsPackage()) {
        if ((Facts.Package.Flags & PackageRunOnly) != 0)
            return refuse(ProblemRunOnly, RunOnlyDetails);
        File.Group = pgtDesign;
        return true;
    }
    if (Facts.ExportsWizard) {
        File.Group = pgtExpert;
        return true;
    }
    if (Facts.ExportsLegacyExpert)
        return refuse(ProblemNotExpert, LegacyExpertDetails);
    return refuse(ProblemNeither, std::wstring(NotPackageReason(Facts)) +
                                      L" It does not export the IDE's entry point INITWIZARD0001 either.");
}

// The caption the list would show, and what the value holds besides the
// file; made by the model as it makes its records.
void Describe(const TPlugins& Plugins, TAddinFile& File, std::vector<std::wstring>& ExpertNames)
{
    const TPluginGroup& group = Plugins.Groups(File.Group);
    const std::wstring stem = WithoutExtension(BareFileName(File.Path));
    if (File.Group == pgtExpert) {
        File.Description = group.UniqueValueName(stem, ExpertNames);
        ExpertNames.push_back(File.Description);
    } else {
        File.Description = stem; // the text a package without any description shows
    }
    const std::unique_ptr<TPlugin> record =
        group.MakePlugin(TSharedText(), TSharedText(File.Description), TSharedText(CollapseMacros(File.Path)), true,
                         HKEY_CURRENT_USER, rsStudio, true);
    File.Caption = record->Caption;
    if (File.Group != pgtExpert)
        File.Description = record->Description;
}

// The files of one group in the order OK writes added values: each after
// those of them it imports (a cycle keeps the given order where it closes).
std::vector<TAddinFile*> InWriteOrder(const std::vector<TAddinFile*>& Files)
{
    std::vector<std::vector<std::size_t>> needs(Files.size());
    for (std::size_t index = 0; index < Files.size(); ++index)
        for (const std::string& name : Files[index]->Imports)
            for (std::size_t other = 0; other < Files.size(); ++other)
                if (other != index && SameFileName(NameText(name), BareFileName(Files[other]->Path)))
                    needs[index].push_back(other);
    std::vector<TAddinFile*> order;
    for (std::size_t index : NeedsFirstOrder(needs))
        order.push_back(Files[index]);
    return order;
}

// Another folder's entry of the file's name: the IDE's process knows a
// module by its name, so the two cannot both load as themselves.
void AddSameName(const TPlugins& Plugins, TAddinFile& File)
{
    if (std::ranges::any_of(File.Findings, [](const TAddinProblem& P) { return P.Problem == ProblemLoadedTwice; }))
        return;
    const std::wstring name = BareFileName(File.Path);
    for (const TPluginGroupType type : AllPluginGroupTypes) {
        const TPluginGroup& group = Plugins.Groups(type);
        for (int index = 0; index < group.Count(); ++index) {
            const TPlugin& entry = *group.Items(index);
            const std::wstring path = AddinPath(entry);
            if (entry.Deleted || !SameFileName(BareFileName(path), name) || SameFileName(FolderOf(path), FolderOf(File.Path)))
                continue;
            File.Findings.push_back(Finding(File, ProblemSameName,
                                            L"Also listed from " + FolderOf(path) +
                                                (entry.Enabled ? L"" : L" (switched off)")));
            return;
        }
    }
}

} // namespace

std::vector<TAddinFile> ExamineAddinFiles(const TPlugins& Plugins, const std::vector<std::wstring>& Paths,
                                          TAddinCheck& Check)
{
    std::vector<TAddinFile> files;
    std::vector<std::wstring> expertNames;
    for (const std::wstring& given : Paths) {
        TAddinFile file;
        file.Path = FullPathName(given);
        if (std::ranges::any_of(files, [&](const TAddinFile& Other) { return SameFileName(Other.Path, file.Path); }))
            continue;
        if ((file.Entry = ListedEntry(Plugins, file.Path))) {
            file.State = TAddinFileState::Listed;
            file.Group = file.Entry->GroupType;
            file.Caption = file.Entry->Caption;
        } else {
            const TModuleFacts& facts = Check.Facts(file.Path);
            if (DecideGroup(file, facts)) {
                file.State = TAddinFileState::Addable;
                file.Imports = facts.Imports;
                Describe(Plugins, file, expertNames);
            }
        }
        files.push_back(std::move(file));
    }
    return files;
}

void CheckAddinFiles(const TPlugins& Plugins, std::vector<TAddinFile>& Files, TAddinCheck& Check)
{
    std::vector<TAddinFile*> addable;
    for (TAddinFile& file : Files)
        if (file.State == TAddinFileState::Addable) {
            file.Findings.clear();
            addable.push_back(&file);
        }
    if (addable.empty())
        return;
    // The model's entries in the IDE's load order, the files after the
    // switched-on entries of their group: OK adds values after those there.
    const std::vector<TAddinEntry> entries = AddinEntries(Plugins);
    std::vector<TAddinEntry> context;
    for (const TPluginGroupType type : IdeLoadOrder) {
        std::vector<TAddinFile*> added;
        for (TAddinFile* file : addable)
            if (file->Group == type)
                added.push_back(file);
        for (const bool enabled : {true, false}) {
            for (const TAddinEntry& entry : entries)
                if (entry.Group == type && entry.Enabled == enabled)
                    context.push_back(entry);
            if (enabled)
                for (TAddinFile* file : InWriteOrder(added))
                    context.push_back({nullptr, type, true, file->Path});
        }
    }
    for (const TAddinProblem& problem : Check.Check(context))
        for (TAddinFile* file : addable) {
            // The files have no records: their own findings come without one.
            if (!problem.Plugin && file->Group == problem.Group && SameFileName(file->Path, problem.Path))
                file->Findings.push_back(problem);
            // What another entry fails with because of a file is the file's to know.
            else if (std::ranges::find_if(problem.Involves, [file](const std::wstring& Path) {
                         return SameFileName(Path, file->Path);
                     }) != problem.Involves.end())
                file->Findings.push_back(
                    Finding(*file, problem.Problem, L"For " + BareFileName(problem.Path) + L": " + problem.Details));
        }
    for (TAddinFile* file : addable)
        AddSameName(Plugins, *file);
}

std::wstring FindingsText(const TAddinFile& File, const wchar_t* Separator)
{
    std::wstring text;
    for (const TAddinProblem& finding : File.Findings)
        text += (text.empty() ? L"" : Separator) + finding.Problem + L": " + finding.Details;
    return text;
}

std::vector<TPlugin*> AddAddinFiles(TPlugins& Plugins, const std::vector<const TAddinFile*>& Files)
{
    std::vector<TPlugin*> added;
    TPlugins::TUpdate update(Plugins);
    for (const TAddinFile* file : Files) {
        if (file->State != TAddinFileState::Addable)
            continue;
        TPlugin* entry = Plugins.Groups(file->Group).AddPlugin(file->Description, CollapseMacros(file->Path));
        entry->CheckProblems = FindingsText(*file, L"\r\n");
        added.push_back(entry);
    }
    return added;
}

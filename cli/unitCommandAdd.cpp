#include "cli/unitCommandAdd.h"

#include "cli/unitCommandLine.h"
#include "plugins/unitMacros.h"
#include "plugins/unitPlugins.h"

#include <algorithm>

TAddCommand::TAddCommand(TPlugins& Plugins, const std::vector<std::wstring>& Files)
{
    TAddinCheck check(TModuleSearch::OfStudio(), true);
    FFiles = ExamineAddinFiles(Plugins, Files, check);
    CheckAddinFiles(Plugins, FFiles, check);
    std::vector<const TAddinFile*> addable;
    for (const TAddinFile& file : FFiles)
        addable.push_back(&file);
    AddAddinFiles(Plugins, addable);
}

bool TAddCommand::AddedAny() const
{
    return std::ranges::any_of(FFiles, [](const TAddinFile& File) { return File.State == TAddinFileState::Addable; });
}

std::wstring TAddCommand::Lines(bool Saved) const
{
    std::wstring text;
    for (const TAddinFile& file : FFiles) {
        std::wstring line = (file.State == TAddinFileState::Refused ? L"" : std::wstring(GroupWord(file.Group))) +
                            L"\t" + OutputField(CollapseMacros(file.Path)) + L"\t";
        switch (file.State) {
        case TAddinFileState::Refused:
            line += OutputField(file.Findings.empty() ? std::wstring() : file.Findings.front().Details);
            break;
        case TAddinFileState::Listed:
            line += AlreadyListedWord;
            break;
        case TAddinFileState::Addable:
            line += Saved ? AddedWord : NotAddedWord;
            if (!file.Findings.empty())
                line += L"\t" + OutputField(FindingsText(file));
            break;
        }
        text += line + L"\r\n";
    }
    return text;
}

int TAddCommand::ExitCode() const
{
    const auto any = [this](TAddinFileState State, bool Findings) {
        return std::ranges::any_of(FFiles, [&](const TAddinFile& File) {
            return File.State == State && (!Findings || !File.Findings.empty());
        });
    };
    if (any(TAddinFileState::Refused, false))
        return ExitRefused;
    return any(TAddinFileState::Addable, true) ? ExitProblems : ExitDone;
}

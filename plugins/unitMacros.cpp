#include "plugins/unitMacros.h"

#include "common/unitUtils.h"
#include "plugins/unitPluginsOptions.h"
#include "startup/unitStudio.h"

namespace {

// The closing parenthesis is part of each name, so a search for "$(BDS)" does not hit "$(BDSBIN)"
// or "$(BDSCOMMONDIR)".
const std::wstring MacroBDS = L"$(BDS)";
const std::wstring MacroBDSBIN = L"$(BDSBIN)";
const std::wstring MacroBDSCOMMONDIR = L"$(BDSCOMMONDIR)";
const std::wstring MacroPROGRAMFILES = L"$(PROGRAMFILES)";

// Macro paths nest only through the environment values; a value that itself
// holds a macro must not send the folding round in circles.
constexpr int MaxCollapseDepth = 4;

bool StartsWithMacro(std::wstring_view S)
{
    return !S.empty() && S.front() == L'$';
}

std::wstring UpperText(std::wstring S)
{
    if (!S.empty())
        CharUpperBuffW(S.data(), static_cast<DWORD>(S.size()));
    return S;
}

wchar_t AsciiUpper(wchar_t C)
{
    return (C >= L'a' && C <= L'z') ? static_cast<wchar_t>(C - (L'a' - L'A')) : C;
}

bool SameAsciiText(const std::wstring& A, const std::wstring& B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (AsciiUpper(A[i]) != AsciiUpper(B[i]))
            return false;
    return true;
}

// A folder upper-cased, worked out again only when the folder changes.
struct TUpperFolder {
    std::wstring From;
    std::wstring Upper;
    const std::wstring& Of(const std::wstring& Folder)
    {
        if (Folder != From) {
            From = Folder;
            Upper = UpperText(Folder);
        }
        return Upper;
    }
};

std::wstring CollapseMacrosAt(const std::wstring& Path, int Depth)
{
    if (Path.empty())
        return Path;
    if (StartsWithMacro(Path)) {
        const bool folds = Path.find(MacroBDS) != std::wstring::npos ||
                           Path.find(MacroBDSCOMMONDIR) != std::wstring::npos;
        if (!folds || Depth >= MaxCollapseDepth)
            return Path;
        const std::wstring expanded = ExpandMacros(Path);
        return expanded == Path ? Path : CollapseMacrosAt(expanded, Depth + 1);
    }
    // As ReplaceFirstText for each folder in turn, with the path upper-cased
    // once: every value of every list passes here, at each load and OK.
    std::wstring result = Path;
    std::wstring upper = UpperText(Path);
    const auto fold = [&](const std::wstring& Folder, TUpperFolder& Cache, const std::wstring& Macro) {
        if (StartsWithMacro(result) || Folder.empty() || Folder.size() > result.size())
            return;
        const std::size_t at = upper.find(Cache.Of(Folder));
        if (at == std::wstring::npos)
            return;
        result.replace(at, Folder.size(), Macro);
        upper.replace(at, Folder.size(), Macro); // the macros are upper case
    };
    thread_local TUpperFolder bin, root, programFiles;
    fold(StudioBinDir, bin, MacroBDSBIN);
    fold(StudioRootDir, root, MacroBDS);
    fold(ProgramFilesFolder, programFiles, MacroPROGRAMFILES);
    return result;
}

} // namespace

std::wstring ReplaceFirstText(const std::wstring& S, const std::wstring& Find,
                              const std::wstring& Replacement)
{
    if (Find.empty() || Find.size() > S.size())
        return S;
    // Upper-casing maps one code unit to one, so positions carry over.
    const std::size_t at = UpperText(S).find(UpperText(Find));
    if (at == std::wstring::npos)
        return S;
    std::wstring result = S;
    // The match is made on upper-cased copies, but the replacement on the original, so the rest of
    // the text keeps its case.
    result.replace(at, Find.size(), Replacement);
    return result;
}

std::wstring ExpandMacros(std::wstring_view Path)
{
    if (!StartsWithMacro(Path))
        return std::wstring(Path);
    std::wstring result = ReplaceFirstText(std::wstring(Path), MacroBDSBIN, StudioBinDir);
    if (StartsWithMacro(result))
        result = ReplaceFirstText(result, MacroBDS, StudioRootDir);
    if (StartsWithMacro(result))
        result = ReplaceFirstText(result, MacroPROGRAMFILES, ProgramFilesFolder);
    if (StartsWithMacro(result))
        result = ReplaceFirstText(result, MacroBDSCOMMONDIR, StudioCommonDir);
    return result;
}

std::wstring CollapseMacros(const std::wstring& Path)
{
    return CollapseMacrosAt(Path, 0);
}

TSharedText CollapseMacros(const TSharedText& Path)
{
    const std::wstring text = Path.str();
    std::wstring folded = CollapseMacrosAt(text, 0);
    return folded == text ? Path : TSharedText(folded);
}

std::wstring FoldIdeMacros(const std::wstring& Path)
{
    // The deepest folder the path lies in decides: the Bin folder is below
    // the root, and the common folder may be too.
    const std::wstring* macro = nullptr;
    std::size_t folded = 0;
    for (const auto& [folder, name] : {std::pair{&StudioBinDir, &MacroBDSBIN}, std::pair{&StudioRootDir, &MacroBDS},
                                       std::pair{&StudioCommonDir, &MacroBDSCOMMONDIR}}) {
        // Only a whole folder at the start: "C:\Studio2" is not below "C:\Studio".
        const std::size_t length = folder->size();
        if (length > folded && Path.size() > length && Path[length] == L'\\' &&
            UpperText(Path.substr(0, length)) == UpperText(*folder)) {
            macro = name;
            folded = length;
        }
    }
    return macro ? *macro + Path.substr(folded) : Path;
}

std::wstring GetShownFileName(std::wstring_view FileName, bool ExpandFileNames)
{
    if (FileName.empty())
        return {};
    if (ExpandFileNames)
        return ExpandMacros(FileName);
    std::wstring name(FileName);
    std::wstring shown = ReplaceFirstText(name, StudioCommonDir, MacroBDSCOMMONDIR);
    return StartsWithMacro(shown) ? shown : name;
}

std::wstring GetShownFileName(const TPlugin* Plugin)
{
    if (Plugin == nullptr)
        return {};
    return GetShownFileName(Plugin->FileName, OptionExpandFileNames());
}

std::wstring NormalizePersonality(const std::wstring& Name)
{
    if (SameAsciiText(Name, L"Delphi"))
        return L"Delphi";
    if (SameAsciiText(Name, L"CBuilder"))
        return L"CBuilder";
    return Name;
}

std::wstring PersonalityCaption(std::wstring_view Name)
{
    return Name == L"CBuilder" ? L"C++Builder" : std::wstring(Name);
}

// A name within a personality, both lower-cased as the registry compares
// them, into Text (a buffer used again and again, so that looking a name
// up costs no allocation).
std::wstring_view PersonalName(std::wstring_view Personality, std::wstring_view Name, std::wstring& Text)
{
    Text.assign(Personality).append(1, L'\0').append(Name);
    if (!Text.empty())
        CharLowerBuffW(Text.data(), static_cast<DWORD>(Text.size()));
    return Text;
}

std::wstring PersonalName(std::wstring_view Personality, std::wstring_view Name)
{
    std::wstring text;
    PersonalName(Personality, Name, text);
    return text;
}

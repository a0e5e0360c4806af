#pragma once
// File names are held with the IDE's path macros "$(BDS)", "$(BDSBIN)",
// "$(BDSCOMMONDIR)" and "$(PROGRAMFILES)" folded in where possible and
// expanded again when a real path is needed. The functions read the IDE
// environment (startup/unitStudio.h) and the Program Files folder
// (common/unitUtils.h), all held without trailing delimiter.
#include "common/unitTypes.h"

#include <string>
#include <string_view>

// Replaces the first occurrence of Find in S, compared without regard to
// case, by Replacement. An empty Find replaces nothing.
std::wstring ReplaceFirstText(const std::wstring& S, const std::wstring& Find,
                              const std::wstring& Replacement);

std::wstring ExpandMacros(std::wstring_view Path);
std::wstring CollapseMacros(const std::wstring& Path);
// The same text where nothing folds, so that it stays shared.
TSharedText CollapseMacros(const TSharedText& Path);
// A full path as the IDE writes one into its lists: "$(BDSBIN)", "$(BDS)"
// or "$(BDSCOMMONDIR)" folded in where it lies below one, else unchanged.
std::wstring FoldIdeMacros(const std::wstring& Path);

// The text of the "File Name" column, of copied file names and of the sort's
// second key; follows the option ExpandFileNames.
std::wstring GetShownFileName(const TPlugin* Plugin);
// The same for a file name and an explicit ExpandFileNames value.
std::wstring GetShownFileName(std::wstring_view FileName, bool ExpandFileNames);

// "Delphi" and "CBuilder" in any ASCII case become exactly those; any other
// personality name stays as it is.
std::wstring NormalizePersonality(const std::wstring& Name);
// "C++Builder" for "CBuilder", otherwise the name itself.
std::wstring PersonalityCaption(std::wstring_view Name);

// A name within a personality, both lower-cased as the registry compares
// them; the first form into Text (a buffer used again and again, so that
// looking a name up costs no allocation).
std::wstring_view PersonalName(std::wstring_view Personality, std::wstring_view Name, std::wstring& Text);
std::wstring PersonalName(std::wstring_view Personality, std::wstring_view Name);

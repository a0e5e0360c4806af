#pragma once
// The words of the add-in check's findings: the 8-bit names that modules
// and package information hold, as text; the dependencies a line names;
// and the IDE a package suffix stands for.
#include <string>
#include <utility>
#include <vector>

// Names are plain 8-bit strings: UTF-8, else the ANSI code page. They
// compare without regard to the case of ASCII letters, as the loader's do.
std::wstring NameText(const std::string& Name);
std::string LowerAscii(std::string Text);

// The names from an entry's import down to the module in question.
using TImportChain = std::vector<std::string>;
// "c.bpl, which needs d.bpl"
std::wstring ChainText(const TImportChain& Chain);
// Direct names first, then those reached through one module together:
// "a.bpl, b.bpl; c.bpl, which needs d.bpl, e.bpl".
std::wstring ChainsText(const std::vector<TImportChain>& Chains);

// "rtl260.bpl" is "rtl" and "260"; empty for a name that is no package's.
std::pair<std::string, std::string> SplitPackageVersion(const std::string& LowerName);
// The IDE whose packages carry these digits ("150": "Delphi XE"); empty
// for digits no IDE used.
std::wstring IdeOfPackageSuffix(const std::string& Digits);

// A dependency that only a later entry of the IDE's load order provides.
struct TLaterModule {
    TImportChain Chain;
    std::wstring Path;
};
// "needs a.bpl, b.bpl: not found; needs z.bpl, which the IDE loads only later (C:\Lib\z.bpl)"
std::wstring MissingDependencyText(const std::vector<TImportChain>& Missing, const std::vector<TLaterModule>& Later);

// A dependency found only in another version, and this IDE's file of it.
struct TOtherVersion {
    TImportChain Chain;
    std::wstring IdeFile;
};
// "Built for Delphi XE (rtl150.bpl, vcl150.bpl); this IDE is 10.3 (rtl260.bpl)"
std::wstring OtherVersionText(const std::vector<TOtherVersion>& Others);

// A unit that a package loaded before also contains (its file name).
struct TUnitClash {
    std::string Unit;
    std::wstring Owner;
};
// "Contains units A, B, which x.bpl also contains; unit C, which y.bpl also contains"
std::wstring DuplicateUnitText(const std::vector<TUnitClash>& Clashes);

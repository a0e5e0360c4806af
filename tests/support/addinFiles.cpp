#include "support/addinFiles.h"

#include <shlobj.h>

#include <cstring>

namespace testsupport {

standin::RealModule StandInPackage(const std::wstring& File, std::vector<std::string> Imports)
{
    standin::RealModule module;
    module.File = File;
    module.Imports = std::move(Imports);
    const std::wstring stem = File.substr(0, File.find(L'.'));
    module.Units = {{std::string(stem.begin(), stem.end())}};
    module.Requires = {"rtl260.bpl"};
    module.Description = u"Stand-in " + std::u16string(File.begin(), File.end());
    return module;
}

standin::RealModule StandInExpert(const std::wstring& File)
{
    standin::RealModule module;
    module.File = File;
    module.Flags = standin::RealKindLibrary | standin::RealForDelphi;
    module.Imports = {"rtl260.bpl", "kernel32.dll"};
    module.Exports = {"INITWIZARD0001"};
    module.Units = {{"Main", standin::RealUnitMain}};
    return module;
}

bool WriteModule(const std::wstring& Path, const standin::RealModule& Module)
{
    return standin::WriteModuleFile(Path, standin::RealPeModule(Module));
}

bool WriteAddinFiles(const std::wstring& BinDir, const std::wstring& Folder)
{
    for (const standin::RealModule& module : standin::RealBinModules())
        if (!WriteModule(BinDir + L"\\" + module.File, module))
            return false;
    standin::RealModule wide = StandInPackage(L"Acme64.bpl", {"kernel32.dll"});
    wide.X86 = false;
    const std::wstring in = Folder + L"\\";
    return WriteModule(in + L"AcmeNew260.bpl", StandInPackage(L"AcmeNew260.bpl", {"rtl260.bpl"})) &&
           WriteModule(in + L"AcmeLost260.bpl",
                       StandInPackage(L"AcmeLost260.bpl", {"rtl260.bpl", "acmegone260.bpl"})) &&
           WriteModule(in + L"AcmeWizard.dll", StandInExpert(L"AcmeWizard.dll")) &&
           WriteModule(in + L"Acme64.bpl", wide);
}

HDROP MakeDrop(const std::vector<std::wstring>& Names)
{
    std::wstring list;
    for (const std::wstring& name : Names)
        list += name + L'\0';
    list += L'\0';
    const SIZE_T size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    std::memcpy(reinterpret_cast<BYTE*>(files) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

} // namespace testsupport

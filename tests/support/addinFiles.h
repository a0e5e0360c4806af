#pragma once
// The files the tests of adding add-ins offer, made from the stand-in's
// description of real modules, and a drop of files as the shell hands it.
#include "standin/layout.h"
#include "standin/layout/realModules.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace testsupport {

// A package of one unit named after the file that requires rtl260.bpl and
// imports Imports.
standin::RealModule StandInPackage(const std::wstring& File, std::vector<std::string> Imports);
// An expert built with Delphi, with the entry point 10.3 calls.
standin::RealModule StandInExpert(const std::wstring& File);
bool WriteModule(const std::wstring& Path, const standin::RealModule& Module);
// The IDE's own modules in BinDir; in Folder a package that loads
// ("AcmeNew260.bpl"), one that needs a package nobody has
// ("AcmeLost260.bpl"), an expert ("AcmeWizard.dll") and a 64-bit package
// ("Acme64.bpl"). False when one could not be written.
bool WriteAddinFiles(const std::wstring& BinDir, const std::wstring& Folder);

// A drop handle as the shell makes it: DROPFILES and the names, each
// zero-terminated, with a final zero. The receiver frees it (DragFinish).
HDROP MakeDrop(const std::vector<std::wstring>& Names);

} // namespace testsupport

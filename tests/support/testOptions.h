#pragma once
// The program's options object for tests of code that reads `Options`: the
// stored settings values are cleared, a fresh TOptions is created and saved
// once (so VersionChanged is false, as after the first save of a run) and
// installed as the global. On destruction the previous global comes back and
// the values are cleared again.
#include "settings/unitOptions.h"

#include <memory>
#include <string>

namespace testsupport {

class TTestOptions {
public:
    TTestOptions();
    ~TTestOptions();
    TTestOptions(const TTestOptions&) = delete;
    TTestOptions& operator=(const TTestOptions&) = delete;

    TOptions& Get() { return *FOptions; }
    // Replaces the object by a new one loaded from what is stored, as at the
    // next program start; with ForgetVersion the stored version is removed
    // first, as after an update of the program.
    void Restart(bool ForgetVersion);

private:
    TOptions* FPrevious;
    std::unique_ptr<TOptions> FOptions;
};

// Removes one value of the program's settings key; nothing when it is absent.
void DeleteSettingsValue(const std::wstring& Name);
// Removes the program's own settings values (not "Startup" nor "Tools").
void ClearOptionsValues();

} // namespace testsupport

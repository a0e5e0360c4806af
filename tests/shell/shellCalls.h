#pragma once
// Stand-ins for the shell calls that show property sheets and Explorer
// windows: each call is written to one log, with the paths behind the item
// lists and data objects it was given, so that a test sees exactly what the
// shell would have shown, and in which order, beside the boxes shown.
#include "shell/unitShellCalls.h"

#include <ostream>
#include <string>
#include <vector>

namespace shelltest {

struct TShellCall {
    std::wstring Kind; // "properties", "multi", "explorer" or "box"
    std::wstring Folder; // explorer: the folder opened; box: the box's text
    std::vector<std::wstring> Paths; // the files shown or selected
    bool Standard = true; // no owner window, no page, flags 0, SHOP_FILEPATH

    bool operator==(const TShellCall&) const = default;
};
void PrintTo(const TShellCall& Call, std::ostream* Out);

// Puts the stand-ins into ShellCalls for the lifetime of the object and
// collects their calls; WithMultiFile false plays a shell without
// "SHMultiFileProperties".
class TShellRecorder {
public:
    explicit TShellRecorder(bool WithMultiFile = true);
    TShellRecorder(const TShellRecorder&) = delete;
    TShellRecorder& operator=(const TShellRecorder&) = delete;
    ~TShellRecorder();

    const std::vector<TShellCall>& Calls() const;
    // Adds a box to the same log (from a box answerer's OnShow).
    void AddBox(const std::wstring& Text);

private:
    TShellCalls FSaved;
};

} // namespace shelltest

#pragma once
// The system's open and save dialogs, and the clipboard.
#include <windows.h>
#include <commdlg.h>

#include <string>
#include <vector>

class TOpenDialog {
public:
    virtual ~TOpenDialog() = default;

    // "Plugin List (*.vorpl)|*.vorpl|All Files (*.*)|*.*"
    std::wstring Filter;
    int FilterIndex = 1;
    std::wstring DefaultExt; // without the dot
    std::wstring InitialDir;
    std::wstring FileName;   // in: preset name; out: the chosen file (the first, with several)
    // Out: every file chosen, with its folder (OFN_ALLOWMULTISELECT lets
    // the user choose several).
    std::vector<std::wstring> Files;
    std::wstring Title;
    // OFN_* flags; OFN_EXPLORER is always added.
    DWORD Options = OFN_HIDEREADONLY | OFN_ENABLESIZING;

    // Shows the dialog owned by Owner; true when the user confirmed.
    bool Execute(HWND Owner);

protected:
    virtual BOOL Run(OPENFILENAMEW& Dialog);
};

class TSaveDialog : public TOpenDialog {
protected:
    BOOL Run(OPENFILENAMEW& Dialog) override;
};

// "A|B|C|D" as the dialog wants it: "A\0B\0C\0D\0\0".
std::wstring DialogFilter(const std::wstring& Filter);

// Unicode text on the clipboard. Both fail when the clipboard stays locked.
bool SetClipboardText(const std::wstring& Text);
bool GetClipboardText(std::wstring& Text);

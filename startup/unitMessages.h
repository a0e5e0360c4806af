#pragma once
// The program's message boxes: every question, error and notice the user
// sees goes through these, all captioned "D10.3 Vorlane" and centred over the
// active window of the program.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/unitIdentity.h"


// Shows Text with the given MessageBoxW flags; answers the button pressed.
int ShowMessageBox(const std::wstring& Text, UINT Flags);

// Where the texts go instead of a box while the program runs without a
// window (its command-line commands): the sink gets every text a box would
// show and answers the button that stands for declining. Empty: boxes.
using TMessageSink = std::function<int(const std::wstring& Text, UINT Flags)>;
extern TMessageSink MessageSink;
// Text, an empty line, Details ending with a period.
void ShowDetailedMessage(const std::wstring& Text, const std::wstring& Details, UINT Flags);
// Text and the system's text for the calling thread's last error.
void ShowLastError(const std::wstring& Text, UINT Flags);
void ShowInformation(const std::wstring& Text, const std::wstring& Details);
void ShowFileNotFound(const std::wstring& Text, UINT Flags);
// Yes/No question; true on Yes.
bool Confirm(const std::wstring& Text);

// The text a detailed message shows (also used by the tests).
std::wstring FormatDetailedMessage(const std::wstring& Text, const std::wstring& Details);
// The system's message text for an error code, without trailing line breaks.
std::wstring SystemErrorText(DWORD errorCode);

// Reports of missing things (callers pass non-empty lists).
void ShowFilesNotFound(const std::vector<std::wstring>& FileNames);
void ShowKeyNotFound(const std::wstring& Key);
void ShowKeysNotFound(const std::vector<std::wstring>& Keys);

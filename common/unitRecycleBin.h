#pragma once
// Deleting a file so that the user can take it back: it goes to the Recycle
// Bin, without the shell's own questions or progress.
#include <string>

// True when the file is gone from its folder (or was not there).
bool MoveToRecycleBin(const std::wstring& FileName);

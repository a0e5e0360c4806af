#pragma once
// The tip texts of the tools that other processes' tooltip windows show on a
// visible window (Wine's tray window), read through the owner's memory.
#include <string>
#include <vector>

namespace traytest {

std::vector<std::wstring> ForeignTooltipTexts();

} // namespace traytest

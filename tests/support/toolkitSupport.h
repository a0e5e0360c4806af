#pragma once
// GUI tests: the common controls 6 the program gets from its manifest, and
// message pumping.
#include <windows.h>

namespace testsupport {

// Activates common controls 6 for this thread (once per process) and
// initialises the toolkit's application object.
void InitToolkit();

// Handles every pending message through the toolkit's message handling.
void Pump();

// Sends a left click (down and up) at a client point of a window.
void ClickAt(HWND Wnd, POINT Point);

} // namespace testsupport

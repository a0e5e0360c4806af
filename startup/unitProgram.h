#pragma once

// The main block: unit initialisation in order, the start gates, then the
// main window and the message loop. Returns the process exit code.
int VorlaneMain();

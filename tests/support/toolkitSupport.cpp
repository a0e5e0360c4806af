/*
 * Prepares a test process for GUI work and drives its windows. A manifest written to the temp
 * folder becomes the active activation context, and the toolkit's application object is
 * initialised after it; clicks and pumping then act on windows made under that context.
 */
#include "support/toolkitSupport.h"

#include <fstream>
#include <string>

#include "toolkit/tkApplication.h"

namespace testsupport {

namespace {

const char* const Manifest = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
        processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
</assembly>
)";

void ActivateCommonControls6()
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    std::wstring path = std::wstring(folder) + L"vorlane-tests-comctl6.manifest";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // CreateActCtxW reads it.
    std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << Manifest;
    ACTCTXW context{};
    context.cbSize = sizeof(context);
    context.lpSource = path.c_str();
    HANDLE handle = CreateActCtxW(&context);
    ULONG_PTR cookie = 0;
    // Kept active for the whole process, as a manifest would be.
    if (handle != INVALID_HANDLE_VALUE)
        ActivateActCtx(handle, &cookie);
}

} // namespace

void InitToolkit()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ActivateCommonControls6();
    Application.Initialize();
}

void Pump()
{
    Application.ProcessMessages();
}

void ClickAt(HWND Wnd, POINT Point)
{
    // X goes in the low word and Y in the high word: point (5, 20) becomes 0x00140005.
    LPARAM position = MAKELPARAM(Point.x, Point.y);
    SendMessageW(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, position);
    SendMessageW(Wnd, WM_LBUTTONUP, 0, position);
}

} // namespace testsupport

#include "ui/formSplash.h"

#include <vssym32.h>

#include <cstdio>

#include "common/unitSystemDlls.h"
#include "common/unitUtils.h"
#include "startup/unitProgram.h"
#include "startup/unitStartup.h"
#include "toolkit/tkGraphics.h"
#include "ui/formMain.h"

namespace {

// Each step of the splash screen stays long enough to be read.
constexpr DWORD SplashPauseMs = 100;
constexpr int TooltipPart = 1; // TTP_STANDARD
constexpr int TooltipState = 0;

// Owns the only splash form; null means none is shown, and SplashStatus then returns at once
// without pausing.
TFormPtr<TSplashForm> Splash;

std::wstring VersionText()
{
    TFileVersion version; // stays 0.0.0.0 without a version resource
    GetFileVersion(OwnFileName(), version);
    wchar_t text[64];
    // MajorHi 10, MajorLo 3 and MinorLo 7 give "Version 10.3 (Build 7)". Three numbers of at most
    // 11 characters, 18 fixed ones and the null make 52, which fits in 64.
    swprintf(text, 64, L"Version %d.%d (Build %d)", version.MajorHi, version.MajorLo, version.MinorLo);
    return text;
}

// A memory picture of the window's size, copied to the window in one step.
class TPaintBuffer {
public:
    // The bitmap is made from Target, because a new memory DC holds a monochrome bitmap and would
    // yield another. The initialisers rely on the order of the fields: FDC, FBitmap, FOldBitmap.
    TPaintBuffer(HDC Target, int Width, int Height)
        : FTarget(Target), FWidth(Width), FHeight(Height), FDC(CreateCompatibleDC(Target)),
          FBitmap(CreateCompatibleBitmap(Target, Width, Height)), FOldBitmap(SelectObject(FDC, FBitmap.Get()))
    {
    }
    TPaintBuffer(const TPaintBuffer&) = delete;
    TPaintBuffer& operator=(const TPaintBuffer&) = delete;
    ~TPaintBuffer()
    {
        // FBitmap is freed after this body, and GDI does not delete a bitmap that is still
        // selected into a DC.
        SelectObject(FDC, FOldBitmap);
        DeleteDC(FDC);
    }
    HDC DC() const { return FDC; }
    void CopyToTarget() const { BitBlt(FTarget, 0, 0, FWidth, FHeight, FDC, 0, 0, SRCCOPY); }

private:
    HDC FTarget;
    int FWidth;
    int FHeight;
    HDC FDC;
    TOwnedBitmap FBitmap;
    HGDIOBJ FOldBitmap;
};

} // namespace

TSplashForm::TSplashForm()
    : TForm(nullptr, {.WindowClassName = L"TSplashForm",
                      .Position = poScreenCenter,
                      .DesignClientWidth = 300,
                      .DesignClientHeight = 100})
{
    OnCreate = [this](TComponent*) { FormCreate(); };
    OnShow = [this](TComponent*) { FormShow(); };
    OnDestroy = [this](TComponent*) { FormDestroy(); };
}

void TSplashForm::CreateParams(TCreateParams& Params)
{
    TForm::CreateParams(Params);
    // No border; the children are painted over the form's own picture.
    Params.Style = WS_POPUP;
    // Both styles are replaced outright, so WS_CLIPCHILDREN is not set either and the form's
    // picture is drawn beneath the labels too.
    Params.ExStyle = 0;
}

bool TSplashForm::CreateWnd()
{
    if (!TForm::CreateWnd())
        return false;
    // Saved bits: the screen under it comes back without a repaint.
    ULONG_PTR style = GetClassLongPtrW(Handle(), GCL_STYLE) | CS_SAVEBITS;
    // The style belongs to the window class, so its present bits are kept and the shadow is added
    // only if the user's system setting asks for it.
    BOOL shadow = FALSE;
    if (SystemParametersInfoW(SPI_GETDROPSHADOW, 0, &shadow, 0) && shadow)
        style |= CS_DROPSHADOW;
    SetClassLongPtrW(Handle(), GCL_STYLE, static_cast<LONG_PTR>(style));
    return true;
}

void TSplashForm::FormCreate()
{
    FIcon.Reset(static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, Scale(32), Scale(32), LR_DEFAULTCOLOR)));
    SetSystemFont(Font);
    FBoldFont.Reset(CreateBoldFont(Font.Handle()));
    if (FBoldFont) {
        SendMessageW(lblProduct.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(FBoldFont.Get()), TRUE);
        lblProduct.AdjustSize();
    }
    lblVersion.SetCaption(VersionText());
    if (IsWinVistaOrLater() && SystemDlls::IsThemeActive() && SystemDlls::IsAppThemed())
        FTheme = SystemDlls::OpenThemeData(Handle(), L"tooltip");
}

void TSplashForm::FormShow()
{
    if (!FTheme || !SystemDlls::IsThemeBackgroundPartiallyTransparent(FTheme, TooltipPart, TooltipState))
        return;
    RECT client{};
    GetClientRect(Handle(), &client);
    HRGN region = nullptr;
    // The window takes the tooltip's outline; the system owns the region then.
    if (SUCCEEDED(SystemDlls::GetThemeBackgroundRegion(FTheme, nullptr, TooltipPart, TooltipState, &client, &region)) && region)
        if (!SetWindowRgn(Handle(), region, TRUE))
            DeleteObject(region);
}

void TSplashForm::FormDestroy()
{
    if (FTheme) {
        SystemDlls::CloseThemeData(FTheme);
        FTheme = nullptr;
    }
}

void TSplashForm::SetStatus(const std::wstring& Text)
{
    lblStatus.SetCaption(L"Loading " + Text + L"...");
    // The labels are transparent: the form repaints under the new text first.
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TSplashForm::Paint(HDC DC)
{
    RECT client{};
    GetClientRect(Handle(), &client);
    TPaintBuffer buffer(DC, client.right, client.bottom);
    COLORREF color = GetSysColor(COLOR_BTNFACE);
    COLORREF themeColor = 0;
    if (FTheme && SUCCEEDED(SystemDlls::GetThemeColor(FTheme, TooltipPart, TooltipState, TMT_EDGEDKSHADOWCOLOR, &themeColor)))
        color = themeColor;
    {
        TOwnedBrush brush(CreateSolidBrush(color));
        const HGDIOBJ oldBrush = SelectObject(buffer.DC(), brush.Get());
        PatBlt(buffer.DC(), 0, 0, client.right, client.bottom, PATCOPY);
        SelectObject(buffer.DC(), oldBrush);
    }
    if (FTheme)
        SystemDlls::DrawThemeBackground(FTheme, buffer.DC(), TooltipPart, TooltipState, &client, nullptr);
    else
        DrawEdge(buffer.DC(), &client, BDR_RAISEDINNER, BF_RECT);
    if (FIcon)
        DrawIconEx(buffer.DC(), Scale(20), Scale(18), FIcon, Scale(32), Scale(32), 0, nullptr, DI_NORMAL);
    buffer.CopyToTarget();
}

LRESULT TSplashForm::LabelColor(HDC DC)
{
    SetBkMode(DC, TRANSPARENT);
    SetTextColor(DC, GetSysColor(FTheme ? COLOR_INFOTEXT : COLOR_BTNTEXT));
    // A null brush leaves the label's background unpainted, so old text would remain under new
    // text; SetStatus redraws the whole form for that reason. A stock object need not be deleted.
    return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

LRESULT TSplashForm::WndProc(UINT Msg, WPARAM wParam, LPARAM lParam)
{
    switch (Msg) {
    case WM_ERASEBKGND:
        // Painted whole, from the buffer.
        return 1;
    case WM_PAINT: {
        // A DC passed in wParam is drawn on directly, without BeginPaint and EndPaint.
        if (wParam) {
            Paint(reinterpret_cast<HDC>(wParam));
            return 0;
        }
        PAINTSTRUCT paint{};
        // BeginPaint also validates the update region; without it Windows would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(Handle(), &paint);
        Paint(dc);
        EndPaint(Handle(), &paint);
        return 0;
    }
    case WM_CTLCOLORSTATIC:
        return LabelColor(reinterpret_cast<HDC>(wParam));
    }
    return TForm::WndProc(Msg, wParam, lParam);
}

TSplashForm* SplashForm()
{
    // The pointer is only lent and becomes invalid once HideSplash runs.
    return Splash.get();
}

void ShowSplash()
{
    if (StartupSettings.ShowSplashScreen == 0 || Splash)
        return;
    Splash = CreateForm<TSplashForm>();
    if (!Splash)
        return;
    Splash->Show();
    // Paints now, since the Sleep that follows would hold back a queued WM_PAINT.
    UpdateWindow(Splash->Handle());
    Sleep(SplashPauseMs);
}

void SplashStatus(const std::wstring& Text)
{
    if (!Splash)
        return;
    Splash->SetStatus(Text);
    // Each status line costs the start 100 ms, so ten of them add a second.
    Sleep(SplashPauseMs);
}

void HideSplash()
{
    Splash.reset();
}

void InstallSplashScreen()
{
    ProgramSteps.ShowSplashScreen = ShowSplash;
    MainFormHooks.HideSplash = HideSplash;
    MainFormHooks.SplashStatus = SplashStatus;
}

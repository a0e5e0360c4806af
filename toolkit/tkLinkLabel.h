#pragma once
// A label whose text may hold links (the common controls' "SysLink", text
// marked up with <a>...</a>), and an image control that shows an icon.
// Both carry a hint; the link label takes the keyboard focus, and Enter or
// Space on a focused link clicks it as the mouse does.
#include <windows.h>

#include <string>

#include "toolkit/tkControls.h"

struct TLinkLabelArgs {
    std::wstring Caption{}; // with <a>...</a> around the linked words
    TDesignBounds Bounds{};
    int Tag = 0;
    bool Visible = true;
    bool Enabled = true;
    bool TabStop = true;
    std::wstring Hint{};
};

class TLinkLabel : public TControl {
public:
    TLinkLabel(TWinControl* Parent, const TLinkLabelArgs& Args);

    // A click on a link, by the mouse or the keyboard.
    TNotifyEvent OnLinkClick;

    bool HandleNotify(NMHDR& Header, LRESULT& Result) override;

protected:
    void CreateParams(TControlParams& Params) override;
};

struct TImageArgs {
    TDesignBounds Bounds{};
    int Tag = 0;
    bool Visible = true;
    std::wstring Hint{};
    // The cursor over the image (IDC_HAND, ...); null: the arrow.
    LPCWSTR Cursor = nullptr;
};

// Shows one icon centred in its bounds; the icon is not owned.
class TImage : public TControl {
public:
    TImage(TWinControl* Parent, const TImageArgs& Args);

    void SetIcon(HICON Icon);
    HICON Icon() const { return FIcon; }

protected:
    void CreateParams(TControlParams& Params) override;
    void HandleCreated() override;
    LRESULT ControlProc(UINT Msg, WPARAM wParam, LPARAM lParam) override;

private:
    HICON FIcon = nullptr;
    LPCWSTR FCursor;
};

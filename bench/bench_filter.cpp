// Times type to filter in the real main window on a stand-in installation of
// 2,000 entries (or --entries N): each keystroke typed into the filter box,
// from the character until the list has been rebuilt and painted, for typing
// a text and deleting it again, in the groups' order and sorted by the File
// Name column. One frame at 60 Hz is 16.7 ms.
#include "benchInstallation.h"
#include "benchTiming.h"
#include "plugins/unitPlugins.h"
#include "settings/unitOptions.h"
#include "settings/unitSettingsKey.h"
#include "startup/unitStudio.h"
#include "toolkit/tkApplication.h"
#include "ui/formMain.h"

#include <windows.h>

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Median;
using bench::Seconds;

constexpr int Rounds = 5;
// Matches nearly every entry at first and narrows down to a few.
constexpr const wchar_t* Typed = L"scale package 01";

struct TKeystrokes {
    std::vector<double> Milliseconds; // the whole keystroke
    std::vector<double> Changes;      // the filter and the list's items, before the paint
    int FewestRows = 0;
    int MostRows = 0;
};

// One keystroke into the box: the character (or a Backspace), then the
// paint of everything it invalidated.
void Keystroke(TMainForm& Form, wchar_t Character, TKeystrokes& Keystrokes)
{
    const double start = Seconds();
    SendMessageW(Form.edtFilter.Handle(), WM_CHAR, Character, 1);
    const double changed = Seconds();
    RedrawWindow(Form.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Keystrokes.Milliseconds.push_back((Seconds() - start) * 1000.0);
    Keystrokes.Changes.push_back((changed - start) * 1000.0);
}

// Types the text and deletes it again, Rounds times.
TKeystrokes TypeAndDelete(TMainForm& Form)
{
    TKeystrokes keystrokes;
    keystrokes.FewestRows = Form.lstPlugins.Count();
    const std::wstring typed = Typed;
    for (int round = 0; round < Rounds; ++round) {
        for (wchar_t c : typed) {
            Keystroke(Form, c, keystrokes);
            keystrokes.FewestRows = std::min(keystrokes.FewestRows, Form.lstPlugins.Count());
        }
        for (std::size_t i = 0; i < typed.size(); ++i)
            Keystroke(Form, L'\b', keystrokes);
        keystrokes.MostRows = std::max(keystrokes.MostRows, Form.lstPlugins.Count());
        Application.ProcessMessages();
    }
    return keystrokes;
}

// What any keystroke that changes the list pays, whatever it changes: the
// list view's update bracket (WM_SETREDRAW off and on again) and the paint.
struct TFloor {
    std::vector<double> Brackets;
    std::vector<double> Paints;
};

TFloor EmptyBrackets(TMainForm& Form)
{
    TFloor floor;
    for (int round = 0; round < Rounds * 8; ++round) {
        const double start = Seconds();
        Form.lstPlugins.BeginUpdate();
        Form.lstPlugins.EndUpdate();
        const double bracket = Seconds();
        RedrawWindow(Form.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        floor.Brackets.push_back((bracket - start) * 1000.0);
        floor.Paints.push_back((Seconds() - bracket) * 1000.0);
    }
    return floor;
}

void Report(const char* Order, const TKeystrokes& Keystrokes)
{
    const double worst = *std::max_element(Keystrokes.Milliseconds.begin(), Keystrokes.Milliseconds.end());
    std::printf("  %-26s median %6.2f ms, worst %6.2f ms; before the paint median %6.2f ms  (%zu keystrokes, %d "
                "to %d rows)\n",
                Order, Median(Keystrokes.Milliseconds), worst, Median(Keystrokes.Changes),
                Keystrokes.Milliseconds.size(), Keystrokes.FewestRows, Keystrokes.MostRows);
}

void ClickHeader(TMainForm& Form, int Column)
{
    const HWND header = reinterpret_cast<HWND>(Form.lstPlugins.Perform(LVM_GETHEADER));
    RECT rect{};
    SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(Column), reinterpret_cast<LPARAM>(&rect));
    const LPARAM position = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, position);
    SendMessageW(header, WM_LBUTTONUP, 0, position);
    Application.ProcessMessages();
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    const int entries = bench::EntriesArgument(argc, argv);
    const auto installation = bench::LayOutInstallation(entries);
    if (!installation)
        return 1;
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\D101Vorlane");
    // The list's sort is kept between runs: each run starts in the groups' order.
    SHDeleteValueW(HKEY_CURRENT_USER, L"Software\\D101Vorlane", L"MoreOptions");
    InitStudio();
    InitializeApplication();

    auto form = CreateForm<TMainForm>();
    if (!form || !Plugins) {
        std::printf("The main window could not be created.\n");
        return 1;
    }
    form->Show();
    Application.ProcessMessages();
    form->edtFilter.SetFocus();

    std::printf("\nType to filter, %d entries listed; each keystroke until the list is rebuilt and painted,\n"
                "typing \"%ls\" and deleting it, %d rounds:\n",
                form->lstPlugins.Count(), Typed, Rounds);
    const TFloor floor = EmptyBrackets(*form);
    std::printf("  %-26s median %6.2f ms for the list's update bracket, %6.2f ms for the paint, nothing changed\n",
                "floor:", Median(floor.Brackets), Median(floor.Paints));
    Report("groups' order:", TypeAndDelete(*form));
    // File Name ascending: after each rebuild the items are sorted again.
    ClickHeader(*form, 1);
    form->edtFilter.SetFocus();
    Report("sorted by File Name:", TypeAndDelete(*form));
    std::fflush(stdout);

    form.reset();
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\D101Vorlane");
    // Nor does the next benchmark's start sort by the File Name column.
    SHDeleteValueW(HKEY_CURRENT_USER, L"Software\\D101Vorlane", L"MoreOptions");
    return 0;
}

#include "modalDriver.h"

#include "toolkit/tkApplication.h"

namespace toolstest {

namespace {
TModalDriver* Current = nullptr;
}

TModalDriver::TModalDriver()
{
    Current = this;
    FTimer = SetTimer(nullptr, 0, 20, &TModalDriver::TimerProc);
}

TModalDriver::~TModalDriver()
{
    if (FTimer)
        KillTimer(nullptr, FTimer);
    if (Current == this)
        Current = nullptr;
}

void TModalDriver::Then(std::function<bool(TForm&)> Accepts, std::function<void(TForm&)> Action)
{
    FSteps.push_back({std::move(Accepts), std::move(Action)});
}

bool TModalDriver::AllDone() const
{
    return FDone == static_cast<int>(FSteps.size());
}

void CALLBACK TModalDriver::TimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    if (Current)
        Current->Tick();
}

void TModalDriver::Tick()
{
    const std::vector<TForm*> forms = Application.Forms();
    for (TForm* form : forms) {
        if (!form->IsModal() || !form->HandleAllocated() || !IsWindowVisible(form->Handle()) ||
            !IsWindowEnabled(form->Handle()))
            continue;
        if (AllDone() || !FSteps[static_cast<std::size_t>(FDone)].Accepts(*form)) {
            CancelStray(*form);
            return;
        }
        // An action may open a modal form itself: the next step runs from
        // that form's own loop, so the step counts as done before it runs.
        const TStep step = FSteps[static_cast<std::size_t>(FDone)];
        ++FDone;
        FStraySince = 0;
        step.Action(*form);
        return;
    }
    FStraySince = 0;
}

void TModalDriver::CancelStray(TForm& Form)
{
    // A form no step waits for would wait for ever: a test that went wrong
    // fails on its checks instead of hanging.
    if (FStraySince == 0) {
        FStraySince = GetTickCount();
    } else if (GetTickCount() - FStraySince > StrayPatience) {
        ++FStray;
        FStraySince = 0;
        Form.ModalResult = mrCancel;
    }
}

} // namespace toolstest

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
    if (AllDone())
        return;
    // An action may open a modal form itself: the next step runs from that
    // form's own loop, so the step counts as done before its action runs.
    const TStep step = FSteps[static_cast<std::size_t>(FDone)];
    const std::vector<TForm*> forms = Application.Forms();
    for (TForm* form : forms) {
        if (!form->IsModal() || !form->HandleAllocated() || !IsWindowVisible(form->Handle()) ||
            !IsWindowEnabled(form->Handle()) || !step.Accepts(*form))
            continue;
        ++FDone;
        step.Action(*form);
        return;
    }
}

} // namespace toolstest

#pragma once
// Drives a modal form from inside its own message loop: once a form of the
// given kind is shown modally and enabled (no dialog of its own above it),
// the action runs on it, once, from a thread timer of the test's thread. A
// modal form that no step waits for is cancelled after a few seconds.
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/tkForms.h"

namespace toolstest {

class TModalDriver {
public:
    TModalDriver();
    ~TModalDriver();
    TModalDriver(const TModalDriver&) = delete;
    TModalDriver& operator=(const TModalDriver&) = delete;

    // Queues an action for the next modal form that Accepts; actions run in
    // the order queued.
    void Then(std::function<bool(TForm&)> Accepts, std::function<void(TForm&)> Action);
    template <class TKind>
    void When(std::function<void(TKind&)> Action)
    {
        Then([](TForm& Form) { return dynamic_cast<TKind*>(&Form) != nullptr; },
             [Action](TForm& Form) { Action(static_cast<TKind&>(Form)); });
    }
    // How many queued actions have run.
    int Done() const { return FDone; }
    bool AllDone() const;
    // Modal forms that no step waited for, cancelled after a while.
    int Stray() const { return FStray; }

private:
    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD);
    void Tick();
    void CancelStray(TForm& Form);

    static constexpr DWORD StrayPatience = 3000; // ms

    struct TStep {
        std::function<bool(TForm&)> Accepts;
        std::function<void(TForm&)> Action;
    };
    std::vector<TStep> FSteps;
    int FDone = 0;
    int FStray = 0;
    DWORD FStraySince = 0;
    UINT_PTR FTimer = 0;
};

} // namespace toolstest

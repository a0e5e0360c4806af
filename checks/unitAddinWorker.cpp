/*
 * Moves the add-in check off the calling thread: StartAddinCheck packs its input into one heap
 * job, RunAddinJob owns it and works through it, and the result goes back through the window's
 * message queue.
 */
#include "checks/unitAddinWorker.h"

#include <memory>

TAddinWorkerHooks AddinWorkerHooks;

namespace {

struct TAddinJob {
    HWND Window = nullptr;
    UINT Message = 0;
    std::vector<TAddinEntry> Entries;
    TModuleSearch Search;
    std::function<void()> BeforeCheck;
};

DWORD WINAPI RunAddinJob(LPVOID Parameter)
{
    const std::unique_ptr<TAddinJob> job(static_cast<TAddinJob*>(Parameter));
    if (job->BeforeCheck)
        job->BeforeCheck();
    auto result = std::make_unique<TAddinCheckResult>();
    result->Problems = TAddinCheck(std::move(job->Search), true).Check(job->Entries);
    // After a successful post the receiver may already have deleted the result, so it is only let
    // go here; a failed post leaves it to the unique_ptr.
    if (PostMessageW(job->Window, job->Message, 0, reinterpret_cast<LPARAM>(result.get())))
        result.release();
    return 0;
}

} // namespace

bool StartAddinCheck(HWND Window, UINT Message, std::vector<TAddinEntry> Entries, TModuleSearch Search)
{
    auto job = std::make_unique<TAddinJob>();
    job->Window = Window;
    job->Message = Message;
    job->Entries = std::move(Entries);
    // The records belong to the window's thread: the findings find them again by path.
    for (TAddinEntry& entry : job->Entries)
        entry.Plugin = nullptr;
    job->Search = std::move(Search);
    job->BeforeCheck = AddinWorkerHooks.BeforeCheck;
    const HANDLE thread = CreateThread(nullptr, 0, RunAddinJob, job.get(), 0, nullptr);
    if (!thread)
        return false;
    // The running thread owns the job from here and may have freed it already; a failed start
    // frees it on return.
    job.release();
    CloseHandle(thread);
    return true;
}

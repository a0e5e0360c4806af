// The files between the program and its copy running as administrator: a
// rejected plan or result (damaged in any way: CRC, signature, version,
// kind, action, status, a count or length past the remaining bytes, an
// embedded backup that is damaged or holds a user's key, bytes after the
// end) leaves what it was read into as it was; an accepted one is exactly
// what writing it back gives, byte for byte.
#include "backups/unitMachinePlanFormat.h"
#include "fuzzSupport.h"

namespace {

TMachinePlan SentinelPlan()
{
    TMachinePlan plan;
    plan.Fingerprint = 7;
    plan.Steps.push_back({msaDeleteValue, L"path", L"sub", L"name", L""});
    return plan;
}

TMachineResult SentinelResult()
{
    TMachineResult result;
    result.Status = mrsKeysChanged;
    result.Failed = {3};
    return result;
}

template <class T, class TRead, class TWrite>
void Check(const std::uint8_t* Data, std::size_t Size, T Sentinel, TRead Read, TWrite Write)
{
    T raw = Sentinel;
    if (!Read(Data, Size, raw))
        FUZZ_CHECK(raw == Sentinel);
    else
        FUZZ_CHECK(Write(raw) == TBytes(Data, Data + Size));

    const TBytes value = AsCheckedValue(Data, Size);
    T read = Sentinel;
    if (!Read(value.data(), value.size(), read))
        FUZZ_CHECK(read == Sentinel);
    else
        FUZZ_CHECK(Write(read) == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    Check(Data, Size, SentinelPlan(), ReadMachinePlan, WriteMachinePlan);
    Check(Data, Size, SentinelResult(), ReadMachineResult, WriteMachineResult);
    return 0;
}

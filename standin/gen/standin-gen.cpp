// Lays out (or removes) a stand-in installation of the IDE in the current
// Wine prefix; for the demo and for benchmarks.
#include "standin/layout.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Turns the command line into one InstallOptions and does a single job with it: lay out or, with
// --remove, take away. Parsing comes first and changes nothing, so a bad argument ends with the
// usage text and code 2 before a key or folder is touched. LayOut then fills a Layout, whose
// folders the optional add-in step needs; that step only writes files and hands back entries,
// which wmain registers. A failed job returns 1.
void Usage()
{
    std::fputws(
        L"usage: standin-gen [options]\n"
        L"  --root DIR          IDE root folder (default: <Program Files>\\Embarcadero\\Studio\\20.0)\n"
        L"  --third-party DIR   folder of the third-party add-ins\n"
        L"  --minimal           no plugin list entries (default: the realistic installation)\n"
        L"  --entries N         N generated extra entries (benchmarks)\n"
        L"  --tweaks            also the six files of the tweak catalogue (about 22 MB)\n"
        L"  --check-addins      also one module of each kind the add-in check finds, and modules\n"
        L"                      laid out as real packages and experts are, switched on\n"
        L"  --personalities P   delphi, bcb, both (default) or none (no Personalities key)\n"
        L"  --environment NAME  also the environment NAME (as bds.exe -rNAME), repeatable\n"
        L"  --no-key            no IDE key at all\n"
        L"  --no-rootdir        no \"RootDir\" value\n"
        L"  --no-bds            no Bin\\bds.exe\n"
        L"  --remove            remove what an earlier run laid out there\n",
        stderr);
}

// Sets all three flags from one word, so a later --personalities fully replaces an earlier one.
// "bcb" gives true, false, true in the order below. An unknown word, or "Delphi" with a capital,
// turns both personalities off and returns false, on which wmain stops.
bool ParsePersonalities(const std::wstring& value, standin::InstallOptions& options)
{
    options.PersonalitiesKey = value != L"none";
    options.Delphi = value == L"delphi" || value == L"both";
    options.CBuilder = value == L"bcb" || value == L"both";
    return value == L"none" || options.Delphi || options.CBuilder;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    standin::InstallOptions options;
    options.Realistic = true;
    bool remove = false;
    bool checkAddins = false;
    for (int index = 1; index < argc; ++index) {
        const std::wstring arg = argv[index];
        // An option that needs a value but stands last fails its own test and drops through to the
        // final else, which prints the usage.
        const bool hasValue = index + 1 < argc;
        if (arg == L"--root" && hasValue) options.RootDir = argv[++index];
        else if (arg == L"--third-party" && hasValue) options.ThirdPartyDir = argv[++index];
        else if (arg == L"--minimal") options.Realistic = false;
        else if (arg == L"--entries" && hasValue) options.ExtraEntries = std::wcstol(argv[++index], nullptr, 10);
        else if (arg == L"--tweaks") options.TweakFiles = true;
        else if (arg == L"--check-addins") checkAddins = true;
        else if (arg == L"--personalities" && hasValue) {
            if (!ParsePersonalities(argv[++index], options)) {
                Usage();
                return 2;
            }
        }
        else if (arg == L"--environment" && hasValue) options.Environments.push_back(argv[++index]);
        else if (arg == L"--no-key") options.StudioKey = false;
        else if (arg == L"--no-rootdir") options.RootDirValue = false;
        else if (arg == L"--no-bds") options.BdsExe = false;
        else if (arg == L"--remove") remove = true;
        else {
            Usage();
            return 2;
        }
    }
    standin::Layout layout;
    if (remove) {
        layout = standin::LayoutFor(options);
        // LayoutFor does not fill in the environments, and RemoveLayout deletes just those listed,
        // so --remove needs the same --environment names as the run that made them.
        layout.Environments = options.Environments;
        bool ok = standin::RemoveLayout(layout);
        std::fwprintf(stderr, ok ? L"Removed.\n" : L"Could not remove everything.\n");
        return ok ? 0 : 1;
    }
    // LayOut works out the folders before its first step that can fail, so the message can name
    // the root in either case.
    if (!standin::LayOut(options, layout)) {
        std::fwprintf(stderr, L"Lay-out failed (root %ls).\n", layout.RootDir.c_str());
        return 1;
    }
    if (checkAddins) {
        // Must follow LayOut, which clears an earlier third-party folder and with it these two
        // sub-folders. An empty list is how both calls report failure.
        const auto kinds = standin::LayOutCheckAddins(layout.BinDir, layout.ThirdPartyDir + L"\\Check");
        const auto real = standin::LayOutRealAddins(layout.BinDir, layout.ThirdPartyDir + L"\\Real");
        if (kinds.empty() || real.empty()) {
            std::fwprintf(stderr, L"The add-in check's modules could not be written.\n");
            return 1;
        }
        for (const auto* entries : {&kinds, &real})
            for (const standin::CheckAddin& entry : *entries)
                if (!standin::AddEntry(standin::Hive::User, entry.List, L"", entry.Name, entry.Data))
                    return 1;
    }
    // Both counts come from LayOut alone; what --check-addins added is not in them.
    std::fwprintf(stderr, L"Laid out %ls: %d entries, %d package files.\n",
                  layout.RootDir.c_str(), layout.Entries, layout.Files);
    return 0;
}

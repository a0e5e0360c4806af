// The yardstick for the program's start-up time: a top-level window with a
// report-style list view, filled with one row per entry of the IDE's plugin
// lists, read from the same keys, with the files found by listing each
// folder once (as the program does where a folder holds many of them), or,
// with "/each-file" on the command line, by one look-up of each file. It
// shares nothing with the program.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Joined with each list name in ReadLists and opened below both the user's and the machine's root;
// MacroFolders also reads RootDir from it.
constexpr const wchar_t* StudioKey = L"Software\\Embarcadero\\BDS\\20.0";
// Where the program parks the machine's lists; read as it does.
constexpr const wchar_t* ParkingKey = L"Software\\D101Vorlane";

// Per group of lists: switched off, switched on; experts last.
constexpr const wchar_t* ListKeyNames[3][2] = {
    {L"Disabled IDE Packages", L"Known IDE Packages"},
    {L"Disabled Packages", L"Known Packages"},
    {L"Disabled Experts", L"Experts"},
};

// One line of the list view. FileName stays as the registry has it, macros included; FindFiles
// expands a copy, so the window shows the unexpanded text.
struct TRow {
    std::wstring Description;
    std::wstring FileName;
};

// ---- The path macros -------------------------------------------------------

struct TMacroFolders {
    // Set once a read has been tried, whether or not it succeeded, so a failure is not retried for
    // each row.
    bool Read = false;
    // Kept without a trailing backslash, because the text after a macro brings its own.
    std::wstring Root, Bin, ProgramFiles, Common;
};

// Through shell32 only when a path names a folder macro, so that a list of
// plain paths does not load it.
std::wstring SpecialFolder(int Folder)
{
    using TGetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    // Looked up by name at run time: a direct call would make shell32 a load-time import and
    // charge its loading to every start.
    const HMODULE shell = LoadLibraryW(L"shell32.dll");
    const auto getFolderPath =
        shell ? reinterpret_cast<TGetFolderPath>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")))
              : nullptr;
    wchar_t path[MAX_PATH] = {};
    // A missing library, a missing export and a failed call all end as an empty string.
    if (!getFolderPath || FAILED(getFolderPath(nullptr, Folder, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return path;
}

std::wstring WithoutTrailingDelimiter(std::wstring Path)
{
    // Takes off every trailing backslash, not just one, so a drive root such as "C:\" becomes
    // "C:". An empty path passes through.
    while (!Path.empty() && Path.back() == L'\\')
        Path.pop_back();
    return Path;
}

// Fills the folders on the first call and hands out the same static object from then on.
// ExpandMacros holds references into it, which the static lifetime keeps valid. There is no
// locking; the program calls it from its one thread.
const TMacroFolders& MacroFolders()
{
    static TMacroFolders folders;
    if (folders.Read)
        return folders;
    folders.Read = true;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, StudioKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        wchar_t root[MAX_PATH] = {};
        // One character less than the buffer: registry strings may be stored without a terminator,
        // and the zeroed last element then ends the text. A longer value makes the query fail and
        // leaves Root empty.
        DWORD size = sizeof root - sizeof(wchar_t);
        if (RegQueryValueExW(key, L"RootDir", nullptr, nullptr, reinterpret_cast<BYTE*>(root), &size) ==
            ERROR_SUCCESS)
            folders.Root = WithoutTrailingDelimiter(root);
        RegCloseKey(key);
    }
    // Built from Root, so it has to come after the registry read.
    folders.Bin = folders.Root + L"\\Bin";
    folders.ProgramFiles = WithoutTrailingDelimiter(SpecialFolder(CSIDL_PROGRAM_FILES));
    folders.Common = WithoutTrailingDelimiter(SpecialFolder(CSIDL_COMMON_DOCUMENTS)) + L"\\RAD Studio\\20.0";
    return folders;
}

bool StartsWithText(const std::wstring& Text, const wchar_t* Prefix)
{
    const int length = lstrlenW(Prefix);
    // The length test comes first, since CompareStringW is told to read that many characters of
    // Text. The invariant locale keeps the result independent of the user's language, and the call
    // returns CSTR_EQUAL for a match, not a plain true.
    return int(Text.size()) >= length &&
           CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, Text.c_str(), length, Prefix, length) == CSTR_EQUAL;
}

// Replaces a macro at the very start of the path, ignoring case; one further in is left alone.
// With Root "C:\Studio", "$(BDS)\Lib\a.bpl" loses its first 6 characters and becomes
// "C:\Studio\Lib\a.bpl". An unknown macro comes back unchanged.
std::wstring ExpandMacros(const std::wstring& Path)
{
    // Plain paths leave here, before MacroFolders can touch the registry or load shell32.
    if (Path.empty() || Path.front() != L'$')
        return Path;
    const TMacroFolders& folders = MacroFolders();
    const struct {
        const wchar_t* Macro;
        // A reference, so building this table for each path copies no folder strings.
        const std::wstring& Folder;
    } macros[] = {{L"$(BDSBIN)", folders.Bin},
                  {L"$(BDSCOMMONDIR)", folders.Common},
                  {L"$(BDS)", folders.Root},
                  {L"$(PROGRAMFILES)", folders.ProgramFiles}};
    // The order of the table does not matter: each macro includes its closing parenthesis, so
    // "$(BDS)" cannot match the start of "$(BDSBIN)".
    for (const auto& macro : macros)
        if (StartsWithText(Path, macro.Macro))
            return macro.Folder + Path.substr(size_t(lstrlenW(macro.Macro)));
    return Path;
}

// ---- The lists -------------------------------------------------------------

void ReadValues(HKEY Key, bool Expert, std::vector<TRow>& Rows)
{
    // Asks for the largest name and data first, so that one pair of buffers serves all values of
    // the key.
    DWORD count = 0, longestName = 0, longestData = 0;
    if (RegQueryInfoKeyW(Key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    // The reported name length is in characters and leaves out the terminator, hence the one more;
    // the data length below is in bytes.
    std::vector<wchar_t> name(longestName + 1);
    std::vector<wchar_t> data(longestData / sizeof(wchar_t) + 1);
    for (DWORD index = 0; index < count; ++index) {
        // Both sizes are in-out arguments: the call overwrites them with what it stored, so they
        // are set afresh for each value.
        DWORD nameLength = DWORD(name.size());
        DWORD size = longestData;
        if (RegEnumValueW(Key, index, name.data(), &nameLength, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                          &size) != ERROR_SUCCESS)
            continue;
        // Ends the text even where the stored data has no terminator. If the longest data is 10
        // bytes, the buffer has 6 characters; a value of 10 bytes puts the zero at index 5, the
        // last one. The minimum keeps the index inside the buffer.
        data[std::min<size_t>(size / sizeof(wchar_t), data.size() - 1)] = L'\0';
        std::wstring valueName(name.data(), nameLength);
        std::wstring valueText(data.data());
        TRow row;
        // Packages have the file as the value's name and the description as its data; experts have
        // them the other way round.
        row.Description = Expert ? std::move(valueName) : std::move(valueText);
        row.FileName = Expert ? std::move(valueText) : std::move(valueName);
        Rows.push_back(std::move(row));
    }
}

// Adds the rows of the key's own values, then those of its direct subkeys, no deeper. A key that
// cannot be opened adds nothing.
void ReadKey(HKEY Root, const std::wstring& Path, bool Expert, std::vector<TRow>& Rows)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(Root, Path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    ReadValues(key, Expert, Rows);
    // Room for the longest key name the registry allows, 255 characters, and its terminator.
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = DWORD(std::size(name));
        // Running out of subkeys is reported as an error code too, which is the normal way out of
        // this loop.
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            ReadValues(sub, Expert, Rows);
            RegCloseKey(sub);
        }
    }
    RegCloseKey(key);
}

// Opens up to 18 lists: for each of the 3 groups 2 of the user's, then 2 of the machine's, each
// also in its parked place. An entry found in several lists gives several rows.
std::vector<TRow> ReadLists()
{
    std::vector<TRow> rows;
    const std::wstring studio = std::wstring(StudioKey) + L"\\";
    const std::wstring parking = std::wstring(ParkingKey) + L"\\";
    for (int group = 0; group < 3; ++group) {
        const bool expert = group == 2;
        for (const wchar_t* list : ListKeyNames[group])
            ReadKey(HKEY_CURRENT_USER, studio + list, expert, rows);
        for (const wchar_t* list : ListKeyNames[group]) {
            ReadKey(HKEY_LOCAL_MACHINE, studio + list, expert, rows);
            ReadKey(HKEY_LOCAL_MACHINE, parking + list, expert, rows);
        }
    }
    return rows;
}

// ---- The files ---------------------------------------------------------------

std::wstring LowerText(std::wstring Text)
{
    // CharLowerBuffW works in place on a counted length, so the text needs no terminator.
    if (!Text.empty())
        CharLowerBuffW(Text.data(), DWORD(Text.size()));
    return Text;
}

// Every file's existence: one look-up each, or each folder listed once
// (the names it holds, lower-cased), files without a folder asked for.
std::vector<bool> FindFiles(const std::vector<TRow>& Rows, bool EachFile)
{
    // Runs parallel to Rows: every pass of the loop adds exactly one result, and FillListView
    // relies on the matching index.
    std::vector<bool> found;
    found.reserve(Rows.size());
    std::unordered_map<std::wstring, std::unordered_set<std::wstring>> folders;
    for (const TRow& row : Rows) {
        const std::wstring path = ExpandMacros(row.FileName);
        const std::size_t delimiter = path.find_last_of(L'\\');
        if (EachFile || delimiter == std::wstring::npos) {
            found.push_back(GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES);
            continue;
        }
        // Lower-cased so that spellings differing only in case share one listing. "C:\Lib\A.bpl"
        // gives the folder "c:\lib", and "a.bpl" is then sought in its set.
        const std::wstring folder = LowerText(path.substr(0, delimiter));
        auto listed = folders.find(folder);
        if (listed == folders.end()) {
            // Entered before the search, so a folder that cannot be listed stays as an empty set:
            // its files count as not found and it is not tried again.
            listed = folders.emplace(folder, std::unordered_set<std::wstring>()).first;
            WIN32_FIND_DATAW data{};
            const HANDLE search = FindFirstFileW((path.substr(0, delimiter) + L"\\*").c_str(), &data);
            if (search != INVALID_HANDLE_VALUE) {
                do
                    listed->second.insert(LowerText(data.cFileName));
                while (FindNextFileW(search, &data));
                FindClose(search);
            }
        }
        found.push_back(listed->second.contains(LowerText(path.substr(delimiter + 1))));
    }
    return found;
}

// ---- The window --------------------------------------------------------------

constexpr const wchar_t* WindowClassName = L"BareStartWindow";

LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    switch (Message) {
    case WM_SIZE: {
        // The list view is the window's only child. There is none yet for messages that arrive
        // while the window itself is being created.
        const HWND list = GetWindow(Window, GW_CHILD);
        if (list)
            MoveWindow(list, 0, 0, LOWORD(LParam), HIWORD(LParam), TRUE);
        return 0;
    }
    case WM_DESTROY:
        // Makes GetMessageW return 0, which ends the loop in wWinMain.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(Window, Message, WParam, LParam);
}

HWND CreateListView(HWND Parent, HINSTANCE Instance)
{
    RECT client{};
    GetClientRect(Parent, &client);
    const HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT,
                                      0, 0, client.right, client.bottom, Parent, nullptr, Instance, nullptr);
    if (!list)
        return nullptr;
    const wchar_t* titles[] = {L"Description", L"File Name"};
    const int widths[] = {500, 240};
    for (int column = 0; column < 2; ++column) {
        LVCOLUMNW lvc{};
        lvc.mask = LVCF_TEXT | LVCF_WIDTH;
        lvc.cx = widths[column];
        lvc.pszText = const_cast<wchar_t*>(titles[column]);
        // Both columns must exist before FillListView sets the text of sub-item 1.
        SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(column), reinterpret_cast<LPARAM>(&lvc));
    }
    return list;
}

// Each item's data tells whether its file was found.
void FillListView(HWND List, const std::vector<TRow>& Rows, const std::vector<bool>& Found)
{
    // Painting is held back until all rows are in, so the control does not redraw for each
    // insertion.
    SendMessageW(List, WM_SETREDRAW, FALSE, 0);
    // Lets the control reserve room for all the items at once; it adds none itself.
    SendMessageW(List, LVM_SETITEMCOUNT, WPARAM(Rows.size()), 0);
    int index = 0;
    for (const TRow& row : Rows) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.lParam = Found[std::size_t(index)] ? 1 : 0;
        item.iItem = index++;
        item.pszText = const_cast<wchar_t*>(row.Description.c_str());
        const int inserted = int(SendMessageW(List, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        // A row that could not be inserted has no index to hang the file name on; the remaining
        // rows still go in.
        if (inserted < 0)
            continue;
        LVITEMW file{};
        file.iSubItem = 1;
        file.pszText = const_cast<wchar_t*>(row.FileName.c_str());
        SendMessageW(List, LVM_SETITEMTEXTW, WPARAM(inserted), reinterpret_cast<LPARAM>(&file));
    }
    SendMessageW(List, WM_SETREDRAW, TRUE, 0);
}

} // namespace

int WINAPI wWinMain(HINSTANCE Instance, HINSTANCE, PWSTR CommandLine, int Show)
{
    // Found anywhere in the command line, and case matters.
    const bool eachFile = CommandLine && std::wstring(CommandLine).find(L"/each-file") != std::wstring::npos;
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    // Registers the list view's class, without which CreateListView would fail.
    InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = Instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour stands in for a brush here as its index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = WindowClassName;
    if (!RegisterClassExW(&windowClass))
        return 1;
    const HWND window = CreateWindowExW(0, WindowClassName, L"Bare start", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                        CW_USEDEFAULT, 800, 525, nullptr, nullptr, Instance, nullptr);
    if (!window)
        return 1;
    const HWND list = CreateListView(window, Instance);
    if (!list)
        return 1;
    const std::vector<TRow> rows = ReadLists();
    const std::vector<bool> found = FindFiles(rows, eachFile);
    FillListView(list, rows, found);
    // Shown only after the list is filled, so the first paint already has the rows; UpdateWindow
    // then paints at once instead of waiting for the message loop.
    ShowWindow(window, Show);
    UpdateWindow(window);

    MSG message;
    // GetMessageW returns -1 on an error, so the test is for more than 0 and not merely for
    // non-zero.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return int(message.wParam);
}

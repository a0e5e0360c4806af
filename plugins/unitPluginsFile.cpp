// Plugin list files: the whole state of the three groups saved to and
// loaded from a ".vorpl" file (bytes in unitPluginListFormat.cpp).
#include "plugins/unitPlugins.h"

#include "common/unitHandles.h"
#include "common/unitText.h"
#include "settings/unitOptions.h"
#include "startup/unitMessages.h"

namespace {

constexpr const wchar_t* CorruptedFileText = L"This file is corrupted or has a wrong format.";

// The folder of a file, without trailing delimiter (a drive root keeps it).
std::wstring ExtractFileDir(const std::wstring& FileName)
{
    const std::size_t at = FileName.find_last_of(L"\\:");
    if (at == std::wstring::npos)
        return {};
    return ExcludeTrailingDelimiter(FileName.substr(0, at + 1));
}

// A file that is deleted again when its owner goes, unless kept. Deleting it
// leaves the last error alone: that still has to tell why a save failed.
class TTemporaryFile {
public:
    explicit TTemporaryFile(std::wstring Name) : FName(std::move(Name)) {}
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    ~TTemporaryFile()
    {
        if (FName.empty())
            return;
        const DWORD error = GetLastError();
        ::DeleteFileW(FName.c_str());
        SetLastError(error);
    }
    const std::wstring& Name() const { return FName; }
    void Keep() { FName.clear(); }

private:
    std::wstring FName;
};

// Writes Bytes to a new file in FileName's folder and only then puts it in
// FileName's place, in one step: a write that fails (a full disk, a device
// gone) leaves the old file as it was. False with the last error set.
bool ReplaceFileContents(const std::wstring& FileName, const TBytes& Bytes, const TWriteFile& Write)
{
    std::wstring folder = ExtractFileDir(FileName);
    if (folder.empty())
        folder = L".";
    wchar_t name[MAX_PATH] = {};
    if (!GetTempFileNameW(folder.c_str(), L"vpl", 0, name))
        return false;
    TTemporaryFile temporary(name);
    {
        const TOwnedFile file(CreateFileW(temporary.Name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file || !Write(file.Get(), Bytes.data(), static_cast<DWORD>(Bytes.size())) ||
            !FlushFileBuffers(file.Get()))
            return false;
    }
    if (!MoveFileExW(temporary.Name().c_str(), FileName.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return false;
    temporary.Keep();
    return true;
}

// False on a failed read (the last error tells why); Read says how much came.
bool ReadBytes(HANDLE File, void* Buffer, DWORD Size, DWORD& Read)
{
    Read = 0;
    return ReadFile(File, Buffer, Size, &Read, nullptr) != FALSE;
}

} // namespace

bool WriteWholeFile(HANDLE File, const void* Data, DWORD Size)
{
    DWORD written = 0;
    if (!WriteFile(File, Data, Size, &written, nullptr))
        return false;
    if (written == Size)
        return true;
    // A short write to a disk file only happens when the disk is full.
    SetLastError(ERROR_DISK_FULL);
    return false;
}

void ShowCorruptedFile(const std::wstring& FileName)
{
    ShowDetailedMessage(FileName, CorruptedFileText, MB_ICONERROR);
}

int TPluginGroup::SaveToStream(TMemoryStream& Stream) const
{
    int written = 0;
    for (const auto& plugin : FList) {
        if (plugin->Deleted)
            continue;
        TPluginListRecord record;
        record.GroupType = static_cast<std::uint8_t>(FGroupType);
        record.Enabled = plugin->Enabled;
        record.FileName = plugin->FileName;
        record.Description = plugin->Description;
        record.Personality = plugin->Personality;
        WritePluginListRecord(Stream, record);
        ++written;
    }
    return written;
}

void TPluginGroup::LoadFromStream(const TPluginListRecords& Records)
{
    Clear();
    std::vector<std::wstring_view> files;
    for (const TPluginListRecord& record : Records)
        if (record.GroupType == FGroupType)
            files.push_back(record.FileName);
    const std::vector<std::optional<TFoundFile>> found = FPlugins->Cache().LookUpFiles(files);
    // Taken as stored: no folding and no duplicate test.
    std::size_t index = 0;
    for (const TPluginListRecord& record : Records)
        if (record.GroupType == FGroupType)
            CreatePlugin(TSharedText(record.Personality), TSharedText(record.Description), TSharedText(record.FileName),
                         record.Enabled, HKEY_CURRENT_USER, rsStudio, record.Enabled, &found[index++]);
    Sort();
    UpdateView();
    FChanged = true;
    FPending = false;
    FDeleted = 0;
}

void TPlugins::SaveToFile(const std::wstring& FileName)
{
    TScreenCursor cursor(IDC_WAIT);
    TMemoryStream stream = NewPluginListStream();
    std::uint32_t count = 0;
    for (TPluginGroupType type : AllPluginGroupTypes)
        count += static_cast<std::uint32_t>(Groups(type).SaveToStream(stream));
    FinishPluginListStream(stream, count);

    const TWriteFile write = Hooks.WriteListFile ? Hooks.WriteListFile : TWriteFile(WriteWholeFile);
    if (!ReplaceFileContents(FileName, stream.Bytes(), write)) {
        ShowLastError(FileName, MB_ICONERROR);
        return;
    }
    FFileName = FileName;
    if (Hooks.UpdateCaption)
        Hooks.UpdateCaption();
    if (Options) {
        Options->SetRecentSavePath(ExtractFileDir(FileName));
        Options->RecentFile(FileName);
    }
}

bool TPlugins::LoadFromFile(const std::wstring& FileName)
{
    if (FLoading && Hooks.SplashStatus)
        Hooks.SplashStatus(BareFileName(FileName));
    TScreenCursor cursor(IDC_WAIT);
    const TOwnedFile file(CreateFileW(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        ShowLastError(FileName, MB_ICONERROR);
        return false;
    }
    SetLastError(NO_ERROR);
    const DWORD size = GetFileSize(file.Get(), nullptr);
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        ShowLastError(FileName, MB_ICONERROR);
        return false;
    }
    if (size < PluginListHeaderSize) {
        ShowCorruptedFile(FileName);
        return false;
    }
    std::uint8_t header[PluginListHeaderSize] = {};
    DWORD read = 0;
    if (!ReadBytes(file.Get(), header, sizeof header, read)) {
        ShowLastError(FileName, MB_ICONERROR);
        return false;
    }
    if (!IsPluginListHeader(header, read)) {
        ShowCorruptedFile(FileName);
        return false;
    }
    TBytes data(size);
    if (SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !ReadBytes(file.Get(), data.data(), size, read)) {
        ShowLastError(FileName, MB_ICONERROR);
        return false;
    }
    data.resize(read); // a file that shrank meanwhile fails its checksum
    // The whole file is checked before anything changes.
    TPluginListRecords records;
    if (!ParsePluginList(data.data(), data.size(), records)) {
        ShowCorruptedFile(FileName);
        return false;
    }
    {
        TUpdate update(*this);
        ClearListView();
        const TFolderListingsKept listings(Cache());
        for (TPluginGroupType type : AllPluginGroupTypes)
            Groups(type).LoadFromStream(records);
    }
    Cache().Release();
    FFileName = FileName;
    if (Options) {
        Options->RecentFile(FileName);
        Options->SetRecentOpenPath(ExtractFileDir(FileName));
    }
    if (Hooks.UpdateCaption)
        Hooks.UpdateCaption();
    if (Hooks.UpdateButtons)
        Hooks.UpdateButtons();
    if (Hooks.ResetSortSettings)
        Hooks.ResetSortSettings();
    return true;
}

/*
 * Builds the program's message texts and sends them through ShowMessageBox, which picks the sink
 * or the centred box. The helpers for errors, information and missing items first join a headline
 * and a reason into one text, while Confirm passes its question unchanged. Reasons from the system
 * are trimmed at the end by SystemErrorText, and the joining step adds a period where one is
 * lacking.
 */
#include "startup/unitMessages.h"

#include "startup/unitDialogs.h"

// While set, it replaces the box, and its return value counts as the button pressed, so Confirm is
// true only when it returns IDYES.
TMessageSink MessageSink;

namespace {
constexpr const wchar_t* FileNotFoundText = L"Cannot find the file specified.";
}

int ShowMessageBox(const std::wstring& Text, UINT Flags)
{
    if (MessageSink)
        return MessageSink(Text, Flags);
    return ShowCenteredMessageBox(Text, ProgramCaption, Flags);
}

std::wstring FormatDetailedMessage(const std::wstring& Text, const std::wstring& Details)
{
    std::wstring details = Details;
    // The empty test must come first, as back() needs a character; empty details become a lone
    // period.
    if (details.empty() || details.back() != L'.')
        details += L'.';
    return Text + L"\r\n\r\n" + details;
}

void ShowDetailedMessage(const std::wstring& Text, const std::wstring& Details, UINT Flags)
{
    ShowMessageBox(FormatDetailedMessage(Text, Details), Flags);
}

std::wstring SystemErrorText(DWORD errorCode)
{
    wchar_t* buffer = nullptr;
    // The system allocates the buffer and stores its address in the variable, hence the cast.
    // Inserts are ignored because no arguments are passed for placeholders such as %1.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, errorCode, 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                                  nullptr);
    std::wstring text;
    if (length && buffer)
        text.assign(buffer, length);
    if (buffer)
        LocalFree(buffer);
    // The system ends its texts with a line break, which would come before
    // the period the message adds.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text;
}

void ShowLastError(const std::wstring& Text, UINT Flags)
{
    // Read first: anything called on the way may change the last error.
    DWORD errorCode = GetLastError();
    ShowDetailedMessage(Text, SystemErrorText(errorCode), Flags);
}

void ShowInformation(const std::wstring& Text, const std::wstring& Details)
{
    ShowDetailedMessage(Text, Details, MB_ICONINFORMATION);
}

void ShowFileNotFound(const std::wstring& Text, UINT Flags)
{
    ShowDetailedMessage(Text, FileNotFoundText, Flags);
}

bool Confirm(const std::wstring& Text)
{
    return ShowMessageBox(Text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

namespace {

// Puts each name on its own line; only a count of exactly one takes the singular wording.
void ShowNotFound(const std::vector<std::wstring>& names, const wchar_t* single,
                  const wchar_t* several)
{
    std::wstring text;
    for (const std::wstring& name : names) {
        if (!text.empty())
            text += L"\r\n";
        text += name;
    }
    ShowDetailedMessage(text, names.size() == 1 ? single : several, MB_ICONINFORMATION);
}

} // namespace

void ShowFilesNotFound(const std::vector<std::wstring>& FileNames)
{
    ShowNotFound(FileNames, L"Cannot find the file specified.", L"Cannot find the files specified.");
}

void ShowKeyNotFound(const std::wstring& Key)
{
    ShowInformation(Key, L"Cannot find the key specified.");
}

void ShowKeysNotFound(const std::vector<std::wstring>& Keys)
{
    // With one key ShowNotFound shows what ShowKeyNotFound does.
    ShowNotFound(Keys, L"Cannot find the key specified.", L"Cannot find the keys specified.");
}

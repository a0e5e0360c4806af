#pragma once
// The registry layer: every registry access of the program goes through
// these functions, which fix the access rights and the string handling.
// Failures are results (false), never messages. No function adds a WOW64
// view flag: the 32-bit program sees the view the system gives it.
#include <windows.h>

#include <string>

// Owns one open key and closes it when it goes out of scope.
class TRegKey {
public:
    TRegKey() = default;
    explicit TRegKey(HKEY key) : FKey(key) {}
    TRegKey(const TRegKey&) = delete;
    TRegKey& operator=(const TRegKey&) = delete;
    TRegKey(TRegKey&& other) noexcept : FKey(other.Release()) {}
    TRegKey& operator=(TRegKey&& other) noexcept;
    ~TRegKey() { Close(); }

    HKEY Get() const { return FKey; }
    operator HKEY() const { return FKey; }
    explicit operator bool() const { return FKey != nullptr; }
    // For the out parameter of the layer's functions; closes what it held.
    HKEY* Put();
    HKEY Release();
    void Close();

private:
    HKEY FKey = nullptr;
};

bool RegOpenKeyRead(HKEY root, const std::wstring& subKey, HKEY& key);
bool RegCreateKeyWrite(HKEY root, const std::wstring& subKey, HKEY& key);
bool RegDeleteKeyTree(HKEY root, const std::wstring& subKey);
bool RegMoveKey(HKEY sourceRoot, const std::wstring& sourceKey,
                HKEY targetRoot, const std::wstring& targetKey);
bool RegValueExists(HKEY key, const std::wstring& name);
// The text of a string value: every character of its data up to the first
// null (a value without a terminator keeps its last character, one with an
// embedded null ends there). The value's type is not examined.
bool RegReadString(HKEY key, const std::wstring& name, std::wstring& value);
void RegReadStringDef(HKEY key, const std::wstring& name, std::wstring& value);
bool RegWriteString(HKEY key, const std::wstring& name, const std::wstring& value);

// The same rule for data already read: Size bytes at Data.
std::wstring RegistryDataText(const wchar_t* Data, DWORD Size);

// RAII conveniences over the two openers.
inline bool RegOpenKeyRead(HKEY root, const std::wstring& subKey, TRegKey& key)
{
    return RegOpenKeyRead(root, subKey, *key.Put());
}
inline bool RegCreateKeyWrite(HKEY root, const std::wstring& subKey, TRegKey& key)
{
    return RegCreateKeyWrite(root, subKey, *key.Put());
}

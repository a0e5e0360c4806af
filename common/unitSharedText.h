#pragma once
// Text that cannot change, shared by reference: copies share one block (a
// count of holders, the length, the code units and a closing zero), so a
// text held in several places is stored once: a registry value's name and
// the record made from it, a package's description and its caption. The
// empty text holds no block. A record of the plugin lists holds five, and
// thousands of records are kept, so one pointer each matters.
// Platform-free.
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

class TSharedText {
public:
    TSharedText() = default;
    // Explicit, so that no text is copied into a block unseen.
    explicit TSharedText(std::wstring_view Text) : FBlock(Make(Text)) {}
    explicit TSharedText(const std::wstring& Text) : TSharedText(std::wstring_view(Text)) {}
    explicit TSharedText(const wchar_t* Text) : TSharedText(std::wstring_view(Text)) {}
    TSharedText(const TSharedText& Other) noexcept : FBlock(Other.FBlock) { Hold(); }
    TSharedText(TSharedText&& Other) noexcept : FBlock(Other.FBlock) { Other.FBlock = nullptr; }
    ~TSharedText() { Drop(); }

    TSharedText& operator=(const TSharedText& Other) noexcept
    {
        TSharedText(Other).Swap(*this);
        return *this;
    }
    TSharedText& operator=(TSharedText&& Other) noexcept
    {
        TSharedText(std::move(Other)).Swap(*this);
        return *this;
    }
    TSharedText& operator=(std::wstring_view Text) { return *this = TSharedText(Text); }
    TSharedText& operator=(const std::wstring& Text) { return *this = TSharedText(Text); }
    TSharedText& operator=(const wchar_t* Text) { return *this = TSharedText(Text); }

    void Swap(TSharedText& Other) noexcept { std::swap(FBlock, Other.FBlock); }
    void clear() noexcept { TSharedText().Swap(*this); }

    bool empty() const noexcept { return FBlock == nullptr; }
    std::size_t size() const noexcept { return FBlock ? FBlock->Length : 0; }
    std::size_t length() const noexcept { return size(); }
    const wchar_t* data() const noexcept { return FBlock ? FBlock->Units() : L""; }
    const wchar_t* c_str() const noexcept { return data(); }
    const wchar_t* begin() const noexcept { return data(); }
    const wchar_t* end() const noexcept { return data() + size(); }
    wchar_t operator[](std::size_t Index) const noexcept { return data()[Index]; }
    wchar_t back() const noexcept { return data()[size() - 1]; }

    std::wstring_view view() const noexcept { return std::wstring_view(data(), size()); }
    operator std::wstring_view() const noexcept { return view(); }
    std::wstring str() const { return std::wstring(view()); }

    // Text as a shared text: Held itself where it holds the same, so that
    // no second block is made for it.
    static TSharedText Reusing(std::wstring_view Text, const TSharedText& Held)
    {
        return Held == Text ? Held : TSharedText(Text);
    }

    // Whether both hold the very same block (the same text for certain).
    bool SharesWith(const TSharedText& Other) const noexcept { return FBlock == Other.FBlock; }

    friend bool operator==(const TSharedText& Left, const TSharedText& Right) noexcept
    {
        return Left.FBlock == Right.FBlock || Left.view() == Right.view();
    }
    friend bool operator==(const TSharedText& Left, std::wstring_view Right) noexcept { return Left.view() == Right; }
    friend bool operator==(const TSharedText& Left, const std::wstring& Right) noexcept
    {
        return Left.view() == std::wstring_view(Right);
    }
    friend bool operator==(const TSharedText& Left, const wchar_t* Right) noexcept
    {
        return Left.view() == std::wstring_view(Right);
    }
    friend std::strong_ordering operator<=>(const TSharedText& Left, const TSharedText& Right) noexcept
    {
        return Left.view() <=> Right.view();
    }
    friend std::wstring operator+(const TSharedText& Left, const TSharedText& Right)
    {
        return Left + Right.view();
    }
    friend std::wstring operator+(const TSharedText& Left, std::wstring_view Right)
    {
        std::wstring text(Left.view());
        return text.append(Right);
    }
    friend std::wstring operator+(std::wstring_view Left, const TSharedText& Right)
    {
        std::wstring text(Left);
        return text.append(Right.view());
    }
    friend std::wstring operator+(const std::wstring& Left, const TSharedText& Right)
    {
        return std::wstring_view(Left) + Right;
    }
    friend std::wstring operator+(const TSharedText& Left, const std::wstring& Right)
    {
        return Left + std::wstring_view(Right);
    }
    friend std::wstring operator+(const wchar_t* Left, const TSharedText& Right)
    {
        return std::wstring_view(Left) + Right;
    }
    friend std::wstring operator+(const TSharedText& Left, const wchar_t* Right)
    {
        return Left + std::wstring_view(Right);
    }

private:
    struct TBlock {
        std::atomic<std::uint32_t> Holders;
        std::uint32_t Length;
        wchar_t* Units() noexcept { return reinterpret_cast<wchar_t*>(this + 1); }
    };
    static_assert(alignof(TBlock) >= alignof(wchar_t));

    static TBlock* Make(std::wstring_view Text)
    {
        if (Text.empty())
            return nullptr;
        void* memory = ::operator new(sizeof(TBlock) + (Text.size() + 1) * sizeof(wchar_t));
        auto* block = new (memory) TBlock{{1}, static_cast<std::uint32_t>(Text.size())};
        std::memcpy(block->Units(), Text.data(), Text.size() * sizeof(wchar_t));
        block->Units()[Text.size()] = L'\0';
        return block;
    }
    void Hold() const noexcept
    {
        if (FBlock)
            FBlock->Holders.fetch_add(1, std::memory_order_relaxed);
    }
    void Drop() noexcept
    {
        if (FBlock && FBlock->Holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            FBlock->~TBlock();
            ::operator delete(FBlock);
        }
        FBlock = nullptr;
    }

    TBlock* FBlock = nullptr;
};

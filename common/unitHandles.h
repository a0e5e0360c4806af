#pragma once
// The program's one way to own a handle: every owner closes its handle
// exactly once, can be moved, never copied. Layers above add closers of
// their own (the registry layer its keys, the toolkit its image lists and
// windows) on the same template.
#include <windows.h>
#include <objbase.h>

#include <concepts>
#include <utility>

// A closer names how a handle is closed (static Close) and, where null is
// not the only empty value, which values own nothing (static IsValid).
template <class TCloser, class THandle>
concept CCloserWithValidity = requires(THandle handle) {
    { TCloser::IsValid(handle) } -> std::convertible_to<bool>;
};

template <class THandle, class TCloser>
class TOwnedHandle {
public:
    TOwnedHandle() = default;
    explicit TOwnedHandle(THandle handle) : FHandle(handle) {}
    TOwnedHandle(const TOwnedHandle&) = delete;
    TOwnedHandle& operator=(const TOwnedHandle&) = delete;
    TOwnedHandle(TOwnedHandle&& other) noexcept : FHandle(other.Release()) {}
    TOwnedHandle& operator=(TOwnedHandle&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    ~TOwnedHandle() { Reset(); }

    THandle Get() const { return FHandle; }
    operator THandle() const { return FHandle; }
    explicit operator bool() const { return IsValid(FHandle); }
    THandle Release() { return std::exchange(FHandle, THandle{}); }
    void Reset(THandle handle = THandle{})
    {
        if (IsValid(FHandle) && FHandle != handle)
            TCloser::Close(FHandle);
        FHandle = handle;
    }
    void Close() { Reset(); }
    // For an API's out parameter: closes what was held first.
    THandle* Put()
    {
        Reset();
        return &FHandle;
    }

private:
    static bool IsValid(THandle handle)
    {
        if constexpr (CCloserWithValidity<TCloser, THandle>)
            return TCloser::IsValid(handle);
        else
            return handle != THandle{};
    }

    THandle FHandle{};
};

struct TGdiCloser { static void Close(HGDIOBJ h) { DeleteObject(h); } };
struct TIconCloser { static void Close(HICON h) { DestroyIcon(h); } };
struct TKernelCloser { static void Close(HANDLE h) { CloseHandle(h); } };
// CreateFileW answers INVALID_HANDLE_VALUE, not null, when it fails.
struct TFileCloser {
    static void Close(HANDLE h) { CloseHandle(h); }
    static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
};
struct TModuleCloser { static void Close(HMODULE h) { FreeLibrary(h); } };
struct TGlobalCloser { static void Close(HGLOBAL h) { GlobalFree(h); } };
// The COM task allocator's memory: the shell's item ID lists and buffers.
struct TTaskMemoryCloser { static void Close(void* p) { CoTaskMemFree(p); } };

using TOwnedFont = TOwnedHandle<HFONT, TGdiCloser>;
using TOwnedBitmap = TOwnedHandle<HBITMAP, TGdiCloser>;
using TOwnedBrush = TOwnedHandle<HBRUSH, TGdiCloser>;
using TOwnedIcon = TOwnedHandle<HICON, TIconCloser>;
using TOwnedKernelHandle = TOwnedHandle<HANDLE, TKernelCloser>;
using TOwnedFile = TOwnedHandle<HANDLE, TFileCloser>;
using TOwnedModule = TOwnedHandle<HMODULE, TModuleCloser>;
using TOwnedGlobal = TOwnedHandle<HGLOBAL, TGlobalCloser>;
template <class T>
using TOwnedTaskMemory = TOwnedHandle<T*, TTaskMemoryCloser>;

// Owns one reference to a COM interface and releases it.
template <class T>
class TComPtr {
public:
    TComPtr() = default;
    explicit TComPtr(T* pointer) : FPointer(pointer) {}
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    TComPtr(TComPtr&& other) noexcept : FPointer(other.Detach()) {}
    TComPtr& operator=(TComPtr&& other) noexcept
    {
        if (this != &other)
            Reset(other.Detach());
        return *this;
    }
    ~TComPtr() { Reset(); }

    T* Get() const { return FPointer; }
    T* operator->() const { return FPointer; }
    explicit operator bool() const { return FPointer != nullptr; }
    T* Detach() { return std::exchange(FPointer, nullptr); }
    void Reset(T* pointer = nullptr)
    {
        if (FPointer && FPointer != pointer)
            FPointer->Release();
        FPointer = pointer;
    }
    // For an API's out parameter: releases what was held first.
    T** Put()
    {
        Reset();
        return &FPointer;
    }
    // The same for the untyped out parameter of QueryInterface-like calls.
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

private:
    T* FPointer = nullptr;
};

// Runs a step on every way out of a scope.
template <class TStep>
class TScopeGuard {
public:
    explicit TScopeGuard(TStep step) : FStep(std::move(step)) {}
    TScopeGuard(const TScopeGuard&) = delete;
    TScopeGuard& operator=(const TScopeGuard&) = delete;
    ~TScopeGuard() { FStep(); }

private:
    TStep FStep;
};

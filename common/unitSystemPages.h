#pragma once
// Memory straight from the system in whole pages, given back when freed:
// for large buffers that live a short while (a folder's listing, the stored
// description cache during a load), which the heap would otherwise keep,
// resident, long after they went. Platform-free: elsewhere it is the C heap.
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstddef>
#include <cstdlib>

template <typename T>
struct TSystemPages {
    using value_type = T;
    TSystemPages() = default;
    template <typename U>
    TSystemPages(const TSystemPages<U>&)
    {
    }
    T* allocate(std::size_t Count)
    {
#ifdef _WIN32
        void* memory = VirtualAlloc(nullptr, Count * sizeof(T), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
#else
        void* memory = std::malloc(Count * sizeof(T));
#endif
        if (!memory)
            std::abort(); // as running out of heap ends the program
        return static_cast<T*>(memory);
    }
    void deallocate(T* Memory, std::size_t)
    {
#ifdef _WIN32
        VirtualFree(Memory, 0, MEM_RELEASE);
#else
        std::free(Memory);
#endif
    }
    template <typename U>
    bool operator==(const TSystemPages<U>&) const
    {
        return true;
    }
};

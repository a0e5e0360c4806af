#pragma once
// The one binary search behind the lists kept in order (the package name
// lists, the description cache). Platform-free.

// Searches the Count entries of an ordered list. OrderAt(I) tells how entry
// I orders against the key sought: negative, zero or positive like wcscmp.
// True with Index at the entry found; false with Index where the key would
// be inserted to keep the order.
template <class TOrderAt>
bool FindSorted(int Count, TOrderAt OrderAt, int& Index)
{
    int low = 0;
    int high = Count - 1;
    while (high >= low) {
        const int middle = low + (high - low) / 2;
        const int order = OrderAt(middle);
        if (order < 0) {
            low = middle + 1;
        } else if (order == 0) {
            Index = middle;
            return true;
        } else {
            high = middle - 1;
        }
    }
    Index = low;
    return false;
}

#pragma once
// Arrays indexed as the game counts: players from 1, deck positions from 1,
// the trick from 0. An index outside the range raises instead of touching
// memory beyond the array.

#include <stdexcept>
#include <vector>

// An array indexed from Lo to Hi, both included. An index outside the range
// raises instead of touching memory beyond the array.
template <typename T, int Lo, int Hi> struct TArray {
    T Items[Hi - Lo + 1];

    T& operator[](int i) {
        if (i < Lo || i > Hi) throw std::out_of_range("array index out of range");
        return Items[i - Lo];
    }
    const T& operator[](int i) const {
        if (i < Lo || i > Hi) throw std::out_of_range("array index out of range");
        return Items[i - Lo];
    }
    static constexpr int Low = Lo;
    static constexpr int High = Hi;
    T* begin() { return Items; }
    T* end() { return Items + (Hi - Lo + 1); }
    const T* begin() const { return Items; }
    const T* end() const { return Items + (Hi - Lo + 1); }
};

// A list of whole numbers indexed from 1 to Size(), sized at run time.
template <typename T> class TDynArray {
public:
    explicit TDynArray(int size = 0) : Items(size > 0 ? size : 0) {}
    int Size() const { return int(Items.size()); }
    T& operator[](int i) {
        if (i < 1 || i > Size()) throw std::out_of_range("Variant array index out of bounds");
        return Items[i - 1];
    }
    const T& operator[](int i) const {
        if (i < 1 || i > Size()) throw std::out_of_range("Variant array index out of bounds");
        return Items[i - 1];
    }
    const std::vector<T>& Values() const { return Items; }

private:
    std::vector<T> Items;
};

#pragma once
#include <cstdint>

// a * b / c, rounded to nearest with halves away from zero; -1 when c is 0.
inline int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const int64_t num = int64_t(a) * b;
    const bool negative = (num < 0) != (c < 0);
    const int64_t n = num < 0 ? -num : num;
    const int64_t d = c < 0 ? -int64_t(c) : c;
    const int64_t q = (2 * n + d) / (2 * d);
    return int(negative ? -q : q);
}

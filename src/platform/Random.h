#pragma once
#include <chrono>
#include <random>

// A generator seeded from the clock, for shuffles that differ at every call.
inline std::mt19937_64 ClockSeededGenerator() {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::seed_seq seq{uint32_t(ticks), uint32_t(uint64_t(ticks) >> 32)};
    return std::mt19937_64(seq);
}

#pragma once
// The engine's random numbers: one seedable generator per engine, the same sequence for the same
// seed on every build and platform (PCG32, our own range reduction; no standard distribution,
// whose results differ between library versions).
#include <cstdint>

namespace qb {

class RandomGenerator {
public:
    /// Seeded from the operating system's entropy source.
    RandomGenerator();
    explicit RandomGenerator(uint64_t seed) { Seed(seed); }

    /// Restarts the sequence; the same seed gives the same draws.
    void Seed(uint64_t seed);
    /// A uniformly drawn 32-bit value.
    uint32_t Next();
    /// A uniformly drawn integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    /// A uniformly drawn float in [0, 1).
    float Value();

private:
    uint64_t state_ = 0;
    uint64_t increment_ = 1;
};

/// Static access to the running engine's generator.
struct Random {
    /// A uniformly drawn integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    /// A uniformly drawn float in [0, 1).
    static float Value();
    /// Restarts the running engine's sequence from a seed (tests, replays).
    static void InitState(uint64_t seed);
};

}  // namespace qb

#include "platform/core/random.h"

#include <random>

#include "platform/core/engine.h"

namespace qb {

namespace {
constexpr uint64_t MULTIPLIER = 6364136223846793005ull;
constexpr uint64_t STREAM = 1442695040888963407ull;
}  // namespace

RandomGenerator::RandomGenerator() {
    std::random_device rd;
    Seed((uint64_t{rd()} << 32) | rd());
}

void RandomGenerator::Seed(uint64_t seed) {
    // The reference PCG32 seeding: advance once, add the seed, advance again.
    state_ = 0;
    increment_ = STREAM | 1u;
    Next();
    state_ += seed;
    Next();
}

uint32_t RandomGenerator::Next() {
    uint64_t old = state_;
    state_ = old * MULTIPLIER + increment_;
    auto xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorShifted >> rot) | (xorShifted << ((32u - rot) & 31u));
}

int RandomGenerator::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The span of two ints fits 32 unsigned bits. Multiply-and-shift with rejection of the
    // short first stretch keeps every value equally likely (no modulo bias).
    auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    uint64_t m = uint64_t{Next()} * span;
    auto low = static_cast<uint32_t>(m);
    if (low < span) {
        uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = uint64_t{Next()} * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(m >> 32));
}

float RandomGenerator::Value() {
    // 24 bits: every value is exact in a float and below 1.
    return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f);
}

int Random::Range(int minInclusive, int maxExclusive) {
    return Engine::Current().GetRandom().Range(minInclusive, maxExclusive);
}
float Random::Value() {
    return Engine::Current().GetRandom().Value();
}
void Random::InitState(uint64_t seed) {
    Engine::Current().GetRandom().Seed(seed);
}

}  // namespace qb

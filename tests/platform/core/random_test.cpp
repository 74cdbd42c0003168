/*
 * Checks the random generator for its bounds, its evenness and its repeatability by seed, and the
 * static Random accessor against a generator used directly. Seeds are fixed throughout, so the
 * statistical limits give the same verdict on every run instead of failing now and then.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "platform/core/random.h"
#include "support/harness.h"

namespace qb {
namespace {

TEST(RandomTest, DrawsStayInTheHalfOpenRange) {
    struct Case {
        int lo, hi;
    };
    // The extreme pairs have widths that do not fit in an int: INT_MIN to INT_MAX spans 2^32 - 1
    // values.
    const Case cases[] = {{0, 10},
                          {-5, 5},
                          {3, 4},
                          {-100, -90},
                          {0, 2},
                          {INT_MIN, INT_MAX},
                          {INT_MIN, INT_MIN + 3},
                          {INT_MAX - 3, INT_MAX},
                          {-1, 1 << 30}};
    RandomGenerator g(7);
    for (const Case& c : cases) {
        int64_t lowest = INT64_MAX, highest = INT64_MIN;
        for (int i = 0; i < 20000; ++i) {
            int v = g.Range(c.lo, c.hi);
            ASSERT_GE(v, c.lo) << c.lo << ".." << c.hi;
            ASSERT_LT(v, c.hi) << c.lo << ".." << c.hi;
            lowest = std::min<int64_t>(lowest, v);
            highest = std::max<int64_t>(highest, v);
        }
        // Only narrow ranges are sure to show both ends: with ten values, 20000 draws miss one
        // with a chance of about 0.9^20000. The width is taken in 64 bits because it can overflow
        // an int.
        if (int64_t{c.hi} - c.lo <= 10) {
            EXPECT_EQ(lowest, c.lo) << "the lower bound is drawn";
            EXPECT_EQ(highest, int64_t{c.hi} - 1) << "the last value below the upper bound is drawn";
        }
    }
}

TEST(RandomTest, AnEmptyRangeGivesItsLowerBound) {
    RandomGenerator g(1);
    const std::pair<int, int> cases[] = {{5, 5}, {7, 3}, {0, 0}, {INT_MAX, INT_MIN}};
    for (auto [lo, hi] : cases) EXPECT_EQ(g.Range(lo, hi), lo) << lo << ".." << hi;
}

TEST(RandomTest, EveryValueIsEquallyLikely) {
    // Ten buckets (the praise words): a chi-square below 27.88, the 0.1 % level for 9 degrees of freedom.
    RandomGenerator g(2024);
    std::map<int, int> counts;
    const int draws = 100000;
    for (int i = 0; i < draws; ++i) ++counts[g.Range(0, 10)];
    // A value that was never drawn has no entry and would add nothing to the sum below, so all ten
    // must be present.
    ASSERT_EQ(counts.size(), 10u);
    double chiSquare = 0;
    // Each bucket expects 10000 draws; one holding 10100 adds 100 * 100 / 10000 = 1.
    for (auto [value, n] : counts) chiSquare += (n - draws / 10.0) * (n - draws / 10.0) / (draws / 10.0);
    EXPECT_LT(chiSquare, 27.88);

    // A span of three quarters of 2^32: a plain modulo would draw the lowest third twice as often.
    const int64_t span = int64_t{3} << 30;
    const int hi = static_cast<int>(INT_MIN + span);  // 2^30
    int lowThird = 0;
    for (int i = 0; i < draws; ++i) lowThird += (int64_t{g.Range(INT_MIN, hi)} - INT_MIN) < span / 3;
    // An even draw puts about 33333 here, give or take 2000. A plain modulo would send half of all
    // draws to the lowest third, about 50000.
    EXPECT_NEAR(lowThird, draws / 3, draws * 0.02);
}

TEST(RandomTest, TheSameSeedGivesTheSameDraws) {
    auto draw = [](RandomGenerator& g) {
        std::vector<int> out;
        for (int i = 0; i < 200; ++i) out.push_back(g.Range(-1000, 1000));
        return out;
    };
    RandomGenerator a(42), b(42), c(43);
    std::vector<int> first = draw(a);
    EXPECT_EQ(first, draw(b));
    EXPECT_NE(first, draw(c));
    a.Seed(42);
    EXPECT_EQ(draw(a), first) << "reseeding restarts the sequence";
}

TEST(RandomTest, TheEngineGeneratorIsSeededThroughTheStaticAccessor) {
    test::Harness h;
    auto draw = [] {
        std::vector<int> out;
        for (int i = 0; i < 50; ++i) out.push_back(Random::Range(0, 10));
        return out;
    };
    Random::InitState(99);
    std::vector<int> first = draw();
    Random::InitState(99);
    EXPECT_EQ(draw(), first);
    RandomGenerator same(99);
    // InitState must leave the engine's generator in the same state as a new one built from that
    // seed.
    for (int v : first) EXPECT_EQ(v, same.Range(0, 10));

    // Two harnesses with the same seed option draw alike: scenario tests are repeatable.
    test::HarnessOptions o;
    o.randomSeed = 5;
    std::vector<int> runs[2];
    for (auto& run : runs) {
        // Built while `h` still exists, so the accessor has to follow the newest engine for the
        // runs to agree.
        test::Harness hs(o);
        run = draw();
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(RandomTest, ValuesLieInZeroOne) {
    RandomGenerator g(3);
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        float v = g.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        sum += v;
    }
    // The mean of 10000 even draws strays by about 0.289 / 100 = 0.003, so 0.02 leaves ample room.
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
}

}  // namespace
}  // namespace qb

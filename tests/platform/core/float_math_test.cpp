// The float functions that every build computes alike: within one unit in the last place of the
// true value, C's special cases, and the C names resolving to them for every library in the process.
#include "platform/core/float_math.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace qb {
namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();

/// Distance in floats between `got` and the true value `exact`: 0.5 or less is correctly rounded.
double UlpError(float got, long double exact) {
    // This is the correctly rounded answer, used to tell overflow apart and to pick the float
    // spacing that the error is measured in.
    const float nearest = static_cast<float>(exact);
    // A true value past the float range has no finite spacing to measure with. A matching infinity
    // counts as exact, and anything else gets 1e9, which fails the sweep's bound.
    if (std::isinf(nearest)) return got == nearest ? 0 : 1e9;
    // The gap is taken upward from the magnitude, so at a power of two it is the wider of the two
    // neighbouring gaps: at 1.0 it is 2^-23, while the gap below is 2^-24.
    const float above = std::nextafter(std::fabs(nearest), INF);
    // The float spacing at the true value (the subnormal spacing at the bottom).
    const long double ulp =
        std::max<long double>(above - std::fabs(nearest), std::numeric_limits<float>::denorm_min());
    // The difference is taken in long double, since rounding `exact` to float first would hide
    // errors under half a unit. With exact = 1 + 2^-25 and got = 1 the result is 2^-25 / 2^-23 =
    // 0.25.
    return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / ulp);
}

// Pairs one function with its long double reference and the samplers for its arguments. A function
// of one argument leaves `y` empty, and its lambdas ignore the second parameter.
struct Sweep {
    const char* name;
    std::function<float(float, float)> ours;
    std::function<long double(long double, long double)> exact;
    std::function<float(std::mt19937&)> x, y;
};

// Keeps the top 24 of the generator's 32 bits, as many as a float holds exactly, so the fraction
// is k / 2^24 and below 1. A draw of 0x80000000 gives 2^23 / 2^24 = 0.5, the middle of the range.
// Rounding in the sum can still land on `hi` for some bounds.
float Uniform(std::mt19937& g, float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(g() >> 8) / static_cast<float>(1 << 24);
}
/// Magnitudes spread over many binades, either sign.
float Spread(std::mt19937& g, float minExp, float maxExp) {
    // The exponent is drawn evenly, not the value, so tiny magnitudes come up as often as huge
    // ones. The ranges used here start at 2^-140 or above, so zero never comes out.
    const float m = std::exp2(Uniform(g, minExp, maxExp));
    // The sign takes a draw of its own. Sweeps that need positive inputs wrap the result in fabs.
    return (g() & 1) ? -m : m;
}

TEST(FloatMath, WithinOneUlpAndNearlyAlwaysCorrectlyRounded) {
    // The ranges keep true results where an error in units means something. Pow's bases reach 2^6
    // and its exponents 20, so results stay within 2^-120 to 2^120; the negative bases reach 2^4
    // with exponents to 30, the same limit. Their exponents are rounded to whole numbers because a
    // negative base with a fractional exponent gives NaN. Log2 starts at 2^-140 and Exp2 at -149
    // to take in subnormals.
    const std::vector<Sweep> sweeps = {
        {"Sin",
         [](float x, float) { return Sin(x); },
         [](long double x, long double) { return std::sin(x); },
         [](std::mt19937& g) { return Spread(g, -30, 28); },
         {}},
        {"Cos",
         [](float x, float) { return Cos(x); },
         [](long double x, long double) { return std::cos(x); },
         [](std::mt19937& g) { return Spread(g, -30, 28); },
         {}},
        {"Asin",
         [](float x, float) { return Asin(x); },
         [](long double x, long double) { return std::asin(x); },
         [](std::mt19937& g) { return Uniform(g, -1, 1); },
         {}},
        {"Acos",
         [](float x, float) { return Acos(x); },
         [](long double x, long double) { return std::acos(x); },
         [](std::mt19937& g) { return Uniform(g, -1, 1); },
         {}},
        {"Atan2", [](float y, float x) { return Atan2(y, x); },
         [](long double y, long double x) { return std::atan2(y, x); },
         [](std::mt19937& g) { return Spread(g, -60, 60); },
         [](std::mt19937& g) { return Spread(g, -60, 60); }},
        {"Log2",
         [](float x, float) { return Log2(x); },
         [](long double x, long double) { return std::log2(x); },
         [](std::mt19937& g) { return std::fabs(Spread(g, -140, 127)); },
         {}},
        {"Exp2",
         [](float x, float) { return Exp2(x); },
         [](long double x, long double) { return std::exp2(x); },
         [](std::mt19937& g) { return Uniform(g, -149, 127); },
         {}},
        {"Pow", [](float x, float y) { return Pow(x, y); },
         [](long double x, long double y) { return std::pow(x, y); },
         [](std::mt19937& g) { return std::fabs(Spread(g, -6, 6)); },
         [](std::mt19937& g) { return Uniform(g, -20, 20); }},
        {"Pow of a negative base", [](float x, float y) { return Pow(x, y); },
         [](long double x, long double y) { return std::pow(x, y); },
         [](std::mt19937& g) { return -std::fabs(Spread(g, -4, 4)); },
         [](std::mt19937& g) { return std::round(Uniform(g, -30, 30)); }},
    };
    for (const Sweep& sweep : sweeps) {
        // Seeding afresh for each sweep makes a failure repeatable and keeps one sweep's samples
        // unchanged when another is added or moved.
        std::mt19937 g(7);
        double worst = 0;
        int notNearest = 0;
        constexpr int SAMPLES = 100000;
        for (int i = 0; i < SAMPLES; ++i) {
            // `x` is drawn before `y`, so a pair is fixed by the seed. The test on `sweep.y` is
            // needed because calling an empty std::function throws.
            const float x = sweep.x(g), y = sweep.y ? sweep.y(g) : 0.0f;
            const float got = sweep.ours(x, y);
            const double error = UlpError(got, sweep.exact(x, y));
            if (error > 0.5) ++notNearest;
            if (error > worst) worst = error;
            // A NaN from either side makes the error NaN, which is not below 1 and so fails here
            // too. The first failure ends the whole test, later sweeps included.
            ASSERT_LT(error, 1.0) << sweep.name << "(" << x << ", " << y << ") = " << got;
        }
        // Up to 99 of the 100000 samples may miss the nearest float; the hundredth fails. This
        // check lets the remaining sweeps run.
        EXPECT_LT(notNearest, SAMPLES / 1000) << sweep.name << ": worst " << worst << " ulp";
    }
}

TEST(FloatMath, ExactWhereTheTrueValueIsAFloat) {
    // The range runs from the smallest subnormal, 2^-149, to the largest power of two a float
    // holds, 2^127.
    for (int k = -149; k <= 127; ++k) {
        // ldexp scales by the exponent directly, so the expected value does not lean on the
        // functions under test.
        const float p = std::ldexp(1.0f, k);
        EXPECT_EQ(Exp2(static_cast<float>(k)), p) << k;
        EXPECT_EQ(Pow(2.0f, static_cast<float>(k)), p) << k;
        EXPECT_EQ(Log2(p), static_cast<float>(k)) << k;
    }
    EXPECT_EQ(Pow(3.0f, 4.0f), 81.0f);
    EXPECT_EQ(Pow(-2.0f, 3.0f), -8.0f);
    EXPECT_EQ(Pow(16.0f, 0.5f), 4.0f);
    // EXPECT_EQ takes -0 and 0 as equal, so these lines check the value only; the sign of a zero
    // is checked bit by bit in the special cases.
    EXPECT_EQ(Sin(0.0f), 0.0f);
    EXPECT_EQ(Cos(0.0f), 1.0f);
    EXPECT_EQ(Acos(1.0f), 0.0f);
    EXPECT_EQ(Atan2(0.0f, 1.0f), 0.0f);
}

/// Bits compared, so that a zero's sign counts and NaN equals NaN.
bool Same(float a, float b) {
    // NaN has many bit patterns, so two NaNs are matched before the bits are compared.
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

TEST(FloatMath, SpecialCasesAsCDefinesThem) {
    const float PI_F = 3.14159265f, HALF_PI_F = 1.57079633f;
    struct Case {
        std::string what;
        float got, expected;
    };
    // Values are compared bit for bit, so the fractions of pi must also be the exact float. For
    // Pow the parity of the exponent sets the sign: -0 to the -1 gives -inf, to the -2 it gives
    // inf. Floats from 2^24 up are all even integers, so -2 to the 1e30 overflows to plus
    // infinity.
    const std::vector<Case> cases = {
        {"Sin(-0)", Sin(-0.0f), -0.0f},
        {"Sin(inf)", Sin(INF), NAN_F},
        {"Cos(nan)", Cos(NAN_F), NAN_F},
        {"Asin(-0)", Asin(-0.0f), -0.0f},
        {"Asin(1.5)", Asin(1.5f), NAN_F},
        {"Acos(-1)", Acos(-1.0f), PI_F},
        {"Atan2(-0, 1)", Atan2(-0.0f, 1.0f), -0.0f},
        {"Atan2(0, -0)", Atan2(0.0f, -0.0f), PI_F},
        {"Atan2(-0, -1)", Atan2(-0.0f, -1.0f), -PI_F},
        {"Atan2(1, 0)", Atan2(1.0f, 0.0f), HALF_PI_F},
        {"Atan2(-1, -0)", Atan2(-1.0f, -0.0f), -HALF_PI_F},
        {"Atan2(inf, -inf)", Atan2(INF, -INF), 3 * PI_F / 4},
        {"Atan2(-inf, inf)", Atan2(-INF, INF), -PI_F / 4},
        {"Atan2(1, -inf)", Atan2(1.0f, -INF), PI_F},
        {"Atan2(-1, inf)", Atan2(-1.0f, INF), -0.0f},
        {"Atan2(nan, 1)", Atan2(NAN_F, 1.0f), NAN_F},
        {"Log2(0)", Log2(0.0f), -INF},
        {"Log2(-1)", Log2(-1.0f), NAN_F},
        {"Log2(inf)", Log2(INF), INF},
        {"Exp2(-inf)", Exp2(-INF), 0.0f},
        {"Exp2(200)", Exp2(200.0f), INF},
        {"Exp2(-200)", Exp2(-200.0f), 0.0f},
        {"Pow(nan, 0)", Pow(NAN_F, 0.0f), 1.0f},
        {"Pow(1, nan)", Pow(1.0f, NAN_F), 1.0f},
        {"Pow(nan, 1)", Pow(NAN_F, 1.0f), NAN_F},
        {"Pow(-8, 1/3)", Pow(-8.0f, 1.0f / 3), NAN_F},
        {"Pow(0, -1)", Pow(0.0f, -1.0f), INF},
        {"Pow(-0, -1)", Pow(-0.0f, -1.0f), -INF},
        {"Pow(-0, -2)", Pow(-0.0f, -2.0f), INF},
        {"Pow(-0, 3)", Pow(-0.0f, 3.0f), -0.0f},
        {"Pow(-0, 0.5)", Pow(-0.0f, 0.5f), 0.0f},
        {"Pow(-1, inf)", Pow(-1.0f, INF), 1.0f},
        {"Pow(0.5, -inf)", Pow(0.5f, -INF), INF},
        {"Pow(2, -inf)", Pow(2.0f, -INF), 0.0f},
        {"Pow(-inf, 3)", Pow(-INF, 3.0f), -INF},
        {"Pow(-inf, -3)", Pow(-INF, -3.0f), -0.0f},
        {"Pow(inf, -1)", Pow(INF, -1.0f), 0.0f},
        {"Pow(10, 40)", Pow(10.0f, 40.0f), INF},
        {"Pow(-2, 1e30)", Pow(-2.0f, 1e30f), INF},
    };
    for (const Case& c : cases) EXPECT_TRUE(Same(c.got, c.expected)) << c.what << " = " << c.got;
}

// Two of these angles lie beyond the 2^28 that the sweeps reach, one of them close to the largest
// float. No reference value is used: each sine must stay within 1 and the squares must sum to 1,
// which a NaN would fail.
TEST(FloatMath, HugeAnglesStayBoundedAndDefined) {
    for (float x : {1e7f, -3.4e38f, 123456789.0f, 2.5e12f}) {
        // Starting from zeros means an output left unwritten cannot pass, as 0 + 0 is not near 1.
        float s = 0, c = 0;
        SinCos(x, s, c);
        EXPECT_LE(std::fabs(s), 1.0f) << x;
        EXPECT_NEAR(s * s + c * c, 1.0f, 1e-5f) << x;
    }
}

TEST(FloatMath, EveryLibraryInTheProcessReachesTheseThroughTheCNames) {
    // Physics comes from a shared library: its calls resolve through the global scope, where the
    // executable's definitions come before the C library's.
    Dl_info ours{};
    // dladdr returns 0 on failure and names the module that holds an address, so the result is
    // checked before its load base is used.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&Sin), &ours), 0);
    for (const char* name : {"sinf", "cosf", "sincosf", "asinf", "acosf", "atan2f", "powf"}) {
        // This search follows the default order of the global scope. If the executable did not
        // export a name, the C library's version would turn up and its load base would differ.
        void* found = dlsym(RTLD_DEFAULT, name);
        Dl_info where{};
        ASSERT_NE(found, nullptr) << name;
        ASSERT_NE(dladdr(found, &where), 0) << name;
        EXPECT_EQ(where.dli_fbase, ours.dli_fbase) << name << " resolves into " << where.dli_fname;
    }
    using Fn = float (*)(float);
    // The load base only shows where the name leads; calling through the pointer shows that it
    // computes the same bits as Sin. The loop has already made sure that "sinf" is found.
    EXPECT_TRUE(Same(reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "sinf"))(1e5f), Sin(1e5f)));
}

}  // namespace
}  // namespace qb

#include "platform/core/float_math.h"

// No <cmath> here: it declares the C names below with each C library's own noexcept or throw()
// marks. The few exact operations needed (sqrt, floor, fmod, frexp, ldexp) are the compilers'
// built-ins; IEEE defines their results exactly, so every library agrees on them.

namespace qb {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double HALF_PI = PI / 2;
constexpr double TWO_PI = 2 * PI;
constexpr double LN2 = 0.693147180559945309417;
constexpr double SQRT_HALF = 0.707106781186547524401;

bool IsNaN(double x) {
    return x != x;
}
bool IsFinite(double x) {
    return x - x == 0;
}
double Abs(double x) {
    return x < 0 ? -x : x;
}
double CopySign(double magnitude, double sign) {
    const bool negative = sign < 0 || (sign == 0 && 1 / sign < 0);
    return negative ? -Abs(magnitude) : Abs(magnitude);
}
float NaN() {
    return __builtin_nanf("");
}
float Infinity() {
    return __builtin_inff();
}

// Taylor series, ample for a float result: on |r| <= pi/4 the first term left out is below 1e-17.
double SinKernel(double r) {
    const double r2 = r * r;
    return r + r * r2 *
                   (-1 / 6.0 +
                    r2 * (1 / 120.0 +
                          r2 * (-1 / 5040.0 +
                                r2 * (1 / 362880.0 +
                                      r2 * (-1 / 39916800.0 +
                                            r2 * (1 / 6227020800.0 +
                                                  r2 * (-1 / 1307674368000.0 + r2 / 355687428096000.0)))))));
}

double CosKernel(double r) {
    const double r2 = r * r;
    return 1 + r2 * (-1 / 2.0 +
                     r2 * (1 / 24.0 + r2 * (-1 / 720.0 + r2 * (1 / 40320.0 +
                                                               r2 * (-1 / 3628800.0 +
                                                                     r2 * (1 / 479001600.0 +
                                                                           r2 * (-1 / 87178291200.0 +
                                                                                 r2 / 20922789888000.0)))))));
}

/// x less the nearest multiple of pi/2, with that multiple's count modulo 4.
double ReduceQuarterTurns(double x, int& quadrant) {
    // Beyond 4e8 radians a float's angle holds no fractional turns at all; fmod keeps it bounded.
    if (Abs(x) > 4e8) x = __builtin_fmod(x, TWO_PI);
    const double k = __builtin_floor(x * (2 / PI) + 0.5);
    // pi/2 in parts of 25, 25 and 53 bits: k (below 2^28) times either of the first two is exact,
    // and the subtractions cancel exactly, so 109 bits of pi/2 take part.
    constexpr double PART1 = 1.5707963109016418;
    constexpr double PART2 = 1.5893254712295857e-08;
    constexpr double PART3 = 6.123233995736766e-17;
    quadrant = static_cast<int>(static_cast<long long>(k) & 3);
    return ((x - k * PART1) - k * PART2) - k * PART3;
}

/// sin(r + quadrant * pi/2) for r within pi/4 of zero.
float SinOfQuarterTurns(double r, int quadrant) {
    switch (quadrant) {
        case 0:
            return static_cast<float>(SinKernel(r));
        case 1:
            return static_cast<float>(CosKernel(r));
        case 2:
            return static_cast<float>(-SinKernel(r));
        default:
            return static_cast<float>(-CosKernel(r));
    }
}

/// atan of t >= 0.
double AtanPositive(double t) {
    const bool inverted = t > 1;
    if (inverted) t = 1 / t;
    // Two half-angle steps: atan(t) = 2 atan(t / (1 + sqrt(1 + t^2))), down to t <= tan(pi/16).
    for (int i = 0; i < 2; ++i) t = t / (1 + __builtin_sqrt(1 + t * t));
    const double t2 = t * t;
    double sum = 0;
    for (int n = 23; n >= 3; n -= 2) sum = ((n / 2) % 2 ? -1.0 : 1.0) / n + t2 * sum;
    const double a = 4 * (t + t * t2 * sum);
    return inverted ? HALF_PI - a : a;
}

/// atan2 for finite, not both zero arguments.
double Atan2Finite(double y, double x) {
    if (x == 0) return CopySign(HALF_PI, y);
    const double a = AtanPositive(Abs(y) / Abs(x));
    return CopySign(x < 0 ? PI - a : a, y);
}

/// log2 of a positive finite x.
double Log2Positive(double x) {
    int e = 0;
    double m = __builtin_frexp(x, &e);
    if (m < SQRT_HALF) {
        m *= 2;
        --e;
    }
    // log(m) = 2 atanh(s) with |s| <= 0.172: the series to s^23 leaves less than 1e-17.
    const double s = (m - 1) / (m + 1), s2 = s * s;
    double sum = 0;
    for (int n = 23; n >= 3; n -= 2) sum = 1.0 / n + s2 * sum;
    return e + 2 * (s + s * s2 * sum) / LN2;
}

/// 2^z, or infinity or zero where a float cannot hold it.
double Exp2Double(double z) {
    if (z > 129) return Infinity();
    if (z < -152) return 0;
    const double k = __builtin_floor(z + 0.5);
    const double g = (z - k) * LN2;  // |g| <= 0.35: the series to g^15 leaves less than 1e-20
    double sum = 1;
    for (int n = 15; n >= 1; --n) sum = 1 + g * sum / n;
    return __builtin_ldexp(sum, static_cast<int>(k));
}

bool IsInteger(double y) {
    return __builtin_floor(y) == y;
}
bool IsOddInteger(double y) {
    return IsInteger(y) && Abs(__builtin_fmod(y, 2)) == 1;
}

}  // namespace

float Sin(float x) {
    if (!IsFinite(x)) return NaN();
    if (x == 0) return x;  // keeps the zero's sign, which the series loses
    int quadrant = 0;
    const double r = ReduceQuarterTurns(x, quadrant);
    return SinOfQuarterTurns(r, quadrant);
}

float Cos(float x) {
    if (!IsFinite(x)) return NaN();
    int quadrant = 0;
    const double r = ReduceQuarterTurns(x, quadrant);
    // cos(x) = sin(x + pi/2): one quarter turn on.
    return SinOfQuarterTurns(r, (quadrant + 1) & 3);
}

void SinCos(float x, float& sin, float& cos) {
    if (!IsFinite(x)) {
        sin = cos = NaN();
        return;
    }
    int quadrant = 0;
    const double r = ReduceQuarterTurns(x, quadrant);
    sin = x == 0 ? x : SinOfQuarterTurns(r, quadrant);
    cos = SinOfQuarterTurns(r, (quadrant + 1) & 3);
}

float Atan2(float y, float x) {
    if (IsNaN(x) || IsNaN(y)) return NaN();
    if (y == 0) return static_cast<float>(x < 0 || (x == 0 && 1 / x < 0) ? CopySign(PI, y) : y);
    if (!IsFinite(y)) {
        if (!IsFinite(x)) return static_cast<float>(CopySign(x > 0 ? PI / 4 : 3 * PI / 4, y));
        return static_cast<float>(CopySign(HALF_PI, y));
    }
    if (!IsFinite(x)) return static_cast<float>(x > 0 ? CopySign(0, y) : CopySign(PI, y));
    return static_cast<float>(Atan2Finite(y, x));
}

float Asin(float x) {
    if (!(Abs(x) <= 1)) return NaN();
    const double d = x;
    return static_cast<float>(Atan2Finite(d, __builtin_sqrt((1 - d) * (1 + d))));
}

float Acos(float x) {
    if (!(Abs(x) <= 1)) return NaN();
    const double d = x;
    return static_cast<float>(Atan2Finite(__builtin_sqrt((1 - d) * (1 + d)), d));
}

float Log2(float x) {
    if (IsNaN(x) || x < 0) return NaN();
    if (x == 0) return -Infinity();
    if (!IsFinite(x)) return x;
    return static_cast<float>(Log2Positive(x));
}

float Exp2(float x) {
    if (IsNaN(x)) return x;
    return static_cast<float>(Exp2Double(x));
}

float Pow(float x, float y) {
    // The special cases of C's pow, in its order.
    if (y == 0 || x == 1) return 1;
    if (IsNaN(x) || IsNaN(y)) return NaN();
    const double dx = x, dy = y;
    if (!IsFinite(dy)) {
        if (x == -1) return 1;
        return (Abs(dx) < 1) == (dy < 0) ? Infinity() : 0.0f;
    }
    const bool odd = IsOddInteger(dy);
    if (x == 0 || !IsFinite(dx)) {
        const bool small = x == 0;
        const bool huge = small ? dy < 0 : dy > 0;
        const double magnitude = huge ? static_cast<double>(Infinity()) : 0.0;
        return static_cast<float>(odd ? CopySign(magnitude, dx) : magnitude);
    }
    if (dx < 0 && !IsInteger(dy)) return NaN();
    const double result = Exp2Double(dy * Log2Positive(Abs(dx)));
    return static_cast<float>(dx < 0 && odd ? -result : result);
}

}  // namespace qb

// What physics and any other library in the process reach through the C library's names.
extern "C" {
float sinf(float x) {
    return qb::Sin(x);
}
float cosf(float x) {
    return qb::Cos(x);
}
void sincosf(float x, float* sin, float* cos) {
    qb::SinCos(x, *sin, *cos);
}
float asinf(float x) {
    return qb::Asin(x);
}
float acosf(float x) {
    return qb::Acos(x);
}
float atan2f(float y, float x) {
    return qb::Atan2(y, x);
}
float powf(float x, float y) {
    return qb::Pow(x, y);
}
}

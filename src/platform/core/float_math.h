#pragma once
// The float functions whose C-library versions differ from one build to another (glibc on the
// desktop, musl in the browser): computed here from IEEE arithmetic alone, in double precision, so
// the same run gives the same bits in every build and a recording replays anywhere. Each is within
// one unit in the last place, nearly always the correctly rounded float.
//
// The C names (sinf, cosf, sincosf, asinf, acosf, atan2f, powf) are defined over these as well:
// physics calls them from inside its library, and an executable's definitions come first for every
// library it loads. Game code calls the functions below, which no compiler folds with its own
// library at build time.

namespace qb {

float Sin(float x);
float Cos(float x);
void SinCos(float x, float& sin, float& cos);
float Asin(float x);
float Acos(float x);
float Atan2(float y, float x);
float Pow(float x, float y);
float Exp2(float x);
float Log2(float x);

}  // namespace qb

// The maths functions that decide the board, computed the same way on every build.
//
// The physics calls sin, cos and atan2 for every awake body on every step; each C library
// (Debian's glibc, the browser build's musl-based libm, even glibc on CPUs with and without FMA)
// rounds some of their results differently, and a game of the same inputs then drifts apart
// between builds. These versions use only IEEE double arithmetic (exact argument reduction in
// integers, fixed polynomials, no fused multiply-add) rounded once to float, so every build gets
// the same bits, each within one ulp of the true value (nearly always the correctly rounded one).
//
// float_path.cpp also defines the C names sinf, cosf, sincosf, atan2f and expf. An executable
// that links it answers Box2D's calls to those itself (the executable's definition interposes
// the shared library's on Linux; a static wasm link takes it before libc's), so the physics runs
// on the same path as our own code. Game code calls the named functions below, never std::sin on
// a float, so no compiler builtin or constant folding bypasses them.
#pragma once

namespace engine {

float FloatSin(float x);
float FloatCos(float x);
void FloatSinCos(float x, float* s, float* c);
float FloatAtan2(float y, float x);
float FloatExp(float x);

// Names the float path in replay records: a record replays bit for bit only on a build with the
// same path. Change it whenever any result of the functions above changes.
inline constexpr const char* kFloatPathName = "fp1";

}  // namespace engine

#include "engine/float_path.h"

#include <bit>
#include <cstdint>

// Built with -fno-builtin and -ffp-contract=off (see CMakeLists.txt): the compiler must neither
// turn the code below back into libm calls nor fuse a multiply and an add, which some targets
// would do and others not.

namespace engine {

namespace {

constexpr double kPio2 = 0x1.921fb54442d18p+0;
constexpr double kPi = 0x1.921fb54442d18p+1;
// The 320 bits of 2/pi after the binary point, after one word of zeros so that a window may
// start before the point for arguments just above pi/4.
constexpr uint32_t kTwoOverPi[] = {0x00000000, 0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599,
                                   0x3c439041, 0xfe5163ab, 0xdebbc561, 0xb7246e3a, 0x424dd2e0};

// x (finite, at least pi/4) minus the nearest multiple n of pi/2, exactly enough for any float:
// x = m * 2^e with m a 24-bit integer, and x * 2/pi mod 4 is m times a 96-bit window of 2/pi's
// bits in integer arithmetic (the bits before the window only add multiples of 4). That gives the
// quadrant and 62 bits of the fraction, far more than the closest a float comes to a multiple of
// pi/2 needs.
double ReduceQuadrant(float ax, unsigned* quadrant) {
  const uint32_t u = std::bit_cast<uint32_t>(ax);
  const int e = static_cast<int>(u >> 23) - 150;
  const uint64_t m = (u & 0x7fffffu) | 0x800000u;
  const int start = e - 2 + 32;  // the window's first bit in kTwoOverPi
  const int w = start / 32, sh = start % 32;
  auto word = [&](int i) {
    const uint64_t pair = (static_cast<uint64_t>(kTwoOverPi[w + i]) << 32) | kTwoOverPi[w + i + 1];
    return static_cast<uint32_t>(pair >> (32 - sh));
  };
  const uint64_t c2 = word(0), c1 = word(1), c0 = word(2);
  const uint64_t lo = m * c0;
  const uint64_t mid = m * c1 + (lo >> 32);
  const uint64_t hi = m * c2 + (mid >> 32);
  const uint64_t y = (hi << 32) | (mid & 0xffffffffu);  // x * 2/pi mod 4, 2 integer bits and 62 fraction bits
  const uint64_t n = (y + (uint64_t{1} << 61)) >> 62;
  const auto f = static_cast<int64_t>(y - (n << 62));  // in [-2^61, 2^61): the fraction from the nearest
  *quadrant = static_cast<unsigned>(n);
  return static_cast<double>(f) * (kPio2 * 0x1p-62);
}

// Taylor polynomials on |r| <= pi/4, evaluated in double: their truncation lies far below what
// a float result can show.
double SinPoly(double r) {
  const double r2 = r * r;
  const double p =
      -0x1.5555555555555p-3 +
      r2 * (0x1.1111111111111p-7 +
            r2 * (-0x1.a01a01a01a01ap-13 +
                  r2 * (0x1.71de3a556c734p-19 +
                        r2 * (-0x1.ae64567f544e4p-26 + r2 * (0x1.6124613a86d09p-33 + r2 * -0x1.ae7f3e733b81fp-41)))));
  return r + r * r2 * p;
}

double CosPoly(double r) {
  const double r2 = r * r;
  const double p =
      -0x1.0000000000000p-1 +
      r2 * (0x1.5555555555555p-5 +
            r2 * (-0x1.6c16c16c16c17p-10 +
                  r2 * (0x1.a01a01a01a01ap-16 +
                        r2 * (-0x1.27e4fb7789f5cp-22 +
                              r2 * (0x1.1eed8eff8d898p-29 + r2 * (-0x1.93974a8c07c9dp-37 + r2 * 0x1.ae7f3e733b81fp-45))))));
  return 1.0 + r2 * p;
}

constexpr uint32_t kPio4Bits = 0x3f490fdb;  // the float nearest pi/4

bool NotFinite(float x) { return (std::bit_cast<uint32_t>(x) & 0x7f800000u) == 0x7f800000u; }
bool Negative(float x) { return (std::bit_cast<uint32_t>(x) >> 31) != 0; }
float Magnitude(float x) { return std::bit_cast<float>(std::bit_cast<uint32_t>(x) & 0x7fffffffu); }

// sin and cos of |x| as doubles, from the reduced argument and its quadrant.
void SinCosAbs(float ax, double* s, double* c) {
  double r = ax;
  unsigned q = 0;
  if (std::bit_cast<uint32_t>(ax) > kPio4Bits) r = ReduceQuadrant(ax, &q);
  const double sr = SinPoly(r), cr = CosPoly(r);
  switch (q & 3) {
    case 0: *s = sr, *c = cr; break;
    case 1: *s = cr, *c = -sr; break;
    case 2: *s = -sr, *c = -cr; break;
    default: *s = -cr, *c = sr; break;
  }
}

// atan(k/8) for k = 0..8, correctly rounded.
constexpr double kAtanEighths[] = {0.0,
                                   0x1.fd5ba9aac2f6ep-4,
                                   0x1.f5b75f92c80ddp-3,
                                   0x1.6f61941e4def1p-2,
                                   0x1.dac670561bb4fp-2,
                                   0x1.1e00babdefeb4p-1,
                                   0x1.4978fa3269ee1p-1,
                                   0x1.700a7c5784634p-1,
                                   0x1.921fb54442d18p-1};

// atan(a) for a in [0, 1]: atan(c) + atan((a - c) / (1 + a c)) with c the nearest eighth, which
// leaves |t| <= 1/16 for the odd Taylor polynomial.
double AtanUnit(double a) {
  const int k = static_cast<int>(a * 8.0 + 0.5);
  const double c = k * 0.125;
  const double t = (a - c) / (1.0 + a * c);
  const double t2 = t * t;
  const double p =
      -1.0 / 3.0 + t2 * (1.0 / 5.0 + t2 * (-1.0 / 7.0 + t2 * (1.0 / 9.0 + t2 * (-1.0 / 11.0 + t2 * (1.0 / 13.0 + t2 * (-1.0 / 15.0))))));
  return kAtanEighths[k] + (t + t * t2 * p);
}

}  // namespace

float FloatSin(float x) {
  if (NotFinite(x)) return x - x;
  double s, c;
  SinCosAbs(Magnitude(x), &s, &c);
  return static_cast<float>(Negative(x) ? -s : s);
}

float FloatCos(float x) {
  if (NotFinite(x)) return x - x;
  double s, c;
  SinCosAbs(Magnitude(x), &s, &c);
  return static_cast<float>(c);
}

// Box2D's contact solver asks for the sine and cosine of each body's angle once per contact it
// touches, in every iteration, and a step's sweep asks again for the angle the last step ended
// on: most calls repeat an angle asked a moment ago. The last answers are kept by the angle's
// bits, so a repeat costs a lookup; the answers are those of the computation itself either way.
// Per thread: a drawing thread keeps its own.
void FloatSinCos(float x, float* sinOut, float* cosOut) {
  if (NotFinite(x)) {
    *sinOut = *cosOut = x - x;
    return;
  }
  struct Entry {
    uint32_t bits = 0x7fc00000u;  // a NaN's bits: never a finite angle's, so an empty slot never matches
    float s = 0, c = 0;
  };
  static thread_local Entry recent[64];
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  Entry& e = recent[(bits * 0x9E3779B1u) >> 26];
  if (e.bits == bits) {
    *sinOut = e.s;
    *cosOut = e.c;
    return;
  }
  double s, c;
  SinCosAbs(Magnitude(x), &s, &c);
  *sinOut = static_cast<float>(Negative(x) ? -s : s);
  *cosOut = static_cast<float>(c);
  e = {bits, *sinOut, *cosOut};
}

float FloatAtan2(float y, float x) {
  if (x != x || y != y) return x + y;
  const double ay = Magnitude(y), ax = Magnitude(x);
  const bool steep = ay > ax;
  double a;
  if (NotFinite(x) && NotFinite(y)) a = 1.0;     // both infinite: the diagonals
  else if (ay == 0.0 && ax == 0.0) a = 0.0;      // both zero: the signs alone decide
  else a = steep ? ax / ay : ay / ax;            // in [0, 1]; an infinity on one side gives 0
  double t = AtanUnit(a);
  if (steep) t = kPio2 - t;
  if (Negative(x)) t = kPi - t;
  return static_cast<float>(Negative(y) ? -t : t);
}

float FloatExp(float x) {
  if (x != x) return x + x;
  if (x > 89.0f) return std::bit_cast<float>(0x7f800000u);
  if (x < -104.0f) return 0.0f;
  // x = k ln2 + r with |r| <= ln2 / 2; k * ln2hi is exact and so is x minus it.
  const double xd = x;
  const double kd = static_cast<double>(static_cast<int>(xd * 0x1.71547652b82fep+0 + (xd < 0 ? -0.5 : 0.5)));
  const double r = (xd - kd * 0x1.62e42fee00000p-1) - kd * 0x1.a39ef35793c76p-33;
  // 1/n! for n = 14 down to 0, by Horner's rule.
  static constexpr double kInverseFactorials[] = {
      0x1.93974a8c07c9dp-37, 0x1.6124613a86d09p-33, 0x1.1eed8eff8d898p-29, 0x1.ae64567f544e4p-26, 0x1.27e4fb7789f5cp-22,
      0x1.71de3a556c734p-19, 0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-13, 0x1.6c16c16c16c17p-10, 0x1.1111111111111p-7,
      0x1.5555555555555p-5,  0x1.5555555555555p-3,  0x1.0000000000000p-1,  1.0,                   1.0};
  double p = 0.0;
  for (double k : kInverseFactorials) p = p * r + k;
  const double scale = std::bit_cast<double>(static_cast<uint64_t>(static_cast<int64_t>(kd) + 1023) << 52);
  return static_cast<float>(p * scale);
}

}  // namespace engine

// The C library's names, so that Box2D (and anything else linked in) computes on the same path.
extern "C" {
float sinf(float x) noexcept { return engine::FloatSin(x); }
float cosf(float x) noexcept { return engine::FloatCos(x); }
void sincosf(float x, float* s, float* c) noexcept { engine::FloatSinCos(x, s, c); }
float atan2f(float y, float x) noexcept { return engine::FloatAtan2(y, x); }
float expf(float x) noexcept { return engine::FloatExp(x); }
}

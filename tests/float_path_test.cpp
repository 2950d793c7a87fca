// The board's maths functions: correctly rounded on a table of arguments (the values come from
// 200-bit arithmetic), the C library's special cases, and Box2D really calling them.
#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "engine/float_path.h"

namespace {

using engine::FloatAtan2;
using engine::FloatCos;
using engine::FloatExp;
using engine::FloatSin;
using engine::FloatSinCos;

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

TEST(FloatPath, SinAndCosAreCorrectlyRounded) {
  // Near the multiples of pi/2 (the quadrant edges, where a careless reduction loses every bit),
  // huge arguments up to the largest float, subnormals and the smallest normal.
  struct Case {
    float x, sin, cos;
  };
  const Case cases[] = {
    {0x1.0p-1f, 0x1.eaee88p-2f, 0x1.c1528p-1f},
    {-0x1.0p-1f, -0x1.eaee88p-2f, 0x1.c1528p-1f},
    {0x1.0p+0f, 0x1.aed548p-1f, 0x1.14a28p-1f},
    {0x1.0p+1f, 0x1.d18f6ep-1f, -0x1.aa2266p-2f},
    {0x1.8p+1f, 0x1.210386p-3f, -0x1.fae04cp-1f},
    {-0x1.dp+2f, -0x1.a56adcp-1f, 0x1.22c6f6p-1f},
    {0x1.921fb6p-1f, 0x1.6a09e6p-1f, 0x1.6a09e6p-1f},
    {0x1.921fb8p-1f, 0x1.6a09e8p-1f, 0x1.6a09e4p-1f},
    {0x1.921fb6p+0f, 0x1.0p+0f, -0x1.777a5cp-25f},
    {0x1.921fb6p+1f, -0x1.777a5cp-24f, -0x1.0p+0f},
    {0x1.2d97c8p+2f, -0x1.0p+0f, 0x1.99bc5cp-27f},
    {0x1.921fb6p+2f, 0x1.777a5cp-23f, 0x1.0p+0f},
    {0x1.4p+3f, -0x1.1689fp-1f, -0x1.ad9ac8p-1f},
    {0x1.9p+6f, -0x1.03425cp-1f, 0x1.b981dcp-1f},
    {0x1.f4p+9f, 0x1.a75cc2p-1f, 0x1.1ff026p-1f},
    {0x1.81cd6cp+13f, -0x1.68961p-1f, 0x1.6b7c4p-1f},
    {-0x1.eadfb4p+14f, 0x1.8ba72p-11f, 0x1.fffff6p-1f},
    {0x1.e848p+19f, -0x1.6664b2p-2f, 0x1.df9dfap-1f},
    {0x1.312dp+26f, 0x1.4c982ep-2f, -0x1.e43daap-1f},
    {0x1.2a05f2p+33f, -0x1.f334c8p-2f, 0x1.bf098ap-1f},
    {0x1.5af1d8p+66f, 0x1.502ad2p-1f, 0x1.822e46p-1f},
    {0x1.93e594p+99f, -0x1.95136p-1f, -0x1.392444p-1f},
    {0x1.fffffep+127f, -0x1.0b3366p-1f, 0x1.b4bf2cp-1f},
    {0x1.0624dep-10f, 0x1.0624dcp-10f, 0x1.fffffp-1f},
    {0x1.79ca1p-67f, 0x1.79ca1p-67f, 0x1.0p+0f},
    {0x1.0p-149f, 0x1.0p-149f, 0x1.0p+0f},
    {0x1.0p-126f, 0x1.0p-126f, 0x1.0p+0f},
    {0x1.fffffep+23f, -0x1.e57ecp-1f, -0x1.4532c4p-2f},
    {0x1.4555p+51f, -0x1.b0ea44p-1f, 0x1.115d7ep-1f},
    {0x1.39edcep+85f, -0x1.543c02p-1f, -0x1.7e9a32p-1f},
    {0x1.fffffap+127f, 0x1.dccc2ep-1f, -0x1.75236cp-2f},
    {0x1.0p+4f, -0x1.26d02p-2f, -0x1.ea5258p-1f},
    {0x1.6p+4f, -0x1.220a2ap-7f, -0x1.fffadep-1f},
    {0x1.63p+8f, -0x1.f9bd04p-16f, -0x1.0p+0f},
    {0x1.ad7f2ap-24f, 0x1.ad7f2ap-24f, 0x1.0p+0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bits(FloatSin(c.x)), Bits(c.sin)) << std::hexfloat << c.x;
    EXPECT_EQ(Bits(FloatCos(c.x)), Bits(c.cos)) << std::hexfloat << c.x;
    float s = 0, co = 0;
    FloatSinCos(c.x, &s, &co);
    EXPECT_EQ(Bits(s), Bits(c.sin)) << std::hexfloat << c.x;
    EXPECT_EQ(Bits(co), Bits(c.cos)) << std::hexfloat << c.x;
    EXPECT_EQ(Bits(FloatSin(-c.x)), Bits(-c.sin)) << std::hexfloat << c.x;
    EXPECT_EQ(Bits(FloatCos(-c.x)), Bits(c.cos)) << std::hexfloat << c.x;
  }
}

TEST(FloatPath, ExpIsCorrectlyRounded) {
  // Up to the edge of overflow and down into the subnormals.
  struct Case {
    float x, exp;
  };
  const Case cases[] = {
    {0.0f, 0x1.0p+0f},
    {0x1.0p+0f, 0x1.5bf0a8p+1f},
    {-0x1.0p+0f, 0x1.78b564p-2f},
    {0x1.0p-1f, 0x1.a61298p+0f},
    {0x1.4p+3f, 0x1.5829dcp+14f},
    {-0x1.4p+3f, 0x1.7cd79cp-15f},
    {0x1.62e42ep+6f, 0x1.ffff08p+127f},
    {-0x1.5cp+6f, 0x1.666d0ep-126f},
    {-0x1.9p+6f, 0x1.bp-145f},
    {-0x1.9ep+6f, 0x1.0p-149f},
    {0x1.99999ap-4f, 0x1.1aec7cp+0f},
    {0x1.5798eep-27f, 0x1.0p+0f},
    {0x1.91p+5f, 0x1.3e7c92p+72f},
    {-0x1.0a6666p+5f, 0x1.f165d4p-49f},
    {0x1.62e43p-1f, 0x1.0p+1f},
  };
  for (const Case& c : cases) EXPECT_EQ(Bits(FloatExp(c.x)), Bits(c.exp)) << std::hexfloat << c.x;
}

TEST(FloatPath, Atan2IsCorrectlyRounded) {
  // Every quadrant, both sides of the diagonal, the ends of the reduction's intervals.
  struct Case {
    float y, x, atan2;
  };
  const Case cases[] = {
    {0x1.0p+0f, 0x1.0p+0f, 0x1.921fb6p-1f},
    {0x1.0p+0f, -0x1.0p+0f, 0x1.2d97c8p+1f},
    {-0x1.0p+0f, -0x1.0p+0f, -0x1.2d97c8p+1f},
    {-0x1.0p+0f, 0x1.0p+0f, -0x1.921fb6p-1f},
    {0x1.333334p-2f, 0x1.0p+1f, 0x1.30ed38p-3f},
    {0x1.0p+1f, 0x1.333334p-2f, 0x1.6c020ep+0f},
    {-0x1.6p+2f, 0x1.47ae14p-7f, -0x1.91a88ep+0f},
    {0x1.4484cp-100f, 0x1.0p+0f, 0x1.4484cp-100f},
    {0x1.0p+0f, 0x1.4484cp-100f, 0x1.921fb6p+0f},
    {0x1.8p+1f, -0x1.0p+2f, 0x1.3fc176p+1f},
    {0x1.99999ap-4f, 0x1.99999ap-3f, 0x1.dac67p-2f},
    {0x1.ecp+6f, -0x1.0p-1f, 0x1.932a1cp+0f},
    {0x1.cp-2f, 0x1.0p+0f, 0x1.a64eecp-2f},
    {0x1.0p-4f, 0x1.0p+0f, 0x1.ff55bcp-5f},
    {0x1.5af1d8p+66f, 0x1.a0556ap+64f, 0x1.4782ccp+0f},
    {0x1.cp+2f, 0x1.ep+2f, 0x1.8079c6p-1f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Bits(FloatAtan2(c.y, c.x)), Bits(c.atan2)) << std::hexfloat << c.y << " " << c.x;
}

TEST(FloatPath, SpecialValuesAsTheCLibraryGivesThem) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float pi = 0x1.921fb6p+1f, halfPi = 0x1.921fb6p+0f, quarterPi = 0x1.921fb6p-1f, threeQuarterPi = 0x1.2d97c8p+1f;
  EXPECT_EQ(Bits(FloatSin(-0.0f)), Bits(-0.0f));
  EXPECT_EQ(FloatCos(-0.0f), 1.0f);
  for (float x : {inf, -inf, nan}) {
    EXPECT_TRUE(std::isnan(FloatSin(x)));
    EXPECT_TRUE(std::isnan(FloatCos(x)));
  }
  EXPECT_EQ(FloatExp(inf), inf);
  EXPECT_EQ(Bits(FloatExp(-inf)), Bits(0.0f));
  EXPECT_EQ(FloatExp(89.0f), inf);
  EXPECT_EQ(Bits(FloatExp(-104.0f)), Bits(0.0f));
  EXPECT_TRUE(std::isnan(FloatExp(nan)));
  struct Atan2Case {
    float y, x, want;
  };
  const Atan2Case cases[] = {
      {0.0f, 0.0f, 0.0f},      {-0.0f, 0.0f, -0.0f},     {0.0f, -0.0f, pi},           {-0.0f, -0.0f, -pi},
      {0.0f, -3.0f, pi},       {-0.0f, -3.0f, -pi},      {0.0f, 3.0f, 0.0f},          {2.0f, 0.0f, halfPi},
      {-2.0f, -0.0f, -halfPi}, {inf, inf, quarterPi},    {inf, -inf, threeQuarterPi}, {-inf, -inf, -threeQuarterPi},
      {1.0f, inf, 0.0f},       {-1.0f, -inf, -pi},       {inf, 5.0f, halfPi},         {-inf, -5.0f, -halfPi},
  };
  for (const Atan2Case& c : cases)
    EXPECT_EQ(Bits(FloatAtan2(c.y, c.x)), Bits(c.want)) << std::hexfloat << c.y << " " << c.x;
  EXPECT_TRUE(std::isnan(FloatAtan2(nan, 1.0f)));
  EXPECT_TRUE(std::isnan(FloatAtan2(1.0f, nan)));
}

#if !defined(__EMSCRIPTEN__)
// Native only: the WebAssembly build links statically, with no dlsym to ask.
TEST(FloatPath, TheExecutableAnswersTheCLibrarysNames) {
  // Box2D, a shared library, finds these by name at run time; this executable's must come first.
  Dl_info mine{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&FloatSin), &mine), 0);
  for (const char* name : {"sinf", "cosf", "sincosf", "atan2f", "expf"}) {
    void* found = dlsym(RTLD_DEFAULT, name);
    ASSERT_NE(found, nullptr) << name;
    Dl_info info{};
    ASSERT_NE(dladdr(found, &info), 0) << name;
    EXPECT_EQ(info.dli_fbase, mine.dli_fbase) << name << " comes from " << (info.dli_fname ? info.dli_fname : "?");
  }
}
#endif

TEST(FloatPath, Box2DsStepComputesOnIt) {
  // A body's rotation is sin and cos of its angle, worked out inside Box2D at every step and at
  // every SetTransform. Angles where the C library rounds otherwise than we do make the check
  // fail if Box2D reached the C library.
  std::vector<float> differing;
#if !defined(__EMSCRIPTEN__)
  using FloatFn = float (*)(float);
  auto libm = reinterpret_cast<FloatFn>(dlsym(RTLD_NEXT, "sinf"));  // the one behind ours
  ASSERT_NE(libm, nullptr);
  for (uint32_t i = 0; i < 2000000 && differing.size() < 8; ++i) {
    const float a = std::bit_cast<float>(0x3f000000u + i * 97u);  // from 0.5 up to about 4e4
    if (Bits(libm(a)) != Bits(FloatSin(a))) differing.push_back(a);
  }
#endif

  b2World world(b2Vec2(0.0f, -10.0f));
  b2BodyDef def;
  def.type = b2_dynamicBody;
  b2Body* body = world.CreateBody(&def);
  b2CircleShape circle;
  circle.m_radius = 0.5f;
  body->CreateFixture(&circle, 1.0f);
  for (float a : differing) {
    body->SetTransform(b2Vec2(0, 0), a);
    EXPECT_EQ(Bits(body->GetTransform().q.s), Bits(FloatSin(a))) << std::hexfloat << a;
  }
  body->SetTransform(b2Vec2(0, 0), 0.3f);
  body->SetAngularVelocity(7.77f);
  for (int step = 0; step < 120; ++step) {
    world.Step(1.0f / 60.0f, 8, 3);
    float s = 0, c = 0;
    FloatSinCos(body->GetAngle(), &s, &c);
    ASSERT_EQ(Bits(body->GetTransform().q.s), Bits(s)) << "step " << step;
    ASSERT_EQ(Bits(body->GetTransform().q.c), Bits(c)) << "step " << step;
  }
#if !defined(__EMSCRIPTEN__)
  if (differing.empty()) GTEST_SKIP() << "this C library's sinf rounds every angle tried as ours does";
#endif
}

}  // namespace

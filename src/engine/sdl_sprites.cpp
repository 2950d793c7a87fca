// Our own sprite rasterizer. SDL's software renderer turns a rotated sprite by building scaled and
// rotated copies of it on every draw, which costs a board of turning pieces some 30 ms a frame;
// this maps each covered pixel back into the texture once, and adds the material's colour with
// a per-pixel clamp, as the pieces' material does.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/sdl_draw.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// A second build of the painter for processors with AVX2, chosen when the program starts.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ZUMBLY_AVX2_SPRITES 1
#endif

namespace engine {

namespace {

// x * y / 255, rounded, for bytes.
[[gnu::always_inline]] inline uint32_t Mul255(uint32_t x, uint32_t y) {
  uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

#if !defined(__SSE2__)
// Two channels at once (bits 0-7 and 16-23): p + (q - p) * f / 256. Only the plain path uses it.
[[gnu::always_inline]] inline uint32_t LerpPacked(uint32_t p, uint32_t q, uint32_t f) {
  uint32_t g = 256 - f;
  uint32_t rb = (((p & 0x00FF00FFu) * g + (q & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((((p >> 8) & 0x00FF00FFu) * g + ((q >> 8) & 0x00FF00FFu) * f)) & 0xFF00FF00u;
  return rb | ag;
}
#endif

// The four texels from (x, y) right and down, weighted: down first, then across, each step
// rounding down to bytes, so the SSE2 path and the plain one give the same bytes. Reads the texel
// right of and below (x, y) even when its weight is 0: the cache pads every texture by one.
#if defined(__SSE2__)
// The sample in 16-bit lanes (the low four are B, G, R, A), ready to blend without packing.
[[gnu::always_inline]] inline __m128i BilinearLanes(const uint32_t* r0, int pitch, uint32_t fx, uint32_t fy) {
  const __m128i z = _mm_setzero_si128();
  __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0)), z);
  __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + pitch)), z);
  // Weights broadcast with two shuffles each (building them lane by lane cost more than the math).
  const __m128i wy = _mm_shuffle_epi32(_mm_shufflelo_epi16(_mm_cvtsi32_si128(static_cast<int>(fy)), 0x00), 0x44);
  const __m128i wx1 = _mm_shuffle_epi32(_mm_shufflelo_epi16(_mm_cvtsi32_si128(static_cast<int>(fx)), 0x00), 0x44);
  const __m128i c256 = _mm_set1_epi16(256);
  __m128i col = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, _mm_sub_epi16(c256, wy)), _mm_mullo_epi16(bottom, wy)), 8);
  // Left texel by 256 - fx, right texel by fx.
  __m128i w = _mm_mullo_epi16(col, _mm_unpacklo_epi64(_mm_sub_epi16(c256, wx1), wx1));
  return _mm_srli_epi16(_mm_add_epi16(w, _mm_srli_si128(w, 8)), 8);
}

// Premultiplied over in lanes, the same bytes as Shade::Plain without its branches: a sample
// that is opaque multiplies the destination by 0, a clear one (its colour is 0 too) by 255.
[[gnu::always_inline]] inline uint32_t OverLanes(__m128i src, uint32_t dst) {
  const __m128i z = _mm_setzero_si128();
  __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), _mm_shufflelo_epi16(src, _MM_SHUFFLE(3, 3, 3, 3)));
  __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(dst)), z);
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, inv), _mm_set1_epi16(128));
  t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  __m128i o = _mm_add_epi16(src, t);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(o, o))) | 0xFF000000u;
}
#endif

[[gnu::always_inline]] inline uint32_t Bilinear(const uint32_t* r0, int pitch, uint32_t fx, uint32_t fy) {
#if defined(__SSE2__)
  __m128i sum = BilinearLanes(r0, pitch, fx, fy);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
#else
  return LerpPacked(LerpPacked(r0[0], r0[pitch], fy), LerpPacked(r0[1], r0[pitch + 1], fy), fx);
#endif
}

// Premultiplied source over the destination, with the material applied.
struct Shade {
  uint32_t mr, mg, mb, ma;  // colour and opacity multipliers, bytes
  uint32_t ar, ag, ab;      // added colour, bytes
  bool plain;               // nothing to multiply or add: the common case, kept short

  // Premultiplied over, nothing else: two channels a multiply.
  [[gnu::always_inline]] static inline uint32_t Plain(uint32_t src, uint32_t dst) {
    uint32_t a = src >> 24;
    if (a == 255) return src;
    if (a == 0) return dst;
    uint32_t inv = 255 - a;
    uint32_t rb = (dst & 0x00FF00FFu) * inv + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t g = (dst & 0x0000FF00u) * inv + 0x00008000u;
    g = ((g + ((g >> 8) & 0x0000FF00u)) >> 8) & 0x0000FF00u;
    return 0xFF000000u | (src + rb + g);
  }

  [[gnu::always_inline]] inline uint32_t Over(uint32_t src, uint32_t dst) const {
    uint32_t a = src >> 24;
    if (a == 0) return dst;
    uint32_t r = (src >> 16) & 0xFF, g = (src >> 8) & 0xFF, b = src & 0xFF;
    if (!plain) {
      a = Mul255(a, ma);
      if (a == 0) return dst;
      r = Mul255(Mul255(r, mr), ma);
      g = Mul255(Mul255(g, mg), ma);
      b = Mul255(Mul255(b, mb), ma);
      // Straight colour + added colour, clamped to 1, is premultiplied colour + added x alpha,
      // clamped to alpha.
      r = std::min(a, r + Mul255(ar, a));
      g = std::min(a, g + Mul255(ag, a));
      b = std::min(a, b + Mul255(ab, a));
    }
    if (a == 255) return 0xFF000000u | r << 16 | g << 8 | b;
    uint32_t inv = 255 - a;
    uint32_t dr = (dst >> 16) & 0xFF, dg = (dst >> 8) & 0xFF, db = dst & 0xFF;
    return 0xFF000000u | (r + Mul255(dr, inv)) << 16 | (g + Mul255(dg, inv)) << 8 | (b + Mul255(db, inv));
  }
};

// One bilinear pixel at texel position (u, v) (16.16, already shifted by half a texel), with the
// clamps the edges of the rectangle need. Texels that are all clear (premultiplied: all zero)
// leave the pixel as it is, so the clear corners of round pieces cost a load and a test rather
// than a blend. An opaque texture drawn plain (the backdrop) covers what is under it: the sample
// is the pixel.
template <bool Plain, bool Opaque>
[[gnu::always_inline]] inline void BilinearPixel(const uint32_t* base, int pitch, int maxU, int maxV, int64_t u, int64_t v,
                                                 uint32_t* out, const Shade& shade) {
  int iu = static_cast<int>(u >> 16), iv = static_cast<int>(v >> 16);
  uint32_t fx = static_cast<uint32_t>(u >> 8) & 0xFF, fy = static_cast<uint32_t>(v >> 8) & 0xFF;
  // At the rectangle's edges the edge texel counts whole (clamped, as textures are sampled).
  if (static_cast<unsigned>(iu) >= static_cast<unsigned>(maxU)) [[unlikely]]
    fx = 0, iu = std::clamp(iu, 0, maxU);
  if (static_cast<unsigned>(iv) >= static_cast<unsigned>(maxV)) [[unlikely]]
    fy = 0, iv = std::clamp(iv, 0, maxV);
  const uint32_t* r0 = base + static_cast<ptrdiff_t>(iv) * pitch + iu;
  if constexpr (Opaque) {
    *out = Bilinear(r0, pitch, fx, fy) | 0xFF000000u;
    return;
  }
  const uint32_t t00 = r0[0], t01 = r0[1], t10 = r0[pitch], t11 = r0[pitch + 1];
  if ((t00 | t01 | t10 | t11) == 0) return;
  // Four opaque texels give an opaque sample, which covers the pixel: no blend, no read of it.
  if (Plain && (t00 & t01 & t10 & t11) >= 0xFF000000u) {
    *out = Bilinear(r0, pitch, fx, fy) | 0xFF000000u;
    return;
  }
#if defined(__SSE2__)
  if constexpr (Plain) {
    *out = OverLanes(BilinearLanes(r0, pitch, fx, fy), *out);
    return;
  }
#endif
  uint32_t p = Bilinear(r0, pitch, fx, fy);
  *out = Plain ? Shade::Plain(p, *out) : shade.Over(p, *out);
}

// Off in the tests that hold the four-pixel path to the one-pixel one.
bool gFourAtOnce = true;

#if defined(__SSE2__)
// Two bilinear samples (pixels A and B, texel pairs at `a` and `b`), down then across as
// BilinearLanes does for one: the same lane maths, A in the low four 16-bit lanes, B in the high.
// `wy` and `wx` hold each pixel's weight in its four lanes. Blended over `out[0..1]` unless
// `Opaque`, always: a clear sample blends to the pixel as it was and an opaque one to the sample
// (the frame is opaque), the bytes the one-pixel way's shortcuts give, and without the branches
// between them, which a piece's edge took at random. `Pixels` 1: only A is written (B is there
// for the lanes' sake).
template <bool Opaque, int Pixels = 2>
[[gnu::always_inline]] inline void BilinearPair(const uint32_t* a, const uint32_t* b, int pitch, __m128i wy, __m128i wx,
                                                uint32_t* out) {
  auto store = [out](__m128i x) __attribute__((always_inline)) {
    if constexpr (Pixels == 2) _mm_storel_epi64(reinterpret_cast<__m128i*>(out), x);
    else *out = static_cast<uint32_t>(_mm_cvtsi128_si32(x));
  };
  const __m128i z = _mm_setzero_si128();
  const __m128i ta = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
  const __m128i ba = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + pitch));
  const __m128i tb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
  const __m128i bb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + pitch));
  const __m128i top = _mm_unpacklo_epi32(ta, tb), bottom = _mm_unpacklo_epi32(ba, bb);  // A left, B left, A right, B right
  const __m128i c256 = _mm_set1_epi16(256);
  const __m128i iwy = _mm_sub_epi16(c256, wy);
  const __m128i left = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, z), iwy),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, z), wy)), 8);
  const __m128i right = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(top, z), iwy),
                                                     _mm_mullo_epi16(_mm_unpackhi_epi8(bottom, z), wy)), 8);
  __m128i sample = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_sub_epi16(c256, wx)), _mm_mullo_epi16(right, wx)), 8);
  const __m128i alphaOne = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  if constexpr (Opaque) {
    store(_mm_or_si128(_mm_packus_epi16(sample, sample), alphaOne));
    return;
  }
  // Premultiplied over, as OverLanes does it (its rounding in one multiply).
  const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), _mm_shufflehi_epi16(_mm_shufflelo_epi16(sample, 0xFF), 0xFF));
  const __m128i d = _mm_unpacklo_epi8(Pixels == 2 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out))
                                                  : _mm_cvtsi32_si128(static_cast<int>(*out)), z);
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, inv), _mm_set1_epi16(128));
  t = _mm_mulhi_epu16(t, _mm_set1_epi16(257));  // (t + (t >> 8)) >> 8 for every t up to 255 * 255 + 128
  const __m128i o = _mm_add_epi16(sample, t);
  store(_mm_or_si128(_mm_packus_epi16(o, o), alphaOne));
}

// 32-bit lanes for the maths whose instructions differ between the builds (a clamp is two with
// AVX2, several without): the compiler picks them for each.
using Int4 = int32_t __attribute__((vector_size(16)));

// The `n` pixels of a row from `out`, texel position (u, v) (16.16, shifted by half a texel) and
// steps (su, sv), four at a time: the texel positions stepped in 32-bit lanes and clamped there
// as BilinearPixel clamps them (a position before the first texel or past the last takes the
// edge texel whole, which is the position clamped to [0, last << 16]: that texel, weight 0), so
// the row's ends take the same way as its middle; the texel offsets made in one multiply-add.
// In chunks of up to 32 groups of four: first every pixel's texel offset and weights, then the
// samples, a pair of pixels at a time. With `cells` (TexelCells, from the rectangle's corner),
// pixels that start in a clear or opaque cell of one value take it without a texel read (the
// flat middle of a piece), written for the whole chunk at once, without a branch, and only the
// pairs not both flat are sampled. Writing an opaque cell's value ahead does no harm to a pair
// sampled after: that pixel's texels are all the value, so its sample is the value, opaque,
// covering whatever is under it; a clear cell's pixel keeps its colour either way. The last
// group may be short: its lanes past the row read inside the rectangle all the same (clamped),
// and only the row's pixels are written.
template <bool Opaque>
[[gnu::always_inline]] inline void BilinearRun(const uint32_t* base, int pitch, const uint32_t* cells, int cellPitch, int maxU,
                                               int maxV, int64_t u, int64_t v, int64_t su, int64_t sv, uint32_t* out, int n) {
  auto lanes = [](int64_t start, int64_t step) {
    return _mm_setr_epi32(static_cast<int>(start), static_cast<int>(start + step), static_cast<int>(start + 2 * step),
                          static_cast<int>(start + 3 * step));
  };
  __m128i U = lanes(u, su), V = lanes(v, sv);
  const __m128i stepU = _mm_set1_epi32(static_cast<int>(4 * su)), stepV = _mm_set1_epi32(static_cast<int>(4 * sv));
  const Int4 lastU = Int4{} + (maxU << 16), lastV = Int4{} + (maxV << 16);
  auto clamp = [](__m128i x, Int4 last) __attribute__((always_inline)) {
    Int4 l = reinterpret_cast<Int4>(x);
    l = l < 0 ? 0 : l;
    return reinterpret_cast<__m128i>(l > last ? last : l);
  };
  const __m128i rowAndOne = _mm_set1_epi32(pitch << 16 | 1), high = _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
  const __m128i byte = _mm_set1_epi32(0xFF), byteHigh = _mm_set1_epi32(0xFF0000);
  const __m128i cellRowAndOne = _mm_set1_epi32(cellPitch << 16 | 1), minusOne = _mm_set1_epi32(-1);
  constexpr int kGroups = 32;
  alignas(16) int32_t at[4 * kGroups];
  alignas(16) uint32_t weights[4 * kGroups];  // a pixel's fy | fx << 16
  alignas(16) int32_t cell[4];
  alignas(16) uint32_t flatValue[4], opaqueLane[4];
  for (int k = 0; k < n;) {
    const int pixels = std::min(4 * kGroups, n - k), groups = (pixels + 3) / 4;
    uint64_t sampled = groups == kGroups ? ~uint64_t{0} : (uint64_t{1} << 2 * groups) - 1;  // a bit a pair
    for (int g = 0; g < groups; ++g) {
      const __m128i Uc = clamp(U, lastU), Vc = clamp(V, lastV);
      if (!Opaque && cells) {
        // The offsets' way with the row and column divided by 4: each pixel's cell.
        _mm_store_si128(reinterpret_cast<__m128i*>(cell),
                        _mm_madd_epi16(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(Vc, 2), high), _mm_srli_epi32(Uc, 18)), cellRowAndOne));
        const __m128i c = _mm_setr_epi32(static_cast<int>(cells[cell[0]]), static_cast<int>(cells[cell[1]]),
                                         static_cast<int>(cells[cell[2]]), static_cast<int>(cells[cell[3]]));
        const __m128i opaque = _mm_cmpeq_epi32(_mm_srai_epi32(c, 24), minusOne);
        const __m128i flat = _mm_or_si128(opaque, _mm_cmpeq_epi32(c, _mm_setzero_si128()));
        uint32_t* o = out + k + 4 * g;
        if (4 * g + 4 <= pixels) {
          __m128i* o4 = reinterpret_cast<__m128i*>(o);
          _mm_storeu_si128(o4, _mm_or_si128(_mm_and_si128(opaque, c), _mm_andnot_si128(opaque, _mm_loadu_si128(o4))));
        } else {
          _mm_store_si128(reinterpret_cast<__m128i*>(flatValue), c);
          _mm_store_si128(reinterpret_cast<__m128i*>(opaqueLane), opaque);
          for (int j = 0; j < pixels - 4 * g; ++j) o[j] = (flatValue[j] & opaqueLane[j]) | (o[j] & ~opaqueLane[j]);
        }
        // Bit 0: the first pair is flat (the second pixel's lane ANDed with the first's), bit 1: the second.
        const int pairs = _mm_movemask_pd(_mm_castsi128_pd(_mm_and_si128(flat, _mm_slli_epi64(flat, 32))));
        sampled &= ~(static_cast<uint64_t>(pairs) << 2 * g);
      }
      // (v's texel row << 16 | u's texel column) times (pitch, 1): each pixel's first texel.
      _mm_store_si128(reinterpret_cast<__m128i*>(at + 4 * g),
                      _mm_madd_epi16(_mm_or_si128(_mm_and_si128(Vc, high), _mm_srli_epi32(Uc, 16)), rowAndOne));
      _mm_store_si128(reinterpret_cast<__m128i*>(weights + 4 * g),
                      _mm_or_si128(_mm_and_si128(_mm_srli_epi32(Vc, 8), byte), _mm_and_si128(_mm_slli_epi32(Uc, 8), byteHigh)));
      U = _mm_add_epi32(U, stepU);
      V = _mm_add_epi32(V, stepV);
    }
    // A row's odd last pixel is sampled alone; no pair reaches past the row.
    const int whole = pixels / 2;
    const bool odd = pixels % 2 && (sampled >> whole & 1);
    if (whole < 2 * kGroups) sampled &= (uint64_t{1} << whole) - 1;
    auto sample = [&]<int Pixels>(int i) __attribute__((always_inline)) {
      // fy A, fx A, fy B, fx B in 16-bit lanes: each weight into its pixel's four lanes.
      const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + i));
      const __m128i ww = _mm_unpacklo_epi16(w, w);
      BilinearPair<Opaque, Pixels>(base + at[i], base + at[i + 1], pitch, _mm_shuffle_epi32(ww, _MM_SHUFFLE(2, 2, 0, 0)),
                                   _mm_shuffle_epi32(ww, _MM_SHUFFLE(3, 3, 1, 1)), out + k + i);
    };
    for (; sampled; sampled &= sampled - 1) sample.template operator()<2>(2 * __builtin_ctzll(sampled));
    if (odd) sample.template operator()<1>(pixels - 1);
    k += pixels;
  }
}

// The run compiled on its own, called once a row: inlined into the row's code it shared the
// registers with all of it and kept its lanes in memory. Once for every processor, once with AVX2.
template <bool Opaque>
[[gnu::noinline]] void BilinearRunBase(const uint32_t* base, int pitch, const uint32_t* cells, int cellPitch, int maxU,
                                       int maxV, int64_t u, int64_t v, int64_t su, int64_t sv, uint32_t* out, int n) {
  BilinearRun<Opaque>(base, pitch, cells, cellPitch, maxU, maxV, u, v, su, sv, out, n);
}
#if defined(ZUMBLY_AVX2_SPRITES)
template <bool Opaque>
[[gnu::target("avx2"), gnu::noinline]] void BilinearRunAvx2(const uint32_t* base, int pitch, const uint32_t* cells,
                                                            int cellPitch, int maxU, int maxV, int64_t u, int64_t v,
                                                            int64_t su, int64_t sv, uint32_t* out, int n) {
  BilinearRun<Opaque>(base, pitch, cells, cellPitch, maxU, maxV, u, v, su, sv, out, n);
}
#endif
#endif

// One row of a sprite: `n` pixels from `out`, texel position (16.16) starting at (u, v).
template <bool Avx2, bool Plain, bool Opaque = false>
[[gnu::always_inline]] inline void Span(const uint32_t* base, int pitch, const uint32_t* cells, int cellPitch, int maxU,
                                        int maxV, int64_t u, int64_t v, int64_t su, int64_t sv, uint32_t* out, int n,
                                        bool bilinear, const Shade& shade) {
  if (!bilinear) {
    for (int k = 0; k < n; ++k, u += su, v += sv) {
      int iu = std::clamp(static_cast<int>(u >> 16), 0, maxU), iv = std::clamp(static_cast<int>(v >> 16), 0, maxV);
      uint32_t p = base[static_cast<ptrdiff_t>(iv) * pitch + iu];
      if (p == 0) continue;
      out[k] = Plain ? Shade::Plain(p, out[k]) : shade.Over(p, out[k]);
    }
    return;
  }
  // Sample between texel centres: shift by half a texel.
  u -= 32768;
  v -= 32768;
#if defined(__SSE2__)
  // Four at a time where the lanes hold it: texel offsets below 2^31 and 16-bit rows, columns
  // and pitch for the multiply-add, four steps within 32 bits. The whole row, its clamped ends
  // too.
  constexpr int64_t kLane = int64_t{1} << 24;
  if (Plain && gFourAtOnce && pitch < 32768 && maxU < 32768 && maxV < 32768 && su > -kLane && su < kLane && sv > -kLane &&
      sv < kLane) {
    const uint32_t* runCells = Opaque || cellPitch >= 32768 ? nullptr : cells;
#if defined(ZUMBLY_AVX2_SPRITES)
    if constexpr (Avx2) return BilinearRunAvx2<Opaque>(base, pitch, runCells, cellPitch, maxU, maxV, u, v, su, sv, out, n);
#endif
    return BilinearRunBase<Opaque>(base, pitch, runCells, cellPitch, maxU, maxV, u, v, su, sv, out, n);
  }
#endif
  // One at a time. The pixels whose sample needs no clamp lie in one run [k, e), as u and v move
  // in straight lines: the ends before and after it take the careful way.
  const int64_t endU = int64_t{maxU} << 16, endV = int64_t{maxV} << 16;
  auto inside = [&](int k) __attribute__((always_inline)) {
    const int64_t uk = u + k * su, vk = v + k * sv;
    return uk >= 0 && uk < endU && vk >= 0 && vk < endV;
  };
  int k = 0, e = n;
  while (k < n && !inside(k)) BilinearPixel<Plain, Opaque>(base, pitch, maxU, maxV, u + k * su, v + k * sv, out + k, shade), ++k;
  while (e > k && !inside(e - 1)) --e;
  for (int j = e; j < n; ++j) BilinearPixel<Plain, Opaque>(base, pitch, maxU, maxV, u + j * su, v + j * sv, out + j, shade);
  // Flat cells still without a texel read where the four-pixel way is not built (the browser).
  if (Plain && !Opaque && gFourAtOnce && cells)
    for (; k < e; ++k) {
      const int64_t uk = u + k * su, vk = v + k * sv;
      const uint32_t c = cells[static_cast<ptrdiff_t>(vk >> 18) * cellPitch + static_cast<ptrdiff_t>(uk >> 18)];
      if (c == 0) continue;
      if (c >> 24 == 0xFF) out[k] = c;
      else BilinearPixel<Plain, Opaque>(base, pitch, maxU, maxV, uk, vk, out + k, shade);
    }
  for (; k < e; ++k) BilinearPixel<Plain, Opaque>(base, pitch, maxU, maxV, u + k * su, v + k * sv, out + k, shade);
}

// Narrows [kLo, kHi) to the pixels k with lo <= start + k step < hi. Exact: the ends are the
// quotients (lo - start) / step and (hi - start) / step. Else products by `inv`, 1 / step, which
// lie within 4.5e-16 of the quotients' size of them (three roundings): see Settled.
[[gnu::always_inline]] inline void Narrow(double start, double step, double inv, double lo, double hi, bool exact,
                                          double& kLo, double& kHi) {
  if (std::fabs(step) < 1e-12) {
    if (start < lo || start >= hi) kHi = -1;
    return;
  }
  double a = exact ? (lo - start) / step : (lo - start) * inv, b = exact ? (hi - start) / step : (hi - start) * inv;
  if (a > b) std::swap(a, b);
  kLo = std::max(kLo, a);
  kHi = std::min(kHi, b);
}

// `end` (a rounding that never decreases) of a row's end `k`, into `out`. From products, k lies
// within 4.5e-16 |k| of the quotient it stands for (so does a max or min of several, as the
// constants among them are exact): where `end` gives one value at both sides of 2e-15 |k|
// around k, that is the quotient's value too. Else false: the row takes the quotients.
template <class End>
[[gnu::always_inline]] inline bool Settled(double k, End end, bool exact, double& out) {
  if (exact) {
    out = end(k);
    return true;
  }
  const double e = 2e-15 * std::fabs(k);
  out = end(k - e);
  return out == end(k + e);
}

// Rounds half away from zero, as llround does, without the library call a row.
[[gnu::always_inline]] inline int64_t Fixed16(double v) {
  double x = v * 65536.0;
  return x >= 0 ? static_cast<int64_t>(x + 0.5) : -static_cast<int64_t>(-x + 0.5);
}

// The sprite's outline on screen (pixels, y down), before clipping.
struct Footprint {
  float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
};
Footprint Outline(const TexelRect& src, const TexelPlacement& at, float c, float s) {
  const float sx = at.pixelsPerTexelX, sy = at.pixelsPerTexelY;
  Footprint f;
  for (auto [u, v] : {std::pair{0.0f, 0.0f}, {static_cast<float>(src.w), 0.0f}, {0.0f, static_cast<float>(src.h)},
                      {static_cast<float>(src.w), static_cast<float>(src.h)}}) {
    float du = u - at.pivotU, dv = v - at.pivotV;
    // Forward: texel offset (du, dv) from the pivot to a screen offset (y down).
    float x = at.pivotX + du * sx * c + dv * sy * s, y = at.pivotY - du * sx * s + dv * sy * c;
    f.minX = std::min(f.minX, x), f.maxX = std::max(f.maxX, x), f.minY = std::min(f.minY, y), f.maxY = std::max(f.maxY, y);
  }
  return f;
}

// A draw whose placement is not finite, or lands this far off any window, or scales a texel to
// next to nothing, comes from a broken piece: converting its outline to pixel rows, or its
// steps to 16.16 fixed point, would overflow. It is skipped.
constexpr float kMaxScreenCoordinate = 1 << 24;
bool Drawable(const TexelPlacement& at, const Footprint& f) {
  auto scale = [](float s) { return std::fabs(s) >= 1e-6f && std::fabs(s) <= 1e6f; };  // false for NaN too
  auto near = [](float v) { return std::fabs(v) <= kMaxScreenCoordinate; };
  // A NaN corner drops out of the min and max, but it makes every corner NaN, which leaves
  // the outline at its empty start (1e30), far outside.
  return scale(at.pixelsPerTexelX) && scale(at.pixelsPerTexelY) && near(f.minX) && near(f.maxX) && near(f.minY) &&
         near(f.maxY);
}

// The whole painter, inlined into each entry below: compiled once for the processors every
// build runs on and once more for those with AVX2, whose wider instruction set (three-operand
// forms, rounding in one instruction) runs the same lane maths in fewer instructions. Integer
// lanes and double maths without fused multiply-adds: the two give the same bytes.
template <bool Avx2>
[[gnu::always_inline]] inline void PaintSprite(const TexelImage& img, const TexelRect& src, const TexelPlacement& at,
                                               const TexelMaterial& m, TexelTarget& dst) {
  if (src.w <= 0 || src.h <= 0 || at.pixelsPerTexelX == 0 || at.pixelsPerTexelY == 0) return;
  if (m.alpha == 0) return;
  const float c = std::cos(at.rotationRadians), s = std::sin(at.rotationRadians);
  const float sx = at.pixelsPerTexelX, sy = at.pixelsPerTexelY;
  const Footprint f = Outline(src, at, c, s);
  if (!Drawable(at, f)) return;
  int x0 = std::max(dst.clipX0, static_cast<int>(std::floor(f.minX)));
  int x1 = std::min(dst.clipX1, static_cast<int>(std::ceil(f.maxX)));
  int y0 = std::max(dst.clipY0, static_cast<int>(std::floor(f.minY)));
  int y1 = std::min(dst.clipY1, static_cast<int>(std::ceil(f.maxY)));
  if (x0 >= x1 || y0 >= y1) return;

  // Inverse: screen offset to texel offset. Per pixel step in x, and per row.
  const double dudx = c / sx, dvdx = s / sy, dudy = -s / sx, dvdy = c / sy;
  Shade shade{m.r, m.g, m.b, m.alpha, m.addR, m.addG, m.addB, false};
  shade.plain = (m.r & m.g & m.b & m.alpha) == 255 && (m.addR | m.addG | m.addB) == 0;
  const double W = src.w, Hh = src.h;
  const uint32_t* base = img.texels + static_cast<ptrdiff_t>(src.y) * img.pitch + src.x;
  // The cells line up with the rectangle when it starts on a cell's corner.
  const uint32_t* cells = img.cells && src.x % 4 == 0 && src.y % 4 == 0
                              ? img.cells + static_cast<ptrdiff_t>(src.y / 4) * img.cellPitch + src.x / 4
                              : nullptr;
  // The ink's box in the rectangle's texel space, a texel and a half wider on every side.
  const double inkU0 = img.inkX0 - src.x - 1.5, inkU1 = static_cast<double>(img.inkX1) - src.x + 1.5;
  const double inkV0 = img.inkY0 - src.y - 1.5, inkV1 = static_cast<double>(img.inkY1) - src.y + 1.5;
  const bool hasClear = !img.opaque && (inkU0 > -1.5 || inkV0 > -1.5 || inkU1 < W + 1.5 || inkV1 < Hh + 1.5);
  if (!img.opaque && (img.inkX0 >= img.inkX1 || img.inkY0 >= img.inkY1)) return;  // nothing but clear texels

  // The steps' reciprocals, for the rows' ends (below); the reference path divides throughout.
  const double invDudx = std::fabs(dudx) < 1e-12 ? 0 : 1.0 / dudx, invDvdx = std::fabs(dvdx) < 1e-12 ? 0 : 1.0 / dvdx;
  const bool exactEnds = !gFourAtOnce;
  // What every row shares, in the order a row would add it up; 16.16 fixed point steps.
  const double pivotY = at.pivotY, ox = x0 + 0.5 - at.pivotX;
  const double uFirst = at.pivotU + ox * dudx, vFirst = at.pivotV + ox * dvdx;
  const int64_t su = Fixed16(dudx), sv = Fixed16(dvdx);
  const int maxU = src.w - 1, maxV = src.h - 1;
  // The rows' ends are worked out for up to 32 rows, then those rows are painted: a row's ends
  // are a chain of roundings that waits on itself, which rows worked out one after another
  // overlap, where each row's pixels between them kept the processor from looking ahead to it.
  struct Row {
    int y, k0, k1;
    int64_t fu, fv;
  };
  constexpr int kRows = 32;
  Row rows[kRows];
  int ready = 0;
  auto paint = [&]() __attribute__((always_inline)) {
    for (int r = 0; r < ready; ++r) {
      const Row& w = rows[r];
      uint32_t* row = dst.pixels + static_cast<ptrdiff_t>(w.y) * dst.pitch + x0 + w.k0;
      const int n = w.k1 - w.k0;
      if (shade.plain && img.opaque && m.bilinear)
        Span<Avx2, true, true>(base, img.pitch, nullptr, 0, maxU, maxV, w.fu, w.fv, su, sv, row, n, true, shade);
      else if (shade.plain)
        Span<Avx2, true>(base, img.pitch, cells, img.cellPitch, maxU, maxV, w.fu, w.fv, su, sv, row, n, m.bilinear, shade);
      else Span<Avx2, false>(base, img.pitch, nullptr, 0, maxU, maxV, w.fu, w.fv, su, sv, row, n, m.bilinear, shade);
    }
    ready = 0;
  };
  for (int y = y0; y < y1; ++y) {
    const double oy = y + 0.5 - pivotY;
    const double u = uFirst + oy * dudy, v = vFirst + oy * dvdy;
    // The span of this row inside the sprite: 0 <= u + k dudx < W and 0 <= v + k dvdx < H.
    // Products first; a row whose end lies too near a whole pixel for them takes the quotients.
    auto span = [&](bool exact, double& k0, double& k1) __attribute__((always_inline)) {
      double kLo = 0, kHi = x1 - x0;
      Narrow(u, dudx, invDudx, 0, W, exact, kLo, kHi);
      Narrow(v, dvdx, invDvdx, 0, Hh, exact, kLo, kHi);
      auto end = [](double k) { return std::ceil(k - 1e-9); };
      return Settled(kLo, end, exact, k0) && Settled(kHi, end, exact, k1);
    };
    double d0 = 0, d1 = 0;
    if (!span(exactEnds, d0, d1)) span(true, d0, d1);
    // Empty: its ends can lie far outside any int (a nearly flat step); skipped before the cast.
    // Else both lie in [0, x1 - x0].
    if (!(d0 < d1)) continue;
    int k0 = static_cast<int>(d0), k1 = static_cast<int>(d1);
    // 16.16 fixed point along the span.
    int64_t fu = Fixed16(u + k0 * dudx), fv = Fixed16(v + k0 * dvdx);
    // Only where the ink is: the pixels that sample all-clear texels would keep their colour.
    // The span is cut in texel space with a texel and a half to spare (a sample reads its texel
    // and the next), and stepped to in fixed point, so every pixel drawn gets the bytes it gets
    // from the whole span.
    if (hasClear) {
      // Clamped to the span before the cast: a nearly flat step puts the ink's edges far
      // outside any int (the same cut, without overflowing the conversion).
      // From products the cut's ends may lie a hair off the quotients' (see Settled), which needs
      // no check: a pixel reads ink only a texel inside the cut's edge, and the hair (below
      // 1e-11 pixel for any row a window holds) is far less than a texel's worth of pixels at any
      // drawable scale (1e-6 pixel at the least).
      const double lo = k0, hi = k1;
      double kLo = lo, kHi = hi;
      Narrow(u, dudx, invDudx, inkU0, inkU1, exactEnds, kLo, kHi);
      Narrow(v, dvdx, invDvdx, inkV0, inkV1, exactEnds, kLo, kHi);
      const int t0 = static_cast<int>(std::floor(std::clamp(kLo, lo, hi))), t1 = static_cast<int>(std::ceil(std::clamp(kHi, lo, hi)));
      if (t0 >= t1) continue;
      fu += (t0 - k0) * su;
      fv += (t0 - k0) * sv;
      k0 = t0;
      k1 = t1;
    }
    rows[ready++] = {y, k0, k1, fu, fv};
    if (ready == kRows) paint();
  }
  paint();
}

void PaintSpriteBase(const TexelImage& img, const TexelRect& src, const TexelPlacement& at, const TexelMaterial& m,
                     TexelTarget& dst) {
  PaintSprite<false>(img, src, at, m, dst);
}

#if defined(ZUMBLY_AVX2_SPRITES)
[[gnu::target("avx2")]] void PaintSpriteAvx2(const TexelImage& img, const TexelRect& src, const TexelPlacement& at,
                                             const TexelMaterial& m, TexelTarget& dst) {
  PaintSprite<true>(img, src, at, m, dst);
}

bool HasAvx2() {
  __builtin_cpu_init();  // we may run before main
  return __builtin_cpu_supports("avx2");
}
const bool kHasAvx2 = HasAvx2();
bool gAvx2 = kHasAvx2;
#endif

}  // namespace

void SetFourPixelSprites(bool on) { gFourAtOnce = on; }

bool SetAvx2Sprites(bool on) {
#if defined(ZUMBLY_AVX2_SPRITES)
  gAvx2 = on && kHasAvx2;
  return gAvx2;
#else
  (void)on;
  return false;
#endif
}

void DrawTexels(const TexelImage& img, const TexelRect& src, const TexelPlacement& at, const TexelMaterial& m,
                TexelTarget& dst) {
#if defined(ZUMBLY_AVX2_SPRITES)
  if (gAvx2) return PaintSpriteAvx2(img, src, at, m, dst);
#endif
  PaintSpriteBase(img, src, at, m, dst);
}

void FillRect(TexelTarget& dst, int x0, int y0, int x1, int y1, const TexelMaterial& m) {
  x0 = std::max(x0, dst.clipX0), y0 = std::max(y0, dst.clipY0);
  x1 = std::min(x1, dst.clipX1), y1 = std::min(y1, dst.clipY1);
  if (x0 >= x1 || y0 >= y1 || m.alpha == 0) return;
  Shade shade{255, 255, 255, 255, 0, 0, 0, true};
  uint32_t src = m.alpha << 24 | Mul255(m.r, m.alpha) << 16 | Mul255(m.g, m.alpha) << 8 | Mul255(m.b, m.alpha);
  for (int y = y0; y < y1; ++y) {
    uint32_t* row = dst.pixels + static_cast<ptrdiff_t>(y) * dst.pitch;
    for (int x = x0; x < x1; ++x) row[x] = shade.Over(src, row[x]);
  }
}

// ------------------------------------------------------------------ rows

float PlacementShift(const TexelRect& src, const TexelPlacement& a, const TexelPlacement& b) {
  const float ca = std::cos(a.rotationRadians), sa = std::sin(a.rotationRadians);
  const float cb = std::cos(b.rotationRadians), sb = std::sin(b.rotationRadians);
  float most = 0;
  const float w = static_cast<float>(src.w), h = static_cast<float>(src.h);
  // As Outline places a corner, for the middles of the edges.
  auto place = [](float u, float v, const TexelPlacement& at, float c, float s) {
    const float du = (u - at.pivotU) * at.pixelsPerTexelX, dv = (v - at.pivotV) * at.pixelsPerTexelY;
    return std::pair{at.pivotX + du * c + dv * s, at.pivotY - du * s + dv * c};
  };
  for (const std::pair<float, float>& uv : {std::pair{w / 2, 0.0f}, {w, h / 2}, {w / 2, h}, {0.0f, h / 2}}) {
    const auto [ax, ay] = place(uv.first, uv.second, a, ca, sa);
    const auto [bx, by] = place(uv.first, uv.second, b, cb, sb);
    const float d = std::hypot(bx - ax, by - ay);
    if (!std::isfinite(d)) return std::numeric_limits<float>::infinity();
    most = std::max(most, d);
  }
  return most;
}

std::pair<int, int> CommandRows(const DrawCommand& c) {
  if (!c.img.texels) return {c.fill[1], c.fill[3]};
  Footprint f = Outline(c.src, c.at, std::cos(c.at.rotationRadians), std::sin(c.at.rotationRadians));
  if (!Drawable(c.at, f)) return {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};  // no band draws it
  // A pixel row is drawn when its span reaches the outline; one row of slack either way.
  return {static_cast<int>(std::floor(f.minY)) - 1, static_cast<int>(std::ceil(f.maxY)) + 1};
}

}  // namespace engine

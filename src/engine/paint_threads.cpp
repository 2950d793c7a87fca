/*
 * Cuts the target's clip rows into bands, which the calling thread and the workers take from one
 * shared counter. Paint publishes a job under the mutex and raises generation_; each worker wakes,
 * takes bands until none are left, then counts itself out of pending_. Paint returns only when
 * that reaches zero, so the commands, rows and frame buffers are borrowed just for the call. The
 * fields hold one job, so calls to Paint must not overlap. Bands share no rows, so pixels are
 * written without a lock.
 */
#include "engine/paint_threads.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

// `n` pixels of one colour, two lanes of four at a time where there are lanes: the compiler
// leaves the plain loop storing a pixel at a time, which made filling the kept layer's flat
// stretches slower than copying them.
void FillPixels(uint32_t* to, int n, uint32_t pixel) {
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
  // Unaligned stores, since a stretch may start at any pixel. For n = 19 two rounds write 16 and
  // the plain loop the last 3; n of zero or less writes nothing.
  for (; n >= 8; n -= 8, to += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), four);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4), four);
  }
#endif
  for (; n > 0; --n) *to++ = pixel;
}

}  // namespace

BandPainter::BandPainter(int threads) {
  // The caller of Paint is a painter too: 4 threads start 3 workers, and 1 or less starts none.
  for (int i = 1; i < std::max(1, threads); ++i) workers_.emplace_back([this] { Work(); });
}

BandPainter::~BandPainter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

void BandPainter::PaintBand(int band) {
  TexelTarget t = target_;
  // With clip rows 10 to 80, band 2 covers 74 to 80: the last band is cut short.
  t.clipY0 = target_.clipY0 + band * kBandRows;
  t.clipY1 = std::min(target_.clipY1, t.clipY0 + kBandRows);
  const int width = t.clipX1 - t.clipX0;
  auto copyRows = [&](const uint32_t* from, int fromPitch, uint32_t* to, int toPitch) {
    for (int y = t.clipY0; y < t.clipY1; ++y)
      std::copy_n(from + static_cast<ptrdiff_t>(y) * fromPitch + t.clipX0, width, to + static_cast<ptrdiff_t>(y) * toPitch + t.clipX0);
  };
  const std::vector<DrawCommand>& commands = *commands_;
  const std::vector<std::pair<int, int>>& rows = *rows_;
  std::vector<LayerRun>* runs =
      frame_.layerRuns && static_cast<size_t>(band) < frame_.layerRuns->size() ? &(*frame_.layerRuns)[static_cast<size_t>(band)] : nullptr;
  size_t first = 0;
  if (frame_.layer == FrameWork::Layer::Use && runs) {
    // r carries on from row to row, so the runs must be in row order, then by x. With clip 0 to
    // 100 and a run 20 to 60, a row copies 0 to 20, fills 20 to 60 and copies 60 to 100.
    size_t r = 0;
    for (int y = t.clipY0; y < t.clipY1; ++y) {
      const uint32_t* from = frame_.layerPixels + static_cast<ptrdiff_t>(y) * frame_.layerPitch;
      uint32_t* to = t.pixels + static_cast<ptrdiff_t>(y) * t.pitch;
      int x = t.clipX0;
      for (; r < runs->size() && (*runs)[r].y <= y; ++r) {
        const LayerRun& run = (*runs)[r];
        if (run.y < y) continue;
        const int x0 = std::clamp(run.x0, x, t.clipX1), x1 = std::clamp(run.x1, x0, t.clipX1);
        std::copy(from + x, from + x0, to + x);
        FillPixels(to + x0, x1 - x0, run.pixel);
        x = x1;
      }
      std::copy(from + x, from + t.clipX1, to + x);
    }
    first = std::min(frame_.layerCommands, commands.size());
  } else if (frame_.layer == FrameWork::Layer::Use) {
    copyRows(frame_.layerPixels, frame_.layerPitch, t.pixels, t.pitch);
    first = std::min(frame_.layerCommands, commands.size());
  } else if (frame_.clear) {
    for (int y = t.clipY0; y < t.clipY1; ++y) {
      FillPixels(t.pixels + static_cast<ptrdiff_t>(y) * t.pitch + t.clipX0, width, frame_.clearPixel);
    }
  }
  auto draw = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      if (rows[i].first >= t.clipY1 || rows[i].second <= t.clipY0) continue;
      const DrawCommand& c = commands[i];
      if (c.img.texels) DrawTexels(c.img, c.src, c.at, c.m, t);
      else FillRect(t, c.fill[0], c.fill[1], c.fill[2], c.fill[3], c.m);
    }
  };
  if (frame_.layer == FrameWork::Layer::Keep) {
    first = std::min(frame_.layerCommands, commands.size());
    // The layer must be copied out between the two draw calls: later, it would hold the draws that
    // belong above it.
    draw(0, first);
    copyRows(t.pixels, t.pitch, frame_.layerPixels, frame_.layerPitch);
    if (runs) {
      // Stretches this long or longer are filled: shorter ones copy as fast.
      constexpr int kRun = 16;
      runs->clear();
      for (int y = t.clipY0; y < t.clipY1; ++y) {
        const uint32_t* row = frame_.layerPixels + static_cast<ptrdiff_t>(y) * frame_.layerPitch;
        for (int x = t.clipX0; x < t.clipX1;) {
          int e = x + 1;
          while (e < t.clipX1 && row[e] == row[x]) ++e;
          if (e - x >= kRun) runs->push_back({y, x, e, row[x]});
          x = e;
        }
      }
    }
  }
  draw(first, commands.size());
}

void BandPainter::PaintBands() {
  const int n = static_cast<int>(order_.size());
  // Relaxed is enough: the counter only hands out each index once, and the mutex has already
  // published order_ and the job.
  for (int k; (k = nextBand_.fetch_add(1, std::memory_order_relaxed)) < n;) PaintBand(order_[static_cast<size_t>(k)]);
}

void BandPainter::Work() {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Comparing generations makes a spurious wake harmless and catches a job posted before this
      // thread began to wait.
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
    }
    PaintBands();
    std::lock_guard<std::mutex> lock(mutex_);
    if (--pending_ == 0) done_.notify_one();
  }
}

void BandPainter::Paint(const std::vector<DrawCommand>& commands, const TexelTarget& target, const FrameWork& frame) {
  // The rows each draw can touch, worked out once, so a band passes over what misses it.
  ownRows_.resize(commands.size());
  for (size_t i = 0; i < commands.size(); ++i) ownRows_[i] = CommandRows(commands[i]);
  Paint(commands, ownRows_, target, frame);
}

void BandPainter::Paint(const std::vector<DrawCommand>& commands, const std::vector<std::pair<int, int>>& rows,
                        const TexelTarget& target, const FrameWork& frame) {
  // Rounds up: 70 rows make 3 bands, an empty clip none.
  const int bands = std::max(0, (target.clipY1 - target.clipY0 + kBandRows - 1) / kBandRows);
  order_.clear();
  for (int b = 0; b < bands; ++b)
    if (!frame.bands || (static_cast<size_t>(b) < frame.bands->size() && (*frame.bands)[static_cast<size_t>(b)]))
      order_.push_back(b);
  if (order_.empty()) return;
  if (frame.layer == FrameWork::Layer::Keep && frame.layerRuns) {
    // Sized before any thread starts, because bands hold pointers into this vector while others
    // paint. A band left unpainted keeps an empty list, and a later Use copies its rows whole.
    frame.layerRuns->resize(static_cast<size_t>(bands));
    for (std::vector<LayerRun>& runs : *frame.layerRuns) runs.clear();  // the bands kept list theirs anew
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_ = &commands;
    rows_ = &rows;
    target_ = target;
    frame_ = frame;
    nextBand_.store(0, std::memory_order_relaxed);
    // Counts workers, not bands: even one that finds no band left must report, so none can still
    // be reading order_ when the next call rewrites it.
    pending_ = static_cast<int>(workers_.size());
    ++generation_;
  }
  wake_.notify_all();
  PaintBands();
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return pending_ == 0; });
}

}  // namespace engine

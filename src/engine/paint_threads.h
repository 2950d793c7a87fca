// The paint threads: a frame's draw commands painted in horizontal bands that the threads take as
// they come free. Every pixel sees the same draws in the same order whichever thread paints its
// band, so the frame is the same bytes whatever the number of threads. Not for the game: the SDL
// backend uses it.
//
//   BandPainter painter(4);
//   painter.Paint(commands, target, {.clear = true, .clearPixel = 0xFF000000u});
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/sdl_draw.h"

namespace engine {

// A stretch of one row of the static layer in one colour (x0 <= x < x1).
struct LayerRun {
  int y = 0, x0 = 0, x1 = 0;
  uint32_t pixel = 0;
};

// What a band does besides the draws: fill with the background first.
struct FrameWork {
  bool clear = false;
  uint32_t clearPixel = 0;
  // Only the bands marked here (one entry a band, non-zero: paint) are painted and copied; the
  // other rows of the target keep what they hold. Null: every band.
  const std::vector<uint8_t>* bands = nullptr;
  // The static layer: the target as it stands after the clear and the first `layerCommands`
  // draws, in `layerPixels` (the target's size, `layerPitch` pixels a row). Use: a band starts
  // from the layer's rows and draws the rest. Keep: a band writes its rows of the layer once it
  // has drawn that far. Either gives the same bytes as clearing and drawing everything.
  enum class Layer : uint8_t { None, Use, Keep };
  Layer layer = Layer::None;
  uint32_t* layerPixels = nullptr;
  int layerPitch = 0;
  size_t layerCommands = 0;
  // Optional, beside the layer: its long stretches of one colour, one list a band, in row order.
  // Keep: every list is emptied and each band lists those of its rows. Use: a band fills its
  // listed stretches instead of copying them (writes alone, no reads of the layer), the same bytes.
  std::vector<std::vector<LayerRun>>* layerRuns = nullptr;
};

class BandPainter {
 public:
  // Rows a band: small enough that a thread the machine keeps waiting leaves its share to the
  // others, large enough that each sprite's setup is paid only a few times a frame.
  static constexpr int kBandRows = 32;

  explicit BandPainter(int threads);
  ~BandPainter();
  BandPainter(const BandPainter&) = delete;
  BandPainter& operator=(const BandPainter&) = delete;
  // `rows`: CommandRows of each command, when the caller has them already.
  void Paint(const std::vector<DrawCommand>& commands, const TexelTarget& target, const FrameWork& frame = {});
  void Paint(const std::vector<DrawCommand>& commands, const std::vector<std::pair<int, int>>& rows,
             const TexelTarget& target, const FrameWork& frame);
  int threads() const { return static_cast<int>(workers_.size()) + 1; }

 private:
  void Work();
  void PaintBands();
  void PaintBand(int band);
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::vector<DrawCommand>* commands_ = nullptr;
  const std::vector<std::pair<int, int>>* rows_ = nullptr;
  std::vector<std::pair<int, int>> ownRows_;  // per command: first row, one past the last
  std::vector<int> order_;                    // the bands to paint
  TexelTarget target_;
  FrameWork frame_;
  std::atomic<int> nextBand_{0};
  uint64_t generation_ = 0;
  int pending_ = 0;
  bool stop_ = false;
};

}  // namespace engine

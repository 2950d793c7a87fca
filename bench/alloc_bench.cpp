// Heap allocations while the player plays: the desktop scene (art, HUD, effects, popups, labels)
// played by the bot under SDL's offscreen driver, every frame drawn by the software renderer on
// its paint threads, and every allocation counted, on every thread.
//
// How they are counted: this program defines malloc, calloc, realloc, free and the aligned
// allocators itself, on top of glibc's own entry points (__libc_malloc and friends). The dynamic
// linker binds every library's calls to the executable's definitions, so operator new (which
// calls malloc inside libstdc++), SDL, FreeType, fontconfig and Box2D all come through here,
// whatever thread they run on.
//
// Whose allocation it is: the stack is walked (glibc's backtrace) from the allocator up to the
// first frame that is not an allocation layer (libc, libstdc++, libgcc, libm, the dynamic loader,
// and libfmt, which formats for its caller). A frame inside this executable's own code, which
// holds the game and the engine, makes it the game's; any other library's frame makes it that
// library's ("system libraries": SDL and its video driver, the text libraries, Box2D).
//
// Counted: frames of play after a warm-up (pools, caches and the label rasters of the first
// scores have been made then), drops, merges, effects and score changes included. Then the game
// is lost and, once the game-over popup has slid in and rolled its score, the frames with it open:
// its light turning, the gift's countdown running (all gifts taken an hour ago, so the
// "hh:mm:ss" label changes every second of play).
//
//   alloc_bench   prints `heap allocations per drawn frame of play, game code: N`, then
//                 `heap allocations per drawn frame with the game-over popup open, game code: N`,
//                 each also for the system libraries; ZUMBLY_ALLOC_SITES=1 lists the game's call
//                 sites of each phase, each with the game frames that called it the first time
//                 (addresses in this executable, for addr2line -f -C -i -e alloc_bench).
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/desktop_game.h"
#include "engine/engine.h"
#include "services/ad_manager.h"
#include "engine/log.h"
#include "engine/sdl_backend.h"
#include "engine/time.h"
#include "game/game_manager.h"
#include "ui/popup_gameover.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {

// ------------------------------------------------------------------ address ranges

struct Range {
  uintptr_t lo = 0, hi = 0;
  enum Kind : uint8_t { Game, Layer, Library } kind = Library;
};
constexpr int kMaxRanges = 512;
Range g_ranges[kMaxRanges];
int g_rangeCount = 0;

bool IsLayer(const char* path) {
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  for (const char* p : {"libc.so", "libstdc++.so", "libgcc_s.so", "libm.so", "ld-linux", "libfmt.so"})
    if (std::strncmp(base, p, std::strlen(p)) == 0) return true;
  return false;
}

int AddRanges(dl_phdr_info* info, size_t, void*) {
  // The first object is the executable itself (its name is empty).
  const bool self = !info->dlpi_name || !info->dlpi_name[0];
  if (!self && std::strstr(info->dlpi_name, "linux-vdso")) return 0;
  for (int i = 0; i < info->dlpi_phnum && g_rangeCount < kMaxRanges; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
    Range& r = g_ranges[g_rangeCount++];
    r.lo = info->dlpi_addr + ph.p_vaddr;
    r.hi = r.lo + ph.p_memsz;
    r.kind = self ? Range::Game : IsLayer(info->dlpi_name) ? Range::Layer : Range::Library;
  }
  return 0;
}

Range::Kind KindOf(uintptr_t pc) {
  for (int i = 0; i < g_rangeCount; ++i)
    if (pc >= g_ranges[i].lo && pc < g_ranges[i].hi) return g_ranges[i].kind;
  return Range::Library;  // code loaded after the ranges were taken: some library's plug-in
}

// ------------------------------------------------------------------ counting

std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_game{0}, g_library{0};
thread_local bool t_inside = false;

// The game's call sites: the first game frame of each counted allocation, and the game frames
// that called it the first time it was seen (the first frame is often an inlined allocator).
constexpr int kMaxSites = 256, kCallers = 4;
std::atomic<uintptr_t> g_siteAt[kMaxSites];
std::atomic<uint64_t> g_siteCount[kMaxSites];
uintptr_t g_siteCallers[kMaxSites][kCallers];

void NoteSite(uintptr_t pc, void* const* callers, int n) {
  size_t h = (pc * 0x9E3779B97F4A7C15ull) >> 56;
  for (int probe = 0; probe < kMaxSites; ++probe) {
    size_t i = (h + static_cast<size_t>(probe)) % kMaxSites;
    uintptr_t seen = g_siteAt[i].load(std::memory_order_relaxed);
    if (seen == 0 && g_siteAt[i].compare_exchange_strong(seen, pc)) {
      seen = pc;
      for (int k = 0; k < kCallers; ++k)
        g_siteCallers[i][k] = k < n && KindOf(reinterpret_cast<uintptr_t>(callers[k])) == Range::Game
                                  ? reinterpret_cast<uintptr_t>(callers[k]) : 0;
    }
    if (seen == pc) {
      g_siteCount[i].fetch_add(1, std::memory_order_relaxed);
      return;
    }
  }
}

void Count() {
  if (!g_counting.load(std::memory_order_relaxed) || t_inside) return;
  t_inside = true;  // backtrace may allocate (its first call loads the unwinder): not counted
  void* frames[64];
  int n = backtrace(frames, 64);
  Range::Kind owner = Range::Library;
  uintptr_t site = 0;
  int at = n;
  // Frame 0 is Count, frame 1 the hook in this file: skip both.
  for (int i = 2; i < n; ++i) {
    uintptr_t pc = reinterpret_cast<uintptr_t>(frames[i]);
    Range::Kind k = KindOf(pc);
    if (k == Range::Layer) continue;
    owner = k;
    site = pc;
    at = i;
    break;
  }
  if (owner == Range::Game) {
    g_game.fetch_add(1, std::memory_order_relaxed);
    NoteSite(site, frames + at + 1, n - at - 1);
  } else {
    g_library.fetch_add(1, std::memory_order_relaxed);
  }
  t_inside = false;
}

// With ZUMBLY_ALLOC_SITES set, the game's sites counted since the last call (then forgotten).
void PrintSites(const char* phase) {
  if (!std::getenv("ZUMBLY_ALLOC_SITES")) return;
  Dl_info self{};
  dladdr(reinterpret_cast<void*>(&PrintSites), &self);
  const uintptr_t base = reinterpret_cast<uintptr_t>(self.dli_fbase);
  std::printf("game call sites %s:\n", phase);
  for (int i = 0; i < kMaxSites; ++i) {
    uintptr_t pc = g_siteAt[i].load();
    if (!pc) continue;
    std::printf("  site 0x%zx: %llu", static_cast<size_t>(pc - base - 1),
                static_cast<unsigned long long>(g_siteCount[i].load()));
    for (int k = 0; k < kCallers && g_siteCallers[i][k]; ++k)
      std::printf(k ? " 0x%zx" : "  called from 0x%zx", static_cast<size_t>(g_siteCallers[i][k] - base - 1));
    std::printf("\n");
    g_siteAt[i] = 0;
    g_siteCount[i] = 0;
  }
}

}  // namespace

// ------------------------------------------------------------------ the allocator

extern "C" {
void* malloc(size_t n) {
  Count();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  Count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  Count();
  return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t align, size_t n) {
  Count();
  return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
  Count();
  return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
  Count();
  void* p = __libc_memalign(align, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}

// ------------------------------------------------------------------ the play

// The wall clock as the played frames see it: a second of frames is a second of the countdown,
// however fast the frames are drawn here.
class FrameClock : public engine::Clock {
 public:
  std::chrono::system_clock::time_point Now() const override {
    return start_ + std::chrono::microseconds(static_cast<int64_t>(engine::Time::unscaledTime() * 1e6));
  }

 private:
  std::chrono::system_clock::time_point start_ = std::chrono::system_clock::now();
};

// The house ads running as in the window: the bot plays ten drops in the first 15 s, then the
// board rests for 10 s under the banner, every frame counted and the banner up in each.
bool CountRestingUnderBanner(int& counted, double& game, double& library) {
  constexpr int kWarmFrames = 900, kCountedFrames = 600;
  zumbly::ScreenshotOptions play;
  play.drops = 10;
  play.seed = 5;
  play.drawEveryFrame = true;
  play.ads = zumbly::HouseAdFill::Fill;
  bool bannerThroughout = true;
  counted = 0;
  play.eachFrame = [&](engine::SdlBackend&, const zumbly::DesktopScene&, int frame) {
    if (frame == kWarmFrames) {
      g_rangeCount = 0;
      dl_iterate_phdr(AddRanges, nullptr);
      g_game = 0;
      g_library = 0;
      g_counting = true;
    }
    if (frame > kWarmFrames) {
      ++counted;
      zumbly::AdManager* m = zumbly::AdManager::Instance();
      bannerThroughout = bannerThroughout && m && m->IsBannerOn();
    }
    if (frame < kWarmFrames + kCountedFrames) return true;
    g_counting = false;
    return false;
  };
  std::string why;
  if (!zumbly::RunScreenshot(play, &why) || counted == 0 || !bannerThroughout) {
    std::fprintf(stderr, "alloc_bench: no resting board under the banner: %s\n",
                 why.empty() ? "the banner was not up in every counted frame" : why.c_str());
    return false;
  }
  game = static_cast<double>(g_game.load()) / counted;
  library = static_cast<double>(g_library.load()) / counted;
  return true;
}

int main() {
  engine::Log::SetEcho(false, false);
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  constexpr int kWarmFrames = 900;     // 15 s of play: pools, caches, first labels
  constexpr int kCountedFrames = 1800;  // 30 s of play counted
  // The sequence, the slide-in, the roll, and 11 s of the countdown: every digit has been shown
  // once in the seconds' place (a glyph's first showing draws it; after that it is kept).
  constexpr int kPopupWarmFrames = 900;
  constexpr int kPopupCountedFrames = 900;  // 15 s with the popup open counted
  constexpr int kLost = kWarmFrames + kCountedFrames;
  constexpr int kPopupFrom = kLost + kPopupWarmFrames;
  zumbly::ScreenshotOptions play;
  play.drops = 1000;  // the bot keeps playing throughout
  play.seed = 5;
  play.drawEveryFrame = true;
  int counted = 0, popupCounted = 0;
  uint64_t playGame = 0, playLibrary = 0;
  bool popupOpen = false;
  auto startCounting = [] {
    g_rangeCount = 0;
    dl_iterate_phdr(AddRanges, nullptr);
    g_game = 0;
    g_library = 0;
    g_counting = true;
  };
  play.eachFrame = [&](engine::SdlBackend&, const zumbly::DesktopScene& scene, int frame) {
    if (frame == kWarmFrames) startCounting();
    if (frame > kWarmFrames && frame <= kLost) ++counted;
    if (frame == kLost) {
      g_counting = false;
      playGame = g_game.load();
      playLibrary = g_library.load();
      PrintSites("in play");
      // All three gifts taken an hour ago: the countdown shows and runs.
      engine::Engine::Current()->SetClock(std::make_unique<FrameClock>());
      zumbly::PopupGameover* popup = scene.popups.gameover;
      popup->coinRewardCount->SetValue(0);
      popup->coinRewardTime->SetValue(engine::Engine::Current()->clock().LocalTicks() - 3600LL * 10'000'000);
      scene.board.controller->GameOver();
    }
    if (frame == kPopupFrom) {
      popupOpen = scene.popups.gameover->IsOpen() && !scene.popups.gameover->rolling();
      startCounting();
    }
    if (frame > kPopupFrom) ++popupCounted;
    if (frame < kPopupFrom + kPopupCountedFrames) return true;
    g_counting = false;
    return false;
  };
  std::string why;
  if (!zumbly::RunScreenshot(play, &why) || counted == 0 || popupCounted == 0) {
    std::fprintf(stderr, "alloc_bench: no play drawn: %s\n", why.c_str());
    return 1;
  }
  if (!popupOpen) {
    std::fprintf(stderr, "alloc_bench: the game-over popup was not open and settled when counting began\n");
    return 1;
  }
  std::printf("frames counted: %d (after %d frames of warm-up)\n", counted, kWarmFrames);
  std::printf("heap allocations per drawn frame of play, game code: %.2f\n", static_cast<double>(playGame) / counted);
  std::printf("heap allocations per drawn frame of play, system libraries: %.2f\n", static_cast<double>(playLibrary) / counted);
  std::printf("frames counted with the game-over popup open: %d (after %d frames of its opening)\n", popupCounted,
              kPopupWarmFrames);
  std::printf("heap allocations per drawn frame with the game-over popup open, game code: %.2f\n",
              static_cast<double>(g_game.load()) / popupCounted);
  std::printf("heap allocations per drawn frame with the game-over popup open, system libraries: %.2f\n",
              static_cast<double>(g_library.load()) / popupCounted);
  PrintSites("with the game-over popup open");
  int resting = 0;
  double restingGame = 0, restingLibrary = 0;
  if (!CountRestingUnderBanner(resting, restingGame, restingLibrary)) return 1;
  PrintSites("on a resting board with the banner showing");
  std::printf("frames counted of a resting board with the banner showing: %d\n", resting);
  std::printf("heap allocations per drawn frame of a resting board with the banner showing, game code: %.2f\n",
              restingGame);
  std::printf("heap allocations per drawn frame of a resting board with the banner showing, system libraries: %.2f\n",
              restingLibrary);
  return 0;
}

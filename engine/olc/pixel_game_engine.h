// The application base: configure a screen, start, and get called back on a worker thread.
//
// An application derives from PixelGameEngine and overrides its hooks. Start() runs
// OnUserCreate() once on the engine's worker thread while the calling thread opens the
// window (or none, headless) and handles its events, then OnUserUpdate() once per frame until a hook
// returns false or the window is closed, and returns after everything has shut down. Once
// the hooks are done the window has half a second to close; past that it is cut off its
// display, so that a display that stopped answering cannot hold Start() for ever.
// The window shows the engine's screen, scaled up by the pixel size: after every frame, and
// during OnUserCreate() whenever the application calls PresentScreen().
#ifndef OLC_PIXEL_GAME_ENGINE_H
#define OLC_PIXEL_GAME_ENGINE_H

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>

#include "olc/image_loader.h"
#include "olc/index_sprite.h"
#include "olc/pixel.h"
#include "olc/pixel_rows.h"
#include "olc/platform.h"
#include "olc/sprite.h"
#include "olc/window_link.h"

namespace olc {

class PixelGameEngine {
 public:
  PixelGameEngine();
  virtual ~PixelGameEngine();

  // Hooks, called on the engine's worker thread.
  // Once, before any frame; false ends the engine without running a frame.
  virtual bool OnUserCreate();
  // Once per frame; false ends the engine.
  virtual bool OnUserUpdate(float fElapsedTime);
  // After the last frame; false keeps the engine running.
  virtual bool OnUserDestroy();
  virtual void OnTextEntryComplete(const std::string& sText);
  virtual bool OnConsoleCommand(const std::string& sCommand);

  // Stores `p` at (x, y) of the draw target under the pixel mode. False when nothing was
  // stored: outside the target, or refused by the mode.
  virtual bool Draw(int32_t x, int32_t y, Pixel p = WHITE);

  // Installs the image loader and the platform layer; called when the engine is constructed.
  virtual void olc_ConfigureSystem();

  // Sets up the screen. FAIL unless all four sizes are greater than 0.
  rcode Construct(int32_t screen_w, int32_t screen_h, int32_t pixel_w, int32_t pixel_h, bool full_screen = false,
                  bool vsync = false, bool cohesion = false, bool realwindow = false);
  // Runs the application as described above. FAIL when Construct() has not succeeded, or
  // when a window is required and none can be had; then no hook runs.
  rcode Start();
  // Makes Start() run without a window even when a display could be opened. Call it
  // before Start().
  void SelectHeadlessPlatform();
  // Makes Start() open its window and handle its events through `platform` in place of
  // the desktop's (a test's stand-in, say). Call it before Start().
  void SetPlatform(std::unique_ptr<Platform> platform) { platform_ = std::move(platform); }
  // Makes Start() fail, before any hook runs, when it cannot open a window. Call it before
  // Start().
  void RequireWindow() { window_required_ = true; }

  void SetPixelMode(Pixel::Mode mode) { pixel_mode_ = mode; }
  Pixel::Mode GetPixelMode() const { return pixel_mode_; }
  // Drawing acts on `target`; null selects the screen.
  void SetDrawTarget(Sprite* target) { draw_target_ = target ? target : screen_.get(); }
  Sprite* GetDrawTarget() const { return draw_target_; }
  // Every pixel of the draw target becomes `p`, whatever the pixel mode.
  void Clear(Pixel p);
  // The same for the size.x x size.y rectangle at `pos`, as far as it lies in the target.
  void ClearRect(const vi2d& pos, const vi2d& size, Pixel p);
  // Draws the size.x x size.y area of `sprite` at `sourcepos` with its top left at `pos`,
  // pixel by pixel through Draw(). Source points outside `sprite` read as the blank pixel.
  // When Draw() is not overridden, whole rows are copied instead, with the same result.
  // With `flip` HORIZ the area is mirrored: the pixel at x from its left edge is drawn at x
  // from its right edge.
  void DrawPartialSprite(const vi2d& pos, const Sprite* sprite, const vi2d& sourcepos, const vi2d& size,
                         Sprite::Flip flip = Sprite::NONE);
  // ClearRect(pos, size, BLANK), then DrawPartialSprite() with the same arguments. When
  // Draw() is not overridden, in one pass over each row.
  void ClearAndDrawPartialSprite(const vi2d& pos, const Sprite* sprite, const vi2d& sourcepos, const vi2d& size);
  // A run of pixels of a row for DrawRowSpans(): `width` of them, from column `from_x` of the
  // sprite to column `to_x` of the target, drawn as DrawPartialSprite() draws or, with
  // `clear_first`, as ClearAndDrawPartialSprite() does.
  struct RowSpan {
    int32_t from_x;
    int32_t to_x;
    int32_t width;
    bool clear_first;
  };
  // For each of `rows` rows, from row `source_y` of `sprite` and row `pos_y` of the target
  // down, every span in turn, one row high. Narrow spans cost little more than wide ones: each
  // row is worked out once for all of them, and the target and sprite are read row by row
  // rather than span by span. `code` picks the row kernels (olc/pixel_rows.h).
  void DrawRowSpans(const Sprite* sprite, int32_t source_y, int32_t pos_y, int32_t rows, std::span<const RowSpan> spans,
                    RowCode code = RowCode::kSimd);

  // Drawing onto index sprites: the clear and the partial draws above with palette indices
  // in place of pixels, onto the index draw target, never through Draw(). Indices are copied
  // as they are and the target keeps its palette, so the colours drawn are the source's
  // where the two palettes agree on the indices drawn. A source point read as the blank
  // pixel (outside the source) stands for the target's blank index: stored in normal mode,
  // refused by the mask. The mask stores an index only where its colour in the source's
  // palette is opaque (alpha 255). These calls require the normal or mask mode: indices
  // cannot be blended, so under the alpha mode they store nothing and only clear.
  // Masked draws run at the speed of a copy when the source's palette has at most one entry
  // that is not opaque, unused entries counted (they start as the blank pixel); with more,
  // at that of a look-up per index.
  // The RGBA draw target plays no part in them, nor the index draw target in the others.
  //
  // Index drawing acts on `target`; null: on none, and the index calls do nothing.
  void SetIndexDrawTarget(IndexSprite* target) { index_draw_target_ = target; }
  IndexSprite* GetIndexDrawTarget() const { return index_draw_target_; }
  // The size.x x size.y rectangle at `pos`, as far as it lies in the index target, becomes
  // the target's blank index, whatever the pixel mode.
  void ClearIndexRect(const vi2d& pos, const vi2d& size);
  // DrawPartialSprite() with indices. A sprite drawn onto itself is drawn point by point
  // and reads what it has drawn; others row by row.
  void DrawPartialIndexSprite(const vi2d& pos, const IndexSprite* sprite, const vi2d& sourcepos, const vi2d& size,
                              Sprite::Flip flip = Sprite::NONE);
  // ClearIndexRect(pos, size), then DrawPartialIndexSprite() with the same arguments, in one
  // pass over each row.
  void ClearAndDrawPartialIndexSprite(const vi2d& pos, const IndexSprite* sprite, const vi2d& sourcepos,
                                      const vi2d& size);
  // DrawRowSpans() with indices; `code` picks the row kernels (olc/index_rows.h).
  void DrawIndexRowSpans(const IndexSprite* sprite, int32_t source_y, int32_t pos_y, int32_t rows,
                         std::span<const RowSpan> spans, RowCode code = RowCode::kSimd);

  // Draws the size.x x size.y area of `sprite` at `sourcepos` stretched or shrunk to fill
  // the dest_size area at `pos`, each target pixel taking the nearest source pixel, through
  // Draw().
  void DrawPartialSpriteScaled(const vi2d& pos, const vi2d& dest_size, const Sprite* sprite, const vi2d& sourcepos,
                               const vi2d& size);
  // Fills the size.x x size.y rectangle at `pos`, through Draw().
  void FillRect(const vi2d& pos, const vi2d& size, Pixel p = WHITE);
  // Draws the one-pixel outline of that rectangle, through Draw().
  void DrawRect(const vi2d& pos, const vi2d& size, Pixel p = WHITE);
  // Draws `text` in the built-in 5 x 7 font, its first glyph's top left at `pos`, each
  // glyph pixel as a scale x scale square; "\n" starts a new line. Characters take
  // kGlyphAdvance * scale pixels across (olc/font.h). Through Draw().
  void DrawString(const vi2d& pos, const std::string& text, Pixel p = WHITE, int32_t scale = 1);

  // Hands the screen, as drawn so far, to the window, which shows it at its next redraw (at
  // most 30 a second). Engine thread; costs a copy of the screen, and nothing at all
  // without a window. The engine calls it after every frame.
  void PresentScreen();
  // A key's state in the current frame; during OnUserCreate() no key is pressed.
  HWButton GetKey(Key key) const { return keys_[size_t(key)]; }

  vi2d GetScreenSize() const { return screen_size_; }
  vi2d GetWindowSize() const;
  // Whether Start() has a real window open: false when headless or not started, and from
  // the moment the window is closed or its display goes away. Any thread.
  bool HasWindow() const { return platform_ && platform_->HasWindow(); }
  // Whether Start() is still opening the window, which then shows what PresentScreen() was
  // given meanwhile. Any thread.
  bool WindowOpening() const { return window_opening_; }
  // Whether Start() opened a window that has gone since. Any thread, once started.
  bool WindowGone() const { return had_window_ && !HasWindow(); }

  std::string sAppName;

 private:
  void EngineThread();
  // On the main thread: opens the window; false when none can be had.
  bool OpenWindow();
  // On the engine thread, once the hooks are done: cuts the window off its display when
  // the main thread has not closed it in time.
  void WatchWindowClose();
  // Whether Draw() on this object is the engine's own, not an application's override.
  bool DrawIsTheEngines();
  // Whether DrawPartialSprite() may copy rows: the same pixels as drawing one by one.
  bool CanCopyRows(const Sprite& sprite);
  // DrawPartialSprite() for a sprite other than the draw target, row by row, under the
  // normal or mask mode; with `onto_blank`, as if the area were cleared to blank first.
  void CopyPartialSprite(const vi2d& pos, const Sprite& sprite, const vi2d& sourcepos, const vi2d& size,
                         bool onto_blank, RowCode code = RowCode::kSimd);

  vi2d screen_size_;
  vi2d pixel_size_;
  bool constructed_ = false;
  std::unique_ptr<Sprite> screen_;
  Sprite* draw_target_ = nullptr;
  IndexSprite* index_draw_target_ = nullptr;
  Pixel::Mode pixel_mode_ = Pixel::NORMAL;
  std::unique_ptr<Platform> platform_;
  bool window_required_ = false;
  std::atomic<bool> had_window_{false};
  std::atomic<bool> window_opening_{false};
  std::atomic<bool> running_{false};
  // Set by the main thread once the window is closed, for the engine thread to wait for.
  std::mutex closing_mutex_;
  std::condition_variable closing_;
  bool window_closed_ = false;
  ScreenHandoff screen_handoff_;
  KeyEvents key_events_;
  std::array<HWButton, kKeyCount> keys_{};
};

}  // namespace olc

#endif  // OLC_PIXEL_GAME_ENGINE_H

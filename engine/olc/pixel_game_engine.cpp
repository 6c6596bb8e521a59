#include "olc/pixel_game_engine.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "olc/font.h"
#include "olc/pixel_rows.h"
#include "olc/span_columns.h"

namespace olc {
namespace {

// Frames run at most this often: the window is not redrawn more often anyway.
constexpr std::chrono::microseconds kFrameInterval{33333};
// How long the window may take to close once the hooks are done, before it is cut off its
// display: one that has stopped answering (a stopped server, a grab, a dead link) would
// hold the process for ever. Closing takes a few milliseconds otherwise.
constexpr std::chrono::milliseconds kCloseTimeout{500};

// Straight alpha, the over operation: each colour weighted by how much of it shows, the
// result's alpha how much of both does. A pixel with alpha 0 leaves the one below as it is.
Pixel Over(Pixel over, Pixel under) {
  if (over.a == 0) return under;
  // Both weights and their sum are alphas times 255, so nothing is rounded before the end.
  const uint32_t top = uint32_t(over.a) * 255, bottom = uint32_t(under.a) * (255 - over.a), total = top + bottom;
  const auto mix = [&](uint8_t a, uint8_t b) { return uint8_t((a * top + b * bottom + total / 2) / total); };
  return Pixel(mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b), uint8_t((total + 127) / 255));
}

// One row of a partial draw: `to_row` and `from_row` are the row's first pixels in the target
// and in the sprite, `from_row` null when the row lies outside the sprite. Blank pixels read
// outside the sprite are stored in normal mode and refused by the mask, which leaves the
// blank of a cleared area.
void CopySpanRow(Pixel* to_row, const Pixel* from_row, const SpanColumns& c, bool mask, bool onto_blank, RowCode code) {
  const SpanRow row = SplitRow(c, from_row != nullptr);
  const bool blank_outside = !mask || onto_blank;
  Pixel* to = to_row + row.first;
  if (blank_outside && row.before) FillPixels(to, size_t(row.before), BLANK, code);
  to += row.before;
  if (row.inside) {
    const Pixel* from = from_row + (c.from + c.s0);
    if (!mask) std::copy(from, from + row.inside, to);
    else if (onto_blank) MaskPixelsOntoBlank(to, from, size_t(row.inside), code);
    else MaskPixels(to, from, size_t(row.inside), code);
  }
  if (blank_outside && row.after) FillPixels(to + row.inside, size_t(row.after), BLANK, code);
}

// A flipped partial draw onto `target`, another sprite than `sprite`, row by row under the
// normal or mask mode: the pixels of drawing each one through Draw(), without the call.
void CopyFlippedSprite(Sprite& target, const Sprite& sprite, const vi2d& pos, const vi2d& sourcepos, const vi2d& size,
                       bool mask) {
  const auto [x0, x1, y0, y1] = ClipArea(pos, size, target.width, target.height);
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t sy = int64_t(sourcepos.y) + y;
    const Pixel* from = sy >= 0 && sy < sprite.height ? sprite.GetData() + sy * sprite.width : nullptr;
    Pixel* to = target.GetData() + (pos.y + y) * int64_t(target.width);
    for (int64_t x = x0; x < x1; ++x) {
      const int64_t sx = int64_t(sourcepos.x) + (size.x - 1 - x);
      const Pixel p = from && sx >= 0 && sx < sprite.width ? from[sx] : BLANK;
      if (!mask || p.a == 255) to[pos.x + x] = p;
    }
  }
}

}  // namespace

PixelGameEngine::PixelGameEngine() {
  sAppName = "Undefined";
  olc_ConfigureSystem();
}

PixelGameEngine::~PixelGameEngine() = default;

bool PixelGameEngine::OnUserCreate() { return false; }
bool PixelGameEngine::OnUserUpdate(float) { return false; }
bool PixelGameEngine::OnUserDestroy() { return true; }
void PixelGameEngine::OnTextEntryComplete(const std::string&) {}
bool PixelGameEngine::OnConsoleCommand(const std::string&) { return false; }

void PixelGameEngine::olc_ConfigureSystem() {
  Sprite::loader = std::make_unique<ImageLoader_STB>();
  // The display is decided from the environment alone; SDL is touched only at Start().
  platform_ = MakeDesktopPlatform();
  if (!platform_) platform_ = MakeHeadlessPlatform();
}

rcode PixelGameEngine::Construct(int32_t screen_w, int32_t screen_h, int32_t pixel_w, int32_t pixel_h, bool, bool, bool,
                                 bool) {
  if (screen_w <= 0 || screen_h <= 0 || pixel_w <= 0 || pixel_h <= 0) return FAIL;
  screen_size_ = {screen_w, screen_h};
  pixel_size_ = {pixel_w, pixel_h};
  screen_ = std::make_unique<Sprite>(screen_w, screen_h);
  draw_target_ = screen_.get();
  constructed_ = true;
  return OK;
}

vi2d PixelGameEngine::GetWindowSize() const { return {screen_size_.x * pixel_size_.x, screen_size_.y * pixel_size_.y}; }

rcode PixelGameEngine::Start() {
  if (!constructed_) return FAIL;
  // A required window is had before any hook runs; any other opens while they run, since
  // finding the display and opening a window take tens of milliseconds.
  if (window_required_ && !OpenWindow()) return FAIL;
  window_opening_ = !window_required_;
  running_ = true;
  std::thread worker;
  try {
    worker = std::thread([this] {
      EngineThread();
      WatchWindowClose();
    });
  } catch (const std::system_error&) {
    // No thread to spare: the hooks run here, and a required window sees no events meanwhile.
    window_opening_ = false;
    EngineThread();
    platform_->DestroyWindow();
    return OK;
  }
  // Hooks already done need no window.
  if (!window_required_ && running_) OpenWindow();
  window_opening_ = false;
  if (had_window_) platform_->RunEventLoop(running_, screen_handoff_, key_events_);
  else running_.wait(true);
  // A closed window ends the frames; a hook still running is let finish.
  platform_->DestroyWindow();
  {
    std::lock_guard<std::mutex> lock(closing_mutex_);
    window_closed_ = true;
  }
  closing_.notify_all();
  worker.join();
  return OK;
}

bool PixelGameEngine::OpenWindow() {
  had_window_ = platform_->CreateWindow(sAppName, GetWindowSize()) && platform_->HasWindow();
  return had_window_;
}

void PixelGameEngine::SelectHeadlessPlatform() { SetPlatform(MakeHeadlessPlatform()); }

void PixelGameEngine::EngineThread() {
  if (OnUserCreate()) {
    auto last = std::chrono::steady_clock::now();
    while (running_) {
      auto now = std::chrono::steady_clock::now();
      float elapsed = std::chrono::duration<float>(now - last).count();
      last = now;
      keys_ = key_events_.Take();
      if (!OnUserUpdate(elapsed)) running_ = false;
      PresentScreen();
      if (!running_ && !OnUserDestroy()) running_ = true;
      std::this_thread::sleep_until(now + kFrameInterval);
    }
  }
  running_ = false;
  running_.notify_all();
}

void PixelGameEngine::WatchWindowClose() {
  std::unique_lock<std::mutex> lock(closing_mutex_);
  if (!closing_.wait_for(lock, kCloseTimeout, [this] { return window_closed_; })) platform_->CutOff();
}

bool PixelGameEngine::Draw(int32_t x, int32_t y, Pixel p) {
  if (!draw_target_ || (pixel_mode_ == Pixel::MASK && p.a != 255)) return false;
  if (pixel_mode_ == Pixel::ALPHA) {
    if (x < 0 || y < 0 || x >= draw_target_->width || y >= draw_target_->height) return false;
    p = Over(p, draw_target_->GetPixel(x, y));
  }
  return draw_target_->SetPixel(x, y, p);
}

void PixelGameEngine::PresentScreen() {
  // A picture published while the window opens is its first.
  if ((HasWindow() || window_opening_) && screen_) screen_handoff_.Publish(*screen_);
}

void PixelGameEngine::Clear(Pixel p) {
  if (!draw_target_) return;
  FillPixels(draw_target_->GetData(), draw_target_->pColData.size(), p);
}

void PixelGameEngine::ClearRect(const vi2d& pos, const vi2d& size, Pixel p) {
  if (!draw_target_) return;
  Sprite& target = *draw_target_;
  const int64_t x0 = std::max<int64_t>(pos.x, 0), x1 = std::min<int64_t>(int64_t(pos.x) + size.x, target.width);
  const int64_t y0 = std::max<int64_t>(pos.y, 0), y1 = std::min<int64_t>(int64_t(pos.y) + size.y, target.height);
  if (x0 >= x1) return;
  // Whole rows are one run.
  if (x0 == 0 && x1 == target.width && y0 < y1) {
    FillPixels(target.GetData() + y0 * target.width, size_t((y1 - y0) * target.width), p);
    return;
  }
  for (int64_t y = y0; y < y1; ++y) FillPixels(target.GetData() + (y * target.width + x0), size_t(x1 - x0), p);
}

bool PixelGameEngine::DrawIsTheEngines() {
#if defined(__GNUC__) && !defined(__clang__)
  // GCC's bound member function extension names the function a virtual call on this object
  // reaches. Other compilers have no such thing, and always draw pixel by pixel.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  using DrawFunction = bool (*)(PixelGameEngine*, int32_t, int32_t, Pixel);
  return (DrawFunction)(this->*(&PixelGameEngine::Draw)) == (DrawFunction)(&PixelGameEngine::Draw);
#pragma GCC diagnostic pop
#else
  return false;
#endif
}

void PixelGameEngine::CopyPartialSprite(const vi2d& pos, const Sprite& sprite, const vi2d& sourcepos, const vi2d& size,
                                        bool onto_blank, RowCode code) {
  Sprite& target = *draw_target_;
  const SpanColumns columns = ClipColumns(pos.x, sourcepos.x, size.x, target.width, sprite.width);
  if (columns.x0 >= columns.x1) return;
  const int64_t y0 = std::max<int64_t>(0, -int64_t(pos.y));
  const int64_t y1 = std::min<int64_t>(size.y, int64_t(target.height) - pos.y);
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t sy = sourcepos.y + y;
    const Pixel* from_row = sy >= 0 && sy < sprite.height ? sprite.GetData() + sy * sprite.width : nullptr;
    CopySpanRow(target.GetData() + (pos.y + y) * target.width, from_row, columns, pixel_mode_ == Pixel::MASK,
                onto_blank, code);
  }
}

bool PixelGameEngine::CanCopyRows(const Sprite& sprite) {
  // Not when the application draws its own way, or the sprite is drawn onto itself.
  return &sprite != draw_target_ && DrawIsTheEngines() && (pixel_mode_ == Pixel::NORMAL || pixel_mode_ == Pixel::MASK);
}

void PixelGameEngine::DrawPartialSprite(const vi2d& pos, const Sprite* sprite, const vi2d& sourcepos, const vi2d& size,
                                        Sprite::Flip flip) {
  if (!sprite || !draw_target_) return;
  if (flip == Sprite::HORIZ) {
    if (CanCopyRows(*sprite))
      return CopyFlippedSprite(*draw_target_, *sprite, pos, sourcepos, size, pixel_mode_ == Pixel::MASK);
    for (int32_t y = 0; y < size.y; ++y)
      for (int32_t x = 0; x < size.x; ++x)
        Draw(pos.x + x, pos.y + y, sprite->GetPixel(sourcepos.x + (size.x - 1 - x), sourcepos.y + y));
    return;
  }
  if (CanCopyRows(*sprite)) {
    CopyPartialSprite(pos, *sprite, sourcepos, size, false);
    return;
  }
  for (int32_t y = 0; y < size.y; ++y)
    for (int32_t x = 0; x < size.x; ++x) Draw(pos.x + x, pos.y + y, sprite->GetPixel(sourcepos.x + x, sourcepos.y + y));
}

void PixelGameEngine::ClearAndDrawPartialSprite(const vi2d& pos, const Sprite* sprite, const vi2d& sourcepos,
                                                const vi2d& size) {
  if (sprite && draw_target_ && CanCopyRows(*sprite)) {
    CopyPartialSprite(pos, *sprite, sourcepos, size, true);
    return;
  }
  ClearRect(pos, size, BLANK);
  DrawPartialSprite(pos, sprite, sourcepos, size);
}

void PixelGameEngine::DrawRowSpans(const Sprite* sprite, int32_t source_y, int32_t pos_y, int32_t rows,
                                   std::span<const RowSpan> spans, RowCode code) {
  if (!sprite || !draw_target_) return;
  if (!CanCopyRows(*sprite)) {
    for (int32_t y = 0; y < rows; ++y)
      for (const RowSpan& span : spans) {
        const vi2d pos{span.to_x, pos_y + y}, sourcepos{span.from_x, source_y + y}, size{span.width, 1};
        if (span.clear_first) ClearAndDrawPartialSprite(pos, sprite, sourcepos, size);
        else DrawPartialSprite(pos, sprite, sourcepos, size);
      }
    return;
  }
  Sprite& target = *draw_target_;
  std::vector<SpanColumns> columns;
  columns.reserve(spans.size());
  for (const RowSpan& span : spans)
    columns.push_back(ClipColumns(span.to_x, span.from_x, span.width, target.width, sprite->width));
  const bool mask = pixel_mode_ == Pixel::MASK;
  const int64_t y0 = std::max<int64_t>(0, -int64_t(pos_y));
  const int64_t y1 = std::min<int64_t>(rows, int64_t(target.height) - pos_y);
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t sy = source_y + y;
    const Pixel* from_row = sy >= 0 && sy < sprite->height ? sprite->GetData() + sy * sprite->width : nullptr;
    Pixel* to_row = target.GetData() + (pos_y + y) * target.width;
    for (size_t i = 0; i < spans.size(); ++i)
      CopySpanRow(to_row, from_row, columns[i], mask, spans[i].clear_first, code);
  }
}

void PixelGameEngine::DrawPartialSpriteScaled(const vi2d& pos, const vi2d& dest_size, const Sprite* sprite,
                                              const vi2d& sourcepos, const vi2d& size) {
  if (!sprite || !draw_target_ || dest_size.x <= 0 || dest_size.y <= 0) return;
  // Only the part that lands inside the target is worked out.
  const auto [x0, x1, y0, y1] = ClipArea(pos, dest_size, draw_target_->width, draw_target_->height);
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t sy = sourcepos.y + y * size.y / dest_size.y;
    for (int64_t x = x0; x < x1; ++x) {
      const int64_t sx = sourcepos.x + x * size.x / dest_size.x;
      Draw(int32_t(pos.x + x), int32_t(pos.y + y), sprite->GetPixel(int32_t(sx), int32_t(sy)));
    }
  }
}

void PixelGameEngine::FillRect(const vi2d& pos, const vi2d& size, Pixel p) {
  if (!draw_target_) return;
  const int32_t x0 = std::max(pos.x, 0), x1 = std::min(pos.x + size.x, draw_target_->width);
  const int32_t y0 = std::max(pos.y, 0), y1 = std::min(pos.y + size.y, draw_target_->height);
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) Draw(x, y, p);
}

void PixelGameEngine::DrawRect(const vi2d& pos, const vi2d& size, Pixel p) {
  if (size.x <= 0 || size.y <= 0) return;
  FillRect(pos, {size.x, 1}, p);
  if (size.y > 1) FillRect({pos.x, pos.y + size.y - 1}, {size.x, 1}, p);
  FillRect({pos.x, pos.y + 1}, {1, size.y - 2}, p);
  if (size.x > 1) FillRect({pos.x + size.x - 1, pos.y + 1}, {1, size.y - 2}, p);
}

void PixelGameEngine::DrawString(const vi2d& pos, const std::string& text, Pixel p, int32_t scale) {
  if (scale < 1) return;
  vi2d at = pos;
  for (char c : text) {
    if (c == '\n') {
      at = {pos.x, at.y + kLineHeight * scale};
      continue;
    }
    const auto& rows = Glyph(c);
    for (int32_t row = 0; row < kGlyphHeight; ++row)
      for (int32_t column = 0; column < kGlyphWidth; ++column)
        if (rows[row] & (0x10 >> column)) FillRect({at.x + column * scale, at.y + row * scale}, {scale, scale}, p);
    at.x += kGlyphAdvance * scale;
  }
}

}  // namespace olc

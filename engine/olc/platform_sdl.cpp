#include <SDL.h>

#include <cstdlib>

#include "olc/platform.h"

namespace olc {
namespace {

// How often the event loop looks whether the engine has stopped.
constexpr int kEventWaitMs = 5;

class SdlPlatform final : public Platform {
 public:
  explicit SdlPlatform(const char* driver) : driver_(driver) {}
  ~SdlPlatform() override { DestroyWindow(); }

  bool CreateWindow(const std::string& title, vi2d window_size) override {
    // Naming the driver keeps SDL from trying other backends, which print to stderr.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver_);
    // Ctrl-C must stop the program, not turn into a window event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A plain window surface: an OpenGL context would cost far more than the window itself.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               window_size.x, window_size.y, SDL_WINDOW_SHOWN);
    if (!window_) {
      SDL_Quit();
      return false;
    }
    if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      SDL_UpdateWindowSurface(window_);
    }
    return true;
  }

  void RunEventLoop(std::atomic<bool>& running) override {
    SDL_Event event;
    while (running) {
      if (SDL_WaitEventTimeout(&event, kEventWaitMs) && event.type == SDL_QUIT) running = false;
    }
  }

  void DestroyWindow() override {
    if (!window_) return;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
  }

  bool HasWindow() const override { return window_ != nullptr; }

 private:
  const char* driver_;
  SDL_Window* window_ = nullptr;
};

}  // namespace

std::unique_ptr<Platform> MakeDesktopPlatform() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (x11 && *x11) return std::make_unique<SdlPlatform>("x11");
  if (wayland && *wayland) return std::make_unique<SdlPlatform>("wayland");
  return nullptr;
}

}  // namespace olc

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>

#include "olc/display_probe.h"
#include "olc/platform.h"
#include "olc/window_fit.h"

namespace olc {
namespace {

// How long a named display may take to answer before the engine runs headless.
constexpr std::chrono::milliseconds kDisplayTimeout{1000};
// How often the event loop looks whether the engine has stopped.
constexpr int kEventWaitMs = 5;
// The window is redrawn at most 30 times a second.
constexpr std::chrono::microseconds kRedrawInterval{33333};

using Clock = std::chrono::steady_clock;

// While it lives, a write to a display that went away fails on this thread instead of
// ending the process with SIGPIPE; such a signal is discarded before the mask is restored.
// Only this thread's mask changes, so threads started meanwhile keep the process's.
class SigpipeBlocked {
 public:
  SigpipeBlocked() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
  }
  ~SigpipeBlocked() {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  SigpipeBlocked(const SigpipeBlocked&) = delete;
  SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

 private:
  sigset_t pipe_;
  sigset_t saved_;
};

// When the X server goes away, Xlib calls its I/O error handler, which must not return:
// Xlib's own prints "X connection to ... broken" and ends the process, and if it returned,
// SDL might wait for an event forever. Ours jumps out of the SDL call that met the error,
// back to the OnDisplay() that made it. Only the main thread calls SDL.
sigjmp_buf display_lost;
bool on_display = false;

int LeaveLostDisplay(Display*) {
  if (on_display) siglongjmp(display_lost, 1);
  return 0;
}

// A protocol error reaches the handler set before SDL started (SDL's own passes errors on),
// and Xlib's default one prints it and ends the process: a request about a window another
// client destroyed, or a reply to a drag from a window that is not there, would end the
// run. Any such error means the window is lost: the connection is cut, so that the next
// read meets the I/O error above. The handler may not call Xlib.
int CutOnProtocolError(Display* display, XErrorEvent*) {
  shutdown(ConnectionNumber(display), SHUT_RDWR);
  return 0;
}

// Runs `calls`, which may only call SDL and hold nothing that needs cleaning up. False when
// the display went away during them; SDL must then never be called again, since the calls
// cut short may have left its state and the display's half changed.
template <typename Calls>
bool OnDisplay(Calls&& calls) {
  if (sigsetjmp(display_lost, 0) != 0) {
    on_display = false;
    return false;
  }
  on_display = true;
  calls();
  on_display = false;
  return true;
}

class SdlPlatform final : public Platform {
 public:
  ~SdlPlatform() override {
    DestroyWindow();
    if (x_socket_ >= 0) close(x_socket_);
  }

  bool CreateWindow(const std::string& title, vi2d window_size) override {
    SigpipeBlocked blocked;
    int x_connection = -1;
    const char* driver = AnsweringDriver(&x_connection);
    if (!driver) return false;
    // Naming the driver keeps SDL from trying other backends, which print to stderr.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    // Ctrl-C must stop the program, not turn into a window event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A plain window surface: an OpenGL context would cost far more than the window itself.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    XSetIOErrorHandler(LeaveLostDisplay);
    XSetErrorHandler(CutOnProtocolError);
    bool created = false;
    const bool answered = OnDisplay([&] {
      if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
      const PixelRect place = PlaceWindow(window_size, WorkArea());
      window_ =
          SDL_CreateWindow(title.c_str(), place.pos.x, place.pos.y, place.size.x, place.size.y, SDL_WINDOW_HIDDEN);
      if (!window_) {
        SDL_Quit();
        return;
      }
      // Shown only once CutOff() can reach it: SDL waits until the window manager has mapped
      // the window, and one that never does (hung, or still starting) would hold the run for
      // ever.
      KeepXSocket();
      SDL_ShowWindow(window_);
      if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_UpdateWindowSurface(window_);
      }
      created = true;
    });
    if (x_connection >= 0) close(x_connection);
    if (!answered) Abandon();
    open_ = answered && created;
    return open_;
  }

  void RunEventLoop(std::atomic<bool>& running, ScreenHandoff& screen, KeyEvents& keys) override {
    SigpipeBlocked blocked;
    Sprite picture;
    bool stale = false;
    Clock::time_point next_redraw = Clock::now();
    while (running && window_) {
      bool closed = false;
      if (!OnDisplay([&] { closed = HandleEvents(&stale, keys); })) {
        Abandon();
        break;
      }
      if (closed) {
        DestroyWindow();
        break;
      }
      if (Clock::now() < next_redraw) continue;
      if (screen.TakeNewer(&picture)) stale = true;
      if (!stale || picture.width <= 0) continue;
      if (!OnDisplay([&] { Present(picture); })) {
        Abandon();
        break;
      }
      next_redraw = Clock::now() + kRedrawInterval;
      stale = false;
    }
    // The window is gone, closed or lost: the frames end; a hook still running goes on.
    running = false;
  }

  void DestroyWindow() override {
    if (!window_) return;
    SigpipeBlocked blocked;
    open_ = false;
    SDL_Window* window = window_;
    SDL_Surface* staging = staging_;
    window_ = nullptr;
    staging_ = nullptr;
    OnDisplay([&] {
      if (staging) SDL_FreeSurface(staging);
      SDL_DestroyWindow(window);
      SDL_Quit();
    });
  }

  bool HasWindow() const override { return open_; }

  void CutOff() override {
    if (x_socket_ >= 0) shutdown(x_socket_, SHUT_RDWR);
  }

 private:
  // The SDL driver for the first display named in the environment that answers, or null.
  // For X, *x_connection is left open to the server, to be closed once SDL has connected.
  static const char* AnsweringDriver(int* x_connection) {
    const Clock::time_point deadline = Clock::now() + kDisplayTimeout;
    auto left = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()); };
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (x11 && *x11 && (*x_connection = ConnectToXServer(x11, left())) >= 0) return "x11";
    if (wayland && *wayland && WaylandServerAnswers(wayland, std::getenv("XDG_RUNTIME_DIR"), left())) return "wayland";
    return nullptr;
  }

  // The part of the first display that windows may take (without panels and docks); empty
  // when SDL cannot say.
  static PixelRect WorkArea() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return {};
    return {{usable.x, usable.y}, {usable.w, usable.h}};
  }

  // After the display went away: forgets the window without calling SDL again. What SDL
  // holds for it stays allocated until the process ends.
  void Abandon() {
    open_ = false;
    window_ = nullptr;
    staging_ = nullptr;
  }

  // A descriptor of the window's X connection of our own, so that CutOff() can still reach
  // the socket, and no other file, once Xlib has closed its descriptor.
  void KeepXSocket() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11)
      x_socket_ = fcntl(ConnectionNumber(info.info.x11.display), F_DUPFD_CLOEXEC, 0);
  }

  // Handles the events waiting, after waiting a little for the first. True when the user
  // closed the window.
  bool HandleEvents(bool* stale, KeyEvents& keys) {
    SDL_Event event;
    bool closed = false;
    for (bool got = SDL_WaitEventTimeout(&event, kEventWaitMs); got; got = SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) closed = true;
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) *stale = true;
      if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && !event.key.repeat)
        RecordKey(event.key.keysym.sym, event.type == SDL_KEYDOWN, keys);
    }
    return closed;
  }

  static void RecordKey(SDL_Keycode code, bool down, KeyEvents& keys) {
    if (code == SDLK_LEFT) keys.Record(Key::LEFT, down);
    if (code == SDLK_RIGHT) keys.Record(Key::RIGHT, down);
    if (code == SDLK_UP) keys.Record(Key::UP, down);
    if (code == SDLK_DOWN) keys.Record(Key::DOWN, down);
    if (code == SDLK_ESCAPE) keys.Record(Key::ESCAPE, down);
  }

  // Converts the picture to the window's pixel format once, then scales it to fit the
  // window with its proportions kept, centred between black bars.
  void Present(const Sprite& picture) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    const Uint32 format = surface->format->format;
    if (!staging_ || staging_->w != picture.width || staging_->h != picture.height ||
        staging_->format->format != format) {
      if (staging_) SDL_FreeSurface(staging_);
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 32, format);
      if (!staging_) return;
      SDL_SetSurfaceBlendMode(staging_, SDL_BLENDMODE_NONE);
    }
    SDL_ConvertPixels(picture.width, picture.height, SDL_PIXELFORMAT_RGBA32, picture.GetData(), picture.width * 4,
                      format, staging_->pixels, staging_->pitch);
    const PixelRect fitted = FitPicture({picture.width, picture.height}, {surface->w, surface->h});
    SDL_Rect target{fitted.pos.x, fitted.pos.y, fitted.size.x, fitted.size.y};
    if (fitted.size != vi2d{surface->w, surface->h})
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_BlitScaled(staging_, nullptr, surface, &target);
    SDL_UpdateWindowSurface(window_);
  }

  SDL_Window* window_ = nullptr;
  SDL_Surface* staging_ = nullptr;
  std::atomic<bool> open_{false};
  // Set once, while the window is created; -1 when none.
  std::atomic<int> x_socket_{-1};
};

// SDL's input-method and screensaver code connect to the session bus. With none named,
// libdbus autolaunches one: it forks, runs dbus-launch and waits for it, which leaves a bus
// daemon tied to the display behind and, on a busy machine, can hold the window's start-up
// for seconds. A bus in the user's runtime folder is found without that. Otherwise the bus
// is named "disabled:", a transport libdbus does not know, so the connection fails at once
// and SDL goes on without it: keys still come as plain key events. Set while the engine is
// configured, before its own threads start; it starts no program that would inherit it.
void KeepSessionBusFromAutolaunching() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat bus;
  if (runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode)) return;
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace

std::unique_ptr<Platform> MakeDesktopPlatform() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!(x11 && *x11) && !(wayland && *wayland)) return nullptr;
  KeepSessionBusFromAutolaunching();
  return std::make_unique<SdlPlatform>();
}

}  // namespace olc

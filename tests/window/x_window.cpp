// Drives and inspects a window on an X display for the window tests, as a person would:
//   x_window wait-open TITLE        waits until a window so titled is shown
//   x_window wait-closed TITLE      waits until none is
//   x_window wait-manager -         waits until a window manager runs and maps windows
//   x_window close TITLE            asks it to close, as a window manager's close button does
//   x_window net-close TITLE        asks the window manager to close it (_NET_CLOSE_WINDOW)
//   x_window destroy TITLE          destroys it, as any other client may
//   x_window bogus-drag TITLE       starts a drag into it from a window that does not exist
//   x_window grab SECONDS           holds the server for this client alone that long, and
//                                   says "grabbed" once it does
//   x_window hold-maps SECONDS      takes the window manager's place that long and maps
//                                   nothing, as a hung manager would; says "holding" once
//                                   it has the place, then the title of each window asked for
//   x_window key TITLE KEY          presses and releases Left, Right, Up, Down or Escape
//   x_window shows TITLE IMAGE MIN  whether at least MIN of its pixels have colours of
//                                   IMAGE's opaque, not black pixels; prints how many
//   x_window colour TITLE RRGGBB MIN  whether at least MIN of its pixels have that colour
//   x_window geometry TITLE         prints where it is on the screen: X Y WIDTH HEIGHT
// Waiting gives up after 20 seconds, so that a broken run fails instead of hanging. The exit
// status is 0 for yes or done, 1 for no, 2 for a wrong call or no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "test_support.h"

namespace {

constexpr auto kPatience = std::chrono::seconds(20);

// Windows come and go while they are looked at; an error about one that has gone just
// means it is not there.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// Whether a window manager runs: it alone redirects what happens to the root's children.
// Asked without taking part, since a manager that starts meanwhile would find the root
// taken.
bool ManagerRuns(Display* display) {
  XWindowAttributes root;
  return XGetWindowAttributes(display, DefaultRootWindow(display), &root) &&
         (root.all_event_masks & SubstructureRedirectMask) != 0;
}

// The first viewable window under `parent` whose name is `title`, or 0.
Window FindWindow(Display* display, Window parent, const std::string& title) {
  Window root, up, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes;
    if (XFetchName(display, children[i], &name) && name && title == name &&
        XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
      found = children[i];
    if (name) XFree(name);
    if (!found) found = FindWindow(display, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

using Deadline = std::chrono::steady_clock::time_point;

// Whether the manager, once it runs, maps a window of ours before `deadline`. A manager
// claims the root early in its start-up and handles requests only once that is done; a
// window shown between the two may wait for ever: openbox 3.6 reads the requests that come
// meanwhile into a queue of its own, and handles them only when the next event reaches it.
// So the request is made again until it is answered, and once it is, the manager handles
// requests as they come.
bool ManagerMapsWindows(Display* display, Deadline deadline) {
  Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XStoreName(display, probe, "x_window wait-manager");
  // Placed by us: twm would otherwise wait for a click to place it.
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.width = hints.height = 1;
  XSetWMNormalHints(display, probe, &hints);
  bool mapped = false;
  for (int tries = 0; !mapped && std::chrono::steady_clock::now() < deadline; ++tries) {
    if (tries % 10 == 0) XMapWindow(display, probe);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XWindowAttributes attributes;
    mapped = XGetWindowAttributes(display, probe, &attributes) && attributes.map_state == IsViewable;
  }
  XDestroyWindow(display, probe);
  XSync(display, False);
  return mapped;
}

void HoldMaps(Display* display, double seconds) {
  XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
  XSync(display, False);
  std::printf("holding\n");
  std::fflush(stdout);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      char* name = nullptr;
      if (event.type != MapRequest || !XFetchName(display, event.xmaprequest.window, &name) || !name) continue;
      std::printf("%s\n", name);
      std::fflush(stdout);
      XFree(name);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

enum class Awaited { kOpen, kClosed, kManager };

bool WaitFor(Display* display, const std::string& title, Awaited awaited) {
  const Deadline deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (awaited == Awaited::kManager && ManagerRuns(display)) return ManagerMapsWindows(display, deadline);
    Window window = FindWindow(display, DefaultRootWindow(display), title);
    if (awaited == Awaited::kOpen && window) return true;
    if (awaited == Awaited::kClosed && !window) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void Close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
}

void NetClose(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // asked for by a pager, as a user's own tool would
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// XdndEnter and XdndPosition naming as their source a window of ours that has just been
// destroyed: the target's replies go to a window that is not there.
void BogusDrag(Display* display, Window window) {
  Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display, gone);
  XSync(display, False);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(gone);
  event.xclient.message_type = XInternAtom(display, "XdndEnter", False);
  // Version 5, with more than three types: the target reads them from the source.
  event.xclient.data.l[1] = 5L << 24 | 1;
  event.xclient.data.l[2] = long(XInternAtom(display, "text/uri-list", False));
  XSendEvent(display, window, False, NoEventMask, &event);
  event.xclient.message_type = XInternAtom(display, "XdndPosition", False);
  event.xclient.data.l[1] = 0;
  event.xclient.data.l[2] = 10L << 16 | 10;
  event.xclient.data.l[3] = CurrentTime;
  event.xclient.data.l[4] = long(XInternAtom(display, "XdndActionCopy", False));
  XSendEvent(display, window, False, NoEventMask, &event);
}

void PressKey(Display* display, Window window, KeySym key) {
  XEvent event{};
  event.xkey.display = display;
  event.xkey.window = window;
  event.xkey.root = DefaultRootWindow(display);
  event.xkey.same_screen = True;
  event.xkey.keycode = XKeysymToKeycode(display, key);
  event.xkey.time = CurrentTime;
  for (int type : {KeyPress, KeyRelease}) {
    event.xkey.type = type;
    XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
  }
}

// The colours of the image's opaque, not black pixels, as 0xRRGGBB.
std::set<unsigned long> ColoursOfImage(const std::string& image_file) {
  olc::Sprite image = testing_support::ReadImage(image_file);
  std::set<unsigned long> colours;
  for (const olc::Pixel& p : image.pColData)
    if (p.a == 255 && (p.r || p.g || p.b)) colours.insert(p.r << 16 | p.g << 8 | p.b);
  return colours;
}

// How many of the window's pixels have one of `colours`.
long PixelsOfColours(Display* display, Window window, const std::set<unsigned long>& colours) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  XImage* shot =
      XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
  if (!shot) return 0;
  long found = 0;
  for (int y = 0; y < shot->height; ++y)
    for (int x = 0; x < shot->width; ++x) {
      unsigned long v = XGetPixel(shot, x, y);
      unsigned long rgb = (v & shot->red_mask) >> 16 << 16 | (v & shot->green_mask) >> 8 << 8 | (v & shot->blue_mask);
      found += long(colours.count(rgb));
    }
  XDestroyImage(shot);
  return found;
}

std::optional<Awaited> Awaiting(const std::string& command) {
  if (command == "wait-open") return Awaited::kOpen;
  if (command == "wait-closed") return Awaited::kClosed;
  if (command == "wait-manager") return Awaited::kManager;
  return std::nullopt;
}

KeySym KeyNamed(const std::string& name) {
  if (name == "Left") return XK_Left;
  if (name == "Right") return XK_Right;
  if (name == "Up") return XK_Up;
  if (name == "Down") return XK_Down;
  if (name == "Escape") return XK_Escape;
  return NoSymbol;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: x_window wait-open|wait-closed|close|net-close|destroy|bogus-drag|key|shows|colour|geometry "
                 "TITLE|wait-manager -|grab SECONDS|hold-maps SECONDS ...\n");
    return 2;
  }
  const std::string command = argv[1], title = argv[2];
  // A server whose last client has just left starts over, and refuses connections meanwhile.
  Display* display = nullptr;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!(display = XOpenDisplay(nullptr)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!display) {
    std::fprintf(stderr, "x_window: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreError);
  int status = 2;
  if (command == "grab") {
    XGrabServer(display);
    XSync(display, False);
    std::printf("grabbed\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::duration<double>(std::stod(title)));
    XUngrabServer(display);
    status = 0;
  } else if (command == "hold-maps") {
    HoldMaps(display, std::stod(title));
    status = 0;
  } else if (const auto awaited = Awaiting(command)) {
    status = WaitFor(display, title, *awaited) ? 0 : 1;
  } else if (Window window = FindWindow(display, DefaultRootWindow(display), title); !window) {
    std::fprintf(stderr, "x_window: no window titled '%s'\n", title.c_str());
    status = 1;
  } else if (command == "close") {
    Close(display, window);
    status = 0;
  } else if (command == "net-close") {
    NetClose(display, window);
    status = 0;
  } else if (command == "destroy") {
    XDestroyWindow(display, window);
    status = 0;
  } else if (command == "bogus-drag") {
    BogusDrag(display, window);
    status = 0;
  } else if (command == "key" && argc == 4 && KeyNamed(argv[3]) != NoSymbol) {
    PressKey(display, window, KeyNamed(argv[3]));
    status = 0;
  } else if (command == "shows" && argc == 5) {
    long found = PixelsOfColours(display, window, ColoursOfImage(argv[3]));
    std::printf("%ld\n", found);
    status = found >= std::stol(argv[4]) ? 0 : 1;
  } else if (command == "geometry") {
    XWindowAttributes attributes;
    Window child;
    int x = 0, y = 0;
    if (XGetWindowAttributes(display, window, &attributes) &&
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
      std::printf("%d %d %d %d\n", x, y, attributes.width, attributes.height);
      status = 0;
    }
  } else if (command == "colour" && argc == 5) {
    long found = PixelsOfColours(display, window, {std::stoul(argv[3], nullptr, 16)});
    std::printf("%ld\n", found);
    status = found >= std::stol(argv[4]) ? 0 : 1;
  }
  XCloseDisplay(display);
  return status;
}

// Asking a display server whether it is there, before a window library connects to it.
//
// A window library's connect blocks for as long as the server keeps silent (a stopped X
// server still accepts connections), and some print to standard error when the environment
// names a display they cannot reach. These probes connect on their own, send the opening
// bytes of the server's protocol and wait for any reply, never longer than `timeout`.
#ifndef OLC_DISPLAY_PROBE_H
#define OLC_DISPLAY_PROBE_H

#include <chrono>
#include <string>

namespace olc {

// A connection to the X server named by `display`, as in DISPLAY
// ("[protocol/][host]:number[.screen]"), that has answered; -1 when none answers or the
// form is unknown. A local server is reached by its socket under /tmp/.X11-unix (the
// abstract one first, as libxcb does), with the user's authorisation from the Xauthority
// file, since a server makes a client that fails it wait; a named host by TCP port
// 6000 + number, without. -1 at once, too, when the Xauthority file is not a regular file
// of sane size (nor missing, nor /dev/null), since the window library would read it without
// end. The caller closes it once the window library has connected: a server whose last
// client leaves starts over, which takes a while.
int ConnectToXServer(const std::string& display, std::chrono::milliseconds timeout);

// `display` as in WAYLAND_DISPLAY, an absolute socket path or a name in `runtime_dir`
// (XDG_RUNTIME_DIR), which must then be an absolute path.
bool WaylandServerAnswers(const std::string& display, const char* runtime_dir, std::chrono::milliseconds timeout);

}  // namespace olc

#endif  // OLC_DISPLAY_PROBE_H

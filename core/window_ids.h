// Our own window messages and timer ids, all in one place: a message or a
// timer id only has to be unique on its window, and this list is where one
// sees which window already uses which. Portable (no Windows header), so the
// logic that names a timer compiles everywhere; the Windows adapters check
// the two message bases against winuser.h (app/win_tray.cpp).
#pragma once

namespace qex {

inline constexpr unsigned kWmUser = 0x0400;  // WM_USER: a window class's own messages
inline constexpr unsigned kWmApp = 0x8000;   // WM_APP: messages a program posts itself

// The main window.
//   The tray icon's callback, fixed by the shell record (1124).
inline constexpr unsigned WM_TRAYNOTIFY = kWmUser + 100;
//   The key check, half a second after the last device change.
inline constexpr unsigned kKeyCheckTimerId = 1;

// The URL notice: shows the start of the address once the system has
// selected the whole text (which scrolls it to its end).
inline constexpr unsigned kMsgShowUrlStart = kWmApp + 38;

// The PIN dialog: brought to the front once the framework has placed it.
inline constexpr unsigned kMsgPinToFront = kWmApp + 40;
//   The end of its input guard, when typing and clicks count again.
inline constexpr unsigned kPinInputGuardTimerId = 1;

namespace hw {
// The handwriting dialog: the QR code's first showing, and the capture's poll.
inline constexpr int kShowQrTimer = 1;
inline constexpr int kPollTimer = 2;
static_assert(kShowQrTimer != kPollTimer, "the handwriting dialog's two timers share an id");
}  // namespace hw

}  // namespace qex

// Texts of the PIN dialog and the URL notice dialog that the code uses
// (the templates carry their own). Code page 936 bytes in the g++ trees.
#pragma once

#include <cstddef>

#include "core/texts.h"

namespace qex::text {

inline constexpr char kPinTooShort[] = "密码长度不小于6位";
inline constexpr char kCopyByHand[] = "无法自动复制，请用鼠标进行操作！";
inline constexpr char kUrlPlaceholder[] = "这里显示帮助页面的URL";
// kAppCaption ("QEX电子签章") captions the copy message.

}  // namespace qex::text

namespace qex::dialogs {

inline constexpr std::size_t kMinPinBytes = 6;  // bytes of the ANSI text, not characters

// For this long after the PIN dialog takes the foreground it takes no
// typing and no clicks. A sign request can open it at any moment, while the
// user is typing into a page, and keys meant for the page (Enter included)
// would land in the PIN box and spend one of the key's tries each time.
// Half a second: people need about a quarter of a second just to notice a
// window that appears, and more to move their hands to it, so nothing in
// that time was typed for the dialog; it is also the system's double-click
// time, which browsers use for their own prompts, and short enough that a
// user who meant to type the PIN does not notice the wait.
inline constexpr unsigned kInputGuardMs = 500;

}  // namespace qex::dialogs

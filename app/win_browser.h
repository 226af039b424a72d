// Opening web pages: LaunchBrowser starts the registered "http" browser (or
// Internet Explorer) with the URL; the key watch opens its web site through
// the shell's "open" verb.
#pragma once

#include <string>

#include "core/ui.h"
#include "login/key_watch.h"

// TRUE when a browser process was started (it may have ended already,
// having handed the URL to a running one). Blocks for up to 10 s. A URL
// that IsSafeBrowserUrl refuses starts nothing: FALSE at once.
bool WinLaunchBrowser(const std::string& url);

// A URL that IsSafeBrowserUrl refuses is not opened; `status` (when given)
// gets a status line saying so.
class WinShellOpen : public qex::IShellOpen {
public:
    explicit WinShellOpen(qex::IMainWindow* status = nullptr) : status_(status) {}
    void OpenUrl(const std::string& url) override;

private:
    qex::IMainWindow* status_;
};

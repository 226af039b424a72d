// Fakes of the platform and window interfaces for the shell's unit tests.
#pragma once

#include "core/platform.h"
#include "core/tray_state.h"
#include "core/ui.h"
#include "tests/support/fake_profile.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace qex::testing {

// A folder counts as enterable only if it is a key of folders or equals cwdHome; CountEntries
// answers from the same map, giving -1 for any folder not in it.
class FakeFileSystem : public IFileSystem {
public:
    std::string systemDir = "C:\\windows\\system32";
    std::map<std::string, long> folders;  // entries per folder that can be entered
    std::string cwd = "Z:\\work";
    // Every folder passed to CountEntries, in call order, including unknown ones; tests read it to
    // check that a folder that could not be entered was never counted.
    std::vector<std::string> countedDirs;

    std::string SystemDirectory() override { return systemDir; }
    long CountEntries(const std::string& dir) override {
        countedDirs.push_back(dir);
        auto it = folders.find(dir);
        return it == folders.end() ? -1 : it->second;
    }
    std::string CurrentDirectory() override { return cwd; }
    // A failed change leaves cwd as it was, so the code under test can tell the folder is absent.
    bool ChangeDirectory(const std::string& dir) override {
        if (folders.count(dir) == 0 && dir != cwdHome) return false;
        cwd = dir;
        return true;
    }
    // The one folder that can be entered without a folders entry, so changing back to the starting
    // folder succeeds; tests that move cwd set both together.
    std::string cwdHome = "Z:\\work";
};

// State set through the window interface is kept in plain fields for tests to read; ShowMessage
// records nothing and always answers kIdOk.
class FakeWindow : public IMainWindow {
public:
    std::vector<std::string> lines;
    std::string title;
    bool shown = true, loginEnabled = true, helpShown = false;
    // These count every call, even ones that repeat the current value, so tests can check how
    // often the shell touched the control.
    int helpLinkCalls = 0, loginCalls = 0;
    // Each mode passed to SetTrayState, in order, with repeats kept.
    std::vector<int> trayModes;

    void AppendStatus(const std::string& line) override { lines.push_back(line); }
    int ShowMessage(const std::string&, const std::string&, unsigned) override { return kIdOk; }
    std::string GetTitle() override { return title; }
    void SetTitle(const std::string& t) override { title = t; }
    void ShowMainWindow(bool show) override { shown = show; }
    void EnableLogin(bool enable) override { loginEnabled = enable; ++loginCalls; }
    void ShowHelpLink(bool show) override { helpShown = show; ++helpLinkCalls; }
    void SetTrayState(int mode) override { trayModes.push_back(mode); }
};

// Records the shell's view of the tray: which icons are shown, and the calls.
class FakeTray : public ITray {
public:
    // Icon id to tip; an Add for an id already shown returns false and leaves the first tip in
    // place, while the call is still logged.
    std::map<int, std::string> shown;  // icon id -> tip
    std::vector<std::string> calls;
    bool Add(const TrayRecord& r) override {
        calls.push_back("add " + std::to_string(r.iconId));
        if (shown.count(r.iconId)) return false;
        shown[r.iconId] = r.tip;
        return true;
    }
    bool Remove(const TrayRecord& r) override {
        calls.push_back("remove " + std::to_string(r.iconId));
        // True only when the id was shown; the call is logged either way.
        return shown.erase(r.iconId) == 1;
    }
};

}  // namespace qex::testing

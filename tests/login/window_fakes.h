// A main window that records what the key watch and the login command do.
#pragma once

#include <string>
#include <vector>

#include "core/platform.h"
#include "core/shell_texts.h"
#include "core/ui.h"
#include "login/key_watch.h"
#include "login/login_command.h"
#include "tests/support/fake_profile.h"

namespace qex::test {

// One object serves as main window, login command window and shell opener, so every call lands in
// a single events order.
class FakeMainWindow : public IMainWindow, public ILoginCommandWindow, public IShellOpen {
public:
    std::string title = "版本：V1.8    当前状态：未登录";
    bool visible = true;
    bool loginEnabled = true;
    // A value of -1 means SetTrayState has not been called.
    int tray = -1;  // none yet
    std::vector<std::string> lines;
    std::vector<std::string> boxes;  // "caption|text|type"
    // Lines, boxes, title changes, show/hide, tray, reset, launch and notice calls all log here;
    // EnableLogin, ShowHelpLink, ShowInfo and OpenUrl do not.
    std::vector<std::string> events;  // in order, for the ordering checks
    std::vector<std::string> launched;
    std::vector<std::string> shellOpened;
    std::vector<std::string> notices;  // "caption|url"
    std::string info;
    bool launchWorks = true;

    void AppendStatus(const std::string& line) override {
        lines.push_back(line);
        events.push_back("line:" + line);
    }
    int ShowMessage(const std::string& text, const std::string& caption, unsigned type) override {
        // The type is written as a number, as in "caption|text|16".
        boxes.push_back(caption + "|" + text + "|" + std::to_string(type));
        events.push_back("box");
        return kIdOk;
    }
    std::string GetTitle() override { return title; }
    void SetTitle(const std::string& t) override {
        title = t;
        events.push_back("title");
    }
    void ShowMainWindow(bool show) override {
        visible = show;
        events.push_back(show ? "show" : "hide");
    }
    void EnableLogin(bool enable) override { loginEnabled = enable; }
    void ShowHelpLink(bool) override {}
    void SetTrayState(int mode) override {
        tray = mode;
        events.push_back("tray" + std::to_string(mode));
    }

    void ResetStatusList() override {
        // Only lines is cleared; events keeps the earlier line entries, followed by "reset".
        lines.clear();
        events.push_back("reset");
    }
    void ShowInfo(const std::string& text) override { info = text; }
    bool LaunchBrowser(const std::string& url) override {
        launched.push_back(url);
        events.push_back("launch");
        // Setting launchWorks to false makes the launch fail after the URL has already been
        // recorded.
        return launchWorks;
    }
    void ShowUrlNotice(const std::string& caption, const std::string& url) override {
        notices.push_back(caption + "|" + url);
        events.push_back("notice");
    }
    void OpenUrl(const std::string& url) override { shellOpened.push_back(url); }
};

using testing::FakeProfile;

// Reports fixed directories and a count of -1, and every directory change succeeds.
class FakeFileSystem : public IFileSystem {
public:
    std::string SystemDirectory() override { return "C:\\windows\\system32"; }
    long CountEntries(const std::string&) override { return -1; }
    std::string CurrentDirectory() override { return "C:\\"; }
    bool ChangeDirectory(const std::string&) override { return true; }
};

}  // namespace qex::test

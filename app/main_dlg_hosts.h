// The main window as two of its users see it: the login command, and the
// handwriting capture (the wait thread's pass and the re-sign command).
// Thin adapters onto CQEXTivaraDlg, so the dialog itself is the window, the
// shared state and the main window interface, and no more.
#pragma once

#include "handwriting/resign.h"
#include "handwriting/wait_pass.h"
#include "login/login_command.h"

#include <string>

class CQEXTivaraDlg;

class DlgLoginCommandWindow : public qex::ILoginCommandWindow {
public:
    explicit DlgLoginCommandWindow(CQEXTivaraDlg& dlg) : m_dlg(dlg) {}

    void ResetStatusList() override;
    void ShowInfo(const std::string& text) override;
    bool LaunchBrowser(const std::string& url) override;
    void ShowUrlNotice(const std::string& caption, const std::string& url) override;

private:
    CQEXTivaraDlg& m_dlg;
};

class DlgCaptureHost : public qex::hw::IWaitHost, public qex::hw::IResignHost {
public:
    explicit DlgCaptureHost(CQEXTivaraDlg& dlg) : m_dlg(dlg) {}

    void AppendStatus(const std::string& line) override;
    bool HWRequested() override;
    void ClearHWRequested() override;
    std::string GetHWResult() override;
    void SetHWResult(const std::string& url) override;
    void NoteHWGivenUp() override;
    // Shown and brought to the foreground; hidden.
    void ShowMainWindow() override;
    void HideMainWindow() override;
    void StatusReport(const std::string& text) override;
    std::string GetTitle() override;
    int RunCaptureDialog(const std::string& captureId, const std::string& qrImage, std::string& url) override;

private:
    CQEXTivaraDlg& m_dlg;
};

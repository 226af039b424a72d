/*
 * Answers the login command's and the handwriting capture's window calls by forwarding each one to
 * the main dialog. A few calls act on the dialog's windows or elsewhere instead: the status list
 * is cleared by a direct send, the URL notice runs as its own modal box, and the capture dialog is
 * a free function.
 */
#include "app/main_dlg_hosts.h"

#include "app/qextivara_dlg.h"
#include "dialogs/url_notice_dialog.h"
#include "handwriting/dialog_qr.h"

void DlgLoginCommandWindow::ResetStatusList() {
    // SendMessageA is synchronous, so a caller on another thread waits until the main thread has
    // emptied the list.
    SendMessageA(m_dlg.StatusList(), LB_RESETCONTENT, 0, 0);
}

void DlgLoginCommandWindow::ShowInfo(const std::string& text) {
    m_dlg.ShowInfo(text);
}

bool DlgLoginCommandWindow::LaunchBrowser(const std::string& url) {
    return m_dlg.LaunchBrowser(url);
}

void DlgLoginCommandWindow::ShowUrlNotice(const std::string& caption, const std::string& url) {
    // Modal on the calling thread; the call returns only after the box is closed, and its result
    // is dropped.
    CDialog_MsgBox notice;
    notice.m_strCaption = caption;
    notice.m_strURL = url;
    notice.DoModal();
}

void DlgCaptureHost::AppendStatus(const std::string& line) {
    m_dlg.AppendStatus(line);
}

bool DlgCaptureHost::HWRequested() {
    return m_dlg.IsHWRequested();
}

void DlgCaptureHost::ClearHWRequested() {
    m_dlg.SetHWRequested(false);
}

std::string DlgCaptureHost::GetHWResult() {
    return m_dlg.GetHWResult();
}

void DlgCaptureHost::SetHWResult(const std::string& url) {
    m_dlg.SetHWResult(url);
}

void DlgCaptureHost::NoteHWGivenUp() {
    // The time is taken here, at the call, from MainState's clock.
    m_dlg.NoteHWGivenUp(qex::MainState::Clock::now());
}

void DlgCaptureHost::ShowMainWindow() {
    m_dlg.ShowMainWindow(true);
    // Showing alone does not bring the window to the front; this raises it above the windows in
    // use.
    SetForegroundWindow(m_dlg.Hwnd());
}

void DlgCaptureHost::HideMainWindow() {
    m_dlg.ShowMainWindow(false);
}

void DlgCaptureHost::StatusReport(const std::string& text) {
    m_dlg.StatusReport(text);
}

std::string DlgCaptureHost::GetTitle() {
    return m_dlg.GetTitle();
}

int DlgCaptureHost::RunCaptureDialog(const std::string& captureId, const std::string& qrImage, std::string& url) {
    // Runs without the dialog; m_dlg plays no part in the capture.
    return qex::hw::RunCaptureDialog(captureId, qrImage, url);
}

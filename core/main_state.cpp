/*
 * Each accessor holds the mutex only while it copies one field in or out, so a value returned may
 * already be replaced by another thread; a getter followed by a setter is two separate steps, not
 * one. The handwriting fields form a small protocol. A stored non-empty URL cancels a pending
 * give-up, TakeHWGivenUp reports a give-up at most once and only within kHWGiveUpKept, and
 * ClearHWResultIf clears only the URL that was read.
 */
#include "core/main_state.h"

namespace qex {

using Guard = std::lock_guard<std::mutex>;

// All six fields change under one lock, so no worker sees a mix of old and new values; the URLs,
// key count, certificate hash and notice keep their values.
void MainState::ResetForStart() {
    Guard g(m_lock);
    m_bHWRequested = false;
    m_strHWResult.clear();
    m_bHWGivenUp = false;
    m_strPIN.clear();
    m_bNeedHW = true;
    m_bRunning = true;
}

bool MainState::IsRunning() const {
    Guard g(m_lock);
    return m_bRunning;
}

void MainState::SetRunning(bool value) {
    Guard g(m_lock);
    m_bRunning = value;
}

std::string MainState::GetSealImgURL() const {
    Guard g(m_lock);
    return m_strSealImgURL;
}

void MainState::SetSealImgURL(const std::string& value) {
    Guard g(m_lock);
    m_strSealImgURL = value;
}

int MainState::GetKeyCount() const {
    Guard g(m_lock);
    return m_nKeyCount;
}

void MainState::SetKeyCount(int value) {
    Guard g(m_lock);
    m_nKeyCount = value;
}

std::string MainState::GetCertHashBase64() const {
    Guard g(m_lock);
    return m_strCertHashBase64;
}

void MainState::SetCertHashBase64(const std::string& value) {
    Guard g(m_lock);
    m_strCertHashBase64 = value;
}

bool MainState::IsHWRequested() const {
    Guard g(m_lock);
    return m_bHWRequested;
}

void MainState::SetHWRequested(bool value) {
    Guard g(m_lock);
    m_bHWRequested = value;
}

std::string MainState::GetHWResult() const {
    Guard g(m_lock);
    return m_strHWResult;
}

void MainState::SetHWResult(const std::string& value) {
    Guard g(m_lock);
    m_strHWResult = value;
    // Clearing with an empty value keeps a pending give-up; a real handwriting cancels it, so the
    // next sign request uses the URL instead of hearing of the give-up.
    if (!value.empty()) m_bHWGivenUp = false;
}

void MainState::NoteHWGivenUp(Clock::time_point when) {
    Guard g(m_lock);
    m_bHWGivenUp = true;
    m_hwGivenUpAt = when;
}

bool MainState::TakeHWGivenUp(Clock::time_point now) {
    Guard g(m_lock);
    // Example: noted at t, taken at t+10 s gives true, at t+11 s false; a `now` earlier than the
    // note also gives false.
    const bool recent = m_bHWGivenUp && now >= m_hwGivenUpAt && now - m_hwGivenUpAt <= kHWGiveUpKept;
    // Cleared whether or not it was recent, so a stale give-up is forgotten as well.
    m_bHWGivenUp = false;
    return recent;
}

std::string MainState::GetNotice() const {
    Guard g(m_lock);
    return m_strNotice;
}

void MainState::SetNotice(const std::string& value) {
    Guard g(m_lock);
    m_strNotice = value;
}

bool MainState::IsNeedHW() const {
    Guard g(m_lock);
    return m_bNeedHW;
}

void MainState::SetNeedHW(bool value) {
    Guard g(m_lock);
    m_bNeedHW = value;
}

std::string MainState::GetWebsiteURL() const {
    Guard g(m_lock);
    return m_strWebsiteURL;
}

void MainState::SetWebsiteURL(const std::string& value) {
    Guard g(m_lock);
    m_strWebsiteURL = value;
}

std::string MainState::GetHelpURL() const {
    Guard g(m_lock);
    return m_strHelpURL;
}

void MainState::SetHelpURL(const std::string& value) {
    Guard g(m_lock);
    m_strHelpURL = value;
}

std::string MainState::GetPIN() const {
    Guard g(m_lock);
    return m_strPIN;
}

void MainState::SetPIN(const std::string& value) {
    Guard g(m_lock);
    m_strPIN = value;
}

void MainState::ClearHWResultIf(const std::string& used) {
    Guard g(m_lock);
    // The compare and the clear happen under one lock; a separate get and set would lose a URL
    // stored between them.
    if (m_strHWResult == used) m_strHWResult.clear();
}

}  // namespace qex

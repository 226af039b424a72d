// CDialog_Pin: asks for the USB key's PIN (its "authentication code").
//
// It is opened by a sign request from the bridge thread while the user works
// in the browser, so it puts itself on top and takes the keyboard focus
// itself: a dialog that opens behind the browser, or in front without the
// focus, swallows the PIN the user starts typing into the browser instead.
// Taking the foreground that way also takes what the user was typing into
// the page, so for the first moments (kInputGuardMs) it ignores keys and
// clicks, and its buttons stay disabled until then: a PIN is only ever what
// the user typed into the dialog knowingly.
#pragma once

#include <string>

#include "framework/dialog.h"

class CDialog_Pin : public qex::fw::Dialog {
public:
    CDialog_Pin();

    std::string m_strPin;   // the PIN typed, valid after IDOK
    HWND m_editPin = nullptr;

protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) override;
    void OnOK() override;
    void OnCancel() override;

private:
    static LRESULT CALLBACK GuardedEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam);
    // Starts (again) the time in which input is ignored.
    void StartInputGuard();
    void EndInputGuardWhenDue();
    // True while input is ignored, and for input (the message being handled)
    // that arrived before the guard ended but is handled only after it.
    bool InputGuarded() const;

    WNDPROC m_editBase = nullptr;
    bool m_bGuarding = false;
    DWORD m_guardEnd = 0;
    bool m_bKeyDropped = false;  // the characters of a dropped key go too
};

namespace qex::dialogs {

// Brings `window` (of the calling thread) to the foreground and gives
// `focus` the keyboard focus, also when another program's window is in
// front: the calling thread shares the foreground thread's input state for
// the moment it asks, which is what the system's foreground rule accepts.
void ForceForeground(HWND window, HWND focus);

}  // namespace qex::dialogs

#include "dialogs/pin_dialog.h"

#include "dialogs/dialog_ids.h"
#include "dialogs/dialog_texts.h"
#include "core/window_ids.h"

namespace qex::dialogs {

void ForceForeground(HWND window, HWND focus) {
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    const DWORD self = GetCurrentThreadId();
    const HWND front = GetForegroundWindow();
    const DWORD frontThread = front ? GetWindowThreadProcessId(front, nullptr) : 0;
    const bool attached =
        frontThread != 0 && frontThread != self && AttachThreadInput(self, frontThread, TRUE);
    SetForegroundWindow(window);
    BringWindowToTop(window);
    SetActiveWindow(window);
    if (focus) SetFocus(focus);
    if (attached) AttachThreadInput(self, frontThread, FALSE);
    // Still not in front (a foreground lock we could not get round): at
    // least make the taskbar button flash so the user finds it.
    if (GetForegroundWindow() != window) FlashWindow(window, TRUE);
}

}  // namespace qex::dialogs

CDialog_Pin::CDialog_Pin() : qex::fw::Dialog(IDD_PIN_DIALOG) {
    BindText(IDC_PIN_EDIT, &m_strPin);
    BindControl(IDC_PIN_EDIT, &m_editPin);
}

namespace {
// Brought to the front once the framework has placed the dialog: showing
// it during the initialisation would keep it where the template put it.
constexpr UINT kBringToFront = qex::kMsgPinToFront;
constexpr UINT_PTR kInputGuardTimer = qex::kPinInputGuardTimerId;
constexpr char kGuardProp[] = "QexPinInputGuard";

bool IsKeyDown(UINT msg) { return msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN; }

bool IsCharacter(UINT msg) {
    return msg == WM_CHAR || msg == WM_SYSCHAR || msg == WM_DEADCHAR || msg == WM_SYSDEADCHAR ||
           msg == WM_UNICHAR || msg == WM_IME_CHAR;
}

bool IsClick(UINT msg) {
    return msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN ||
           msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDOWN || msg == WM_CONTEXTMENU;
}
}  // namespace

BOOL CDialog_Pin::OnInitDialog() {
    qex::fw::Dialog::OnInitDialog();
    // Typing reaches the box through its own procedure; Enter and Esc reach
    // OnOK and OnCancel through the dialog, and the buttons are disabled.
    if (m_editPin && SetPropA(m_editPin, kGuardProp, this)) {
        m_editBase = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(m_editPin, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GuardedEditProc)));
    }
    StartInputGuard();
    SetFocus(m_editPin);
    PostMessageA(Hwnd(), kBringToFront, 0, 0);
    return FALSE;  // the focus is set
}

void CDialog_Pin::StartInputGuard() {
    m_bGuarding = true;
    m_guardEnd = GetTickCount() + qex::dialogs::kInputGuardMs;
    EnableWindow(Item(IDOK), FALSE);
    EnableWindow(Item(IDCANCEL), FALSE);
    SetTimer(Hwnd(), kInputGuardTimer, qex::dialogs::kInputGuardMs, nullptr);
}

void CDialog_Pin::EndInputGuardWhenDue() {
    const LONG left = static_cast<LONG>(m_guardEnd - GetTickCount());
    if (left > 0) {
        SetTimer(Hwnd(), kInputGuardTimer, static_cast<UINT>(left), nullptr);
        return;
    }
    KillTimer(Hwnd(), kInputGuardTimer);
    m_bGuarding = false;
    EnableWindow(Item(IDOK), TRUE);
    EnableWindow(Item(IDCANCEL), TRUE);
}

bool CDialog_Pin::InputGuarded() const {
    // The message's own time is when the key was pressed or the button
    // clicked, however long it waited in the queue.
    return m_bGuarding || static_cast<LONG>(static_cast<DWORD>(GetMessageTime()) - m_guardEnd) < 0;
}

LRESULT CALLBACK CDialog_Pin::GuardedEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<CDialog_Pin*>(GetPropA(edit, kGuardProp));
    if (!self || !self->m_editBase) return DefWindowProcA(edit, msg, wParam, lParam);
    const WNDPROC base = self->m_editBase;
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
        RemovePropA(edit, kGuardProp);
        self->m_editBase = nullptr;
        return CallWindowProcA(base, edit, msg, wParam, lParam);
    }
    if (IsKeyDown(msg)) {
        // TranslateMessage has already queued the key's character, stamped
        // with the time it is handled, not the time the key went down.
        self->m_bKeyDropped = self->InputGuarded();
        if (self->m_bKeyDropped) return 0;
    } else if (IsCharacter(msg)) {
        if (self->m_bKeyDropped || self->InputGuarded()) return 0;
    } else if (IsClick(msg) && self->InputGuarded()) {
        return 0;
    }
    return CallWindowProcA(base, edit, msg, wParam, lParam);
}

bool CDialog_Pin::OnMessage(UINT msg, WPARAM wParam, LPARAM, INT_PTR* result) {
    if (msg == WM_TIMER && wParam == kInputGuardTimer) {
        EndInputGuardWhenDue();
        *result = TRUE;
        return true;
    }
    if (msg != kBringToFront) return false;
    qex::dialogs::ForceForeground(Hwnd(), m_editPin);
    // The guard counts from here: this is when the user's typing starts
    // to come to the dialog instead of the page.
    StartInputGuard();
    *result = TRUE;
    return true;
}

void CDialog_Pin::OnOK() {
    // Enter through the default button, or a click that was meant for the
    // page: not the user's answer to this dialog.
    if (InputGuarded()) return;
    UpdateData(true);
    if (m_strPin.size() >= qex::dialogs::kMinPinBytes) {
        qex::fw::Dialog::OnOK();
        return;
    }
    qex::fw::MessageBoxOwned(Hwnd(), qex::text::kPinTooShort, "", MB_ICONEXCLAMATION | MB_OK);
    SetFocus(m_editPin);
}

void CDialog_Pin::OnCancel() {
    if (InputGuarded()) return;
    qex::fw::Dialog::OnCancel();
}

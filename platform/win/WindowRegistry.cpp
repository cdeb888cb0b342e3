// The window layer's program-wide state: the handle-to-control registry, capture, busy guards and
// deferred freeing, the one window procedure of every control, and key/shift helpers.
#include "Controls.h"

#include "Forms.h"
#include "ControlsInternal.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unordered_map>

// Log channel "ctl", which the dispatch error path and the atom set-up below write to.
TLogChannel LogControls("ctl");

using namespace controls_internal;

// ---- Program-wide state of the window layer (one GUI thread) ----------------------------------------

namespace controls_internal {

// Set before a control's window is made, and used up by the first message ControlWndProc gets for
// a window not yet in the registry. Being thread_local, a control being created on one thread is
// never bound to a window of another.
thread_local TWinControl* tCreating = nullptr;    // the control whose window is being made
// Top of a stack of TBusyGuard objects linked through previous_. IsDispatching walks it, and the
// outermost guard's destructor frees pending controls.
thread_local TBusyGuard* tBusy = nullptr;         // innermost running handler or guard
// Kept in step with the system capture by SetCaptureControl, and checked against GetCapture on
// each read in GetCaptureControl.
TControl* gCaptureControl = nullptr;
TControl* gMouseControl = nullptr;                // the control under the mouse (enter/leave)

namespace {

// The program's own handle-to-control map: a window property read costs tens of microseconds under
// Wine, paid on every message. The property stays set for readers outside the program.
struct LinkedWindows {
    // Guards Controls; every read and write of the map below takes it.
    std::mutex Lock;
    std::unordered_map<HWND, TWinControl*> Controls;
};

// Function-local static, so the map is built on first use, whatever the order of static
// initialisation across files.
LinkedWindows& Linked() {
    static LinkedWindows linked;
    return linked;
}

}  // namespace

void LinkWindow(HWND window, TWinControl* control) {
    LinkedWindows& linked = Linked();
    std::lock_guard<std::mutex> hold(linked.Lock);
    // Overwrites any earlier entry for the same handle, so a reused handle maps to the newest
    // control.
    linked.Controls[window] = control;
}

void UnlinkWindow(HWND window) {
    LinkedWindows& linked = Linked();
    std::lock_guard<std::mutex> hold(linked.Lock);
    linked.Controls.erase(window);
}

TWinControl* LinkedControl(HWND window) {
    LinkedWindows& linked = Linked();
    std::lock_guard<std::mutex> hold(linked.Lock);
    auto it = linked.Controls.find(window);
    // An unknown handle gives nullptr, which ControlWndProc takes as a window still being created
    // or one that no control owns.
    return it == linked.Controls.end() ? nullptr : it->second;
}

// Controls waiting to be freed. FreeWhenIdle adds each at most once, and FreeIdleControls removes
// each before freeing it.
std::vector<TControl*>& PendingFrees() {
    static std::vector<TControl*> list;
    return list;
}

std::vector<TControlCanvas*>& CanvasesWithDC() {
    static std::vector<TControlCanvas*> list;
    return list;
}

HINSTANCE ModuleInstance() {
    // A null name gives the handle of the executable module, not of any DLL this code may sit in.
    return GetModuleHandleW(nullptr);
}

String LastErrorText(DWORD error) {
    wchar_t* buffer = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // With this flag FormatMessageW allocates the buffer itself, so it must go back through
    // LocalFree. When there is no system text the buffer stays null and the result is just "error
    // N".
    String text = buffer ? Trim(FromWide(buffer)) : String();
    if (buffer)
        LocalFree(buffer);
    return "error " + std::to_string(error) + (text.empty() ? String() : " (" + text + ")");
}

String ControlDisplayName(const TControl* control) {
    String name = control->Name();
    // A control named OkButton of class TButton gives "OkButton: TButton"; an unnamed one gives
    // only the class name.
    return name.empty() ? control->ClassName() : name + ": " + control->ClassName();
}

int NextControlId() {
    static int next = 0;
    // Cycles through 1 to 0xFFF0 and never yields 0: after 0xFFF0, 0xFFF0 % 0xFFF0 + 1 gives 1
    // again.
    next = next % 0xFFF0 + 1;
    return next;
}

// Messages of the class-library range that the layer broadcasts or sends to any control; a
// control without a use for them ignores them quietly.
bool IsQuietNotification(UINT msg) {
    switch (msg) {
    case CM_ACTIVATE: case CM_DEACTIVATE: case CM_GOTFOCUS: case CM_LOSTFOCUS: case CM_CANCELMODE:
    case CM_DIALOGKEY: case CM_DIALOGCHAR: case CM_FOCUSCHANGED: case CM_HITTEST: case CM_CURSORCHANGED:
    case CM_CTL3DCHANGED: case CM_PARENTCTL3DCHANGED: case CM_TEXTCHANGED: case CM_MOUSEENTER:
    case CM_MOUSELEAVE: case CM_MENUCHANGED: case CM_BUTTONPRESSED: case CM_SHOWINGCHANGED: case CM_ENTER:
    case CM_EXIT: case CM_DESIGNHITTEST: case CM_ICONCHANGED: case CM_WANTSPECIALKEY: case CM_RELEASE:
    case CM_SHOWHINTCHANGED: case CM_SYSCOLORCHANGE: case CM_WININICHANGE: case CM_FONTCHANGE:
    case CM_TIMECHANGE: case CM_TABSTOPCHANGED: case CM_CONTROLLISTCHANGE: case CM_CHILDKEY: case CM_HINTSHOW:
    case CM_RECREATEWND: case CM_INVALIDATE: case CM_SYSFONTCHANGED: case CM_CONTROLCHANGE: case CM_CHANGED:
    case CM_BORDERCHANGED: case CM_ACTIONUPDATE: case CM_ACTIONEXECUTE: case CM_HINTSHOWPAUSE:
        return true;
    default:
        // Besides the listed messages, the keyboard range shifted by CN_BASE also counts as quiet.
        return msg >= CN_BASE + WM_KEYFIRST && msg <= CN_BASE + WM_KEYLAST;
    }
}

// Must be called from inside a catch handler, since the bare throw below rethrows the exception
// being handled; with none active the program terminates. With an Application the exception goes
// to its handler, otherwise it is only logged.
void HandleDispatchException(TObject* sender) {
    if (Application) {
        Application->HandleException(sender);
        return;
    }
    try {
        throw;
    } catch (const std::exception& e) {
        VLOG_ERROR(LogControls, "exception in a window procedure (no Application): %s", e.what());
    } catch (...) {
        VLOG_ERROR(LogControls, "unknown exception in a window procedure (no Application)");
    }
}

void SetMouseControl(TControl* control) {
    if (gMouseControl == control)
        return;
    // The old control is saved first, so the leave and enter notifications both run after the
    // global already points at the new one.
    TControl* old = gMouseControl;
    gMouseControl = control;
    if (old)
        old->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(old));
    // Checked again because the leave handler may have moved the mouse control elsewhere; in that
    // case no enter is sent to a control that is no longer current.
    if (gMouseControl == control && control)
        control->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(control));
}

HCURSOR CursorHandle(TCursor cursor) {
    if (Screen)
        return Screen->Cursors(cursor);
    // Without a Screen object every cursor falls back to the system arrow.
    return LoadCursorW(nullptr, IDC_ARROW);
}

}  // namespace controls_internal

// ---- Window registry ----------------------------------------------------------------------------

namespace {

// The atom and the name it was added under, made once per process by AtomInfo.
struct TControlAtomInfo {
    ATOM Atom = 0;
    String Name;
};

const TControlAtomInfo& AtomInfo() {
    // Built once, on the first call. The name joins the module handle and the calling thread's id,
    // each as 8 hex digits, so the thread that asks first fixes the name for the whole process. A
    // failed add leaves the atom at 0, and later calls return that 0 without trying again.
    static const TControlAtomInfo info = [] {
        char name[48];
        std::snprintf(name, sizeof name, "ControlOfs%.8X%.8X",
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(ModuleInstance())),
                      static_cast<unsigned>(GetCurrentThreadId()));
        TControlAtomInfo result;
        result.Name = name;
        result.Atom = GlobalAddAtomW(ToWide(name).c_str());
        if (!result.Atom)
            VLOG_ERROR(LogControls, "GlobalAddAtom(%s) failed: %s", name, LastErrorText(GetLastError()).c_str());
        return result;
    }();
    return info;
}

}  // namespace

const wchar_t* controls_internal::ControlProperty() {
    // Turns the atom into the pseudo-string pointer that the window property functions accept as a
    // name.
    return MAKEINTATOM(AtomInfo().Atom);
}

ATOM ControlAtom() {
    return AtomInfo().Atom;
}

String ControlAtomName() {
    return AtomInfo().Name;
}

TWinControl* FindControl(HWND window) {
    // A null handle gives nullptr without taking the map's lock.
    return window ? LinkedControl(window) : nullptr;
}

TWinControl* CreationControl() {
    return tCreating;
}

TControl* GetCaptureControl() {
    if (gCaptureControl) {
        // The capture may have gone to another window meanwhile.
        HWND captured = GetCapture();
        auto* win = dynamic_cast<TWinControl*>(gCaptureControl);
        // A windowed control must hold the capture itself. A graphic control's capture belongs to
        // its parent's window, and one without a parent can match no window.
        HWND expected = win ? win->WindowHandle()
                            : (gCaptureControl->Parent() ? gCaptureControl->Parent()->WindowHandle() : nullptr);
        // Clears the stale pointer, so callers never see a control that has lost the capture.
        if (!captured || captured != expected)
            gCaptureControl = nullptr;
    }
    return gCaptureControl;
}

void SetCaptureControl(TControl* control) {
    // The old state is cleared first, so a null control only releases the capture, and a graphic
    // control without a parent leaves none set.
    gCaptureControl = nullptr;
    ReleaseCapture();
    if (!control)
        return;
    if (auto* win = dynamic_cast<TWinControl*>(control)) {
        SetCapture(win->Handle());
    } else {
        if (!control->Parent())
            return;
        // A graphic control has no window, so its parent's window takes the capture while
        // gCaptureControl records which child asked for it.
        SetCapture(control->Parent()->Handle());
    }
    gCaptureControl = control;
}

void DrawWithoutVisualStyle(HWND window) {
    using TSetWindowTheme = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    // Uses the library if it is already loaded and loads it otherwise. It does nothing when the
    // library cannot be found or lacks SetWindowTheme.
    HMODULE theme = GetModuleHandleW(L"uxtheme.dll");
    if (!theme) theme = LoadLibraryW(L"uxtheme.dll");
    if (!theme) return;
    // An empty name would leave the style on; a blank names no style.
    if (auto set = reinterpret_cast<TSetWindowTheme>(reinterpret_cast<void*>(GetProcAddress(theme, "SetWindowTheme"))))
        set(window, L" ", L" ");
}

TCustomForm* GetParentForm(TControl* control) {
    if (!control)
        return nullptr;
    // Walks up to the topmost parent and returns it only if it is a form, so a control inside an
    // unparented panel gives nullptr.
    while (control->Parent())
        control = control->Parent();
    return dynamic_cast<TCustomForm*>(control);
}

TCustomForm* ValidParentForm(TControl* control) {
    TCustomForm* form = GetParentForm(control);
    // Throws EInvalidOperation naming the control; for a null control the name part is empty.
    if (!form)
        throw EInvalidOperation("Control '" + (control ? control->Name() : String()) + "' has no parent window");
    return form;
}

// ---- Busy guards and deferred freeing ---------------------------------------------------------------

TBusyGuard::TBusyGuard(TControl* control) : control_(control), previous_(tBusy) {
    // Pushes this guard. Guards must end in reverse order of creation, which stack scoping gives.
    tBusy = this;
}

TBusyGuard::~TBusyGuard() {
    tBusy = previous_;
    // Only the outermost guard frees pending controls, so nothing is freed while any handler of
    // the thread is still on the stack.
    if (!previous_ && !PendingFrees().empty())
        FreeIdleControls();
}

bool IsDispatching(TControl* control) {
    for (TBusyGuard* guard = tBusy; guard; guard = guard->previous_) {
        // A guard marked destroyed is skipped and keeps no control busy.
        if (guard->destroyed_)
            continue;
        // A control counts as busy when it or any of its descendants is running a handler, because
        // the walk climbs from each guarded control through its parents.
        for (TControl* c = guard->control_; c; c = c->Parent())
            if (c == control)
                return true;
    }
    return false;
}

void FreeWhenIdle(TControl* control) {
    if (!control)
        return;
    auto& pending = PendingFrees();
    // A repeated request adds nothing, so each control is freed once.
    if (std::find(pending.begin(), pending.end(), control) == pending.end())
        pending.push_back(control);
    // Frees at once when no part of the control is running. Otherwise the outermost guard's
    // destructor frees it later.
    if (!IsDispatching(control))
        FreeIdleControls();
}

void FreeIdleControls() {
    auto& pending = PendingFrees();
    for (;;) {
        // The search restarts after each free. Erasing before Free keeps no iterator across the
        // call, so Free may change the list. Controls that are still busy stay for a later pass.
        auto it = std::find_if(pending.begin(), pending.end(), [](TControl* c) { return !IsDispatching(c); });
        if (it == pending.end())
            return;
        TControl* control = *it;
        pending.erase(it);
        try {
            control->Free();
        } catch (...) {
            // An exception from one Free is reported, and the loop goes on with the rest.
            HandleDispatchException(nullptr);
        }
    }
}

// ---- The window procedure -------------------------------------------------------------------------

LRESULT CALLBACK ControlWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Registered windows are the common case. An unregistered window is either the one tCreating
    // names, seen on its first message, or a window whose control has let go of it.
    auto* control = LinkedControl(window);
    if (!control) {
        control = tCreating;
        if (!control) {
            // A window whose control let go of it: its own default procedure.
            auto proc = reinterpret_cast<WNDPROC>(GetPropW(window, kDefProcProperty));
            // Uses the procedure stored in the kDefProcProperty property when there is one, else
            // the system default.
            LRESULT result = proc ? CallWindowProcW(proc, window, msg, wParam, lParam)
                                  : DefWindowProcW(window, msg, wParam, lParam);
            if (msg == WM_NCDESTROY)
                RemovePropW(window, kDefProcProperty);
            return result;
        }
        // Used up on the first message, so windows created later on this thread do not inherit it.
        tCreating = nullptr;
        control->AttachHandle(window);
    }
    // Mouse messages reach the application's hint handling before the control sees them.
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && Application)
        Application->RelayHintMessage(window, msg, wParam, lParam);
    // Cached system colours are dropped before any control handles the change.
    if (msg == WM_SYSCOLORCHANGE) ForgetSystemColors();
    TMessage m{msg, wParam, lParam, 0};
    // Marks the control busy, so a FreeWhenIdle from inside its handler waits until this dispatch
    // and all outer ones have returned.
    TBusyGuard guard(control);
    try {
        const TWndMethod proc = control->WindowProc;  // the control may be freed while it runs
        proc(m);
    } catch (...) {
        // If the control was destroyed during the call, the exception is reported with no sender
        // rather than with a freed pointer.
        HandleDispatchException(guard.Destroyed() ? nullptr : control);
    }
    if (msg == WM_NCDESTROY)
        UnlinkWindow(window);  // also when the control's handler kept the message to itself
    // The result is whatever the handler stored in the message; an exception leaves it at 0.
    return m.Result;
}

// ---- Key and shift helpers ------------------------------------------------------------------------

TShortCut ShortCut(WORD key, TShiftState shift) {
    // Only keys 0 to 255 fit a shortcut. For example, 0x0141 has bits in 0xFF00 and gives scNone.
    if (key & 0xFF00)
        return scNone;
    // The key stays in the low byte and each modifier is ORed in as a flag.
    TShortCut result = key;
    if (shift.Contains(ssShift))
        result |= scShift;
    if (shift.Contains(ssCtrl))
        result |= scCtrl;
    if (shift.Contains(ssAlt))
        result |= scAlt;
    return result;
}

TShortCut ShortCutFromMessage(const TWMKey& message) {
    // Shift and Ctrl come from the key state at the time of the message, Alt from the message's
    // key data.
    return ShortCut(message.CharCode, KeyDataToShiftState(message.KeyData));
}

TShiftState KeysToShiftState(WPARAM keys) {
    TShiftState shift;
    if (keys & MK_SHIFT) shift.Include(ssShift);
    if (keys & MK_CONTROL) shift.Include(ssCtrl);
    if (keys & MK_LBUTTON) shift.Include(ssLeft);
    if (keys & MK_RBUTTON) shift.Include(ssRight);
    if (keys & MK_MBUTTON) shift.Include(ssMiddle);
    // The MK_ flags of mouse messages carry no Alt bit, so Alt comes from the key state; a
    // negative GetKeyState result means the key is down.
    if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
    return shift;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
    TShiftState shift;
    // Only Alt is taken from keyData; Shift and Ctrl are read from the thread's key state.
    if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
    if (keyData & 0x20000000) shift.Include(ssAlt);  // KF_ALTDOWN in the high word
    return shift;
}

// Reads the thread's key state as of the last message taken from its queue, not the live hardware
// state.
TShiftState KeyboardStateToShiftState() {
    TShiftState shift;
    if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
    if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
    if (GetKeyState(VK_LBUTTON) < 0) shift.Include(ssLeft);
    if (GetKeyState(VK_RBUTTON) < 0) shift.Include(ssRight);
    if (GetKeyState(VK_MBUTTON) < 0) shift.Include(ssMiddle);
    return shift;
}


/*
 * Puts forms, data modules, the application and the screen on Win32 windows. A form reads its
 * published state from an RCDATA resource named after its class. It shows normally, modally by
 * pumping messages until ModalResult is set, or as an MDI child inside the main form's MDI client,
 * and it walks focus between controls with exit and enter notifications. TApplication owns a
 * hidden window, runs the loop that routes MDI accelerators and keys before dispatch, shows hints
 * and reports exceptions. TScreen keeps the forms in activation order, along with data modules and
 * cursors. FormsInitialization creates the Application and Screen globals, and FormsFinalization
 * frees them.
 */
#include "Forms.h"

#include "FormReader.h"
#include "MessageBoxText.h"
#include "SystemLocaleText.h"
#include "TypeRegistry.h"

#include <commctrl.h>

#include <algorithm>

TLogChannel LogForms("forms");

// Both globals are null until FormsInitialization and again after FormsFinalization, so code in
// this file checks them before use.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

const wchar_t kApplicationClass[] = L"TApplication";

TMessageBoxFunction& MessageBoxSeam() {
    static TMessageBoxFunction function;
    return function;
}

TFormResourceFinder& ResourceSeam() {
    static TFormResourceFinder finder;
    return finder;
}

// Hands the exception being handled to the application (or lets it go on without one).
void ReportException(TObject* sender) {
    // Called only from inside a catch handler. With no Application, the bare throw rethrows the
    // exception being handled out of that handler.
    if (Application)
        Application->HandleException(sender);
    else
        throw;
}

// The RCDATA resource `name` (upper case) of `module`, found by walking its resource directory
// from end to end. The system looks names up by a binary search, but the linker may order names
// that hold "_" otherwise (TFRM_S_CUST before TFRM_SPLASH), so that search can miss one.
const char* WalkRcData(HMODULE module, const std::wstring& name, DWORD& size) {
    // Reads the module's mapped image directly: e_lfanew locates the NT headers, whose resource
    // data directory gives the root that every offset below is counted from.
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
    if (directory.VirtualAddress == 0)
        return nullptr;
    const BYTE* root = base + directory.VirtualAddress;
    // Each entry is two DWORDs: the name (high bit: an offset to a counted UTF-16 string, else an
    // ID) and the target (high bit: an offset to a subdirectory, else to a data entry).
    struct TEntry {
        DWORD Name;
        DWORD Target;
    };
    // A directory header is followed at once by its entries, named ones first and then those with
    // numeric IDs. The returned pair spans both.
    const auto entriesOf = [root](DWORD offset) {
        const auto* header = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY*>(root + offset);
        const auto* first = reinterpret_cast<const TEntry*>(header + 1);
        return std::pair(first, first + header->NumberOfNamedEntries + header->NumberOfIdEntries);
    };
    constexpr DWORD kHighBit = 0x80000000u;
    const auto [types, typesEnd] = entriesOf(0);
    for (const TEntry* type = types; type != typesEnd; ++type) {
        // First level, resource types: only type 10 with a subdirectory is searched.
        if (type->Name != 10 || !(type->Target & kHighBit))  // RT_RCDATA
            continue;
        const auto [names, namesEnd] = entriesOf(type->Target & ~kHighBit);
        for (const TEntry* entry = names; entry != namesEnd; ++entry) {
            // Second level: only entries with a string name and a subdirectory can match, so
            // resources with numeric IDs are skipped.
            if (!(entry->Name & kHighBit) || !(entry->Target & kHighBit))
                continue;
            const auto* text = reinterpret_cast<const WORD*>(root + (entry->Name & ~kHighBit));
            // The name is a WORD count followed by that many UTF-16 units with no terminating NUL,
            // hence the explicit length.
            const std::wstring entryName(reinterpret_cast<const wchar_t*>(text + 1), text[0]);
            // The comparison is ordinal and case-insensitive, so the order the linker chose does
            // not matter here.
            if (CompareStringOrdinal(entryName.c_str(), -1, name.c_str(), -1, TRUE) != CSTR_EQUAL)
                continue;
            // Third level: the first language is taken. A subdirectory where a data entry is
            // expected gives nullptr.
            const auto [languages, languagesEnd] = entriesOf(entry->Target & ~kHighBit);
            if (languages == languagesEnd || (languages->Target & kHighBit))
                return nullptr;
            // The data entry sits at an offset from the resource root, while OffsetToData is
            // counted from the module's base.
            const auto* data = reinterpret_cast<const IMAGE_RESOURCE_DATA_ENTRY*>(root + languages->Target);
            size = data->Size;
            // The pointer points into the loaded image itself and stays valid while the module is
            // loaded.
            return reinterpret_cast<const char*>(base + data->OffsetToData);
        }
    }
    return nullptr;
}

std::optional<String> FindRcData(const String& className) {
    HMODULE module = GetModuleHandleW(nullptr);
    // Resource names are looked up upper-cased, so class TFrmMain is found as TFRMMAIN.
    const std::wstring name = ToWide(UpperCase(className));
    DWORD size = 0;
    const char* data = nullptr;
    // The system's lookup is tried first, and the full walk only when it misses.
    if (HRSRC resource = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10))) {  // RT_RCDATA
        HGLOBAL loaded = LoadResource(module, resource);
        size = SizeofResource(module, resource);
        data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    } else {
        data = WalkRcData(module, name, size);
    }
    if (!data)
        return std::nullopt;
    String text(data, size);
    // A three-byte marker at the start, when present, is dropped so the form reader begins at the
    // description's first character.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    // Trailing NUL bytes are dropped so they never reach the form reader.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// The window to spare, and the windows this pass disabled. Only those are enabled again
// afterwards.
struct TDisableContext {
    HWND Except;
    std::vector<HWND> Disabled;
};

BOOL CALLBACK DisableWindow(HWND window, LPARAM data) {
    auto* context = reinterpret_cast<TDisableContext*>(data);
    // Hidden or already disabled windows are left alone and not recorded. So EnableWindows never
    // enables a window that something else disabled.
    if (window != context->Except && IsWindowVisible(window) && IsWindowEnabled(window)) {
        context->Disabled.push_back(window);
        EnableWindow(window, FALSE);
    }
    return TRUE;
}

// Disables the thread's visible, enabled top-level windows but `except`; returns them.
std::vector<HWND> DisableThreadWindows(HWND except) {
    TDisableContext context{except, {}};
    // Visits the top-level windows of the calling thread only. The callback returns TRUE each
    // time, so every one is visited.
    EnumThreadWindows(GetCurrentThreadId(), DisableWindow, reinterpret_cast<LPARAM>(&context));
    return context.Disabled;
}

void EnableWindows(const std::vector<HWND>& windows) {
    // Windows destroyed while disabled are skipped.
    for (HWND window : windows)
        if (IsWindow(window))
            EnableWindow(window, TRUE);
}

LRESULT CALLBACK ApplicationWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Cached system colours are dropped when the user changes them; every message then gets the
    // default handling.
    if (msg == WM_SYSCOLORCHANGE) ForgetSystemColors();
    return DefWindowProcW(window, msg, wParam, lParam);
}

String BaseNameWithoutExtension(const String& path) {
    // Example: C:\App\Sales.exe gives Sales. Either slash counts, and a name whose only dot is its
    // first character, as .profile, keeps it.
    const std::size_t slash = path.find_last_of("\\/");
    String name = slash == String::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != String::npos && dot > 0)
        name.erase(dot);
    return name;
}

}  // namespace

// ---- Seams --------------------------------------------------------------------------------------

TMessageBoxFunction SetMessageBoxFunction(TMessageBoxFunction function) {
    // Installs the function and returns the one it replaces so a test can put it back. An empty
    // function restores MessageBoxW.
    TMessageBoxFunction previous = std::move(MessageBoxSeam());
    MessageBoxSeam() = std::move(function);
    return previous;
}

int ShowMessageBox(HWND owner, const String& text, const String& caption, UINT flags) {
    if (const TMessageBoxFunction& function = MessageBoxSeam())
        return function(owner, text, caption, flags);
    // An installed function gets the text as given; the system box gets it fitted by
    // FitMessageBoxText for the owner.
    return MessageBoxW(owner, ToWide(FitMessageBoxText(owner, text)).c_str(), ToWide(caption).c_str(), flags);
}

// The same swap as SetMessageBoxFunction, for the form resource finder.
TFormResourceFinder SetFormResourceFinder(TFormResourceFinder finder) {
    TFormResourceFinder previous = std::move(ResourceSeam());
    ResourceSeam() = std::move(finder);
    return previous;
}

std::optional<String> FindFormResource(const String& className) {
    if (const TFormResourceFinder& finder = ResourceSeam())
        return finder(className);
    return FindRcData(className);
}

// Ignores any installed finder and always reads the executable, so a finder can fall back to it.
std::optional<String> FindExecutableFormResource(const String& className) {
    return FindRcData(className);
}

void InitInheritedComponent(TComponent* root, TClass stopClass) {
    // Walks from the object's own class towards stopClass, excluding it, and reads only the first
    // class that has a resource. Example: for TFrmB derived from TFrmA derived from TForm, with
    // stopClass TForm, TFRMB is read if present, else TFRMA. With neither, EResNotFound is thrown.
    for (TClass c = root->ClassType(); c && c != stopClass; c = c->parent) {
        if (std::optional<String> text = FindFormResource(c->name)) {
            ReadForm(root, *text, c->name);
            // Descriptions read later may refer to its components ("Frm_Data.DS_Cust").
            RegisterRootComponent(root);
            return;
        }
    }
    throw EResNotFound("Resource " + root->ClassName() + " not found");
}

// ---- TScrollingWinControl ---------------------------------------------------------------------------

TScrollingWinControl::TScrollingWinControl(TComponent* owner) : TWinControl(owner) {
    SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
}

// ---- TCustomForm ------------------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner) {
    Init();
}

TCustomForm::TCustomForm(TComponent* owner, TCreateNew) : TScrollingWinControl(owner), createNew_(true) {
    Init();
}

// Shared by both constructors. Every form starts hidden at 320 by 240, in the button-face colour,
// with its own colour and font, and joins Screen's form list when Screen exists.
void TCustomForm::Init() {
    visible_ = false;
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
    width_ = 320;
    height_ = 240;
    color_ = clBtnFace;
    parentColor_ = false;
    parentFont_ = false;
    Brush()->SetColor(clBtnFace);
    if (Screen)
        Screen->AddForm(this);
}

// Leaves Screen's list and clears the application's main form pointer, so neither keeps the
// address of a destroyed form.
TCustomForm::~TCustomForm() {
    if (Screen)
        Screen->RemoveForm(this);
    if (Application && Application->mainForm_ == this)
        Application->mainForm_ = nullptr;
}

void TCustomForm::AfterConstruction() {
    inherited::AfterConstruction();
    // Only classes derived from TForm or TCustomForm read a resource. Forms built with TCreateNew,
    // and the two base classes themselves, have none.
    if (!createNew_ && ClassType() != TForm::StaticClass() && ClassType() != TCustomForm::StaticClass()) {
        // While fsCreating is set, SetVisible only records the wish in fsVisible, so a description
        // that sets Visible does not show a half-read form.
        formState_.Include(fsCreating);
        try {
            InitInheritedComponent(
                this, InheritsFrom(TForm::StaticClass()) ? TForm::StaticClass() : TCustomForm::StaticClass());
        } catch (...) {
            // The flag is cleared on failure too, before the exception goes on.
            formState_.Exclude(fsCreating);
            throw;
        }
        formState_.Exclude(fsCreating);
    }
    // OnCreate runs after the resource is read, so its handler sees every component.
    DoCreate();
    // A form recorded as visible during reading, and every MDI child, is shown now. fsVisible is a
    // one-time record, cleared before the real show.
    if (formState_.Contains(fsVisible) || formStyle_ == fsMDIChild) {
        formState_.Exclude(fsVisible);
        SetVisible(true);
    }
}

void TCustomForm::BeforeDestruction() {
    // A showing form other than an MDI child is hidden first, so OnHide runs while the form is
    // whole. An error there is reported rather than thrown out of destruction.
    if (formStyle_ != fsMDIChild && Showing()) {
        try {
            Hide();
        } catch (...) {
            ReportException(this);
        }
    }
    Destroying();
    // OnDestroy runs only for a form whose OnCreate stage was reached.
    if (created_)
        DoDestroy();
    inherited::BeforeDestruction();
}

void TCustomForm::Loaded() {
    inherited::Loaded();
    // Client sizes read while loading were stored and are applied now. The field is reset to -1
    // first, so each stored value is applied once.
    if (clientWidth_ >= 0) {
        const int value = clientWidth_;
        clientWidth_ = -1;
        SetClientWidth(value);
    }
    if (clientHeight_ >= 0) {
        const int value = clientHeight_;
        clientHeight_ = -1;
        SetClientHeight(value);
    }
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
    inherited::Notification(component, operation);
    // A component that is a TShortCutHandler is recorded on insertion, with itself as key.
    // Handlers added by AddShortCutHandler have a null key and leave only through
    // RemoveShortCutHandler.
    if (operation == opInsert) {
        if (auto* handler = dynamic_cast<TShortCutHandler*>(component))
            shortCutHandlers_.emplace_back(component, handler);
        return;
    }
    // The component may be half destroyed already: compare addresses only.
    std::erase_if(shortCutHandlers_, [component](const auto& entry) { return entry.first == component; });
    // A removed component that was the active or focused control leaves that pointer null.
    if (static_cast<TComponent*>(activeControl_) == component)
        activeControl_ = nullptr;
    if (static_cast<TComponent*>(focusedControl_) == component)
        focusedControl_ = nullptr;
}

void TCustomForm::DoCreate() {
    // created_ is set before OnCreate runs, so OnDestroy is called later even if OnCreate threw.
    // The exception is reported, not propagated.
    created_ = true;
    if (!OnCreate)
        return;
    try {
        OnCreate(this);
    } catch (...) {
        ReportException(this);
    }
}

void TCustomForm::DoDestroy() {
    if (!OnDestroy)
        return;
    try {
        OnDestroy(this);
    } catch (...) {
        ReportException(this);
    }
}

void TCustomForm::DoShow() {
    if (OnShow)
        OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide)
        OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& action) {
    if (OnClose)
        OnClose(this, action);
}

void TCustomForm::Activate() {
    if (OnActivate)
        OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (OnDeactivate)
        OnDeactivate(this);
}

// ---- Showing ----------------------------------------------------------------------------------------

void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TCustomForm::Hide() {
    SetVisible(false);
}

void TCustomForm::SetVisible(bool value) {
    // During creation the wish is only recorded; AfterConstruction acts on it.
    if (formState_.Contains(fsCreating)) {
        if (value)
            formState_.Include(fsVisible);
        else
            formState_.Exclude(fsVisible);
        return;
    }
    // A visible MDI child can be hidden only while it is being destroyed.
    if (!value && formStyle_ == fsMDIChild && Visible() && !(ComponentState() & csDestroying))
        throw EInvalidOperation("Cannot hide an MDI Child Form");
    inherited::SetVisible(value);
}

void TCustomForm::CMShowingChanged(TMessage&) {
    // fsShowing marks a show or hide in progress. Changing Visible from OnShow or OnHide comes
    // back here and throws, and the flag is cleared on every exit.
    if (formState_.Contains(fsShowing))
        throw EInvalidOperation("Cannot change Visible in OnShow or OnHide");
    formState_.Include(fsShowing);
    try {
        if (Showing()) {
            try {
                // OnShow runs before the window appears. Its errors are reported, not thrown, so
                // the window still shows.
                DoShow();
            } catch (...) {
                ReportException(this);
            }
            if (handle_) {
                ApplyPosition();
                if (formStyle_ == fsMDIChild) {
                    // An MDI child is shown and activated through the main form's MDI client, and
                    // maximised through it when its state asks.
                    ShowWindow(handle_, SW_SHOW);
                    HWND client = Application && Application->MainForm() ? Application->MainForm()->ClientHandle()
                                                                          : nullptr;
                    if (client) {
                        SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(handle_), 0);
                        if (windowState_ == wsMaximized)
                            SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(handle_), 0);
                    }
                } else {
                    // Maps the stored window state to the show command, so a form set to maximised
                    // or minimised opens that way.
                    const int command = windowState_ == wsMaximized   ? SW_SHOWMAXIMIZED
                                        : windowState_ == wsMinimized ? SW_SHOWMINIMIZED
                                                                      : SW_SHOWNORMAL;
                    ShowWindow(handle_, command);
                }
            }
        } else {
            try {
                DoHide();
            } catch (...) {
                ReportException(this);
            }
            // OnHide has run while the window was still visible; only then is it hidden.
            if (handle_)
                ShowWindow(handle_, SW_HIDE);
        }
    } catch (...) {
        formState_.Exclude(fsShowing);
        throw;
    }
    formState_.Exclude(fsShowing);
}

void TCustomForm::ApplyPosition() {
    // Only a normal-state window is placed, and only when Screen exists. poDesigned and the
    // default positions keep their coordinates.
    if (windowState_ != wsNormal || !Screen)
        return;
    int x = left_;
    int y = top_;
    TCustomForm* mainForm = Application ? Application->MainForm() : nullptr;
    // Example: a 1920 by 1080 screen and a 320 by 240 form give x = 800, y = 420.
    auto centerOnScreen = [&] {
        x = (Screen->Width() - width_) / 2;
        y = (Screen->Height() - height_) / 2;
    };
    switch (position_) {
    case poScreenCenter:
        // An MDI child centres within the main form's MDI client, in client coordinates.
        if (formStyle_ == fsMDIChild && mainForm && mainForm->ClientHandle()) {
            RECT client;
            GetClientRect(mainForm->ClientHandle(), &client);
            x = (client.right - width_) / 2;
            y = (client.bottom - height_) / 2;
        } else {
            centerOnScreen();
        }
        break;
    case poDesktopCenter: {
        const TRect desktop = Screen->DesktopRect();
        // The desktop spans all monitors, so its left and top can be negative. The form centres
        // over the whole span.
        x = desktop.Left + (desktop.Width() - width_) / 2;
        y = desktop.Top + (desktop.Height() - height_) / 2;
        break;
    }
    case poMainFormCenter:
    case poOwnerFormCenter: {
        // poOwnerFormCenter uses the owner when it is a form, and the main form otherwise. A form
        // that would centre over itself, or an MDI child, centres on the screen instead.
        TCustomForm* center = mainForm;
        if (position_ == poOwnerFormCenter)
            if (auto* owner = dynamic_cast<TCustomForm*>(Owner()))
                center = owner;
        if (center && center != this && formStyle_ != fsMDIChild) {
            x = center->Left() + (center->Width() - width_) / 2;
            y = center->Top() + (center->Height() - height_) / 2;
        } else {
            centerOnScreen();
        }
        break;
    }
    default:
        return;
    }
    // Negative coordinates are raised to 0, so a form larger than its area starts at the left or
    // top edge.
    SetBounds(std::max(x, 0), std::max(y, 0), width_, height_);
}

TModalResult TCustomForm::ShowModal() {
    // A visible, disabled, already modal or MDI-child form cannot go modal. The loop also needs
    // Application to pump messages.
    if (Visible() || !Enabled() || formState_.Contains(fsModal) || formStyle_ == fsMDIChild)
        throw EInvalidOperation("Cannot make a visible window modal");
    if (!Application)
        throw EInvalidOperation("ShowModal needs the Application object");
    // Any mouse capture is cancelled first, so no drag stays in progress in a window about to be
    // disabled.
    if (HWND capture = GetCapture()) {
        SendMessageW(capture, WM_CANCELMODE, 0, 0);
        ReleaseCapture();
    }
    // The guard reports whether the form was destroyed while the loop ran; after that, no member
    // may be touched.
    TBusyGuard busy(this);
    formState_.Include(fsModal);
    HWND activeWindow = GetActiveWindow();
    // Every visible, enabled window of the thread is disabled. The form is still hidden here, so
    // it stays enabled. restore enables them again and gives activation back to the window that
    // had it.
    std::vector<HWND> disabled = DisableThreadWindows(nullptr);
    auto restore = [&] {
        EnableWindows(disabled);
        if (activeWindow && IsWindow(activeWindow))
            SetActiveWindow(activeWindow);
    };
    TModalResult result = mrCancel;
    try {
        Show();
        modalResult_ = mrNone;
        // Each pass handles one message. Termination ends the loop with mrCancel. A set result
        // calls CloseModal, which may reset it to mrNone and keep the loop going.
        do {
            Application->HandleMessage();
            if (busy.Destroyed())
                break;
            if (Application->Terminated())
                modalResult_ = mrCancel;
            else if (modalResult_ != mrNone)
                CloseModal();
        } while (!busy.Destroyed() && modalResult_ == mrNone);
        // A form destroyed during the loop returns mrCancel without touching its own state.
        if (busy.Destroyed()) {
            restore();
            return mrCancel;
        }
        result = modalResult_;
        // If the form no longer had activation when the loop ended, the previously active window
        // is not activated again.
        if (GetActiveWindow() != handle_)
            activeWindow = nullptr;
        Hide();
    } catch (...) {
        // On an exception, the form is hidden unless it was destroyed. An error from hiding is
        // swallowed so the first exception propagates, and the disabled windows are enabled again.
        if (!busy.Destroyed()) {
            formState_.Exclude(fsModal);
            try {
                Hide();
            } catch (...) {
            }
        }
        restore();
        throw;
    }
    formState_.Exclude(fsModal);
    restore();
    return result;
}

void TCustomForm::CloseModal() {
    try {
        // A refusal from CloseQuery leaves caNone; otherwise OnClose may change the caHide it
        // starts with.
        TCloseAction action = caNone;
        if (CloseQuery()) {
            action = caHide;
            DoClose(action);
        }
        // caNone clears the result so the modal loop continues, and caFree posts a release. Any
        // other action keeps the result, so the loop ends and ShowModal hides the form.
        if (action == caNone)
            modalResult_ = mrNone;
        else if (action == caFree)
            Release();
    } catch (...) {
        // An exception also keeps the form open, and is reported.
        modalResult_ = mrNone;
        ReportException(this);
    }
}

bool TCustomForm::CloseQuery() {
    // An MDI frame asks every child first; the first refusal ends the query with false.
    if (formStyle_ == fsMDIForm) {
        for (int i = 0; i < MDIChildCount(); ++i)
            if (!MDIChildren(i)->CloseQuery())
                return false;
    }
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close() {
    // A modal form only records mrCancel; the modal loop then runs CloseModal.
    if (formState_.Contains(fsModal)) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    // An MDI child does not hide: it minimises when it has a minimise box, and otherwise stays.
    if (formStyle_ == fsMDIChild)
        action = borderIcons_.Contains(biMinimize) ? caMinimize : caNone;
    // The guard notices a form freed inside OnClose, in which case nothing more is done.
    TBusyGuard guard(this);
    DoClose(action);
    if (guard.Destroyed() || action == caNone)
        return;
    // Closing the main form terminates the application whatever action, other than caNone, OnClose
    // chose.
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else if (action == caHide)
        Hide();
    else if (action == caMinimize)
        SetWindowState(wsMinimized);
    else
        Release();
}

void TCustomForm::Release() {
    // Freeing goes through a posted message, handled in Dispatch, so a form can release itself
    // from one of its own event handlers.
    PostMessageW(Handle(), CM_RELEASE, 0, 0);
}

// ---- Focus ------------------------------------------------------------------------------------------

void TCustomForm::SetFocus() {
    if (active_)
        return;
    if (!Visible() || !Enabled())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    SetWindowFocus();
}

void TCustomForm::SetActive(bool value) {
    active_ = value;
    if (!value)
        return;
    // An active form with no active control picks one through FindNextControl before the focus is
    // set.
    if (!activeControl_)
        activeControl_ = FindNextControl(nullptr, true, true, false);
    SetWindowFocus();
}

void TCustomForm::SetWindowFocus() {
    HWND target = activeControl_ ? activeControl_->Handle() : handle_;
    if (target)
        ::SetFocus(target);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    if (activeControl_ == control)
        return;
    const bool loading = (ComponentState() & csLoading) != 0;
    // The control must be on this form and must not be the form itself. Whether it can take focus
    // is checked only outside loading.
    if (control && (control == this || GetParentForm(control) != this || (!loading && !control->CanFocus())))
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    activeControl_ = control;
    // During loading, or on an inactive form, the choice is only stored and used at the next
    // activation.
    if (!loading && active_)
        SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* control) {
    const bool wasActive = active_;
    SetActiveControl(control);
    if (!wasActive)
        SetFocus();
}

bool TCustomForm::SetFocusedControl(TWinControl* control) {
    // Every call changes focusCount_. A nested call made by a notification handler below therefore
    // makes send answer false, and this older change stops.
    ++focusCount_;
    // The form itself is stored as having no active control.
    activeControl_ = control != this ? control : nullptr;
    if (Screen) {
        // Screen learns the active form and moves it to the front of its form list.
        Screen->activeForm_ = this;
        Screen->FormActivated(this);
    }
    // A control already being focused is not focused again from inside its own change. reset
    // clears csFocusing on every return.
    if (control->ControlState().Contains(csFocusing))
        return false;
    control->SetControlState(control->ControlState() + TControlState{csFocusing});
    struct TFocusingReset {
        TWinControl* Control;
        ~TFocusingReset() { Control->SetControlState(Control->ControlState() - TControlState{csFocusing}); }
    } reset{control};
    // Each notification may move the focus elsewhere; then this change is over.
    auto send = [this](HWND window, UINT msg) {
        const int count = focusCount_;
        if (window)
            SendMessageW(window, msg, 0, 0);
        return focusCount_ == count;
    };
    // When the focused form changes, the previous form gets CM_DEACTIVATE and this one
    // CM_ACTIVATE. Each pointer is updated before its message, so handlers see the new state.
    if (Screen && Screen->focusedForm_ != this) {
        if (TCustomForm* previous = Screen->focusedForm_) {
            Screen->focusedForm_ = nullptr;
            if (!send(previous->WindowHandle(), CM_DEACTIVATE))
                return false;
        }
        Screen->focusedForm_ = this;
        if (!send(handle_, CM_ACTIVATE))
            return false;
    }
    if (!focusedControl_)
        focusedControl_ = this;
    if (focusedControl_ != control) {
        // Exits from the old focused control up to the first ancestor that contains the new one,
        // then enters downwards one level at a time. Example: moving from Edit1 in Panel1 to Edit2
        // in Panel2 sends CM_EXIT to Edit1 and Panel1, then CM_ENTER to Panel2 and Edit2.
        while (focusedControl_ && !focusedControl_->ContainsControl(control)) {
            HWND window = focusedControl_->WindowHandle();
            focusedControl_ = focusedControl_->Parent();
            if (!send(window, CM_EXIT))
                return false;
        }
        while (focusedControl_ != control) {
            TWinControl* step = control;
            // Finds the child of the current focused control that lies on the path to the target.
            while (step->Parent() != focusedControl_)
                step = step->Parent();
            focusedControl_ = step;
            if (!send(step->WindowHandle(), CM_ENTER))
                return false;
        }
        Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
    }
    return true;
}

void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
    // When a subtree is removed, focus inside it moves to the removed control's parent. An active
    // control inside it is forgotten in either case.
    if (removing && focusedControl_ && control->ContainsControl(focusedControl_))
        focusedControl_ = control->Parent();
    if (activeControl_ && control->ContainsControl(activeControl_))
        activeControl_ = nullptr;
}

void TCustomForm::SendCancelMode(TControl* sender) {
    // Goes to the active control of an active form, then on to the active MDI child, which passes
    // it further the same way.
    if (active_ && activeControl_)
        activeControl_->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(sender));
    if (formStyle_ == fsMDIForm)
        if (TCustomForm* child = ActiveMDIChild())
            child->SendCancelMode(sender);
}

// ---- Properties -------------------------------------------------------------------------------------

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
    // Border style and icons are read only in CreateParams, so a change recreates the window.
    // Setting the same value does nothing.
    if (borderStyle_ == value)
        return;
    borderStyle_ = value;
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons value) {
    if (borderIcons_ == value)
        return;
    borderIcons_ = value;
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle value) {
    if (formStyle_ == value)
        return;
    // The MDI roles decide how the window is created, so they can change only before it exists.
    // Other styles update the topmost order in place.
    if (handle_ && (value == fsMDIChild || formStyle_ == fsMDIChild || value == fsMDIForm || formStyle_ == fsMDIForm))
        throw EInvalidOperation("Cannot change FormStyle of " + ClassName() + " once its window exists");
    formStyle_ = value;
    if (handle_)
        SetWindowPos(handle_, value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetWindowState(TWindowState value) {
    if (windowState_ == value)
        return;
    windowState_ = value;
    // The state is applied at once only to a shown window; otherwise the show in CMShowingChanged
    // uses it.
    if (!handle_ || !Showing())
        return;
    HWND client = formStyle_ == fsMDIChild && Application && Application->MainForm()
                      ? Application->MainForm()->ClientHandle()
                      : nullptr;
    // MDI children are maximised and restored through their client. Minimising, and every other
    // window, goes through ShowWindow.
    if (client && value == wsMaximized)
        SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(handle_), 0);
    else if (client && value == wsNormal)
        SendMessageW(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(handle_), 0);
    else
        ShowWindow(handle_, value == wsMaximized ? SW_SHOWMAXIMIZED
                            : value == wsMinimized ? SW_MINIMIZE
                                                   : SW_SHOWNORMAL);
}

TSize TCustomForm::NonClientSize() {
    TCreateParams params;
    CreateParams(params);
    RECT r{0, 0, 0, 0};
    // Growing an empty rectangle by the styles CreateParams would choose gives the frame's width
    // and height, counted without a menu bar.
    AdjustWindowRectEx(&r, params.Style, FALSE, params.ExStyle);
    return TSize{r.right - r.left, r.bottom - r.top};
}

TRect TCustomForm::ClientRect() {
    // A minimised window has no client area: the restored one counts.
    if (handle_ && !IsIconic(handle_))
        return inherited::ClientRect();
    // Example: a 320 by 240 form with a frame of 16 by 39 gives a 304 by 201 client area. A frame
    // larger than the form gives 0, never a negative size.
    const TSize frame = NonClientSize();
    return Rect(0, 0, std::max(width_ - frame.cx, 0), std::max(height_ - frame.cy, 0));
}

void TCustomForm::SetClientWidth(int value) {
    // While loading, only the value is kept; Loaded applies it after the other properties are
    // read.
    if (ComponentState() & csLoading)
        clientWidth_ = value;
    else
        inherited::SetClientWidth(value);
}

void TCustomForm::SetClientHeight(int value) {
    if (ComponentState() & csLoading)
        clientHeight_ = value;
    else
        inherited::SetClientHeight(value);
}

// ---- MDI --------------------------------------------------------------------------------------------

int TCustomForm::MDIChildCount() const {
    // Counts every MDI-child form Screen holds. A form that is not an MDI frame answers 0.
    if (formStyle_ != fsMDIForm || !Screen)
        return 0;
    int count = 0;
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->FormStyle() == fsMDIChild)
            ++count;
    return count;
}

TCustomForm* TCustomForm::MDIChildren(int index) const {
    if (formStyle_ == fsMDIForm && Screen) {
        // The index counts MDI children in Screen's order, most recently activated first. A bad
        // index, or a form that is not an MDI frame, throws EListError.
        int seen = 0;
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (Screen->Forms(i)->FormStyle() == fsMDIChild && seen++ == index)
                return Screen->Forms(i);
    }
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

TCustomForm* TCustomForm::ActiveMDIChild() const {
    if (formStyle_ != fsMDIForm || !clientHandle_)
        return nullptr;
    // The MDI client names its active child window, which FindControl maps back to its form. The
    // result is null when that window belongs to no form.
    auto active = reinterpret_cast<HWND>(SendMessageW(clientHandle_, WM_MDIGETACTIVE, 0, 0));
    return dynamic_cast<TCustomForm*>(FindControl(active));
}

// ---- Short-cuts -------------------------------------------------------------------------------------

bool TCustomForm::IsShortCut(const TWMKey& message) {
    bool handled = false;
    if (OnShortCut)
        OnShortCut(message, handled);
    if (handled)
        return true;
    // Handlers are asked on a copy, so one that adds or removes handlers does not disturb the
    // walk. The first handler that takes the key ends it.
    const auto handlers = shortCutHandlers_;
    for (const auto& entry : handlers)
        if (entry.second->IsShortCut(message))
            return true;
    return false;
}

void TCustomForm::AddShortCutHandler(TShortCutHandler* handler) {
    // Such entries have a null key, so Notification never removes them.
    if (handler)
        shortCutHandlers_.emplace_back(nullptr, handler);
}

void TCustomForm::RemoveShortCutHandler(TShortCutHandler* handler) {
    std::erase_if(shortCutHandlers_, [handler](const auto& entry) { return entry.second == handler; });
}

// ---- Window -----------------------------------------------------------------------------------------

void TCustomForm::CreateParams(TCreateParams& params) {
    inherited::CreateParams(params);
    // A form is a top-level window: the child, group and tab-stop styles inherited from windowed
    // controls are removed, and its parent is parentWindow_.
    params.Style &= ~static_cast<DWORD>(WS_CHILD | WS_GROUP | WS_TABSTOP);
    params.WndParent = parentWindow_;
    params.WindowClass.style = CS_DBLCLKS;
    params.WindowClass.hIcon = LoadIconW(params.WindowClass.hInstance, L"MAINICON");
    switch (borderStyle_) {
    case bsNone: params.Style |= WS_POPUP; break;
    case bsSingle: params.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable: params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
        params.Style |= WS_POPUP | WS_CAPTION;
        params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    case bsToolWindow:
        params.Style |= WS_CAPTION | WS_BORDER;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        params.Style |= WS_CAPTION | WS_THICKFRAME;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    // The system menu needs a border. Minimise and maximise boxes need bsSingle or bsSizeable, and
    // the help button needs bsDialog.
    if (borderStyle_ != bsNone && borderIcons_.Contains(biSystemMenu))
        params.Style |= WS_SYSMENU;
    if (borderStyle_ == bsSingle || borderStyle_ == bsSizeable) {
        if (borderIcons_.Contains(biMinimize))
            params.Style |= WS_MINIMIZEBOX;
        if (borderIcons_.Contains(biMaximize))
            params.Style |= WS_MAXIMIZEBOX;
    }
    if (borderStyle_ == bsDialog && borderIcons_.Contains(biHelp))
        params.ExStyle |= WS_EX_CONTEXTHELP;
    if (formStyle_ == fsMDIChild) {
        params.Style |= WS_CHILD;
        if (Application && Application->MainForm())
            params.WndParent = Application->MainForm()->ClientHandle();
    }
    if (formStyle_ == fsStayOnTop)
        params.ExStyle |= WS_EX_TOPMOST;
    // The default positions leave the place, the size, or both to the system.
    if (position_ == poDefault || position_ == poDefaultPosOnly) {
        params.X = CW_USEDEFAULT;
        params.Y = CW_USEDEFAULT;
    }
    if (position_ == poDefault || position_ == poDefaultSizeOnly) {
        params.Width = CW_USEDEFAULT;
        params.Height = CW_USEDEFAULT;
    }
}

void TCustomForm::CreateWnd() {
    inherited::CreateWnd();
    if (formStyle_ != fsMDIForm)
        return;
    // The MDI client starts out filling the client area. Realign then moves it, through
    // AlignControls, into the space that aligned controls leave.
    CLIENTCREATESTRUCT clientCreate{nullptr, 0xFF00};
    RECT client;
    GetClientRect(handle_, &client);
    clientHandle_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"MDICLIENT", nullptr,
                                    WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | WS_CLIPCHILDREN | WS_HSCROLL |
                                        WS_VSCROLL | WS_CLIPSIBLINGS | MDIS_ALLCHILDSTYLES,
                                    0, 0, client.right, client.bottom, handle_, nullptr, GetModuleHandleW(nullptr),
                                    &clientCreate);
    // Without a client the form goes on as a plain window; the error is only logged.
    if (!clientHandle_)
        VLOG_ERROR(LogForms, "%s: cannot make the MDI client window (error %lu)", ClassName().c_str(),
                   GetLastError());
    Realign();
}

void TCustomForm::CreateWindowHandle(const TCreateParams& params) {
    if (formStyle_ != fsMDIChild) {
        inherited::CreateWindowHandle(params);
        return;
    }
    TCustomForm* mainForm = Application ? Application->MainForm() : nullptr;
    // An MDI child needs a main form other than itself that already has an MDI client.
    if (!mainForm || mainForm == this || !mainForm->ClientHandle())
        throw EInvalidOperation("Cannot create form. No MDI forms are currently active");
    const std::wstring caption = ToWide(params.Caption);
    MDICREATESTRUCTW create{};
    create.szClass = params.WinClassName.c_str();
    create.szTitle = caption.c_str();
    create.hOwner = params.WindowClass.hInstance;
    create.x = params.X;
    create.y = params.Y;
    create.cx = params.Width;
    create.cy = params.Height;
    // WS_VISIBLE is removed so the child appears only when CMShowingChanged shows it.
    create.style = params.Style & ~static_cast<DWORD>(WS_VISIBLE);
    create.lParam = reinterpret_cast<LPARAM>(params.Param);
    HWND window;
    {
        TCreationScope scope(this);
        window = reinterpret_cast<HWND>(
            SendMessageW(mainForm->ClientHandle(), WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
    }
    if (!window)
        throw EInvalidOperation("Error creating window of " + ClassName() + " (MDI child)");
    // If the handle was not attached while the create message ran, it is attached now.
    // fsCreatedMDIChild then routes destruction and default handling through the MDI functions.
    if (handle_ != window)
        AttachHandle(window);
    formState_.Include(fsCreatedMDIChild);
}

void TCustomForm::DestroyWindowHandle() {
    clientHandle_ = nullptr;
    if (!formState_.Contains(fsCreatedMDIChild)) {
        inherited::DestroyWindowHandle();
        return;
    }
    formState_.Exclude(fsCreatedMDIChild);
    HWND client = GetParent(handle_);
    // An MDI child is destroyed through its client. The inherited destroy runs only if a handle is
    // left after that.
    if (client && IsWindow(client))
        SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(handle_), 0);
    if (handle_)
        inherited::DestroyWindowHandle();
}

void TCustomForm::DefaultHandler(TMessage& m) {
    if (!handle_) {
        inherited::DefaultHandler(m);
        return;
    }
    if (clientHandle_) {
        // A frame with an MDI client uses DefFrameProcW, except for WM_SIZE. DefFrameProcW would
        // answer it by resizing the client over the whole area, and AlignControls places the
        // client instead.
        m.Result = m.Msg == WM_SIZE ? DefWindowProcW(handle_, m.Msg, m.WParam, m.LParam)
                                    : DefFrameProcW(handle_, clientHandle_, m.Msg, m.WParam, m.LParam);
        return;
    }
    if (formStyle_ == fsMDIChild && formState_.Contains(fsCreatedMDIChild)) {
        // A child created through WM_MDICREATE needs DefMDIChildProcW for its default handling.
        m.Result = DefMDIChildProcW(handle_, m.Msg, m.WParam, m.LParam);
        return;
    }
    inherited::DefaultHandler(m);
}

// The system gives the focus back to the form's own window when the form becomes active again (after
// a message box or a modal dialog it started, or a switch between windows): the form passes it on to
// the control that had it, so the keys go where they went before.
void TCustomForm::WndProc(TMessage& m) {
    if (m.Msg == WM_SETFOCUS && formStyle_ != fsMDIForm && activeControl_ && activeControl_ != this &&
        activeControl_->HandleAllocated() && activeControl_->CanFocus()) {
        ::SetFocus(activeControl_->Handle());
        return;
    }
    inherited::WndProc(m);
}

void TCustomForm::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_CLOSE: return WMClose(m);
    case WM_ACTIVATE: return WMActivate(m, LOWORD(m.WParam) != WA_INACTIVE);
    case WM_MDIACTIVATE: return WMMDIActivate(m);
    case WM_SIZE: return WMSize(m);
    case WM_QUERYENDSESSION:
        // The session may end only if the form agrees to close, and for an MDI frame, every child
        // too.
        m.Result = CloseQuery() ? TRUE : FALSE;
        return;
    case WM_NCDESTROY:
        // The MDI client dies with the frame, so its handle is forgotten before the inherited
        // handling.
        clientHandle_ = nullptr;
        break;
    case CM_ACTIVATE: return CMActivate(m);
    case CM_DEACTIVATE: return CMDeactivate(m);
    case CM_RELEASE:
        FreeWhenIdle(this);
        return;
    default:
        break;
    }
    inherited::Dispatch(m);
}

void TCustomForm::WMClose(TMessage&) {
    Close();
}

void TCustomForm::WMActivate(TMessage& m, bool active) {
    // An MDI frame gives activation to the default handling. Other forms track it through
    // SetActive, which also restores their focus.
    if (formStyle_ == fsMDIForm) {
        DefaultHandler(m);
        return;
    }
    SetActive(active);
}

void TCustomForm::WMMDIActivate(TMessage& m) {
    DefaultHandler(m);
    // LParam names the child being activated, so each child becomes active or inactive by
    // comparing it with its own handle.
    if (formStyle_ == fsMDIChild)
        SetActive(reinterpret_cast<HWND>(m.LParam) == handle_);
}

void TCustomForm::WMSize(TMessage& m) {
    const TWindowState before = windowState_;
    // The window state follows system sizing only while the form shows. Size codes other than
    // these three leave it unchanged.
    if (Showing()) {
        switch (m.WParam) {
        case SIZE_MAXIMIZED: windowState_ = wsMaximized; break;
        case SIZE_MINIMIZED: windowState_ = wsMinimized; break;
        case SIZE_RESTORED: windowState_ = wsNormal; break;
        default: break;
        }
    }
    inherited::WMSize(m);
    // A child that leaves the maximised state uncovers the client area it filled: the area is
    // painted again, never left showing the child's old picture.
    if (formStyle_ == fsMDIChild && before == wsMaximized && windowState_ != wsMaximized)
        if (HWND client = GetParent(handle_))
            RedrawWindow(client, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void TCustomForm::CMActivate(TMessage&) {
    Activate();
}

void TCustomForm::CMDeactivate(TMessage&) {
    Deactivate();
}

void TCustomForm::CMDialogKey(TMessage& m) {
    // The keys are handled here only while Alt is up, when the key state's sign bit is clear.
    if (GetKeyState(VK_MENU) >= 0) {
        switch (m.WParam) {
        case VK_TAB:
            // Tab without Ctrl moves through the form's controls, backwards with Shift. Ctrl+Tab
            // goes on to the inherited handling.
            if (GetKeyState(VK_CONTROL) >= 0) {
                SelectNext(activeControl_, GetKeyState(VK_SHIFT) >= 0, true);
                m.Result = 1;
                return;
            }
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            // Arrow keys move among the active control's siblings within its parent, right and
            // down moving forwards. They stop here even when there is no active control.
            if (activeControl_ && activeControl_->Parent()) {
                activeControl_->Parent()->SelectNext(activeControl_, m.WParam == VK_RIGHT || m.WParam == VK_DOWN,
                                                     false);
                m.Result = 1;
            }
            return;
        default:
            break;
        }
    }
    inherited::CMDialogKey(m);
}

void TCustomForm::AlignControls(TControl* control, TRect& rect) {
    inherited::AlignControls(control, rect);
    // The MDI client takes the rectangle left after the aligned controls are placed. A negative
    // width or height becomes 0.
    if (clientHandle_)
        SetWindowPos(clientHandle_, nullptr, rect.Left, rect.Top, std::max(rect.Width(), 0),
                     std::max(rect.Height(), 0), SWP_NOZORDER | SWP_NOACTIVATE);
}

void TCustomForm::SetZOrder(bool topMost) {
    if (!handle_)
        return;
    // An MDI child comes to the top by being activated in its client. Otherwise it is sent to the
    // bottom without activation.
    if (formStyle_ == fsMDIChild) {
        HWND client = GetParent(handle_);
        if (topMost && client)
            SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(handle_), 0);
        else
            SetWindowPos(handle_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
    SetWindowPos(handle_, topMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// ---- TDataModule ------------------------------------------------------------------------------------

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) {
    // Data modules join Screen's list here and leave it in the destructor.
    if (Screen)
        Screen->dataModules_.push_back(this);
}

TDataModule::TDataModule(TComponent* owner, TCreateNew) : TDataModule(owner) {
    // Set after the delegated constructor, and still before AfterConstruction reads it.
    createNew_ = true;
}

TDataModule::~TDataModule() {
    if (Screen)
        std::erase(Screen->dataModules_, this);
}

void TDataModule::AfterConstruction() {
    inherited::AfterConstruction();
    if (!createNew_ && ClassType() != TDataModule::StaticClass())
        InitInheritedComponent(this, TDataModule::StaticClass());
    created_ = true;
    if (!OnCreate)
        return;
    try {
        OnCreate(this);
    } catch (...) {
        ReportException(this);
    }
}

void TDataModule::BeforeDestruction() {
    inherited::BeforeDestruction();
    // OnDestroy runs only if AfterConstruction reached the OnCreate stage.
    if (!created_ || !OnDestroy)
        return;
    try {
        OnDestroy(this);
    } catch (...) {
        ReportException(this);
    }
}

// ---- TApplication -----------------------------------------------------------------------------------

TApplication::TApplication(TComponent* owner) : TComponent(owner) {
    InstallSystemLocaleTextRules();
    // The title defaults to the executable's name without its folder or extension.
    title_ = BaseNameWithoutExtension(ExeName());
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // The class is registered only when no class of that name exists yet, so a second TApplication
    // reuses it.
    if (!GetClassInfoExW(instance, kApplicationClass, &windowClass)) {
        windowClass = WNDCLASSEXW{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = ApplicationWndProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconW(instance, L"MAINICON");
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kApplicationClass;
        if (!RegisterClassExW(&windowClass))
            VLOG_ERROR(LogForms, "cannot register the application window class (error %lu)", GetLastError());
    }
    // A zero-size popup window. The hint window and MessageBox use it as their owner.
    handle_ = CreateWindowExW(0, kApplicationClass, ToWide(title_).c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                              nullptr, nullptr, instance, nullptr);
    if (!handle_)
        VLOG_ERROR(LogForms, "cannot make the application window (error %lu)", GetLastError());
}

TApplication::~TApplication() {
    // The forms go while the application is whole: their destructors ask it about the main form.
    DestroyComponents();
    mainForm_ = nullptr;
    // The hint window, its font and the application window are freed after the forms.
    if (hintWindow_)
        DestroyWindow(hintWindow_);
    if (hintFont_)
        DeleteObject(hintFont_);
    if (handle_)
        DestroyWindow(handle_);
}

void TApplication::FormCreated(TComponent* instance) {
    // The first form created becomes the main form, and its window is made at once. Later forms
    // are ignored.
    if (mainForm_)
        return;
    if (auto* form = dynamic_cast<TCustomForm*>(instance)) {
        form->HandleNeeded();
        mainForm_ = form;
    }
}

void TApplication::Run() {
    if (!mainForm_)
        return;
    if (showMainForm_) {
        // A main form set to minimised is first shown minimised without taking activation, then
        // made visible.
        if (mainForm_->WindowState() == wsMinimized)
            ShowWindow(mainForm_->Handle(), SW_SHOWMINNOACTIVE);
        mainForm_->SetVisible(true);
    }
    // Runs until WM_QUIT is taken from the queue. An exception from a message is reported, and the
    // loop goes on.
    while (!terminated_) {
        try {
            HandleMessage();
        } catch (...) {
            HandleException(this);
        }
    }
}

void TApplication::Terminate() {
    // Terminated turns true only once ProcessMessage takes the posted WM_QUIT from the queue.
    PostQuitMessage(0);
}

void TApplication::ProcessMessages() {
    MSG msg;
    // Drains the queue. It also stops after taking WM_QUIT, leaving terminated_ set.
    while (ProcessMessage(msg)) {
    }
}

void TApplication::HandleMessage() {
    MSG msg;
    if (!ProcessMessage(msg))
        Idle();
}

bool TApplication::ProcessMessage(MSG& msg) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    // WM_QUIT is never dispatched; it only marks the application as terminated.
    if (msg.message == WM_QUIT) {
        terminated_ = true;
        return true;
    }
    bool handled = false;
    if (OnMessage)
        OnMessage(msg, handled);
    // OnMessage may claim the message. Otherwise MDI accelerators, then control key handling, get
    // it before the usual translate and dispatch.
    if (!handled && !IsMDIMsg(msg) && !IsKeyMsg(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // Controls waiting to be freed are freed after every message.
    FreeIdleControls();
    return true;
}

void TApplication::Idle() {
    bool done = true;
    try {
        // OnIdle may set done to false, so it is called again at once instead of waiting for the
        // next message.
        if (OnIdle)
            OnIdle(this, done);
    } catch (...) {
        HandleException(this);
    }
    FreeDeviceContexts();
    FreeIdleControls();
    if (done)
        WaitMessage();
}

bool TApplication::IsKeyMsg(MSG& msg) {
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST)
        return false;
    HWND window = GetCapture();
    // Keys go to the window holding the mouse capture. Otherwise, keys typed on the MDI client go
    // to the main form, and others to the nearest ancestor that FindControl knows. A window
    // outside every control gets normal dispatch.
    if (!window) {
        window = msg.hwnd;
        if (mainForm_ && mainForm_->ClientHandle() && window == mainForm_->ClientHandle()) {
            window = mainForm_->WindowHandle();
        } else {
            while (window && !FindControl(window))
                window = GetParent(window);
            if (!window)
                return false;
        }
    }
    // The key is sent as a CN_BASE notification. A nonzero answer means a control took it, and it
    // is not dispatched.
    return SendMessageW(window, CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

namespace {

// Ctrl+Tab or Ctrl+F6 (the keys that step to the next MDI child), pressed down.
bool IsNextChildKey(const MSG& msg) {
    return (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) &&
           (msg.wParam == VK_TAB || msg.wParam == VK_F6) && (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

// The number of visible children of the MDI client `client`.
int VisibleMDIChildren(HWND client) {
    int count = 0;
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child)) ++count;
    return count;
}

}  // namespace

bool TApplication::IsMDIMsg(MSG& msg) {
    // MDI accelerators apply only when the main form is an MDI frame with a client and the active
    // form is an MDI child.
    if (!mainForm_ || mainForm_->FormStyle() != fsMDIForm || !mainForm_->ClientHandle() || !Screen)
        return false;
    TCustomForm* active = Screen->ActiveForm();
    if (!active || active->FormStyle() != fsMDIChild)
        return false;
    // With one child there is no other to step to: the keys do nothing (the system would restore a
    // maximised child on the way).
    if (IsNextChildKey(msg) && VisibleMDIChildren(mainForm_->ClientHandle()) < 2)
        return true;
    // TranslateMDISysAccel handles the system keys of MDI children; true means it used the
    // message.
    return TranslateMDISysAccel(mainForm_->ClientHandle(), &msg);
}

bool TApplication::IsShortCut(const TWMKey& message, TCustomForm* asked) {
    bool handled = false;
    if (OnShortCut)
        OnShortCut(message, handled);
    if (handled)
        return true;
    // The main form's shortcuts also serve other forms. They do not when the main form is the one
    // asking, has no window, or is disabled, as behind a modal form.
    return mainForm_ && mainForm_ != asked && mainForm_->HandleAllocated() &&
           IsWindowEnabled(mainForm_->WindowHandle()) && mainForm_->IsShortCut(message);
}

// ---- Hints ----

namespace {

// The tool of a control's window in the tool-tip window: the window itself, its mouse messages
// relayed by the control layer; the mouse passes through the tip to the window below. The text is
// asked for when the tip shows.
TTTOOLINFOW HintTool(HWND window) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes uId the window itself, so one tool covers the whole window.
    tool.uFlags = TTF_IDISHWND | TTF_TRANSPARENT;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(window);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    return tool;
}

// Where the system puts a tip: this far below the mouse.
constexpr int kHintBelowMouse = 20;

}  // namespace

void TApplication::SetShowHint(bool value) {
    showHint_ = value;
    if (hintWindow_)
        SendMessageW(hintWindow_, TTM_ACTIVATE, value ? TRUE : FALSE, 0);
}

void TApplication::HintChanged(TWinControl* control) {
    if (!control || !control->HandleAllocated())
        return;
    const bool wanted = control->WantsHints();
    // The tooltip window is made lazily, by the first control that wants hints, and the
    // application window owns it.
    if (!hintWindow_) {
        if (!wanted)
            return;
        INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
        InitCommonControlsEx(&init);
        // Layered and transparent: the mouse goes through the tip to whatever window is below it
        // (a tool's TTF_TRANSPARENT alone passes it only to the tip's owner).
        hintWindow_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_LAYERED | WS_EX_TRANSPARENT, TOOLTIPS_CLASSW, nullptr,
                                      WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, handle_, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!hintWindow_) {  // the program goes on without hints
            VLOG_ERROR(LogForms, "cannot make the hint window (error %lu)", GetLastError());
            return;
        }
        // Alpha 255 keeps the layered window fully opaque while the mouse still passes through it.
        SetLayeredWindowAttributes(hintWindow_, 0, 255, LWA_ALPHA);
        SendMessageW(hintWindow_, TTM_ACTIVATE, showHint_ ? TRUE : FALSE, 0);
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        // Tips use the system's status-bar font unless a control supplies its own. If that font
        // cannot be read, the tooltip's default remains.
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            hintFont_ = CreateFontIndirectW(&metrics.lfStatusFont);
    }
    TTTOOLINFOW tool = HintTool(control->Handle());
    // The tool is always removed and then re-added only when wanted, so repeated calls never
    // register a window twice.
    SendMessageW(hintWindow_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (wanted)
        SendMessageW(hintWindow_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TApplication::RemoveHint(HWND window) {
    if (!hintWindow_ || !window)
        return;
    // A tip showing for this window is hidden before its tool is removed.
    if (window == hintShownFor_) {
        SendMessageW(hintWindow_, TTM_POP, 0, 0);
        hintShownFor_ = nullptr;
    }
    TTTOOLINFOW tool = HintTool(window);
    SendMessageW(hintWindow_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

bool TApplication::HintInfoFor(TControl* control, THintInfo& info) {
    if (!control)
        return false;
    const String& hint = control->Hint();
    POINT mouse{};
    GetCursorPos(&mouse);
    info = THintInfo{};
    info.HintControl = control;
    // Only the text before the first bar shows: Save|Saves the file gives Save.
    info.HintStr = hint.substr(0, hint.find('|'));
    // The tip sits 20 pixels below the mouse and is at most the screen's width wide. It pops when
    // the mouse leaves the control's client area.
    info.HintPos = TPoint{mouse.x, mouse.y + kHintBelowMouse};
    info.HintMaxWidth = GetSystemMetrics(SM_CXSCREEN);
    info.CursorPos = control->ScreenToClient(TPoint{mouse.x, mouse.y});
    info.CursorRect = control->ClientRect();
    // The control may change the info through CM_HINTSHOW. A nonzero answer cancels the tip, and
    // so does empty text.
    if (control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) != 0)
        return false;
    return !info.HintStr.empty();
}

LRESULT TApplication::HintNotify(TWinControl* control, const NMHDR& header) {
    switch (header.code) {
    case TTN_GETDISPINFOW: {
        // Asked just before the tip shows (and by TTM_GETTEXT): the control's answer, in its font.
        auto& info = const_cast<NMTTDISPINFOW&>(reinterpret_cast<const NMTTDISPINFOW&>(header));
        THintInfo hint;
        if (HintInfoFor(control, hint)) {
            // The text is kept in the member hintText_, so the pointer handed back stays valid
            // after this returns.
            hintText_ = ToWide(hint.HintStr);
            // The cursor rectangle is stored in screen coordinates for RelayHintMessage to test.
            const TPoint topLeft = control->ClientToScreen(TPoint{hint.CursorRect.Left, hint.CursorRect.Top});
            hintCursorRect_ = TRect{topLeft.X, topLeft.Y, topLeft.X + hint.CursorRect.Width(),
                                    topLeft.Y + hint.CursorRect.Height()};
            hintPos_ = hint.HintPos;
            HFONT font = hint.HintFont ? hint.HintFont->Handle() : hintFont_;
            if (font)
                SendMessageW(hintWindow_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            SendMessageW(hintWindow_, TTM_SETMAXTIPWIDTH, 0, hint.HintMaxWidth);
        } else {
            hintText_.clear();
        }
        info.lpszText = hintText_.data();
        info.szText[0] = L'\0';
        info.hinst = nullptr;
        return 0;
    }
    case TTN_SHOW: {
        // The tip goes where the control asked, kept on its monitor's work area.
        RECT tip{};
        GetWindowRect(hintWindow_, &tip);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        const POINT at{hintPos_.X, hintPos_.Y};
        GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT& area = monitor.rcWork;
        const int width = tip.right - tip.left, height = tip.bottom - tip.top;
        // Example: a tip 300 wide asked for at x 1800, on a work area ending at 1920, moves to x
        // 1620.
        const int x = std::max<int>(area.left, std::min<int>(hintPos_.X, area.right - width));
        const int y = std::max<int>(area.top, std::min<int>(hintPos_.Y, area.bottom - height));
        SetWindowPos(hintWindow_, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        hintShownFor_ = control->Handle();
        // TRUE tells the tooltip the position is already set.
        return TRUE;
    }
    case TTN_POP:
        hintShownFor_ = nullptr;
        return 0;
    default:
        return 0;
    }
}

void TApplication::RelayHintMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!hintWindow_)
        return;
    // The shown tip is hidden as soon as the mouse leaves its cursor rectangle.
    if (msg == WM_MOUSEMOVE && window == hintShownFor_) {
        // The coordinates are signed 16-bit values, negative to the left of or above the window.
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(window, &at);
        if (!hintCursorRect_.Contains(TPoint{at.x, at.y})) {
            SendMessageW(hintWindow_, TTM_POP, 0, 0);
            hintShownFor_ = nullptr;
        }
    }
    // Every message is relayed with its time and mouse position, which the tooltip uses to time
    // and place its tips.
    MSG relayed{};
    relayed.hwnd = window;
    relayed.message = msg;
    relayed.wParam = wParam;
    relayed.lParam = lParam;
    relayed.time = static_cast<DWORD>(GetMessageTime());
    GetCursorPos(&relayed.pt);
    SendMessageW(hintWindow_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

int TApplication::MessageBox(const String& text, const String& caption, UINT flags) {
    HWND active = GetActiveWindow();
    // The box is modal to the whole thread: its visible windows stay disabled while it shows, and
    // the application window owns it.
    const std::vector<HWND> disabled = DisableThreadWindows(nullptr);
    int result;
    try {
        result = ShowMessageBox(handle_, text, caption, flags);
    } catch (...) {
        // On an exception the windows are enabled again, but activation is not restored.
        EnableWindows(disabled);
        throw;
    }
    EnableWindows(disabled);
    if (active && IsWindow(active))
        SetActiveWindow(active);
    return result;
}

void TApplication::HandleException(TObject* sender) {
    // Does anything only while an exception is being handled.
    std::exception_ptr current = std::current_exception();
    if (!current)
        return;
    auto report = [&](Exception& e) {
        try {
            if (OnException)
                OnException(sender, e);
            else
                ShowException(e);
        } catch (const std::exception& inner) {
            // An exception thrown by the reporter is logged, never thrown out of here.
            VLOG_ERROR(LogForms, "exception while reporting \"%s\": %s", e.Message.c_str(), inner.what());
        } catch (...) {
            VLOG_ERROR(LogForms, "exception while reporting \"%s\"", e.Message.c_str());
        }
    };
    try {
        std::rethrow_exception(current);
    } catch (const EAbort&) {
    } catch (Exception& e) {
        report(e);
    } catch (const std::exception& e) {
        Exception wrapped(e.what());
        report(wrapped);
    } catch (...) {
        Exception wrapped("Unknown exception");
        report(wrapped);
    }
}

void TApplication::ShowException(const Exception& e) {
    String text = e.Message;
    // A message that does not end in a full stop (or another mark below it) gets one; a message
    // ending in a character beyond ASCII (a Chinese sentence with its own full stop) is left whole.
    const unsigned char last = text.empty() ? 0 : static_cast<unsigned char>(text.back());
    // Example: Cannot open ends in n, above the full stop, so it gains one. A message ending in !
    // or ) already ends in a mark below the full stop and stays as it is, and an empty message
    // stays empty.
    if (last > '.' && last < 0x80)
        text += '.';
    MessageBox(text, title_, MB_OK | MB_ICONSTOP);
}

String TApplication::ExeName() const {
    // Starts at MAX_PATH characters and doubles while the answer fills the buffer, since that
    // means the path was cut: 260, then 520, and so on. A failure gives an empty string.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return String();
        if (length < buffer.size())
            return FromWide(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

void TApplication::SetTitle(const String& value) {
    title_ = value;
    if (handle_)
        SetWindowTextW(handle_, ToWide(value).c_str());
}

// ---- TScreen ----------------------------------------------------------------------------------------

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

TScreen::~TScreen() {
    // Screen owns the cursors set through SetCursors and destroys them.
    for (auto& entry : cursors_)
        if (entry.second)
            DestroyCursor(entry.second);
}

TCustomForm* TScreen::Forms(int index) const {
    if (index < 0 || index >= FormCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return forms_[static_cast<std::size_t>(index)];
}

TDataModule* TScreen::DataModules(int index) const {
    if (index < 0 || index >= DataModuleCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return dataModules_[static_cast<std::size_t>(index)];
}

TWinControl* TScreen::ActiveControl() const {
    return activeForm_ ? activeForm_->ActiveControl() : nullptr;
}

void TScreen::AddForm(TCustomForm* form) {
    forms_.push_back(form);
}

void TScreen::RemoveForm(TCustomForm* form) {
    std::erase(forms_, form);
    if (activeForm_ == form)
        activeForm_ = nullptr;
    if (focusedForm_ == form)
        focusedForm_ = nullptr;
}

void TScreen::FormActivated(TCustomForm* form) {
    // Moves the form to the front, so Forms(0) is the one most recently activated: A, B, C with C
    // activated gives C, A, B. An unknown form, or one already first, changes nothing.
    auto it = std::find(forms_.begin(), forms_.end(), form);
    if (it == forms_.end() || it == forms_.begin())
        return;
    forms_.erase(it);
    forms_.insert(forms_.begin(), form);
}

void TScreen::SetCursor(TCursor value) {
    if (cursor_ == value)
        return;
    cursor_ = value;
    if (value == crDefault) {
        // The window under the mouse chooses again.
        POINT p;
        GetCursorPos(&p);
        HWND window = WindowFromPoint(p);
        // Only a window of this thread is asked to pick its own cursor, through a hit test and
        // WM_SETCURSOR. For other windows the cursor of crDefault is set directly.
        if (window && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
            const LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
            SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(hit, WM_MOUSEMOVE));
            return;
        }
    }
    ::SetCursor(Cursors(value));
}

HCURSOR TScreen::Cursors(TCursor index) const {
    // Cursors set through SetCursors come first. crNone hides the cursor, and an index with no
    // system cursor gets the arrow.
    for (const auto& entry : cursors_)
        if (entry.first == index)
            return entry.second;
    const wchar_t* id = IDC_ARROW;
    switch (index) {
    case crNone: return nullptr;
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeNESW: id = IDC_SIZENESW; break;
    case crSizeNS: case crVSplit: id = IDC_SIZENS; break;
    case crSizeNWSE: id = IDC_SIZENWSE; break;
    case crSizeWE: case crHSplit: id = IDC_SIZEWE; break;
    case crUpArrow: id = IDC_UPARROW; break;
    case crHourGlass: case crSQLWait: id = IDC_WAIT; break;
    case crNoDrop: case crNo: id = IDC_NO; break;
    case crAppStart: id = IDC_APPSTARTING; break;
    case crHelp: id = IDC_HELP; break;
    case crHandPoint: id = IDC_HAND; break;
    case crSizeAll: id = IDC_SIZEALL; break;
    default: break;
    }
    return LoadCursorW(nullptr, id);
}

void TScreen::SetCursors(TCursor index, HCURSOR cursor) {
    for (auto& entry : cursors_)
        if (entry.first == index) {
            // A new cursor destroys the one it replaces. Setting the same handle again keeps it.
            if (entry.second && entry.second != cursor)
                DestroyCursor(entry.second);
            entry.second = cursor;
            return;
        }
    cursors_.emplace_back(index, cursor);
}

int TScreen::Width() const {
    return GetSystemMetrics(SM_CXSCREEN);
}

int TScreen::Height() const {
    return GetSystemMetrics(SM_CYSCREEN);
}

int TScreen::PixelsPerInch() const {
    return GetDeviceCaps(ScreenCompatibleDC(), LOGPIXELSY);
}

TRect TScreen::DesktopRect() const {
    // Spans every monitor. Its left and top are negative when a monitor lies left of or above the
    // primary one.
    return Bounds(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                  GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

TRect TScreen::WorkAreaRect() const {
    RECT r;
    // The primary monitor's work area, or the whole screen when the area cannot be read.
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0))
        return Rect(0, 0, Width(), Height());
    return FromWinRect(r);
}

HMONITOR TScreen::MonitorFromWindow(HWND window) const {
    return ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
}

HMONITOR TScreen::MonitorFromPoint(TPoint point) const {
    return ::MonitorFromPoint(POINT{point.X, point.Y}, MONITOR_DEFAULTTONEAREST);
}

// ---- Unit start and end -----------------------------------------------------------------------------

namespace {

void RegisterFormsClasses() {
    // Registered once, after the control classes.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterControlsClasses();
    RegisterComponentClass<TForm>();
    RegisterComponentClass<TDataModule>();
    RegisterProperties<TScrollingWinControl>().Bool("AutoScroll", &TScrollingWinControl::AutoScroll,
                                                    &TScrollingWinControl::SetAutoScroll);
    RegisterProperties<TCustomForm>()
        .Enum("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle,
              {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"})
        .Set("BorderIcons", [](TCustomForm& f) { return f.BorderIcons().Bits(); },
             [](TCustomForm& f, std::uint32_t bits) { f.SetBorderIcons(TBorderIcons::FromBits(bits)); },
             {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"})
        .Enum("Position", &TCustomForm::Position, &TCustomForm::SetPosition,
              {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
               "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"})
        .Enum("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle,
              {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"})
        .Enum("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState,
              {"wsNormal", "wsMinimized", "wsMaximized"})
        .Bool("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview)
        .Int("ClientWidth", [](TCustomForm& f) { return f.ClientWidth(); }, &TCustomForm::SetClientWidth)
        .Int("ClientHeight", [](TCustomForm& f) { return f.ClientHeight(); }, &TCustomForm::SetClientHeight)
        .Int("ModalResult", &TCustomForm::ModalResult, &TCustomForm::SetModalResult)
        .Component("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl)
        .Event("OnCreate", &TCustomForm::OnCreate)
        .Event("OnDestroy", &TCustomForm::OnDestroy)
        .Event("OnShow", &TCustomForm::OnShow)
        .Event("OnHide", &TCustomForm::OnHide)
        .Event("OnActivate", &TCustomForm::OnActivate)
        .Event("OnDeactivate", &TCustomForm::OnDeactivate)
        .Event("OnClose", &TCustomForm::OnClose)
        .Event("OnCloseQuery", &TCustomForm::OnCloseQuery)
        .Event("OnShortCut", &TCustomForm::OnShortCut);
    RegisterProperties<TDataModule>()
        .Event("OnCreate", &TDataModule::OnCreate)
        .Event("OnDestroy", &TDataModule::OnDestroy);
}

}  // namespace

void FormsInitialization() {
    RegisterFormsClasses();
    // Each global is created only when missing, so repeated calls add nothing.
    if (!Screen)
        Screen = New<TScreen>(nullptr);
    if (!Application)
        Application = New<TApplication>(nullptr);
}

void FormsFinalization() {
    // Application is freed first, so the forms its destructor frees still find Screen and leave
    // its list.
    if (Application) {
        Application->Free();
        Application = nullptr;
    }
    if (Screen) {
        Screen->Free();
        Screen = nullptr;
    }
}

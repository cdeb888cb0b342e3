/*
 * A single process-wide manager skins the windows of its thread. A WH_CBT hook reports windows
 * being created, destroyed and activated, and SkinWindow gathers facts about a window, lets the
 * skin rules decide, and keeps a TAppSkinForm for it in forms_. Popup menu windows get a
 * TAppSkinPopMenu in popups_ until their window is destroyed. Work that waits until a window
 * exists (MDI children, size grips), freeing dead skinners, and posted skin, unskin and refresh
 * actions run later on thread timers whose ids the manager keeps. Dead skinners stay in forms_
 * until PurgeForms or FreeDeadForms removes them, and neither removes anything during shutdown.
 */
#include "SkinManage.h"

#include "AppSkinData.h"
#include "AppSkinForm.h"
#include "AppSkinPopMenu.h"
#include "SkinMenuRules.h"
#include "SkinPanels.h"
#include "SkinControlMatch.h"
#include "SkinFrameRules.h"
#include "WindowSubclass.h"

#include "Forms.h"

#include <algorithm>

namespace {

// The one manager, made by EnsureSkinManager; the hook and timer callbacks get no object and reach
// it through here.
TSkinManage* manager = nullptr;
// Starts on; it is only stored here and read back through SetSkinEngineEnabled and
// SkinEngineEnabled.
bool engineEnabled = true;

}  // namespace

TSkinManage* SkinManager() { return manager; }

TSkinManage* EnsureSkinManager() {
    if (!manager) manager = new TSkinManage;
    return manager;
}

// The pointer is cleared only after the destructor has run, so callbacks fired during teardown
// still find the manager and see msShuttingDown.
void FreeSkinManager() {
    TSkinManage* m = manager;
    if (!m) return;
    delete m;
    manager = nullptr;
}

bool SkinEngineEnabled() { return engineEnabled; }
void SetSkinEngineEnabled(bool enabled) { engineEnabled = enabled; }

TSkinManage::TSkinManage() = default;

TSkinManage::~TSkinManage() {
    // Set first, so the hook callback, PurgeForms, FreeDeadForms and FormDied do nothing while the
    // skinners below are unskinned, and SkinWindow refuses new windows.
    State = msShuttingDown;
    Active = false;
    // The timers belong to no window and are killed by id; each id is zeroed so a later expiry
    // cannot match it in TimerProcedure.
    for (UINT_PTR* t : {&timer_, &childTimer_, &deadTimer_}) {
        if (*t) KillTimer(nullptr, *t);
        *t = 0;
    }
    UnskinAll();
    for (auto& p : popups_) p->DetachMenu();
    popups_.clear();
    retiredPopups_.clear();
    if (hook_) UnhookWindowsHookEx(hook_);
    hook_ = nullptr;
    // The status bar picture shared by skinned panels is freed last, after every skinner has been
    // unskinned.
    TSkinStatusBar::FreeSharedPicture();
}

// Hooks only the calling thread; a second call keeps the existing hook.
void TSkinManage::InstallHook() {
    if (hook_) return;
    hook_ = SetWindowsHookExW(WH_CBT, CbtProcedure, nullptr, GetCurrentThreadId());
}

// A data already registered is ignored. The first registered main-form data becomes MainData, and
// later ones do not replace it.
void TSkinManage::RegisterSkinData(TSkinData* data) {
    if (std::find(datas_.begin(), datas_.end(), data) != datas_.end()) return;
    datas_.push_back(data);
    if (!MainData && data->SkinFormtype == sfMainform) MainData = data;
}

void TSkinManage::ReloadSkin(TSkinData* data) {
    for (const auto& f : forms_)
        if (f->SkinData() == data && f->State != TAppSkinForm::fsDead) f->ReloadSkin();
}

// Clears every reference to the data before its skinners are released.
void TSkinManage::UnregisterSkinData(TSkinData* data) {
    datas_.erase(std::remove(datas_.begin(), datas_.end(), data), datas_.end());
    if (MainData == data) MainData = nullptr;
    if (RequestingData == data) RequestingData = nullptr;
    // Skinners of this component's skin give their windows back before the skin goes.
    for (std::size_t i = forms_.size(); i-- > 0;) {
        if (forms_[i]->SkinData() != data) continue;
        std::unique_ptr<TAppSkinForm> form = std::move(forms_[i]);
        forms_.erase(forms_.begin() + static_cast<std::ptrdiff_t>(i));
        if (form->State != TAppSkinForm::fsDead) form->Unskin();
    }
}

// Dead skinners are ignored, so a window whose skinner has died counts as not skinned.
TAppSkinForm* TSkinManage::FindForm(HWND window) const {
    for (const auto& f : forms_)
        if (f->Window() == window && f->State != TAppSkinForm::fsDead) return f.get();
    return nullptr;
}

// Screen forms are matched by handle first; any other window goes to the global FindControl.
TControl* TSkinManage::FindControl(HWND window) const {
    if (Screen)
        for (int i = 0; i < Screen->FormCount(); ++i) {
            TCustomForm* form = Screen->Forms(i);
            if (form->HandleAllocated() && form->Handle() == window) return form;
        }
    return ::FindControl(window);
}

// The default is yes. Preview classes are refused unless MainData has xoPreview, and MainData's
// FormSkinQuery then gets the answer reached so far. With no MainData every window is accepted.
bool TSkinManage::AskFormSkin(HWND window, const String& className) const {
    bool doSkin = true;
    if (MainData) {
        if ((MainData->Options & SkinBit(xoPreview)) == 0 && skinrules::IsPreviewClass(className)) doSkin = false;
        MainData->FormSkinQuery(window, className, doSkin);
    }
    return doSkin;
}

// Builds one fact per registered data, in registration order: its form type and whether its owner
// form is this window. The rules return an index into datas_, and -1 gives nullptr.
TSkinData* TSkinManage::ChooseSkinData(HWND window) const {
    std::vector<skinrules::TSkinDataFacts> facts;
    for (TSkinData* d : datas_) {
        auto* owner = dynamic_cast<TCustomForm*>(d->Owner());
        facts.push_back({static_cast<int>(d->SkinFormtype), owner && owner->HandleAllocated() && owner->Handle() == window});
    }
    const int index = skinrules::ChooseSkinData(facts, WindowClassName(window));
    return index < 0 ? nullptr : datas_[static_cast<std::size_t>(index)];
}

// Checks run in order: manager active, stale skinners purged, window facts judged by the rules,
// the application asked, a non-empty skin chosen, then the window attached. Only an attached
// skinner is kept, and it is then sent SM_START.
bool TSkinManage::SkinWindow(HWND window) {
    if (!Active || State == msShuttingDown) return false;
    PurgeForms();
    if (!IsWindow(window)) return false;
    const auto style = static_cast<std::uint32_t>(GetWindowLongW(window, GWL_STYLE));
    const auto exStyle = static_cast<std::uint32_t>(GetWindowLongW(window, GWL_EXSTYLE));
    skinrules::TWindowFacts facts;
    facts.ManagerActive = true;
    // A window that answers SM_ISSKINNED with 1 counts as skinned even though the manager holds no
    // skinner for it.
    facts.AlreadySkinned = FindForm(window) || SendMessageW(window, SM_ISSKINNED, 0, 0) == 1;
    TControl* control = FindControl(window);
    facts.SkinningAll = SkinningAll;
    facts.PlainChild = skinrules::IsPlainChild(style, exStyle, WindowClassName(GetParent(window)));
    facts.HasControl = control != nullptr;
    facts.SameModule = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)) == GetModuleHandleW(nullptr);
    facts.ClassName = WindowClassName(window);
    RECT box{};
    GetWindowRect(window, &box);
    facts.HasArea = box.right > box.left && box.bottom > box.top;
    facts.MDIChild = (exStyle & skinrules::ExStyleMDIChild) != 0;
    facts.ControlTag = control ? static_cast<int>(control->Tag()) : 0;
    // DisableTag comes from MainData, or else the first registered data; with no data at all it
    // keeps the facts' default.
    if (TSkinData* main = MainData ? MainData : (datas_.empty() ? nullptr : datas_.front())) facts.DisableTag = main->DisableTag;
    if (!skinrules::WindowQualifies(facts)) return false;
    if (!AskFormSkin(window, facts.ClassName)) return false;
    TSkinData* data = ChooseSkinData(window);
    if (!data || data->SkinEmpty()) return false;
    auto form = std::make_unique<TAppSkinForm>(this, data, dynamic_cast<TCustomForm*>(control));
    // On failure the new skinner is destroyed when it goes out of scope.
    if (!form->AttachWindow(window)) return false;
    forms_.push_back(std::move(form));
    PostMessageW(window, SM_START, 0, 1000);
    return true;
}

// Only visible top-level forms whose handle exists are skinned; child-style forms are refused.
bool TSkinManage::SkinForm(TCustomForm* form) {
    if (!form || !form->Visible() || !form->HandleAllocated()) return false;
    if ((GetWindowLongW(form->Handle(), GWL_STYLE) & WS_CHILD) != 0) return false;
    return SkinWindow(form->Handle());
}

// Popups retired by ReleasePopupMenu are freed here, when the next popup is skinned. A popup is
// skinned only if the chosen skin enables the control type that matches the current MenuKind.
void TSkinManage::SkinPopupMenu(HWND window) {
    if (!Active || State == msShuttingDown || IsPopupSkinned(window)) return;
    retiredPopups_.clear();
    TSkinData* data = ChooseSkinData(window);
    if (!data || data->SkinEmpty()) return;
    const TSkinControlTypes set = data->SkinControls;
    if (!skinrules::PopupKindSkinned(MenuKind, (set & SkinBit(xcPopupMenu)) != 0, (set & SkinBit(xcMainMenu)) != 0,
                                     (set & SkinBit(xcMenuItem)) != 0, (set & SkinBit(xcSystemMenu)) != 0))
        return;
    auto popup = std::make_unique<TAppSkinPopMenu>(this);
    if (!popup->AttachMenu(window, data, nullptr)) return;
    popup->FromBar = MenuFromBar;
    popups_.push_back(std::move(popup));
}

// A released popup is detached and kept in retiredPopups_ instead of being destroyed. The function
// returns straight after erasing, so the invalidated iterator is never used. Once no popup is
// left, the menu kind and the from-bar mark are reset.
bool TSkinManage::ReleasePopupMenu(HWND window) {
    for (auto it = popups_.begin(); it != popups_.end(); ++it) {
        if ((*it)->Window() != window) continue;
        (*it)->DetachMenu();
        retiredPopups_.push_back(std::move(*it));
        popups_.erase(it);
        if (popups_.empty()) {
            MenuFromBar = false;
            MenuKind = 0;
        }
        return true;
    }
    return false;
}

bool TSkinManage::IsPopupSkinned(HWND window) const {
    for (const auto& p : popups_)
        if (p->Window() == window) return true;
    return false;
}

void TSkinManage::MarkPopupsFromBar() {
    for (auto& p : popups_) p->FromBar = true;
}

// A menu that is already bound is ignored. Otherwise the menu goes to the newest popup that has
// none yet, searched from the back.
void TSkinManage::BindPopupMenu(HMENU menu) {
    if (!menu || PopupOf(menu)) return;
    for (auto it = popups_.rbegin(); it != popups_.rend(); ++it)
        if (!(*it)->Menu) {
            (*it)->Menu = menu;
            return;
        }
}

TAppSkinPopMenu* TSkinManage::PopupOf(HMENU menu) const {
    if (!menu) return nullptr;
    for (const auto& p : popups_)
        if (p->Menu == menu) return p.get();
    return nullptr;
}

TBitmap* TSkinManage::PopupBitmap(HMENU menu) const {
    TAppSkinPopMenu* p = PopupOf(menu);
    return p ? p->Background() : nullptr;
}

// The new flag is always stored, but with xoMDIChildBorder the children are left unchanged.
// Leaving maximised mode skips any child that is still zoomed.
void TSkinManage::SetMDIMaximized(bool flag) {
    if (flag == MDIMaximized) return;
    MDIMaximized = flag;
    if (MainData && (MainData->Options & SkinBit(xoMDIChildBorder)) != 0) return;
    for (const auto& f : forms_) {
        if (f->Kind != TAppSkinForm::wkMDIChild || f->State == TAppSkinForm::fsDead) continue;
        if (flag) f->SetMaximizedChildMode(true);
        else if (!IsZoomed(f->Window())) f->SetMaximizedChildMode(false);
    }
}

// Once the hook has seen an activation, the action runs on the timer after at least 1 ms (0 or a
// negative interval gives 1). Before that, saSkin and saUnskin only set Active, and other codes
// are stored in Action with no timer set.
void TSkinManage::PostAction(int code, int intervalMs) {
    Action = code;
    if (State != msNotActivated) {
        timer_ = SetTimer(nullptr, timer_, static_cast<UINT>(std::max(intervalMs, 1)), TimerProcedure);
        return;
    }
    if (code == saSkin) Active = true;
    else if (code == saUnskin) Active = false;
}

// Hands ownership of the skinner to the caller; returns nullptr if the list does not hold it.
std::unique_ptr<TAppSkinForm> TSkinManage::Take(TAppSkinForm* form) {
    for (auto it = forms_.begin(); it != forms_.end(); ++it)
        if (it->get() == form) {
            std::unique_ptr<TAppSkinForm> taken = std::move(*it);
            forms_.erase(it);
            return taken;
        }
    return nullptr;
}

// Pops from the back, so the list shrinks on each pass; dead or detached skinners are only
// destroyed.
void TSkinManage::UnskinAll() {
    Active = false;
    while (!forms_.empty()) {
        std::unique_ptr<TAppSkinForm> form = std::move(forms_.back());
        forms_.pop_back();
        if (form->State != TAppSkinForm::fsDead && form->Attached()) form->Unskin();
    }
}

// Removes skinners that are dead, detached, or whose window no longer exists; it walks backwards
// so erasing does not skip entries.
void TSkinManage::PurgeForms() {
    if (State == msShuttingDown) return;
    for (std::size_t i = forms_.size(); i-- > 0;) {
        TAppSkinForm* f = forms_[i].get();
        if (f->State == TAppSkinForm::fsDead || !f->Attached() || !IsWindow(f->Window()))
            forms_.erase(forms_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void TSkinManage::FreeDeadForms() {
    if (State == msShuttingDown) return;
    forms_.erase(std::remove_if(forms_.begin(), forms_.end(),
                                [](const auto& f) { return f->State == TAppSkinForm::fsDead; }),
                 forms_.end());
}

// Freeing is deferred to a 1 ms timer instead of being done during this call.
void TSkinManage::FormDied() {
    if (State == msShuttingDown) return;
    deadTimer_ = SetTimer(nullptr, deadTimer_, 1, TimerProcedure);
}

// Both lists are swapped out first, so windows the hook queues while these are skinned wait for
// the next timer. A grip is matched only while its parent's skinner is skinned or refreshing.
void TSkinManage::SkinPendingChildren() {
    std::vector<HWND> windows;
    windows.swap(pendingChildren_);
    for (HWND w : windows)
        if (IsWindow(w)) SkinWindow(w);
    std::vector<HWND> grips;
    grips.swap(pendingGrips_);
    for (HWND grip : grips) {
        if (!IsWindow(grip)) continue;
        TAppSkinForm* form = FindForm(GetParent(grip));
        if (form && (form->State == TAppSkinForm::fsSkinned || form->State == TAppSkinForm::fsRefreshing))
            MatchWindow(*form, grip);
    }
}

// Every timer is killed at its first expiry, which makes each one one-shot. Its id is zeroed
// before the work runs, so that work can set the timer again. Unknown ids are killed too.
void CALLBACK TSkinManage::TimerProcedure(HWND, UINT, UINT_PTR id, DWORD) {
    TSkinManage* m = manager;
    if (!m) {
        KillTimer(nullptr, id);
        return;
    }
    if (id == m->deadTimer_) {
        KillTimer(nullptr, id);
        m->deadTimer_ = 0;
        m->FreeDeadForms();
    } else if (id == m->childTimer_) {
        KillTimer(nullptr, id);
        m->childTimer_ = 0;
        m->SkinPendingChildren();
    } else if (id == m->timer_) {
        KillTimer(nullptr, id);
        m->timer_ = 0;
        m->RunAction();
    } else {
        KillTimer(nullptr, id);
    }
}

// Without RequestingData nothing happens and Action stays pending. Except for saReskin, the action
// ends by clearing RequestingData and calling SkinChanged on the data.
void TSkinManage::RunAction() {
    TSkinData* data = RequestingData;
    if (!data) return;
    const bool onlyThis = data->SkinFormtype == sfOnlyThisForm;
    auto* ownForm = dynamic_cast<TCustomForm*>(data->Owner());
    switch (Action) {
    case saSkin:
        Active = true;
        // SkinningAll is true only during this bulk pass, and the skin rules read it through the
        // window facts.
        SkinningAll = true;
        PurgeForms();
        if (onlyThis) SkinForm(ownForm);
        else if (Screen)
            for (int i = Screen->FormCount() - 1; i >= 0; --i) SkinForm(Screen->Forms(i));
        SkinningAll = false;
        break;
    case saUnskin:
        Active = false;
        PurgeForms();
        // i advances only past skipped skinners, since erasing shifts the next one into place.
        for (std::size_t i = 0; i < forms_.size();) {
            if (onlyThis && forms_[i]->Form() != ownForm) {
                ++i;
                continue;
            }
            std::unique_ptr<TAppSkinForm> form = std::move(forms_[i]);
            forms_.erase(forms_.begin() + static_cast<std::ptrdiff_t>(i));
            form->Unskin();
        }
        break;
    case saRefresh:
        PurgeForms();
        for (const auto& f : forms_)
            if (f->SkinData() == data) {
                f->Refresh();
                // For an only-this-form data, the refresh stops after the first matching skinner.
                if (onlyThis) break;
            }
        break;
    case saPurge: FreeDeadForms(); break;
    case saReskin:
        if (onlyThis) break;
        // A window skinned before is skinned afresh; any other is left as it is.
        if (TAppSkinForm* f = FindForm(ReskinWindow)) {
            std::unique_ptr<TAppSkinForm> taken = Take(f);
            taken->Unskin();
            SkinWindow(ReskinWindow);
        }
        return;
    default: break;
    }
    RequestingData = nullptr;
    data->SkinChanged();
}

// Negative codes and calls arriving during shutdown are passed on untouched; every call ends by
// passing on to the next hook.
LRESULT CALLBACK TSkinManage::CbtProcedure(int code, WPARAM wParam, LPARAM lParam) {
    TSkinManage* m = manager;
    if (code >= 0 && m && m->State != msShuttingDown) {
        auto window = reinterpret_cast<HWND>(wParam);
        if (code == HCBT_CREATEWND) {
            const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
            // A size grip made inside a skinned window is matched once it exists, by the form
            // skinner of its parent.
            if (create->lpcs && (create->lpcs->style & SBS_SIZEGRIP) != 0 && WindowClassName(window) == "ScrollBar" &&
                m->FindForm(create->lpcs->hwndParent)) {
                m->pendingGrips_.push_back(window);
                m->childTimer_ = SetTimer(nullptr, m->childTimer_, 1, TimerProcedure);
            }
            // Popup menu windows ("#32768") that are top-level are skinned inside the hook itself,
            // without waiting for a timer.
            if (create->lpcs && (create->lpcs->style & WS_CHILD) == 0 && WindowClassName(window) == "#32768")
                m->SkinPopupMenu(window);
            // An MDI child is skinned once it exists: during this call neither its control nor its
            // final placement is known yet.
            if (create->lpcs && (create->lpcs->dwExStyle & WS_EX_MDICHILD) != 0) {
                m->pendingChildren_.push_back(window);
                m->childTimer_ = SetTimer(nullptr, m->childTimer_, 1, TimerProcedure);
            }
        } else if (code == HCBT_DESTROYWND) {
            // The kind of menu asked for lasts until its window goes, skinned or not.
            if (!m->ReleasePopupMenu(window) && m->popups_.empty() && WindowClassName(window) == "#32768") {
                m->MenuKind = 0;
                m->MenuFromBar = false;
            }
        } else if (code == HCBT_ACTIVATE) {
            // The first activation moves the manager to running, and from then on PostAction uses
            // its timer.
            if (m->State == msNotActivated) m->State = msRunning;
            m->SkinWindow(window);
        }
    }
    // With no manager, a null hook handle is passed on.
    return CallNextHookEx(m ? m->hook_ : nullptr, code, wParam, lParam);
}

/*
 * Runs the open and save dialogs through one replaceable function. Execute copies the component's
 * properties into a TFileDialogRequest and calls the installed function, or SystemFileDialog when
 * none is installed. It copies the files, file name and filter index back only when that call
 * answers true. SystemFileDialog turns the request into an OPENFILENAMEW, maps each TOpenOption to
 * its OFN_ flag through a table, and hooks the explorer-style dialog to centre it over its owner.
 * The installed function lives in one function-local static that every dialog shares.
 */
#include "FileDialogs.h"

#include "TypeRegistry.h"

#include <commdlg.h>

#include <algorithm>
#include <iterator>

namespace {

// One OFN_ flag per TOpenOption, indexed by the option's value, so entries must keep the enum's
// order. ofOldStyleDialog maps to 0 because it works by leaving OFN_EXPLORER out instead of adding
// a flag.
constexpr DWORD kOptionFlags[] = {
    OFN_READONLY, OFN_OVERWRITEPROMPT, OFN_HIDEREADONLY, OFN_NOCHANGEDIR, OFN_SHOWHELP, OFN_NOVALIDATE,
    OFN_ALLOWMULTISELECT, OFN_EXTENSIONDIFFERENT, OFN_PATHMUSTEXIST, OFN_FILEMUSTEXIST, OFN_CREATEPROMPT,
    OFN_SHAREAWARE, OFN_NOREADONLYRETURN, OFN_NOTESTFILECREATE, OFN_NONETWORKBUTTON, OFN_NOLONGNAMES,
    0 /* ofOldStyleDialog: no OFN_EXPLORER */, OFN_NODEREFERENCELINKS, OFN_ENABLEINCLUDENOTIFY, OFN_ENABLESIZING,
};
static_assert(std::size(kOptionFlags) == ofEnableSizing + 1);

// Room for the names of a multiple choice.
constexpr std::size_t kMultiSelectBuffer = 32 * 1024;

// Built on first use and shared by every dialog. SetFileDialogFunction replaces it, and Execute
// reads it on each run; while it is empty, the system dialog is shown.
TFileDialogFunction& DialogFunction() {
    static TFileDialogFunction function;  // empty: the system's dialogs
    return function;
}

// Splits what a dialog with OFN_ALLOWMULTISELECT | OFN_EXPLORER answered: one full path, or a
// folder followed by file names, each ended by a NUL, then a second NUL.
std::vector<String> SplitChoice(const std::vector<wchar_t>& buffer) {
    std::vector<String> parts;
    // Example: a buffer holding C:\Docs, a.txt and b.txt, each ended by a NUL and then a second
    // NUL, yields three parts. The loop stops at the empty string that the second NUL starts, or
    // at the buffer's end.
    for (std::size_t start = 0; start < buffer.size() && buffer[start] != L'\0';) {
        std::size_t end = start;
        while (end < buffer.size() && buffer[end] != L'\0')
            ++end;
        parts.push_back(FromWide(buffer.data() + start, end - start));
        start = end + 1;
    }
    if (parts.size() <= 1)
        return parts;
    String folder = parts[0];
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    std::vector<String> files;
    for (std::size_t i = 1; i < parts.size(); ++i)
        files.push_back(folder + parts[i]);
    return files;
}

// Puts the file dialog in the middle of the program's window that owns it (the system would put it
// at the top-left corner of the screen), kept on the owner's monitor.
UINT_PTR CALLBACK CentreOverOwner(HWND child, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != CDN_INITDONE)
        return 0;
    // The hook's window is a child of the visible dialog, hence GetParent. The owner is raised to
    // its root window so that a dialog owned by a control still centres over the whole program
    // window.
    HWND dialog = GetParent(child);
    HWND owner = dialog ? GetWindow(dialog, GW_OWNER) : nullptr;
    if (owner)
        owner = GetAncestor(owner, GA_ROOT);
    RECT area{}, box{};
    if (!dialog || !GetWindowRect(dialog, &box))
        return 0;
    // With no usable owner (none, hidden, minimised, or its rectangle unreadable), the dialog
    // centres over the primary work area instead.
    if (!owner || !IsWindowVisible(owner) || IsIconic(owner) || !GetWindowRect(owner, &area))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    const HMONITOR screen = MonitorFromRect(&area, MONITOR_DEFAULTTONEAREST);
    const RECT work = GetMonitorInfoW(screen, &monitor) ? monitor.rcWork : area;
    const int width = box.right - box.left, height = box.bottom - box.top;
    // Example: an owner spanning x 100 to 900 and a dialog 600 wide give x = (100 + 900 - 600) / 2
    // = 200. The clamps below keep the dialog inside the nearest monitor's work area, and the left
    // or top edge wins when the dialog is larger than that area.
    int x = (area.left + area.right - width) / 2, y = (area.top + area.bottom - height) / 2;
    x = std::max<int>(work.left, std::min<int>(x, work.right - width));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

bool SystemFileDialog(TFileDialogRequest& request) {
    // Pairs of description and pattern, each ended by a NUL, then one more NUL to close the list
    // as OPENFILENAMEW requires.
    std::wstring filter;
    for (const auto& [description, pattern] : ParseFilter(request.Filter)) {
        filter += ToWide(description);
        filter += L'\0';
        filter += ToWide(pattern);
        filter += L'\0';
    }
    filter += L'\0';
    const bool multi = request.Options.Contains(ofAllowMultiSelect);
    std::vector<wchar_t> buffer(multi ? kMultiSelectBuffer : MAX_PATH * 4, L'\0');
    const std::wstring proposed = ToWide(request.FileName);
    // The proposed name is cut so that at least two NULs always end the buffer, the ending that
    // both the dialog and SplitChoice rely on.
    std::copy_n(proposed.begin(), std::min(proposed.size(), buffer.size() - 2), buffer.begin());
    const std::wstring initialDir = ToWide(request.InitialDir);
    const std::wstring title = ToWide(request.Title);
    const std::wstring defaultExt = ToWide(request.DefaultExt);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = request.Owner;
    dialog.lpstrFilter = request.Filter.empty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(std::max(request.FilterIndex, 0));
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    dialog.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    for (int option = 0; option <= ofEnableSizing; ++option)
        if (request.Options.Contains(static_cast<TOpenOption>(option)))
            dialog.Flags |= kOptionFlags[option];
    if (!request.Options.Contains(ofOldStyleDialog)) {
        dialog.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK;
        dialog.lpfnHook = CentreOverOwner;
    }

    const BOOL chosen = request.Kind == TFileDialogRequest::TKind::Open ? GetOpenFileNameW(&dialog)
                                                                        : GetSaveFileNameW(&dialog);
    if (!chosen) {
        // CommDlgExtendedError answers 0 when the user cancelled, so only real failures are
        // logged. Both cases return false and leave the request's outputs untouched.
        if (const DWORD error = CommDlgExtendedError())
            VLOG_ERROR(LogControls, "the file dialog failed: error 0x%lx", error);
        return false;
    }
    request.FilterIndex = static_cast<int>(dialog.nFilterIndex);
    request.Files = multi ? SplitChoice(buffer) : std::vector<String>{FromWide(buffer.data())};
    request.FileName = request.Files.empty() ? String() : request.Files.front();
    return true;
}

}  // namespace

TFileDialogFunction SetFileDialogFunction(TFileDialogFunction function) {
    TFileDialogFunction previous = std::move(DialogFunction());
    DialogFunction() = std::move(function);
    return previous;
}

std::vector<std::pair<String, String>> ParseFilter(const String& filter) {
    std::vector<String> parts;
    std::size_t start = 0;
    while (start <= filter.size() && !filter.empty()) {
        const std::size_t bar = filter.find('|', start);
        if (bar == String::npos) {
            parts.push_back(filter.substr(start));
            break;
        }
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<std::pair<String, String>> pairs;
    // Parts are paired in order: Text|*.txt|All gives {Text, *.txt} and {All, empty}. A pair with
    // both halves empty, as from a trailing bar, is dropped.
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        String pattern = i + 1 < parts.size() ? parts[i + 1] : String();
        if (!parts[i].empty() || !pattern.empty())
            pairs.emplace_back(parts[i], std::move(pattern));
    }
    return pairs;
}

// ---- TOpenDialog ------------------------------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner), files_(std::make_unique<TStringList>()) {}

TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute() {
    TFileDialogRequest request;
    request.Kind = Kind();
    request.Owner = GetActiveWindow();
    request.Title = title_;
    request.Filter = filter_;
    request.InitialDir = initialDir_;
    request.DefaultExt = defaultExt_;
    request.Options = options_;
    request.FileName = fileName_;
    request.FilterIndex = filterIndex_;
    // OnShow runs before the dialog and OnClose after it on every path. When the dialog function
    // throws, OnClose runs and the exception is rethrown.
    if (OnShow)
        OnShow(this);
    bool chosen = false;
    try {
        const TFileDialogFunction& function = DialogFunction();
        chosen = function ? function(request) : SystemFileDialog(request);
    } catch (...) {
        if (OnClose)
            OnClose(this);
        throw;
    }
    if (OnClose)
        OnClose(this);
    if (!chosen)
        return false;
    if (request.Files.empty() && !request.FileName.empty())
        request.Files.push_back(request.FileName);
    files_->Clear();
    for (const String& file : request.Files)
        files_->Add(file);
    // For a multiple choice, FileName becomes the first full path.
    fileName_ = request.Files.empty() ? String() : request.Files.front();
    filterIndex_ = request.FilterIndex;
    return true;
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterFileDialogsClasses() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterClasses<TOpenDialog, TSaveDialog>();
    RegisterProperties<TOpenDialog>()
        .Str("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName)
        .Str("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter)
        .Int("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex)
        .Str("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir)
        .Str("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt)
        .Str("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle)
        .Set("Options", [](TOpenDialog& d) { return d.Options().Bits(); },
             [](TOpenDialog& d, std::uint32_t bits) { d.SetOptions(TOpenOptions::FromBits(bits)); },
             {"ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir", "ofShowHelp", "ofNoValidate",
              "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist", "ofFileMustExist",
              "ofCreatePrompt", "ofShareAware", "ofNoReadOnlyReturn", "ofNoTestFileCreate", "ofNoNetworkButton",
              "ofNoLongNames", "ofOldStyleDialog", "ofNoDereferenceLinks", "ofEnableIncludeNotify",
              "ofEnableSizing"})
        .Event("OnShow", &TOpenDialog::OnShow)
        .Event("OnClose", &TOpenDialog::OnClose);
}

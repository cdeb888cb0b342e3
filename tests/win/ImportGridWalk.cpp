#include "ImportGridWalk.h"

#include "../TestDataPaths.h"
#include "DBGridEh.h"
#include "DBGridEhInplaceEdit.h"
#include "DBGridEhTestSupport.h"
#include "WinApi.h"
#include "U_Data.h"
#include "U_DataLogic.h"
#include "U_Import.h"
#include "U_Main.h"
#include "U_login.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <random>
#include <sstream>

namespace ImportGridWalk {

namespace {

// ---- Steps as text ---------------------------------------------------------------------------------------------------

const char* const kKindNames[] = {"list", "key", "type", "click", "wheel", "scroll-bar", "title", "top-left", "drop"};

struct TKey {
    const char* Name;
    WORD Key;
    bool Shift;
    bool Ctrl;
};
const TKey kKeys[] = {{"Up", VK_UP, false, false},         {"Down", VK_DOWN, false, false},
                      {"PageUp", VK_PRIOR, false, false},  {"PageDown", VK_NEXT, false, false},
                      {"Home", VK_HOME, false, false},     {"End", VK_END, false, false},
                      {"Ctrl+Home", VK_HOME, false, true}, {"Ctrl+End", VK_END, false, true},
                      {"Tab", VK_TAB, false, false},       {"Shift+Tab", VK_TAB, true, false},
                      {"Left", VK_LEFT, false, false},     {"Right", VK_RIGHT, false, false},
                      {"F2", VK_F2, false, false},         {"Enter", VK_RETURN, false, false},
                      {"Esc", VK_ESCAPE, false, false}};
constexpr int kKeyCount = static_cast<int>(std::size(kKeys));

// What a person types: plain letters, quotes, texts of the code page and texts outside it (letters
// with marks, Hangul, a character beyond the basic plane), the start of a header the pick list
// completes, and a text that reads like a statement.
const wchar_t* const kTexts[] = {L"x",          L"O'Brien",  L"say \"hi\"", L"地址",     L"个人",     L"联系",
                                 L"ễ",          L"한국",     L"\U0001F600", L"Ωμέγα",    L"€uro",     L"性",
                                 L"'; delete from T_Import; --", L"%_",     L"  ",       L"第二列"};
constexpr int kTextCount = static_cast<int>(std::size(kTexts));

// The mapping's lengths: none, one, fewer than a screen, several screens.
const int kLengths[] = {0, 1, 9, 27, 40};
constexpr int kLengthCount = static_cast<int>(std::size(kLengths));

String Narrow(const std::wstring& text) { return FromWide(text.data(), text.size()); }

int Pick(int value, int count) { return count <= 0 ? 0 : ((value % count) + count) % count; }

String Quoted(const std::wstring& text) { return "\"" + Narrow(text) + "\""; }
String Quoted(const String& text) { return "\"" + text + "\""; }

const char* const kCaptionTitle = "目标字段";
const char* const kHeaderTitle = "Excel列名";
constexpr int kFieldSize = 50;  // F_Field's size in characters

// ---- What the grid paints --------------------------------------------------------------------------------------------

struct TPaintedRow {
    String Caption;
    String Header;
    int Top = 0, Bottom = 0;
    bool Current = false;         // its indicator shows a mark
    bool CaptionFocused = false;  // the cell is painted as the grid's current cell
    bool HeaderFocused = false;
};

struct TPainted {
    std::vector<TPaintedRow> Rows;
    TRect CaptionTitle{}, HeaderTitle{};
    bool HasTitles = false;
    int DataBottom = 0;
    int IndicatorRight = 0;
    int FullRows() const {
        return static_cast<int>(
            std::count_if(Rows.begin(), Rows.end(), [&](const TPaintedRow& r) { return r.Bottom <= DataBottom; }));
    }
};

bool Inside(const TRect& cell, const TRect& column) {
    const int middle = (cell.Left + cell.Right) / 2;
    return middle >= column.Left && middle <= column.Right;
}

TPainted ReadPainted(TDBGridEh* grid) {
    TPainted painted;
    painted.DataBottom = grid->ClientHeight();
    const std::vector<gridwin::TTextRecord> texts = gridwin::RecordText(grid);
    for (const auto& t : texts) {
        if (t.Opaque) continue;
        if (t.Text == kCaptionTitle) painted.CaptionTitle = t.Clip;
        if (t.Text == kHeaderTitle) painted.HeaderTitle = t.Clip;
    }
    painted.HasTitles = painted.CaptionTitle.Right > painted.CaptionTitle.Left;
    if (!painted.HasTitles) return painted;
    painted.IndicatorRight = painted.CaptionTitle.Left;
    const TColor highlight = ColorToRGB(clHighlight);
    for (const auto& t : texts) {
        if (!t.Opaque || t.Clip.Top <= painted.CaptionTitle.Top || !Inside(t.Clip, painted.CaptionTitle)) continue;
        TPaintedRow row;
        row.Caption = t.Text;
        row.Top = t.Clip.Top;
        row.Bottom = t.Clip.Bottom;
        row.CaptionFocused = ColorToRGB(t.Background) == highlight;
        painted.Rows.push_back(row);
    }
    for (const auto& t : texts) {
        if (!t.Opaque || !Inside(t.Clip, painted.HeaderTitle)) continue;
        for (TPaintedRow& row : painted.Rows)
            if (row.Top == t.Clip.Top) {
                row.Header = t.Text;
                row.HeaderFocused = ColorToRGB(t.Background) == highlight;
            }
    }
    std::sort(painted.Rows.begin(), painted.Rows.end(),
              [](const TPaintedRow& a, const TPaintedRow& b) { return a.Top < b.Top; });
    // The indicator column: a dark mark on the current row (the arrow, or the edit mark).
    TBitmap bitmap;
    bitmap.SetSize(grid->ClientWidth(), grid->ClientHeight());
    SendMessageW(grid->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bitmap.Canvas()->Handle()), PRF_CLIENT);
    bitmap.Canvas()->Refresh();
    for (TPaintedRow& row : painted.Rows) {
        const int bottom = std::min(row.Bottom, painted.DataBottom);
        for (int x = 2; x < painted.IndicatorRight - 3 && !row.Current; ++x)
            for (int y = row.Top + 1; y < bottom - 1; ++y)
                if (static_cast<TColor>(bitmap.Canvas()->Pixels[x][y]) == 0) {
                    row.Current = true;
                    break;
                }
    }
    return painted;
}

// ---- The database ----------------------------------------------------------------------------------------------------

struct TMapping {
    String Caption;
    String Header;
};

std::vector<TMapping> ReadMapping() {
    std::vector<TMapping> rows;
    TADOQuery* query = New<TADOQuery>(nullptr);
    query->SetConnection(Frm_Data->ADOConnection1);
    try {
        OpenQuery(query, "select FieldName, F_Field from T_Import order by ImportID");
        for (query->First(); !query->Eof(); query->Next())
            rows.push_back({query->FieldByName("FieldName")->AsString(), query->FieldByName("F_Field")->AsString()});
    } catch (...) {
        query->Free();
        throw;
    }
    query->Free();
    return rows;
}

void Exec(const String& sql) {
    TADOQuery* query = New<TADOQuery>(nullptr);
    query->SetConnection(Frm_Data->ADOConnection1);
    try {
        ExecQuery(query, sql);
    } catch (...) {
        query->Free();
        throw;
    }
    query->Free();
}

// The shipped mapping cut to `length` rows, or grown by targets of its own to that length.
void SetMappingLength(int length) {
    const int have = ProgramCount("select count(*) from T_Import");
    if (length < have)
        Exec("delete from T_Import where ImportID not in (select ImportID from T_Import order by ImportID limit " +
             std::to_string(length) + ")");
    for (int i = have; i < length; ++i)
        Exec("insert into T_Import (tablename, S_Field, FieldName, F_Field) values ('contact', 'Memo', '备注" +
             std::to_string(i + 1) + "', ' ')");
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::towupper(text[i]) != std::towupper(prefix[i])) return false;
    return true;
}

// ---- The world: the dialog over a scratch database, and the walk's model ------------------------------------------------

class TWorld {
public:
    TWorld(TScopedApplication& app, TFrm_Import* dialog, std::vector<std::wstring> headers)
        : app_(app), dialog_(dialog), grid_(dialog->DBGridEh1), data_(dialog->Qry_Import), headers_(std::move(headers)) {
        for (const TMapping& m : ReadMapping()) rows_.push_back({m.Caption, ToWide(m.Header)});
        grid_->SetFocus();
        DrainMessages();
        cur_ = 0;
        col_ = 0;
        for (const String& box : app_.TakeTexts()) Fail("a message box: " + box);
    }

    String Run(const TStep& step);
    String Failure() const { return failure_; }
    // The dialog was closed by a step (Esc with nothing to take back): the road ends there.
    bool Closed() const { return closed_; }

private:
    struct TRow {
        String Caption;
        std::wstring Posted;  // what the database holds
    };

    TScopedApplication& app_;
    TFrm_Import* dialog_;
    TDBGridEh* grid_;
    TADOQuery* data_;
    std::vector<std::wstring> headers_;  // the pick list of the header column

    // ---- Model ----
    std::vector<TRow> rows_;
    int cur_ = 0;                // the current row
    int col_ = 0;                // the current data column: 0 the target's caption, 1 its header
    bool rowInEdit_ = false;     // the data set edits the current row (typing began) ...
    bool editing_ = false;       // ... and it holds a change not yet posted ...
    std::wstring held_;          // ... this one
    bool editor_ = false;        // the cell editor is shown ...
    bool touched_ = false;       // ... with text the person typed since it opened ...
    std::wstring editorText_;    // ... this text
    bool editorKnown_ = true;    // false: the step may or may not leave the editor shown
    bool columnKnown_ = true;    // false: the step may leave either column current

    bool closing_ = false;       // the step closes the dialog
    bool closed_ = false;

    TPainted painted_;
    String failure_;

    void Fail(const String& what) {
        if (failure_.empty()) failure_ = what;
    }
    int Count() const { return static_cast<int>(rows_.size()); }
    std::wstring Held() const { return editing_ ? held_ : rows_[static_cast<std::size_t>(cur_)].Posted; }
    HWND EditorWindow() const {
        TInplaceEdit* editor = grid_->InplaceEditor();
        return editor && editor->HandleAllocated() ? editor->Handle() : nullptr;
    }
    bool EditorShown() const {
        HWND window = EditorWindow();
        return window && IsWindowVisible(window);
    }
    std::wstring EditorText() const {
        HWND window = EditorWindow();
        if (!window) return {};
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
        return text;
    }
    std::pair<int, int> EditorSelection() const {
        DWORD start = 0, end = 0;
        if (HWND window = EditorWindow()) SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {static_cast<int>(start), static_cast<int>(end)};
    }

    // ---- Model moves ----
    // The editor's text goes into the current row (the row is then being changed) and it closes.
    void CloseEditor() {
        if (editor_ && touched_) {
            held_ = editorText_;
            editing_ = true;
            rowInEdit_ = true;
        }
        editor_ = false;
        touched_ = false;
    }
    // The editor's text goes into the current row; the editor stays (no other column to go to).
    void WriteEditor() {
        if (editor_ && touched_) {
            held_ = editorText_;
            editing_ = true;
            rowInEdit_ = true;
        }
        touched_ = false;
    }
    // Another column of the row: the editor's text goes into the row; the same column: the grid's
    // column move writes it too, and the editor stays.
    void ToColumn(int column) {
        if (column == col_) return WriteEditor();
        CloseEditor();
        col_ = column;
    }
    // Leaving the current row posts what it holds.
    // A move with no row to go to posts all the same, and the editor may stay.
    void LeaveTo(int target) {
        target = std::clamp(target, 0, std::max(0, Count() - 1));
        if (target == cur_) {
            WriteEditor();
            editorKnown_ = false;
        } else {
            CloseEditor();
        }
        if (editing_) rows_[static_cast<std::size_t>(cur_)].Posted = held_;
        editing_ = false;
        rowInEdit_ = false;
        cur_ = target;
    }
    void OpenEditor() {
        if (col_ != 1) {
            editorKnown_ = false;  // the caption column is read-only: an editor that changes nothing
            return;
        }
        if (!editor_) {
            editor_ = true;
            touched_ = false;
            editorText_ = Held();
        }
    }
    // After a step whose move is the grid's to choose (the wheel, the scroll bar): the row the data
    // set shows as current, left as any other move leaves a row.
    // A move that finds no row to go to still posts the row (the data set's move does), so a row
    // no longer being changed was left.
    void FollowMove() {
        const String caption = CurrentCaption();
        int at = cur_;
        for (int i = 0; i < Count(); ++i)
            if (rows_[static_cast<std::size_t>(i)].Caption == caption) at = i;
        if (at != cur_ || (Count() > 0 && data_->State() == dsBrowse)) return LeaveTo(at);
        if (editor_ && !EditorShown()) CloseEditor();
    }
    String CurrentCaption() const {
        return data_->Active() && !data_->IsEmpty() ? data_->FieldByName("FieldName")->AsString() : String();
    }

    // ---- Input ----
    void Mouse(HWND window, UINT message, WPARAM keys, TPoint at) {
        SendMessageW(window, message, keys, PointToLParam(at.X, at.Y));
    }
    void PostKey(WORD key, bool shift, bool ctrl) {
        gridwin::SetModifiers(shift, ctrl);
        HWND target = GetFocus() ? GetFocus() : grid_->Handle();
        PostMessageW(target, WM_KEYDOWN, key, 1);
        PostMessageW(target, WM_KEYUP, key, 0xC0000001);
        Application->ProcessMessages();
        gridwin::SetModifiers(false, false);
        if (ctrl) PostMessageW(target, WM_KEYUP, VK_CONTROL, 0xC0000001);
        if (shift) PostMessageW(target, WM_KEYUP, VK_SHIFT, 0xC0000001);
        Application->ProcessMessages();
    }
    void PostChars(const std::wstring& units) {
        HWND target = GetFocus() ? GetFocus() : grid_->Handle();
        for (wchar_t c : units) PostMessageW(target, WM_CHAR, c, 1);
        Application->ProcessMessages();
    }

    void KeyStep(const TStep& step);
    void MoveKey(const TKey& key, bool shown);
    void TabKey(bool back);
    void EditorKey(WORD key, bool shown);
    void TypeStep(const TStep& step);
    void TypeCharacter(const std::wstring& units);
    void ClickStep(const TStep& step);
    void DropStep(const TStep& step);
    void WheelStep(const TStep& step);
    void ScrollBarStep(const TStep& step);
    void FixedCellStep(TPoint at);
    void Check(const String& stepText);
    void CheckStored();
    void CheckEditor();
    void CheckPainted();
};

void TWorld::KeyStep(const TStep& step) {
    const TKey& key = kKeys[Pick(step.A, kKeyCount)];
    const bool shown = EditorShown();
    if (Count() == 0) {
        if (key.Key == VK_ESCAPE) closing_ = !shown;  // the editor an empty list may show, or the dialog
        editorKnown_ = false;
    } else if (key.Key == VK_TAB) {
        TabKey(key.Shift);
    } else if (key.Key == VK_F2 || key.Key == VK_RETURN || key.Key == VK_ESCAPE) {
        EditorKey(key.Key, shown);
    } else {
        MoveKey(key, shown);
    }
    PostKey(key.Key, key.Shift, key.Ctrl);
}

// The keys that move the row, or the column (the open editor keeps Home, End, and Left and Right
// inside its text).
void TWorld::MoveKey(const TKey& key, bool shown) {
    const int n = Count();
    const int page = std::max(1, painted_.FullRows());
    const auto [selStart, selEnd] = EditorSelection();
    const int length = static_cast<int>(EditorText().size());
    switch (key.Key) {
    case VK_UP: return LeaveTo(cur_ - 1);
    case VK_DOWN: return LeaveTo(cur_ + 1);
    case VK_PRIOR: return LeaveTo(cur_ - page);
    case VK_NEXT: return LeaveTo(cur_ + page);
    case VK_HOME:
    case VK_END:
        if (key.Ctrl) return LeaveTo(key.Key == VK_HOME ? 0 : n - 1);
        if (!shown) ToColumn(key.Key == VK_HOME ? 0 : 1);
        return;
    case VK_LEFT:  // at the caret's start the editor hands the key to the grid
        if (!shown || (selStart == 0 && selEnd == 0)) ToColumn(0);
        return;
    case VK_RIGHT:
        if (!shown || (selStart == selEnd && selStart >= length)) ToColumn(1);
        return;
    default: return;
    }
}

// Tab to the next cell, down to the next row's first past the last column (Shift+Tab the other way);
// with no row to go to, the row is posted all the same.
void TWorld::TabKey(bool back) {
    const int n = Count();
    if (!back && col_ == 0) return ToColumn(1);
    if (back && col_ == 1) return ToColumn(0);
    const int target = back ? cur_ - 1 : cur_ + 1;
    if (target < 0 || target >= n) {
        LeaveTo(cur_);
        columnKnown_ = false;
        return;
    }
    LeaveTo(target);
    col_ = back ? 1 : 0;
}

void TWorld::EditorKey(WORD key, bool shown) {
    if (key == VK_F2) return OpenEditor();
    if (key == VK_RETURN) return shown ? CloseEditor() : OpenEditor();
    if (!shown && !editing_ && !rowInEdit_) {
        closing_ = true;  // Esc with nothing to take back: the dialog's cancel button has the key
    } else if (editor_ && touched_) {
        // Once: the editor's text goes back to what the row holds.
        touched_ = false;
        editor_ = false;
    } else {
        // Twice: the row's change is cancelled.
        editor_ = false;
        editing_ = false;
        rowInEdit_ = false;
    }
}

// One character (one or two UTF-16 units) typed into the editor: the text before the selection,
// the character, the text after it; or the pick-list header that the text so far begins.
void TWorld::TypeCharacter(const std::wstring& units) {
    if (!EditorShown()) {
        // The character opens the editor on the cell, its text wholly selected.
        PostChars(units);
        if (col_ != 1) {
            editorKnown_ = false;
            return;
        }
        std::wstring text = units;
        if (units.size() == 1 && units[0] >= 32)
            for (const std::wstring& header : headers_)
                if (StartsWithNoCase(header, units)) {
                    text = header;
                    break;
                }
        editor_ = true;
        touched_ = true;
        rowInEdit_ = true;
        editorText_ = text;
        return;
    }
    if (col_ != 1 || !editor_) {
        PostChars(units);
        return;
    }
    const std::wstring before = EditorText();
    const auto [start, end] = EditorSelection();
    // The edit control's caret moves by units: Left or Right can stop inside a character beyond
    // the basic plane, and what is typed there breaks it. The walk does not type there.
    auto inside = [&](int at) {
        return at > 0 && at < static_cast<int>(before.size()) && IS_HIGH_SURROGATE(before[static_cast<std::size_t>(at - 1)]) &&
               IS_LOW_SURROGATE(before[static_cast<std::size_t>(at)]);
    };
    if (inside(start) || inside(end)) return;
    const std::wstring typed = before.substr(0, static_cast<std::size_t>(start)) + units;
    std::wstring text = typed + before.substr(static_cast<std::size_t>(std::max(start, end)));
    bool completed = false;
    if (units.size() == 1)
        for (const std::wstring& header : headers_)
            if (StartsWithNoCase(header, typed)) {
                text = header;
                completed = true;
                break;
            }
    // The editor takes no more than its limit (none for the header's wide-text field).
    const int limit = static_cast<int>(SendMessageW(EditorWindow(), EM_GETLIMITTEXT, 0, 0));
    if (!completed && limit > 0 && static_cast<int>(text.size()) > limit) text = before;
    // A text longer than the field holds meets the data set's refusal when posted (a message, the
    // row kept in edit): the walk types within the field's size.
    if (static_cast<int>(text.size()) > kFieldSize) return;
    PostChars(units);
    editorText_ = text;
    touched_ = true;
    rowInEdit_ = true;
}

void TWorld::TypeStep(const TStep& step) {
    const std::wstring text = kTexts[Pick(step.A, kTextCount)];
    const int n = Count();
    if (n == 0) {
        editorKnown_ = false;
        PostChars(text);
        return;
    }
    for (std::size_t i = 0; i < text.size() && failure_.empty(); ++i) {
        std::wstring units(1, text[i]);
        if (IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size()) units += text[++i];
        TypeCharacter(units);
        if (editor_ && editorKnown_ && EditorShown() && EditorText() != editorText_)
            Fail("typing " + Quoted(units) + " shows " + Quoted(EditorText()) + " in the editor, not " + Quoted(editorText_));
    }
}

void TWorld::ClickStep(const TStep& step) {
    if (painted_.Rows.empty() || !painted_.HasTitles) return;
    const int index = Pick(step.A, static_cast<int>(painted_.Rows.size()));
    const TPaintedRow& row = painted_.Rows[static_cast<std::size_t>(index)];
    const int column = Pick(step.B, 2);
    const TRect& title = column == 0 ? painted_.CaptionTitle : painted_.HeaderTitle;
    const TPoint at = Point((title.Left + title.Right) / 2, (row.Top + std::min(row.Bottom, painted_.DataBottom)) / 2);
    int target = -1;
    for (int i = 0; i < Count(); ++i)
        if (rows_[static_cast<std::size_t>(i)].Caption == row.Caption) target = i;
    // A click on the open editor is the editor's: it places the caret.
    HWND editor = EditorWindow();
    if (EditorShown()) {
        RECT r;
        GetWindowRect(editor, &r);
        POINT screen = {at.X, at.Y};
        ClientToScreen(grid_->Handle(), &screen);
        if (PtInRect(&r, screen)) {
            POINT local = screen;
            ScreenToClient(editor, &local);
            Mouse(editor, WM_LBUTTONDOWN, MK_LBUTTON, Point(local.x, local.y));
            Mouse(editor, WM_LBUTTONUP, 0, Point(local.x, local.y));
            Application->ProcessMessages();
            return;
        }
    }
    if (target < 0) return Fail("the painted row " + row.Caption + " is no row of the mapping");
    if (target != cur_) {
        LeaveTo(target);
        col_ = column;
    } else if (column != col_) {
        CloseEditor();
        col_ = column;
    } else {
        OpenEditor();  // a click on the current cell again shows the editor
    }
    Mouse(grid_->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    Mouse(grid_->Handle(), WM_LBUTTONUP, 0, at);
    Application->ProcessMessages();
}

// Alt+Down in the open editor of the header column drops the pick list of the workbook's headers;
// Down moves its choice (the editor's text follows), Enter takes it, Esc puts the cell's text back.
void TWorld::DropStep(const TStep& step) {
    auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid_->InplaceEditor());
    if (!EditorShown() || col_ != 1 || !editor_ || !editor || headers_.empty()) return;
    const std::wstring before = EditorText();
    HWND window = EditorWindow();
    // The pointer rests away from the list: a list under it follows it, and this walk uses keys.
    SetCursorPos(0, 0);
    PostMessageW(window, WM_SYSKEYDOWN, VK_DOWN, 0x20000001);
    PostMessageW(window, WM_SYSKEYUP, VK_DOWN, 0xE0000001);
    Application->ProcessMessages();
    HWND list = editor->PickListBox() ? editor->PickListBox()->Handle() : nullptr;
    if (!list || !IsWindowVisible(list)) return Fail("Alt+Down dropped no list of the headers");
    const int n = static_cast<int>(headers_.size());
    auto indexOf = [&](const std::wstring& text) {
        for (int i = 0; i < n; ++i)
            if (headers_[static_cast<std::size_t>(i)] == text) return i;
        return -1;
    };
    int index = indexOf(before);
    for (int i = 0; i < Pick(step.B, 4) && failure_.empty(); ++i) {
        PostKey(VK_DOWN, false, false);
        index = std::min(index + 1, n - 1);
        if (EditorText() != headers_[static_cast<std::size_t>(index)])
            Fail("Down in the dropped list shows " + Quoted(EditorText()) + ", not " + Quoted(headers_[static_cast<std::size_t>(index)]));
    }
    if (step.A % 2 == 0) {
        PostKey(VK_RETURN, false, false);
        if (index >= 0 && EditorText() != before) {
            editorText_ = headers_[static_cast<std::size_t>(index)];
            touched_ = true;
            rowInEdit_ = true;
        }
    } else {
        PostKey(VK_ESCAPE, false, false);
        const std::wstring after = EditorText();
        if (after != before && after != Held())
            Fail("Esc in the dropped list shows " + Quoted(after) + ", neither the cell's " + Quoted(Held()) +
                 " nor the typed " + Quoted(before));
        editorText_ = after;
    }
    if (IsWindowVisible(list)) Fail("the list of the headers stayed dropped");
}

void TWorld::WheelStep(const TStep& step) {
    const RECT r = {0, 0, grid_->ClientWidth(), grid_->ClientHeight()};
    POINT at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(grid_->Handle(), &at);
    const int delta = (step.A % 2 == 0 ? -1 : 1) * WHEEL_DELTA * (1 + Pick(step.B, 2));
    HWND target = GetFocus() ? GetFocus() : grid_->Handle();
    SendMessageW(target, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), PointToLParam(at.x, at.y));
    Application->ProcessMessages();
    editorKnown_ = false;
    FollowMove();
}

void TWorld::ScrollBarStep(const TStep& step) {
    const WORD codes[] = {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBTRACK, SB_TOP, SB_BOTTOM};
    const WORD code = codes[Pick(step.A, static_cast<int>(std::size(codes)))];
    if (code == SB_THUMBTRACK) {
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL};
        GetScrollInfo(grid_->Handle(), SB_VERT, &info);
        const int span = std::max(1, info.nMax - info.nMin + 1);
        const int position = info.nMin + Pick(step.B, span);
        SendMessageW(grid_->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, position), 0);
        SendMessageW(grid_->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), 0);
    } else {
        SendMessageW(grid_->Handle(), WM_VSCROLL, MAKEWPARAM(code, 0), 0);
    }
    SendMessageW(grid_->Handle(), WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    Application->ProcessMessages();
    editorKnown_ = false;
    FollowMove();
}

// A click on a title or the top-left cell: the grid does not sort, nothing moves.
void TWorld::FixedCellStep(TPoint at) {
    Mouse(grid_->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    Mouse(grid_->Handle(), WM_LBUTTONUP, 0, at);
    Application->ProcessMessages();
    editorKnown_ = false;
    if (editor_ && !EditorShown()) CloseEditor();
}

String TWorld::Run(const TStep& step) {
    failure_.clear();
    if (closed_) return String();
    closing_ = false;
    editorKnown_ = true;
    columnKnown_ = true;
    painted_ = ReadPainted(grid_);
    try {
        switch (step.Kind) {
        case TStepKind::List: break;
        case TStepKind::Key: KeyStep(step); break;
        case TStepKind::Type: TypeStep(step); break;
        case TStepKind::Click: ClickStep(step); break;
        case TStepKind::Drop: DropStep(step); break;
        case TStepKind::Wheel: WheelStep(step); break;
        case TStepKind::ScrollBar: ScrollBarStep(step); break;
        case TStepKind::Title: {
            if (!painted_.HasTitles) break;
            const TRect& t = step.A % 2 == 0 ? painted_.CaptionTitle : painted_.HeaderTitle;
            FixedCellStep(Point((t.Left + t.Right) / 2, (t.Top + t.Bottom) / 2));
            break;
        }
        case TStepKind::TopLeft: {
            const int right = painted_.IndicatorRight > 0 ? painted_.IndicatorRight : 8;
            FixedCellStep(Point(right / 2, 6));
            break;
        }
        }
    } catch (const std::exception& e) {
        Fail(String("raised: ") + e.what());
    }
    for (const String& box : app_.TakeTexts()) Fail("a message box: " + box);
    const String text = StepText(step);
    if (failure_.empty()) Check(text);
    return failure_.empty() ? String() : "after " + text + ": " + failure_;
}

// The invariants, after every step.
void TWorld::Check(const String&) {
    const bool open = dialog_->ModalResult() == mrNone && IsWindowVisible(dialog_->Handle());
    if (closing_) {
        if (open) return Fail("the dialog stayed open");
        closed_ = true;
        // Nothing was posted on the way out.
        const std::vector<TMapping> stored = ReadMapping();
        for (std::size_t i = 0; i < stored.size() && i < rows_.size(); ++i)
            if (stored[i].Header != Narrow(rows_[i].Posted))
                return Fail("closing the dialog left " + stored[i].Caption + " = " + Quoted(stored[i].Header));
        return;
    }
    if (!open) return Fail("the dialog closed");
    // The keys go where the person types: the grid or its editor has the focus.
    HWND focus = GetFocus();
    if (focus != grid_->Handle() && (!focus || focus != EditorWindow()))
        return Fail("the focus is on " + (focus ? std::to_string(reinterpret_cast<std::uintptr_t>(focus)) : String("no window")) +
                    ", not on the grid or its editor (the dialog is " +
                    (GetForegroundWindow() == dialog_->Handle() ? "" : "not ") + "the foreground window)");
    if (Frm_Main->ExcelApp == nullptr) return Fail("the workbook was let go");
    CheckStored();
    if (failure_.empty()) CheckEditor();
    if (failure_.empty()) CheckPainted();
}

// The database holds exactly what was posted; the data set as many rows, its current one the
// person's, holding what the person left in it.
void TWorld::CheckStored() {
    const std::vector<TMapping> stored = ReadMapping();
    if (static_cast<int>(stored.size()) != Count())
        return Fail("the database holds " + std::to_string(stored.size()) + " mapping rows, not " + std::to_string(Count()));
    for (int i = 0; i < Count(); ++i) {
        const TRow& row = rows_[static_cast<std::size_t>(i)];
        const TMapping& m = stored[static_cast<std::size_t>(i)];
        if (m.Caption != row.Caption || m.Header != Narrow(row.Posted))
            return Fail("the database holds " + m.Caption + " = " + Quoted(m.Header) + " on row " + std::to_string(i + 1) +
                        ", the person posted " + row.Caption + " = " + Quoted(row.Posted));
    }
    if (data_->RecordCount() != Count())
        return Fail("the data set holds " + std::to_string(data_->RecordCount()) + " rows, not " + std::to_string(Count()));
    if (Count() == 0) return;
    const String caption = CurrentCaption();
    const TRow& row = rows_[static_cast<std::size_t>(cur_)];
    if (caption != row.Caption) return Fail("the current row is " + caption + ", not " + row.Caption);
    const String held = data_->FieldByName("F_Field")->AsString();
    if (held != Narrow(Held()))
        return Fail("the current row " + caption + " holds " + Quoted(held) + ", the person left " + Quoted(Held()) +
                    (editing_ ? " (not posted)" : " (posted)"));
}

// The cell editor is shown when the person opened it, with the text the person typed. After a step
// that may or may not leave it shown, what is shown is taken as it is.
void TWorld::CheckEditor() {
    const bool shown = EditorShown();
    if (!editorKnown_) {
        if (shown && !editor_ && col_ == 1) {
            editor_ = true;
            touched_ = false;
            editorText_ = Held();
        }
        if (!shown && editor_) CloseEditor();
    }
    if (col_ != 1 && shown) return;  // the caption column's editor changes nothing
    if (shown != editor_)
        return Fail(String("the cell editor is ") + (shown ? "shown" : "hidden") + ", the person " +
                    (editor_ ? "opened it" : "did not open it"));
    if (shown && EditorText() != editorText_)
        return Fail("the cell editor shows " + Quoted(EditorText()) + ", not " + Quoted(editorText_));
}

// What is painted: consecutive rows of the mapping, the current one marked, each cell as held, the
// current cell painted as such or covered by the editor.
void TWorld::CheckPainted() {
    const bool shown = EditorShown();
    painted_ = ReadPainted(grid_);
    if (Count() == 0) {
        for (const TPaintedRow& r : painted_.Rows)
            if (!r.Caption.empty() || !r.Header.empty()) return Fail("an empty mapping paints " + r.Caption + " " + r.Header);
        return;
    }
    if (painted_.Rows.empty()) return Fail("no row is painted");
    int first = -1;
    for (int i = 0; i < Count(); ++i)
        if (rows_[static_cast<std::size_t>(i)].Caption == painted_.Rows.front().Caption) first = i;
    if (first < 0) return Fail("the first painted row " + painted_.Rows.front().Caption + " is no row of the mapping");
    int currentRows = 0;
    for (std::size_t i = 0; i < painted_.Rows.size(); ++i) {
        const TPaintedRow& p = painted_.Rows[i];
        const int at = first + static_cast<int>(i);
        if (at >= Count() || rows_[static_cast<std::size_t>(at)].Caption != p.Caption)
            return Fail("painted row " + std::to_string(i + 1) + " shows " + p.Caption + ", the mapping has " +
                        (at < Count() ? rows_[static_cast<std::size_t>(at)].Caption : String("nothing")) + " there");
        if (p.Current) {
            ++currentRows;
            if (at != cur_) return Fail("row " + p.Caption + " is painted current, the current row is " + rows_[static_cast<std::size_t>(cur_)].Caption);
        }
        if (at == cur_ && shown) continue;  // the editor covers the cell
        const std::wstring expected = at == cur_ ? Held() : rows_[static_cast<std::size_t>(at)].Posted;
        if (p.Header != Narrow(expected))
            return Fail("row " + p.Caption + " paints the header " + Quoted(p.Header) + ", it holds " + Quoted(expected));
    }
    if (currentRows != 1) return Fail(std::to_string(currentRows) + " rows are painted current");
    const TPaintedRow& p = painted_.Rows[static_cast<std::size_t>(cur_ - first)];
    if (!shown) {
        const int focusedColumn = p.HeaderFocused ? 1 : p.CaptionFocused ? 0 : -1;
        if (!columnKnown_ && focusedColumn >= 0) col_ = focusedColumn;
        if (GetFocus() == grid_->Handle() && focusedColumn != col_)
            return Fail("the current cell is painted in column " + std::to_string(focusedColumn) + ", the person is in column " +
                        std::to_string(col_));
        return;
    }
    RECT r;
    GetWindowRect(EditorWindow(), &r);
    POINT topLeft = {r.left, r.top};
    ScreenToClient(grid_->Handle(), &topLeft);
    const TRect& title = col_ == 1 ? painted_.HeaderTitle : painted_.CaptionTitle;
    if (topLeft.y < p.Top - 2 || topLeft.y > p.Top + 2 || topLeft.x < title.Left - 2 || topLeft.x > title.Left + 2)
        return Fail("the cell editor stands at " + std::to_string(topLeft.x) + "," + std::to_string(topLeft.y) +
                    ", the current cell at " + std::to_string(title.Left) + "," + std::to_string(p.Top));
}

// ---- Roads ---------------------------------------------------------------------------------------------------------------

TStep RandomStep(std::mt19937& random) {
    struct TWeight {
        TStepKind kind;
        int weight;
    } const weights[] = {{TStepKind::Key, 40},       {TStepKind::Type, 16}, {TStepKind::Click, 16},
                         {TStepKind::Wheel, 4},      {TStepKind::ScrollBar, 4}, {TStepKind::Title, 2},
                         {TStepKind::TopLeft, 1},    {TStepKind::Drop, 5}};
    int total = 0;
    for (const auto& w : weights) total += w.weight;
    int pick = static_cast<int>(random() % static_cast<unsigned>(total));
    TStepKind kind = TStepKind::Key;
    for (const auto& w : weights) {
        if (pick < w.weight) {
            kind = w.kind;
            break;
        }
        pick -= w.weight;
    }
    return TStep{kind, static_cast<int>(random() % 64), static_cast<int>(random() % 64)};
}

std::vector<String> Split(const String& text, char separator) {
    std::vector<String> pieces;
    std::istringstream in(text);
    String piece;
    while (std::getline(in, piece, separator)) pieces.push_back(piece);
    return pieces;
}

// The headers of the workbook the dialog maps, as its pick list offers them.
std::vector<std::wstring> Headers() {
    std::vector<std::wstring> headers;
    TADOQuery* query = New<TADOQuery>(nullptr);
    query->SetConnection(Frm_Data->ADOConnection1);
    OpenQuery(query, "select S_Field from T_Temp");
    for (query->First(); !query->Eof(); query->Next()) headers.push_back(ToWide(query->FieldByName("S_Field")->AsString()));
    query->Free();
    return headers;
}

// Opens the dialog on the sample workbook over a mapping of the road's length and runs `each` on the
// world inside the dialog's modal run; the dialog is then closed by its cancel button.
String InWorld(TScopedApplication& app, int length, const std::function<String(TWorld&)>& each) {
    TScratchProgramFolder folder("import-walk");
    String failure;
    CreateProgramForms();
    try {
        LogInAndShowMain(0, "");
        app.Boxes.clear();
        SetMappingLength(length);
        TChosenFile chosen(HostPath((std::string(TestWorkbooksFolder()) + "/persons-20.xls").c_str()).string());
        bool seen = false;
        {
            TModalAnswer<TFrm_Import> answer([&](TFrm_Import* dialog) {
                seen = true;
                DrainMessages();
                TWorld world(app, dialog, Headers());
                failure = world.Failure();
                if (failure.empty()) failure = each(world);
                if (dialog->ModalResult() == mrNone) SendMessageW(dialog->Btn_Exit->Handle(), BM_CLICK, 0, 0);
            });
            Frm_Main->sss1Click(nullptr);
        }
        if (!seen && failure.empty()) failure = "the mapping dialog did not open";
        app.Boxes.clear();
    } catch (const std::exception& e) {
        if (failure.empty()) failure = String("raised: ") + e.what();
    }
    gridwin::SetModifiers(false, false);
    Screen->SetCursor(crDefault);
    FreeProgramForms();
    return failure;
}

int LengthOf(const std::vector<TStep>& road) {
    return !road.empty() && road.front().Kind == TStepKind::List ? kLengths[Pick(road.front().A, kLengthCount)] : kLengths[3];
}

}  // namespace

String StepText(const TStep& step) {
    return String(kKindNames[static_cast<int>(step.Kind)]) + " " + std::to_string(step.A) + " " + std::to_string(step.B);
}

std::vector<TStep> ParseRoad(const String& text) {
    std::vector<TStep> road;
    String normalised = text;
    std::replace(normalised.begin(), normalised.end(), ';', '\n');
    for (const String& line : Split(normalised, '\n')) {
        std::istringstream words(line);
        String name;
        if (!(words >> name)) continue;
        const auto at = std::find_if(std::begin(kKindNames), std::end(kKindNames), [&](const char* n) { return name == n; });
        if (at == std::end(kKindNames)) throw std::runtime_error("no step " + name);
        TStep step{static_cast<TStepKind>(at - std::begin(kKindNames))};
        words >> step.A >> step.B;
        road.push_back(step);
    }
    return road;
}

String RoadText(const std::vector<TStep>& road) {
    String text;
    for (const TStep& step : road) text += StepText(step) + "; ";
    return text;
}

void RegisterClasses() {
    StartWindowTests();
    RegisterDataModuleClasses();
    RegisterMainClasses();
    RegisterLoginClasses();
    RegisterDBGridEhClasses();
    RegisterImportClasses();
}

String RunRoad(TScopedApplication& app, const std::vector<TStep>& road) {
    return InWorld(app, LengthOf(road), [&](TWorld& world) {
        for (const TStep& step : road) {
            const String failure = world.Run(step);
            if (!failure.empty()) return failure;
        }
        return String();
    });
}

std::vector<TStep> ShrinkRoad(TScopedApplication& app, std::vector<TStep> road) {
    const bool listed = !road.empty() && road.front().Kind == TStepKind::List;
    const std::size_t keep = listed ? 1 : 0;
    for (std::size_t chunk = (road.size() - keep) / 2; chunk >= 1; chunk /= 2) {
        for (std::size_t start = keep; start + chunk <= road.size();) {
            std::vector<TStep> shorter(road.begin(), road.begin() + static_cast<std::ptrdiff_t>(start));
            shorter.insert(shorter.end(), road.begin() + static_cast<std::ptrdiff_t>(start + chunk), road.end());
            if (shorter.size() > keep && !RunRoad(app, shorter).empty())
                road = shorter;
            else
                start += chunk;
        }
        if (chunk == 1) break;
    }
    return road;
}

TOutcome RunSeed(TScopedApplication& app, unsigned seed, int steps, bool shrink) {
    TOutcome outcome;
    std::mt19937 random(seed);
    const int roadLength = 150;
    const bool progress = std::getenv("VESTREL_WALK_PROGRESS") != nullptr;
    while (outcome.StepsRun < steps) {
        std::vector<TStep> road{TStep{TStepKind::List, static_cast<int>(random() % 64), 0}};
        const int length = LengthOf(road);
        int ran = 0;
        const String failure = InWorld(app, length, [&](TWorld& world) {
            for (int i = 0; i < roadLength && outcome.StepsRun < steps; ++i) {
                road.push_back(RandomStep(random));
                ++outcome.StepsRun;
                ++ran;
                if (progress && outcome.StepsRun % 1000 == 0) {
                    std::printf("seed %u: %d steps\n", seed, outcome.StepsRun);
                    std::fflush(stdout);
                }
                const String f = world.Run(road.back());
                if (!f.empty()) return f;
                if (world.Closed()) break;
            }
            return String();
        });
        if (!failure.empty()) {
            outcome.Failure = failure;
            const std::vector<TStep> shown = shrink ? ShrinkRoad(app, road) : road;
            outcome.Road = RoadText(shown);
            if (shrink) {
                const String again = RunRoad(app, shown);
                if (!again.empty()) outcome.Failure = again;
            }
            return outcome;
        }
    }
    return outcome;
}

}  // namespace ImportGridWalk

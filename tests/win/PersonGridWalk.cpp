/*
 * Drives the program's person window through randomly drawn user steps (row clicks, keys,
 * scrolling, title clicks, copies, deletes, searches) and, after each one, checks the grid's
 * painting, its selection, the current record, the income footer and the database against a model
 * of what the person chose. TWorld builds the program over a scratch database and keeps the model
 * fields (chosen set, select-all flag, anchor, expected current), which each step updates before
 * it sends window messages. Run then calls Check, which reads the painted grid through ReadPainted
 * and the list through TListReader without moving the current record. RunSeed draws roads of steps
 * with RandomStep, each road in a fresh TWorld, and on a failure may Shrink the road before
 * replaying it through RunRoad. StepText and ParseRoad index kKindNames by TStepKind's value, so
 * the two must keep the same order.
 */
#include "PersonGridWalk.h"

#include "DBGridEh.h"
#include "DBGridEhSelection.h"
#include "DBGridEhTestSupport.h"
#include "ComCtrls.h"
#include "U_AddCust.h"
#include "U_Custom.h"
#include "U_Data.h"
#include "U_DataLogic.h"
#include "U_Main.h"
#include "U_login.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <climits>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace PersonGridWalk {

namespace {

// ---- Steps as text ---------------------------------------------------------------------------------------------------

const char* const kKindNames[] = {"click", "ctrl-click", "shift-click", "double-click", "title", "key", "top-left",
                                  "copy", "delete", "f5", "wheel", "scroll-bar", "tree", "search", "resize", "ctrl-a",
                                  "add-persons"};

// The keys of the Key step: the moves of the issue, each also with Shift.
struct TKeyMove {
    const char* Name;
    WORD Key;
    bool Ctrl;
};
// Ctrl+Home and Ctrl+End reuse VK_HOME and VK_END with Ctrl set. KeyMove models both as jumps to
// the first or last row, so Ctrl only decides whether a Shift move starts a toggling extension.
const TKeyMove kKeys[] = {{"Up", VK_UP, false},     {"Down", VK_DOWN, false},    {"PageUp", VK_PRIOR, false},
                          {"PageDown", VK_NEXT, false}, {"Home", VK_HOME, false}, {"End", VK_END, false},
                          {"Ctrl+Home", VK_HOME, true}, {"Ctrl+End", VK_END, true}};
constexpr int kKeyCount = static_cast<int>(std::size(kKeys));

// Maps any int, negative ones included, into 0..count-1, and gives 0 for a count of zero or less;
// e.g. Pick(-7, 3): -7 % 3 is -1, plus 3 is 2, and 2 % 3 is 2.
int Pick(int value, int count) { return count <= 0 ? 0 : ((value % count) + count) % count; }

// The pseudo-field of a row's bookmark.
const char* const kBookmark = "<bookmark>";

// ---- Reading the data set without moving it ----------------------------------------------------------------------

// A link of its own over the person list whose window holds every row, read row by row as the grid
// reads its rows for painting: the current record, the grid and its window stay as they are.
class TListReader : public TDataLink {
public:
    // Grows the link's buffer so its window covers the whole list, then makes each buffered row
    // the link's active record in turn and reads the fields through the data set, as the grid does
    // when it paints. Restoring the saved active record leaves later reads of the data set on the
    // row they were on. An inactive link, an inactive data set or an empty one gives no rows.
    std::vector<std::map<String, String>> Rows(TDataSet* ds, const std::vector<String>& fields) {
        std::vector<std::map<String, String>> rows;
        if (!Active() || !ds->Active() || ds->IsEmpty()) return rows;
        // One more than the record count, so no row of the list falls outside the link's window.
        SetBufferCount(ds->RecordCount() + 1);
        const int saved = ActiveRecord();
        for (int i = 0; i < RecordCount(); ++i) {
            SetActiveRecord(i);
            std::map<String, String> row;
            // The bookmark pseudo-field stores the data set's Bookmark as the row's key. Any other
            // name goes through FieldByName and so must be a real field.
            for (const String& f : fields) row[f] = f == kBookmark ? ds->Bookmark() : ds->FieldByName(f)->AsString();
            rows.push_back(std::move(row));
        }
        SetActiveRecord(saved);
        return rows;
    }
};

// ---- What the grid paints ------------------------------------------------------------------------------------------

struct TPaintedRow {
    // The text painted in this row's cell of the code column.
    String Code;
    int Top = 0, Bottom = 0;  // the row's cells, in client pixels
    bool Current = false;     // its indicator shows the current-record mark
    bool Selected = false;    // its indicator shows the selection
    // Background of the code cell. Check compares it with the grid's colour to see whether the
    // cells, and not only the indicator, show the row as selected.
    TColor CellBackground = clWhite;
    TColor CellText = clBlack;
};

// One reading of the grid as painted, in client pixels: the rows from top to bottom, the title
// cells by caption and the footer texts by caption.
struct TPainted {
    std::vector<TPaintedRow> Rows;
    std::map<String, TRect> Titles;  // caption -> title cell
    std::map<String, String> Footers;  // caption -> footer text
    int DataBottom = 0;                // where the footers begin
    int IndicatorRight = 0;
    // Counts the rows whose bottom edge lies at or above DataBottom, that is the wholly visible
    // ones. KeyMove uses this as the page size of PageUp and PageDown.
    int FullRows() const {
        return static_cast<int>(std::count_if(Rows.begin(), Rows.end(), [&](const TPaintedRow& r) { return r.Bottom <= DataBottom; }));
    }
    int RowOf(const String& code) const {
        for (std::size_t i = 0; i < Rows.size(); ++i)
            if (Rows[i].Code == code) return static_cast<int>(i);
        return -1;
    }
};

// Column captions as painted in the title row. They key Titles and Footers, and the code column's
// horizontal span decides which opaque texts count as rows.
const char* const kCodeTitle = "个人编号";
const char* const kNameTitle = "个人名称";
const char* const kIncomeTitle = "年收入";

// Builds a TPainted from two sources. The text records the grid drew give the titles, footers and
// rows: non-opaque texts are titles or footers, opaque ones are data cells. A WM_PRINTCLIENT copy
// into `bitmap` then gives the indicator column's pixels, from which the selected and current
// marks are read.
TPainted ReadPainted(TDBGridEh* grid, TBitmap& bitmap) {
    TPainted painted;
    const std::vector<gridwin::TTextRecord> texts = gridwin::RecordText(grid);
    // The title row is taken to be the topmost non-opaque text; every other non-opaque text counts
    // as a footer.
    int titleTop = INT_MAX;
    for (const auto& t : texts)
        if (!t.Opaque) titleTop = std::min(titleTop, t.Clip.Top);
    std::vector<const gridwin::TTextRecord*> footers;
    // DataBottom starts at the client height and drops to the top of the highest footer text. With
    // no footers, every row counts as lying above it.
    painted.DataBottom = grid->ClientHeight();
    for (const auto& t : texts) {
        if (t.Opaque) continue;
        if (t.Clip.Top == titleTop)
            painted.Titles[t.Text] = t.Clip;
        else {
            footers.push_back(&t);
            painted.DataBottom = std::min(painted.DataBottom, t.Clip.Top);
        }
    }
    // Without titles there is no code column to find rows by, so Rows stays empty and the
    // indicator is not read.
    if (painted.Titles.empty()) return painted;
    // std::map orders titles by caption, not by position, so the minimum over all left edges is
    // taken. The indicator column lies to the left of every title.
    painted.IndicatorRight = painted.Titles.begin()->second.Left;
    for (const auto& [caption, cell] : painted.Titles) painted.IndicatorRight = std::min(painted.IndicatorRight, cell.Left);
    for (const gridwin::TTextRecord* f : footers) {
        // A footer belongs to each title whose span holds the footer's midpoint; e.g. a footer
        // clipped from 200 to 260 has midpoint 230 and goes to a title spanning 180 to 300.
        const int middle = (f->Clip.Left + f->Clip.Right) / 2;
        for (const auto& [caption, cell] : painted.Titles)
            if (middle >= cell.Left && middle <= cell.Right) painted.Footers[caption] = f->Text;
    }
    const auto code = painted.Titles.find(kCodeTitle);
    if (code == painted.Titles.end()) return painted;
    for (const auto& t : texts) {
        // An opaque text is a row when it overlaps the code title horizontally and starts above
        // the footers.
        if (!t.Opaque || t.Clip.Left > code->second.Right || t.Clip.Right < code->second.Left) continue;
        if (t.Clip.Top >= painted.DataBottom) continue;
        TPaintedRow row;
        row.Code = t.Text;
        row.Top = t.Clip.Top;
        row.Bottom = t.Clip.Bottom;
        row.CellBackground = t.Background;
        row.CellText = t.TextColor;
        painted.Rows.push_back(row);
    }
    // Sorting by Top puts the rows in screen order, which Check compares with consecutive list
    // positions.
    std::sort(painted.Rows.begin(), painted.Rows.end(), [](const TPaintedRow& a, const TPaintedRow& b) { return a.Top < b.Top; });
    // The indicator column: dark behind a selected row, a black mark on the current one. The grid
    // paints into the walk's own bitmap, whose pixels are read from its memory.
    if (bitmap.Width() != grid->ClientWidth() || bitmap.Height() != grid->ClientHeight())
        bitmap.SetSize(grid->ClientWidth(), grid->ClientHeight());
    // The bitmap is resized only when the client size changes, so it is kept between calls.
    // WM_PRINTCLIENT with PRF_CLIENT makes the grid paint its client area into the bitmap's device
    // context.
    SendMessageW(grid->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bitmap.Canvas()->Handle()), PRF_CLIENT);
    bitmap.Canvas()->Refresh();
    // Reads each scan line as three bytes per pixel in blue, green, red order and rebuilds a
    // TColor, whose low byte is red; e.g. the bytes 40 40 40 hex give 0x404040.
    auto pixel = [](const std::uint8_t* line, int x) {
        const std::uint8_t* p = line + 3 * x;  // blue, green, red
        return static_cast<TColor>(p[2] | (p[1] << 8) | (p[0] << 16));
    };
    for (TPaintedRow& row : painted.Rows) {
        // The probe line lies two pixels below the row's top. A row whose probe falls outside the
        // bitmap keeps Selected and Current false.
        if (row.Top + 2 < 0 || row.Top + 2 >= bitmap.Height()) continue;
        // A row counts as selected when its pixel at x = 1 on the probe line is exactly 0x404040,
        // the dark grey behind a selected row.
        row.Selected = pixel(static_cast<const std::uint8_t*>(bitmap.ScanLine(row.Top + 2)), 1) == 0x404040;
        const int bottom = std::min({row.Bottom, painted.DataBottom, bitmap.Height()});
        // The current mark is any pure black pixel in the indicator, scanned with a one-pixel
        // margin at the row's top and bottom and x running from 2 to four pixels short of
        // IndicatorRight. The scan stops at the first black pixel found.
        for (int y = std::max(row.Top + 1, 0); y < bottom - 1 && !row.Current; ++y) {
            const auto* line = static_cast<const std::uint8_t*>(bitmap.ScanLine(y));
            for (int x = 2; x < painted.IndicatorRight - 3; ++x)
                if (pixel(line, x) == 0) {
                    row.Current = true;
                    break;
                }
        }
    }
    return painted;
}

// ---- The database ----------------------------------------------------------------------------------------------

struct TLinked {
    // Row counts in the five tables over which a person's records spread. Delete compares them
    // whole, through the defaulted equality.
    int persons = 0, contacts = 0, activities = 0, bills = 0, lines = 0;
    bool operator==(const TLinked&) const = default;
};

// Builds an SQL in-list, with quoted or unquoted codes; e.g. {"7","9"} quoted gives ('7','9'). An
// empty list gives (NULL), which matches no row, so counts over no codes come out zero.
String InList(const std::vector<String>& codes, bool quoted) {
    String list;
    for (const String& code : codes) list += (list.empty() ? "" : ",") + (quoted ? "'" + code + "'" : code);
    return "(" + (list.empty() ? String("NULL") : list) + ")";
}

// Counts the linked rows of the given person codes, or of the whole database when codes is null.
// T_Schedule is filtered with quoted codes, matching the quoted CustCode AddPersonsToDatabase
// writes there. Bill lines are counted through their bills' person.
TLinked Linked(const std::vector<String>* codes) {
    const String where = codes ? "CustCode in " + InList(*codes, false) : String("1=1");
    const String textWhere = codes ? "CustCode in " + InList(*codes, true) : String("1=1");
    return TLinked{ProgramCount("select count(*) from custom where " + where),
                   ProgramCount("select count(*) from contact where " + where),
                   ProgramCount("select count(*) from T_Schedule where " + textWhere),
                   ProgramCount("select count(*) from T_Bill where " + where),
                   ProgramCount("select count(*) from T_BillDetail where BillCode in (select BillCode from T_Bill where " +
                                where + ")")};
}

String LinkedText(const TLinked& l) {
    return std::to_string(l.persons) + " persons, " + std::to_string(l.contacts) + " contacts, " +
           std::to_string(l.activities) + " activities, " + std::to_string(l.bills) + " bills, " +
           std::to_string(l.lines) + " lines";
}

// Runs one statement on a fresh query over the program's connection. The query is freed on both
// paths, and any exception is passed on.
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

// The codes separated by spaces inside brackets, for failure texts; an empty list gives [].
String Join(const std::vector<String>& codes) {
    String text;
    for (const String& c : codes) text += (text.empty() ? "" : " ") + c;
    return "[" + text + "]";
}

// ---- The world: the program over a scratch database, and the walk's model of the person's choice ----------------

class TWorld {
public:
    // The order matters. The forms are created and logged into before Frm_Custom is checked, and
    // the window is fixed at 860 by 560 so the layout repeats. The reader gets its own data source
    // over the person query, and 30 persons are written before F5 refills the list and the model
    // is reset to match it.
    TWorld(TScopedApplication& app) : app_(app) {
        CreateProgramForms();
        LogInAndShowMain(0, "");
        // Message boxes shown while logging in are dropped, so they are not reported against the
        // first step.
        app_.Boxes.clear();
        if (!Frm_Custom) throw std::runtime_error("no person window");
        Frm_Main->SetWindowState(wsNormal);
        Frm_Main->SetBounds(0, 0, 860, 560);
        DrainMessages();
        grid_ = Frm_Custom->Grid_Cust;
        persons_ = Frm_Data->Qry_Cust;
        source_ = New<TDataSource>(nullptr);
        source_->SetDataSet(persons_);
        reader_.SetDataSource(source_);
        // Person codes start at 1000 and only grow, so the added persons never reuse a code within
        // one world.
        nextCode_ = 1000;
        AddPersonsToDatabase(30);
        PostKey(VK_F5, false, false);
        Refilled();
        grid_->SetFocus();
        DrainMessages();
    }
    // Detaches the reader before its data source is freed, and resets the modifier state and the
    // cursor before the forms go.
    ~TWorld() {
        reader_.SetDataSource(nullptr);
        source_->Free();
        gridwin::SetModifiers(false, false);
        Screen->SetCursor(crDefault);
        FreeProgramForms();
    }
    TWorld(const TWorld&) = delete;
    TWorld& operator=(const TWorld&) = delete;

    // The person count the world last read from the database. RandomStep uses it to decide when to
    // add persons.
    int DatabasePersons() const { return dbPersons_; }
    // Runs the step and checks every invariant; the first broken one, or empty.
    String Run(const TStep& step);

private:
    // ---- Model ----
    std::set<String> selected_;
    // Select-all: every listed row counts as chosen, whatever selected_ holds.
    bool all_ = false;
    // Whether a Shift step continues from anchor_ or starts a new extension.
    bool extending_ = false;
    String anchor_;
    // The state a Shift extension gives the rows from the anchor to the target: true selects them,
    // false unselects them.
    bool selectSet_ = true;
    String expectedCurrent_;  // empty: whatever the data set says
    int dbPersons_ = 0;
    int nextCode_ = 0;

    std::vector<String> listed_;  // the data set's rows, first to last
    // Bookmarks parallel to listed_, index for index; GridSelection looks them up in the grid's
    // bookmark list.
    std::vector<TBookmark> bookmarks_;
    TPainted painted_;
    // True when the last Check passed, so listed_ and painted_ still describe the screen and Run
    // can skip observing.
    bool observed_ = false;
    // The first broken invariant of the current step. Fail keeps the first one and drops any later
    // ones.
    String failure_;

    TScopedApplication& app_;
    TDBGridEh* grid_ = nullptr;
    TADOQuery* persons_ = nullptr;
    TDataSource* source_ = nullptr;
    TListReader reader_;
    TBitmap canvas_;  // the grid painted for the check

    void Fail(const String& what) {
        if (failure_.empty()) failure_ = what;
    }
    // Refreshes listed_, bookmarks_ and painted_ together, so the model's positions and the
    // painted rows describe the same moment.
    void Observe() {
        listed_.clear();
        bookmarks_.clear();
        for (const auto& row : reader_.Rows(persons_, {"CustCode", kBookmark})) {
            listed_.push_back(row.at("CustCode"));
            bookmarks_.push_back(row.at(kBookmark));
        }
        painted_ = ReadPainted(grid_, canvas_);
    }
    // Empty when the query is closed or holds no rows.
    String CurrentCode() const {
        return persons_->Active() && !persons_->IsEmpty() ? persons_->FieldByName("CustCode")->AsString() : String();
    }
    // -1 when the code is not listed; the model moves that need both ends then do nothing.
    int Position(const String& code) const {
        const auto at = std::find(listed_.begin(), listed_.end(), code);
        return at == listed_.end() ? -1 : static_cast<int>(at - listed_.begin());
    }
    // In list order rather than set order, so it can be compared with the grid's selection and
    // with the copied lines. Select-all gives the whole list.
    std::vector<String> SelectedInOrder() const {
        if (all_) return listed_;
        std::vector<String> codes;
        for (const String& c : listed_)
            if (selected_.count(c)) codes.push_back(c);
        return codes;
    }
    std::vector<String> GridSelection() const;
    void Check(const String& stepText);
    String ModelText() const;

    // ---- Input ----
    void Mouse(UINT message, WPARAM keys, TPoint at) {
        // The message is sent, not posted, so the grid handles it before the call returns. The
        // point is in grid client pixels.
        SendMessageW(grid_->Handle(), message, keys, PointToLParam(at.X, at.Y));
    }
    // Sets gridwin's modifier state as well as the MK_ flags in wParam before the press, and
    // releases both after the button-up.
    void ClickAt(TPoint at, bool shift, bool ctrl) {
        const WPARAM keys = (shift ? MK_SHIFT : 0) | (ctrl ? MK_CONTROL : 0);
        gridwin::SetModifiers(shift, ctrl);
        Mouse(WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
        Mouse(WM_LBUTTONUP, keys, at);
        ReleaseModifiers(shift, ctrl);
    }
    void ReleaseModifiers(bool shift, bool ctrl) {
        gridwin::SetModifiers(false, false);
        // Key-up messages for Ctrl and Shift follow the cleared modifier state. 0xC0000001 is the
        // lParam of a key release: repeat count 1 and the previous-state and transition bits set.
        if (ctrl) SendMessageW(grid_->Handle(), WM_KEYUP, VK_CONTROL, 0xC0000001);
        if (shift) SendMessageW(grid_->Handle(), WM_KEYUP, VK_SHIFT, 0xC0000001);
        Application->ProcessMessages();
    }
    // A key through the application's message loop (its short-cuts first), to the focused control.
    void PostKey(WORD key, bool shift, bool ctrl) {
        // Posting and then pumping with ProcessMessages lets the application's short-cut handling
        // run before the control sees the key. The modifiers stay set until the pump is done, and
        // the key goes to the grid when nothing has focus.
        gridwin::SetModifiers(shift, ctrl);
        HWND target = GetFocus() ? GetFocus() : grid_->Handle();
        PostMessageW(target, WM_KEYDOWN, key, 1);
        PostMessageW(target, WM_KEYUP, key, 0xC0000001);
        Application->ProcessMessages();
        ReleaseModifiers(shift, ctrl);
    }
    // Gives the middle of the name column and the middle of the row's part above the footers; e.g.
    // a row from 100 to 118 with footers at 110 gives y 105. Without a name title, x falls back to
    // 60.
    TPoint RowPoint(const TPaintedRow& row) const {
        const TRect name = painted_.Titles.count(kNameTitle) ? painted_.Titles.at(kNameTitle) : TRect{40, 0, 80, 0};
        return Point((name.Left + name.Right) / 2, (row.Top + std::min(row.Bottom, painted_.DataBottom)) / 2);
    }

    // ---- Model moves ----
    void ChooseAlone(const String& code) {
        // A plain click: only this row is chosen, and it becomes the anchor and the expected
        // current row, so a following Shift step extends from it and selects.
        selected_ = {code};
        all_ = false;
        anchor_ = code;
        extending_ = true;
        selectSet_ = true;
        expectedCurrent_ = code;
    }
    // A Ctrl-click. A select-all first becomes the explicit set of listed rows, so that one row
    // can leave it. The row then flips and becomes the anchor, and later Shift steps give rows the
    // state it now has.
    void Toggle(const String& code) {
        if (all_) selected_ = std::set<String>(listed_.begin(), listed_.end());
        all_ = false;
        if (!selected_.erase(code)) selected_.insert(code);
        anchor_ = code;
        extending_ = true;
        selectSet_ = selected_.count(code) > 0;
        expectedCurrent_ = code;
    }
    // Shift: the rows from the anchor to `target` take the anchor's state; the rows the current
    // record leaves on its way there, outside that range, lose it.
    // With Ctrl held (`toggle`) a new extension gives the rows the opposite of the current row's
    // state as shown (a select-all counts as every row selected).
    void Extend(const String& target, bool toggle) {
        const String current = CurrentCode();
        const int c = Position(current), t = Position(target);
        // Nothing is modelled when the current row or the target is not listed.
        if (c < 0 || t < 0) return;
        // A new extension starts when none is running or when the anchor has left the list.
        const bool starting = !extending_ || Position(anchor_) < 0;
        // A select-all turns into the full explicit set only for a Ctrl extension that is
        // starting. Otherwise it is dropped, and the range below rebuilds the selection.
        if (all_) selected_ = toggle && starting ? std::set<String>(listed_.begin(), listed_.end()) : std::set<String>{};
        all_ = false;
        if (starting) {
            anchor_ = current;
            // A Ctrl extension takes the opposite of the current row's state; a plain one selects.
            selectSet_ = toggle ? selected_.count(current) == 0 : true;
            extending_ = true;
        }
        const int a = Position(anchor_);
        auto set = [&](int i, bool value) {
            if (value)
                selected_.insert(listed_[static_cast<std::size_t>(i)]);
            else
                selected_.erase(listed_[static_cast<std::size_t>(i)]);
        };
        // The rows the current record passes on its way, outside the anchor-to-target range, take
        // the opposite state. E.g. anchor 2, current 6, target 4: rows 6 and 5 lie outside 2..4
        // and are unselected in a selecting extension, and then rows 2 to 4 are selected.
        const int step = t >= c ? 1 : -1;
        for (int i = c; i != t; i += step)
            if (i < std::min(a, t) || i > std::max(a, t)) set(i, !selectSet_);
        for (int i = std::min(a, t); i <= std::max(a, t); ++i) set(i, selectSet_);
        expectedCurrent_ = target;
    }
    // Drops the selection and ends any extension, but keeps anchor_ and selectSet_. Refilled also
    // forgets the anchor and the expected current row.
    void ClearChoice() {
        selected_.clear();
        all_ = false;
        extending_ = false;
    }
    // After the list is refilled (by F5, the tree, a search or an addition) no selection survives,
    // and the current row is whatever the data set reports.
    void Refilled() {
        ClearChoice();
        anchor_.clear();
        expectedCurrent_.clear();
    }

    // ---- Steps ----
    void RowClick(const TStep& step);
    void TitleClick(const TStep& step);
    void KeyMove(const TStep& step);
    void Copy();
    void Delete(const TStep& step);
    void Wheel(const TStep& step);
    void ScrollBar(const TStep& step);
    void TreeClick(const TStep& step);
    void Search(const TStep& step);
    void Resize(const TStep& step);
    void CtrlA();
    void AddPersons(const TStep& step);
    void AddPersonsToDatabase(int count);
};

// The grid's own selection (the one the commands read), as person numbers in the list's order; a
// bookmark of no listed row shows as "<gone>".
std::vector<String> TWorld::GridSelection() const {
    const TDBGridEhSelectionType kind = grid_->SelectionType();
    TBookmarkListEh* rows = grid_->SelectedRowBookmarks();
    // The kind the copy reads and the rows the delete reads must tell the same.
    if (kind == gstAll) return listed_;
    // A kind and a bookmark count that do not match come back as a single marker text. It can
    // never equal the model's list, so Check fails on it.
    if (kind == gstNon && rows->Count() > 0) return {"<rows listed, but no selection kind>"};
    if (kind == gstRecordBookmarks && rows->Count() == 0) return {"<a row selection of no rows>"};
    if (kind == gstRectangle || kind == gstColumns) return {"<cells or columns>"};
    std::vector<String> codes;
    int found = 0;
    // Walks the list in order and keeps each row whose bookmark the grid's list finds, so the
    // result follows the list's order.
    for (std::size_t i = 0; i < listed_.size() && i < bookmarks_.size(); ++i) {
        int index = 0;
        if (rows->Find(bookmarks_[i], index)) {
            codes.push_back(listed_[i]);
            ++found;
        }
    }
    // More grid bookmarks than matched rows means the grid still holds the bookmark of a row that
    // is no longer listed.
    if (found < rows->Count()) codes.push_back("<gone>");
    return codes;
}

// The invariants, after every step.
void TWorld::Check(const String& stepText) {
    // Observes afresh, because the step may have changed the list, the painting and the current
    // record.
    Observe();
    const String current = CurrentCode();
    // The data set's list and the database.
    if (ProgramCount("select count(*) from custom") != dbPersons_)
        Fail("the database holds " + std::to_string(ProgramCount("select count(*) from custom")) + " persons, not " +
             std::to_string(dbPersons_));
    // Checked only when a step set an expected row; steps that scroll, delete or refill clear it.
    if (!expectedCurrent_.empty() && current != expectedCurrent_)
        Fail("the current person is " + current + ", not " + expectedCurrent_);
    // What is painted: consecutive rows of the list, the current one marked, the selected ones shown.
    const int first = painted_.Rows.empty() ? 0 : Position(painted_.Rows.front().Code);
    if (painted_.Rows.size() > listed_.size() || (!painted_.Rows.empty() && first < 0))
        Fail("the grid paints rows the list does not hold: first " + (painted_.Rows.empty() ? "" : painted_.Rows.front().Code));
    int currentRows = 0;
    // Stops at the first failure, so the report names one row.
    for (std::size_t i = 0; i < painted_.Rows.size() && failure_.empty(); ++i) {
        const TPaintedRow& row = painted_.Rows[i];
        const std::size_t at = static_cast<std::size_t>(first) + i;
        if (at >= listed_.size() || listed_[at] != row.Code)
            Fail("painted row " + std::to_string(i + 1) + " shows " + row.Code + ", the list has " +
                 (at < listed_.size() ? listed_[at] : String("nothing")) + " there");
        if (row.Current) {
            ++currentRows;
            if (row.Code != current) Fail("row " + std::to_string(i + 1) + " (" + row.Code + ") is painted current, the data set's current is " + current);
        }
        // A row must show as selected when select-all is on or when its code is in selected_.
        const bool chosen = all_ || selected_.count(row.Code);
        if (row.Selected != chosen)
            Fail("row " + std::to_string(i + 1) + " (" + row.Code + ") is painted " + (row.Selected ? "" : "not ") +
                 "selected; the person " + (chosen ? "chose" : "did not choose") + " it");
        // Away from the current row, the code cell's background equals the grid's colour exactly
        // when the row is not selected. ColorToRGB turns system colours into RGB so the two can be
        // compared.
        if (!row.Current && row.Selected == (ColorToRGB(row.CellBackground) == ColorToRGB(grid_->Color())))
            Fail("row " + std::to_string(i + 1) + " (" + row.Code + "): the cells and the indicator disagree about the selection");
    }
    const int currentPosition = Position(current);
    // The current record's list position must lie within the painted range.
    const bool currentShown = currentPosition >= first && currentPosition < first + static_cast<int>(painted_.Rows.size());
    if (failure_.empty() && !listed_.empty() && currentRows != 1)
        Fail(std::to_string(currentRows) + " rows are painted current");
    if (failure_.empty() && !listed_.empty() && !currentShown) Fail("the current person " + current + " is not shown");
    // An empty list may paint a row only if that row's code cell is empty.
    if (failure_.empty() && listed_.empty() && !painted_.Rows.empty() && !painted_.Rows.front().Code.empty())
        Fail("an empty list paints " + painted_.Rows.front().Code);
    // The selection the commands read is the one painted (rows off the screen too).
    if (failure_.empty()) {
        // The grid's own selection covers rows scrolled out of view too, so it is compared with
        // the whole model and not only with the painted rows.
        const std::vector<String> grid = GridSelection();
        if (grid != SelectedInOrder())
            Fail("the grid's selection is " + Join(grid) + ", the person chose " + Join(SelectedInOrder()));
    }
    // The footer: the sum of the listed incomes (a text that is no number counts as none).
    if (failure_.empty() && painted_.Titles.count(kIncomeTitle)) {
        // Sums through the reader, so rows out of view count too. A text counts only when strtod
        // consumes all of it: 88000.5 adds 88000.5, while an empty or non-numeric text adds
        // nothing.
        double sum = 0;
        for (const auto& row : reader_.Rows(persons_, {"income"})) {
            const String& text = row.at("income");
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            if (!text.empty() && end && *end == 0) sum += value;
        }
        const String footer = painted_.Footers.count(kIncomeTitle) ? painted_.Footers.at(kIncomeTitle) : String();
        // strtod takes the footer's leading number, and a missing footer reads as 0. A difference
        // of 0.005 or less is allowed for rounding.
        const double shown = footer.empty() ? 0 : std::strtod(footer.c_str(), nullptr);
        if (std::fabs(shown - sum) > 0.005) Fail("the income footer shows \"" + footer + "\", the list sums to " + std::to_string(sum));
    }
    // The report carries the step, the first broken invariant and the model's state.
    if (!failure_.empty()) failure_ = "after " + stepText + ": " + failure_ + "\n" + ModelText();
}

// The model's state and the list, for a failure's report.
String TWorld::ModelText() const {
    // One line each for the list and the model: first shown row, current row, choice and anchor.
    // The anchor shows as none outside an extension.
    String text = "list " + Join(listed_) + "\nshown from " +
                  (painted_.Rows.empty() ? String("-") : painted_.Rows.front().Code) + "; current " + CurrentCode() +
                  "; chosen " + (all_ ? String("all") : Join(SelectedInOrder())) + "; anchor " +
                  (extending_ ? anchor_ : String("none")) + (selectSet_ ? " (selects)" : " (unselects)");
    return text;
}

// Picks a painted row by A. The model moves before the click because Extend reads the current
// record as it was before the grid moves it.
void TWorld::RowClick(const TStep& step) {
    if (painted_.Rows.empty()) return;
    const TPaintedRow row = painted_.Rows[static_cast<std::size_t>(Pick(step.A, static_cast<int>(painted_.Rows.size())))];
    const TPoint at = RowPoint(row);
    switch (step.Kind) {
    case TStepKind::Click: ChooseAlone(row.Code); ClickAt(at, false, false); break;
    case TStepKind::CtrlClick: Toggle(row.Code); ClickAt(at, false, true); break;
    case TStepKind::ShiftClick:
        // A Shift click on the current row is modelled as a plain choice of that row alone.
        if (row.Code == CurrentCode())
            ChooseAlone(row.Code);
        else
            Extend(row.Code, false);
        ClickAt(at, true, false);
        break;
    case TStepKind::DoubleClick: {
        ChooseAlone(row.Code);
        String shownCode;
        // B picks how the dialog closes: its Cancel button, Alt+Q posted as a system key-down and
        // system char with the context bit (bit 29) set, or Esc.
        const int closer = Pick(step.B, 3);
        {
            // The callback gets the dialog while it is open and records the code it shows, so the
            // dialog can be checked against the clicked row.
            TModalAnswer<TFrm_AddCust> answer([&](TFrm_AddCust* dialog) {
                DrainMessages();
                shownCode = dialog->Edit_Code->Text();
                if (closer == 0)
                    SendMessageW(dialog->Btn_Cancel->Handle(), BM_CLICK, 0, 0);
                else if (closer == 1) {
                    HWND focus = GetFocus();
                    PostMessageW(focus, WM_SYSKEYDOWN, 'Q', 1 | (1 << 29));
                    PostMessageW(focus, WM_SYSCHAR, L'q', 1 | (1 << 29));
                    Application->ProcessMessages();
                } else {
                    PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
                    Application->ProcessMessages();
                }
            });
            // The double click is sent as down, up, double-click, up, the order Windows delivers
            // for a double click.
            Mouse(WM_LBUTTONDOWN, MK_LBUTTON, at);
            Mouse(WM_LBUTTONUP, 0, at);
            Mouse(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
            Mouse(WM_LBUTTONUP, 0, at);
            if (!answer.Seen()) Fail("the double click opened no person dialog");
        }
        if (failure_.empty() && shownCode != row.Code)
            Fail("the double click on " + row.Code + " opened the dialog on " + shownCode);
        // Focus goes back to the grid, so the next keys reach it.
        grid_->SetFocus();
        Application->ProcessMessages();
        break;
    }
    default: break;
    }
}

// Picks a title by A in caption order, not screen order; an odd B holds Ctrl. A title click must
// leave the current person as it was, so that person becomes the expected one.
void TWorld::TitleClick(const TStep& step) {
    if (painted_.Titles.empty()) return;
    auto title = painted_.Titles.begin();
    std::advance(title, Pick(step.A, static_cast<int>(painted_.Titles.size())));
    const TRect cell = title->second;
    const TPoint at = Point((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    if (persons_->Active() && !persons_->IsEmpty()) expectedCurrent_ = CurrentCode();
    ClickAt(at, false, step.B % 2 == 1);
}

// Models the key before posting it. A plain move clears the choice and predicts the current row; a
// Shift move extends to the predicted target.
void TWorld::KeyMove(const TStep& step) {
    const TKeyMove& move = kKeys[Pick(step.A, kKeyCount)];
    const bool shift = step.B % 2 == 1;
    const int c = Position(CurrentCode());
    const int n = static_cast<int>(listed_.size());
    // The choice is cleared only while the query is active, even when the list is empty.
    if (!shift && persons_->Active()) ClearChoice();  // a plain move clears the selection, also of an empty list
    if (c >= 0) {
        int t = c;
        // A page is the count of wholly visible rows, at least 1; e.g. current 10 with 12 full
        // rows makes PageDown predict 22, clamped to the last row.
        const int page = std::max(1, painted_.FullRows());
        switch (move.Key) {
        case VK_UP: t = c - 1; break;
        case VK_DOWN: t = c + 1; break;
        case VK_PRIOR: t = c - page; break;
        case VK_NEXT: t = c + page; break;
        case VK_HOME: t = 0; break;
        case VK_END: t = n - 1; break;
        default: break;
        }
        t = std::clamp(t, 0, n - 1);
        if (!shift) {
            expectedCurrent_ = listed_[static_cast<std::size_t>(t)];
        } else {
            // Also where the current record cannot move: the rows between the anchor and it.
            Extend(listed_[static_cast<std::size_t>(t)], move.Ctrl);
        }
    }
    PostKey(move.Key, shift, move.Ctrl);
}

// Puts a known text on the clipboard first, so a Ctrl+C that copies nothing shows as the clipboard
// left unchanged.
void TWorld::Copy() {
    HWND owner = grid_->Handle();
    const String sentinel = "nothing copied";
    if (OpenClipboard(owner)) {
        EmptyClipboard();
        const std::wstring wide = L"nothing copied";
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
        std::memcpy(GlobalLock(block), wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(block);
        SetClipboardData(CF_UNICODETEXT, block);
        CloseClipboard();
    }
    const std::vector<String> expected = SelectedInOrder();
    const bool anything = all_ || !expected.empty();
    PostKey('C', false, true);
    const String text = gridwin::ClipboardUnicodeText(owner);
    if (!anything) {
        if (text != sentinel) Fail("a copy with nothing selected changed the clipboard to: " + text.substr(0, 80));
        return;
    }
    // The copy is read as tab-separated lines: the titles first, then one line per copied row,
    // then one line per footer row, which the loop leaves out.
    const std::vector<String> lines = Split(text, "\r\n");
    if (lines.empty()) return Fail("the copy put nothing on the clipboard");
    const std::vector<String> titles = Split(lines[0], "\t");
    const auto column = std::find(titles.begin(), titles.end(), String(kCodeTitle));
    if (column == titles.end()) return Fail("the copy has no number column: " + lines[0]);
    std::vector<String> codes;
    const std::size_t footers = static_cast<std::size_t>(grid_->FooterRowCount());
    for (std::size_t i = 1; i + footers < lines.size(); ++i) {
        const std::vector<String> cells = Split(lines[i], "\t");
        // A line with too few cells yields "?", which cannot match a person code.
        const std::size_t index = static_cast<std::size_t>(column - titles.begin());
        codes.push_back(index < cells.size() ? cells[index] : String("?"));
    }
    if (codes != expected) Fail("the copy holds " + Join(codes) + ", the rows shown selected are " + Join(expected));
}

// An odd B answers Yes. With no selection, the current person is the one deleted. Counts of the
// chosen persons' linked rows and of the whole database are taken before the key, so a Yes must
// remove exactly those rows from every table.
void TWorld::Delete(const TStep& step) {
    const bool yes = step.B % 2 == 1;
    std::vector<String> chosen = SelectedInOrder();
    const bool wasSelection = all_ || !chosen.empty();
    if (!wasSelection && !CurrentCode().empty()) chosen = {CurrentCode()};
    const TLinked theirs = Linked(&chosen);
    const TLinked before = Linked(nullptr);
    app_.Boxes.clear();
    // The box answer is set only for this key and is put back to OK afterwards.
    app_.SetAnswer(yes ? IDYES : IDNO);
    PostKey(VK_DELETE, false, false);
    app_.SetAnswer(IDOK);
    const std::vector<String> boxes = app_.TakeTexts();
    // An empty list must show no box; otherwise exactly the one confirmation question must appear.
    const std::vector<String> question = listed_.empty() ? std::vector<String>{} : std::vector<String>{"确定要删除个人记录吗！"};
    if (boxes != question) return Fail("the delete showed " + Join(boxes));
    if (!yes || listed_.empty()) {
        if (!(Linked(nullptr) == before)) Fail("a delete answered No changed the database");
        if (!listed_.empty() && !CurrentCode().empty()) expectedCurrent_ = CurrentCode();
        return;
    }
    const TLinked after = Linked(nullptr);
    const TLinked left = Linked(&chosen);
    // No linked row of a chosen person may remain.
    if (!(left == TLinked{})) Fail("the chosen persons " + Join(chosen) + " keep " + LinkedText(left));
    const TLinked expected{before.persons - theirs.persons, before.contacts - theirs.contacts,
                           before.activities - theirs.activities, before.bills - theirs.bills, before.lines - theirs.lines};
    if (!(after == expected))
        Fail("the delete of " + Join(chosen) + " left " + LinkedText(after) + ", expected " + LinkedText(expected));
    // dbPersons_ follows the counted persons, so the next Check's database count agrees.
    dbPersons_ -= theirs.persons;
    if (wasSelection) ClearChoice();
    expectedCurrent_.clear();
}

// A gives the direction and B one or two notches. The point is in screen coordinates, as
// WM_MOUSEWHEEL expects. The current record may move, so it is no longer predicted.
void TWorld::Wheel(const TStep& step) {
    if (painted_.Rows.empty()) return;
    const TPoint at = grid_->ClientToScreen(RowPoint(painted_.Rows.front()));
    const int delta = (step.A % 2 == 0 ? -1 : 1) * WHEEL_DELTA * (1 + Pick(step.B, 2));
    SendMessageW(grid_->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), PointToLParam(at.X, at.Y));
    Application->ProcessMessages();
    expectedCurrent_.clear();
}

void TWorld::ScrollBar(const TStep& step) {
    const WORD codes[] = {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBTRACK, SB_TOP, SB_BOTTOM};
    const WORD code = codes[Pick(step.A, static_cast<int>(std::size(codes)))];
    if (code == SB_THUMBTRACK) {
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL};
        GetScrollInfo(grid_->Handle(), SB_VERT, &info);
        // For thumb tracking, B picks a position within the bar's range; e.g. range 0 to 29 and B
        // 40 give 10. Both the track and the final position are sent.
        const int span = std::max(1, info.nMax - info.nMin + 1);
        const int position = info.nMin + Pick(step.B, span);
        SendMessageW(grid_->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, position), 0);
        SendMessageW(grid_->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), 0);
    } else {
        SendMessageW(grid_->Handle(), WM_VSCROLL, MAKEWPARAM(code, 0), 0);
    }
    // Every scroll ends with SB_ENDSCROLL, as a real scroll bar sends.
    SendMessageW(grid_->Handle(), WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    Application->ProcessMessages();
    expectedCurrent_.clear();
}

void TWorld::TreeClick(const TStep& step) {
    TTreeView* tree = Frm_Custom->TreeView1;
    const int count = tree->Items()->Count();
    if (count == 0) return;
    TTreeNode* node = tree->Items()->Item(Pick(step.A, count));
    // The tree's own press waits for the real mouse (drag detection): the click is its handler.
    node->SetSelected(true);
    Frm_Custom->TreeView1Click(tree);
    Application->ProcessMessages();
    // The handler refills the list, so the model resets.
    Refilled();
    grid_->SetFocus();
    Application->ProcessMessages();
}

// Picks the name column in the search combo and calls its change handler directly. A then chooses
// the search key.
void TWorld::Search(const TStep& step) {
    TComboBox* combo = Frm_Custom->Combo_Type;
    const int index = combo->Items()->IndexOf(kNameTitle);
    if (index < 0) return Fail("the search offers no name column");
    combo->SetItemIndex(index);
    Frm_Custom->Combo_TypeChange(combo);
    String key;
    switch (Pick(step.A, 3)) {
    case 0: key = "无此人"; break;  // nobody
    case 1: {  // one person by a whole name
        if (listed_.empty()) break;
        const auto names = reader_.Rows(persons_, {"Company"});
        // Case 1 takes the Company of a listed row picked by B. With an empty list the key stays
        // empty.
        key = names[static_cast<std::size_t>(Pick(step.B, static_cast<int>(names.size())))].at("Company");
        break;
    }
    default: key = "行人"; break;  // the added persons
    }
    Frm_Custom->Edit_Key->SetText(key);
    SendMessageW(Frm_Custom->Btn_S_Cust->Handle(), BM_CLICK, 0, 0);
    Application->ProcessMessages();
    // Any message box during a search counts as a failure.
    for (const String& box : app_.TakeTexts()) Fail("the search showed " + box);
    Refilled();
    grid_->SetFocus();
    Application->ProcessMessages();
}

// Drags the picked title's right border by a multiple of 12 pixels, from -36 to 36, through a
// midway move.
void TWorld::Resize(const TStep& step) {
    if (painted_.Titles.empty()) return;
    auto title = painted_.Titles.begin();
    std::advance(title, Pick(step.A, static_cast<int>(painted_.Titles.size())));
    const int border = title->second.Right + 1;
    const int y = (title->second.Top + title->second.Bottom) / 2;
    const int delta = (Pick(step.B, 7) - 3) * 12;
    // Resizing a column must leave the current person where it was.
    if (!expectedCurrent_.empty() || (persons_->Active() && !persons_->IsEmpty())) expectedCurrent_ = CurrentCode();
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, Point(border, y));
    Mouse(WM_MOUSEMOVE, MK_LBUTTON, Point(border + delta / 2, y));
    Mouse(WM_MOUSEMOVE, MK_LBUTTON, Point(border + delta, y));
    Mouse(WM_LBUTTONUP, 0, Point(border + delta, y));
    Application->ProcessMessages();
}

void TWorld::CtrlA() {
    // Ctrl+A is the add command's short-cut (the window's actions see it first): the person dialog
    // opens and is closed with Esc; nothing is chosen or changed.
    bool seen = false;
    {
        TModalAnswer<TFrm_AddCust> answer([&](TFrm_AddCust*) {
            seen = true;
            DrainMessages();
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
            Application->ProcessMessages();
        });
        // The current person is fixed before the key is posted, because the dialog must leave it
        // as it was.
        if (persons_->Active() && !persons_->IsEmpty()) expectedCurrent_ = CurrentCode();
        PostKey('A', false, true);
    }
    if (!seen) Fail("Ctrl+A opened no person dialog");
    grid_->SetFocus();
    Application->ProcessMessages();
}

// Writes count persons in one transaction, taking codes from nextCode_. The code decides the
// category, the income, code % 3 contact and activity rows each, and (code / 3) % 3 bills, with
// bill b getting b + 1 lines. E.g. code 1004 gets 2 contacts, 2 activities and one bill with one
// line.
void TWorld::AddPersonsToDatabase(int count) {
    static const char* const kCategories[] = {"0101", "0102", "02", "0201", "03", "030101", "04", "05", "0502"};
    // The incomes mix numbers with an empty text and a non-numeric text, which Check's footer sum
    // counts as none.
    static const char* const kIncomes[] = {"52000", "", "88000.5", "面议", "120000", "7300"};
    Frm_Data->ADOConnection1->BeginTrans();
    for (int i = 0; i < count; ++i) {
        const int code = nextCode_++;
        const String c = std::to_string(code);
        Exec("insert into custom (CustCode, Company, Category, income, F_User) values (" + c + ", '行人" + c + "', '" +
             kCategories[code % std::size(kCategories)] + "', '" + kIncomes[code % std::size(kIncomes)] + "', 'Admin')");
        for (int k = 0; k < code % 3; ++k) {
            Exec("insert into contact (CustCode, ContactName, F_User) values (" + c + ", '联系" + c + "', 'Admin')");
            Exec("insert into T_Schedule (CustCode, Subject, F_User) values ('" + c + "', '拜访', 'Admin')");
        }
        for (int b = 0; b < (code / 3) % 3; ++b) {
            const String bill = "W" + c + "-" + std::to_string(b);
            Exec("insert into T_Bill (BillCode, CustCode, Amount, F_User) values ('" + bill + "', " + c + ", 10, 'Admin')");
            for (int l = 0; l < 1 + b; ++l)
                Exec("insert into T_BillDetail (BillCode, GoodsCode, Number) values ('" + bill + "', 'G" + std::to_string(l) + "', 1)");
        }
    }
    Frm_Data->ADOConnection1->CommitTrans();
    // dbPersons_ is read back from the database rather than added up.
    dbPersons_ = ProgramCount("select count(*) from custom");
}

void TWorld::AddPersons(const TStep& step) {
    // Adds 5 to 34 persons, then presses F5 so the list shows them.
    AddPersonsToDatabase(5 + Pick(step.A, 30));
    PostKey(VK_F5, false, false);
    Refilled();
}

// Observes only when the last check left no valid view, then makes the step's model move and
// input. Any exception or message box fails the step, and Check runs only when the step itself
// passed.
String TWorld::Run(const TStep& step) {
    failure_.clear();
    const auto t0 = std::chrono::steady_clock::now();
    if (!observed_) Observe();  // else the last check's view, which nothing changed since
    observed_ = false;
    const auto t1 = std::chrono::steady_clock::now();
    try {
        switch (step.Kind) {
        case TStepKind::Click:
        case TStepKind::CtrlClick:
        case TStepKind::ShiftClick:
        case TStepKind::DoubleClick: RowClick(step); break;
        case TStepKind::Title: TitleClick(step); break;
        case TStepKind::Key: KeyMove(step); break;
        case TStepKind::TopLeft: {
            // The top-left cell toggles select-all: any choice is cleared, and with none,
            // everything is selected.
            if (all_ || !selected_.empty()) {
                ClearChoice();
            } else {
                all_ = true;
                extending_ = false;  // a new selection: a Shift move starts its own extension
            }
            if (persons_->Active() && !persons_->IsEmpty()) expectedCurrent_ = CurrentCode();
            // Clicks the middle of the indicator's width at y 8, using a width of 8 when no
            // indicator was read.
            const int right = painted_.IndicatorRight > 0 ? painted_.IndicatorRight : 8;
            ClickAt(Point(right / 2, 8), false, false);
            break;
        }
        case TStepKind::Copy: Copy(); break;
        case TStepKind::Delete: Delete(step); break;
        case TStepKind::F5:
            PostKey(VK_F5, false, false);
            Refilled();
            break;
        case TStepKind::Wheel: Wheel(step); break;
        case TStepKind::ScrollBar: ScrollBar(step); break;
        case TStepKind::Tree: TreeClick(step); break;
        case TStepKind::Search: Search(step); break;
        case TStepKind::Resize: Resize(step); break;
        case TStepKind::CtrlA: CtrlA(); break;
        case TStepKind::AddPersons: AddPersons(step); break;
        }
    } catch (const std::exception& e) {
        Fail(String("raised: ") + e.what());
    }
    // Message boxes left over from the step are added to the failure text.
    for (const String& box : app_.TakeTexts()) {
        if (!failure_.empty()) failure_ += "; ";
        failure_ += "a message box: " + box;
    }
    const String text = StepText(step);
    if (!failure_.empty()) return "after " + text + ": " + failure_;
    const auto t2 = std::chrono::steady_clock::now();
    Check(text);
    observed_ = failure_.empty();
    const auto t3 = std::chrono::steady_clock::now();
    // An environment variable turns on per-step timing of the observe, step and check phases.
    if (std::getenv("VESTREL_WALK_TIMING"))
        std::printf("%-16s observe %4lld step %4lld check %4lld ms\n", text.c_str(),
                    (long long)std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count(),
                    (long long)std::chrono::duration_cast<std::chrono::milliseconds>(t2 - t1).count(),
                    (long long)std::chrono::duration_cast<std::chrono::milliseconds>(t3 - t2).count());
    return failure_;
}

// ---- Roads --------------------------------------------------------------------------------------------------------

TStep RandomStep(std::mt19937& random, int databasePersons) {
    // Weights: the clicks and keys of the issue most, the list-changing steps least.
    struct TWeight {
        TStepKind kind;
        int weight;
    } const weights[] = {{TStepKind::Click, 12}, {TStepKind::CtrlClick, 12}, {TStepKind::ShiftClick, 10},
                         {TStepKind::DoubleClick, 2}, {TStepKind::Title, 9},  {TStepKind::Key, 14},
                         {TStepKind::TopLeft, 4},     {TStepKind::Copy, 6},  {TStepKind::Delete, 5},
                         {TStepKind::F5, 2},          {TStepKind::Wheel, 4}, {TStepKind::ScrollBar, 4},
                         {TStepKind::Tree, 3},        {TStepKind::Search, 2}, {TStepKind::Resize, 2},
                         {TStepKind::CtrlA, 1}};
    // While the database holds fewer than 25 persons, only additions are drawn.
    if (databasePersons < 25) return TStep{TStepKind::AddPersons, static_cast<int>(random() % 64), 0};
    int total = 0;
    for (const auto& w : weights) total += w.weight;
    // The draw lies below the weight total, 92, and is walked down the table; e.g. a draw of 30
    // passes Click (12) and CtrlClick (12), leaving 6, which is below ShiftClick's 10.
    int pick = static_cast<int>(random() % static_cast<unsigned>(total));
    TStepKind kind = TStepKind::Click;
    for (const auto& w : weights) {
        if (pick < w.weight) {
            kind = w.kind;
            break;
        }
        pick -= w.weight;
    }
    // A and B are drawn in 0..63; each step reduces them with Pick or by parity.
    return TStep{kind, static_cast<int>(random() % 64), static_cast<int>(random() % 64)};
}

// The shortest road that still fails, by dropping steps: halves, then quarters ... then single steps.
std::vector<TStep> Shrink(TScopedApplication& app, std::vector<TStep> road) {
    // Each cut that still fails replaces the road, and the same start is tried again; a cut that
    // passes moves start on. Every try replays the road in a fresh world, and a cut that would
    // empty the road is never taken. E.g. for 8 steps the chunks are 4, 2, then 1.
    for (std::size_t chunk = road.size() / 2; chunk >= 1; chunk /= 2) {
        for (std::size_t start = 0; start + chunk <= road.size();) {
            std::vector<TStep> shorter(road.begin(), road.begin() + static_cast<std::ptrdiff_t>(start));
            shorter.insert(shorter.end(), road.begin() + static_cast<std::ptrdiff_t>(start + chunk), road.end());
            if (!shorter.empty() && !RunRoad(app, shorter).empty())
                road = shorter;
            else
                start += chunk;
        }
        if (chunk == 1) break;
    }
    return road;
}

}  // namespace

// Gives code outside this file access to Shrink.
std::vector<TStep> ShrinkRoad(TScopedApplication& app, std::vector<TStep> road) { return Shrink(app, std::move(road)); }

// Empty text gives no pieces. Otherwise it gives the pieces between separators, empty ones kept;
// e.g. "a\t\tb" split on a tab gives a, an empty piece, and b.
std::vector<String> Split(const String& text, const String& separator) {
    std::vector<String> pieces;
    if (text.empty()) return pieces;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != String::npos; from = at + separator.size())
        pieces.push_back(text.substr(from, at - from));
    pieces.push_back(text.substr(from));
    return pieces;
}

// The text form ParseRoad reads back: the step's name, then A and B.
String StepText(const TStep& step) {
    return String(kKindNames[static_cast<int>(step.Kind)]) + " " + std::to_string(step.A) + " " + std::to_string(step.B);
}

// Reads steps separated by ';' or new lines, each a name from kKindNames followed by two numbers.
// Blank lines are skipped, an unknown name throws, and missing numbers raise no error.
std::vector<TStep> ParseRoad(const String& text) {
    std::vector<TStep> road;
    String normalised = text;
    std::replace(normalised.begin(), normalised.end(), ';', '\n');
    std::istringstream lines(normalised);
    String line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        String name;
        TStep step{TStepKind::Click};
        if (!(words >> name)) continue;
        const auto at = std::find_if(std::begin(kKindNames), std::end(kKindNames), [&](const char* n) { return name == n; });
        if (at == std::end(kKindNames)) throw std::runtime_error("no step " + name);
        step.Kind = static_cast<TStepKind>(at - std::begin(kKindNames));
        words >> step.A >> step.B;
        road.push_back(step);
    }
    return road;
}

// Each step on its own line ending in ';', so the text can be pasted back into ParseRoad.
String RoadText(const std::vector<TStep>& road) {
    String text;
    for (const TStep& step : road) text += StepText(step) + ";\n";
    return text;
}

void RegisterClasses() {
    StartWindowTests();
    RegisterDataModuleClasses();
    RegisterMainClasses();
    RegisterLoginClasses();
    RegisterDBGridEhClasses();
    RegisterCustomClasses();
    RegisterAddCustClasses();
}

// Replays a road in a fresh world over its own scratch folder and stops at the first failure. The
// inner block destroys the world before the folder.
String RunRoad(TScopedApplication& app, const std::vector<TStep>& road) {
    TScratchProgramFolder folder("person-walk");
    String failure;
    {
        TWorld world(app);
        for (const TStep& step : road) {
            failure = world.Run(step);
            if (!failure.empty()) break;
        }
    }
    return failure;
}

// Draws steps from a generator seeded with seed. Roads are 1000 steps long unless an environment
// variable sets a positive length, and each road runs in a new world. The first failure ends the
// run, and its road is optionally shrunk and then replayed.
TOutcome RunSeed(TScopedApplication& app, unsigned seed, int steps) {
    TOutcome outcome;
    std::mt19937 random(seed);
    // Roads of a thousand steps, each in a fresh world.
    const char* length = std::getenv("VESTREL_WALK_ROAD_LENGTH");
    const int roadLength = length && std::atoi(length) > 0 ? std::atoi(length) : 1000;
    const bool progress = std::getenv("VESTREL_WALK_PROGRESS") != nullptr;
    while (outcome.StepsRun < steps) {
        std::vector<TStep> road;
        TScratchProgramFolder folder("person-walk");
        String failure;
        {
            TWorld world(app);
            for (int i = 0; i < roadLength && outcome.StepsRun < steps; ++i) {
                road.push_back(RandomStep(random, world.DatabasePersons()));
                failure = world.Run(road.back());
                ++outcome.StepsRun;
                if (progress && outcome.StepsRun % 1000 == 0) {
                    std::printf("seed %u: %d steps\n", seed, outcome.StepsRun);
                    std::fflush(stdout);
                }
                if (!failure.empty()) break;
            }
        }
        if (!failure.empty()) {
            outcome.Failure = failure;
            // Shrinking runs only when an environment variable asks for it, since each try replays
            // a whole world.
            const std::vector<TStep> shrunk = std::getenv("VESTREL_WALK_SHRINK") ? Shrink(app, road) : road;
            outcome.Road = RoadText(shrunk);
            // When the replay fails again its text replaces the first one; when it passes, the
            // first failure text stays.
            const String again = RunRoad(app, shrunk);
            if (!again.empty()) outcome.Failure = again;
            return outcome;
        }
    }
    return outcome;
}

}  // namespace PersonGridWalk

// The drop-down windows of the edit tools: the pop-up list box (whole rows, typed search, hot
// tracking, placement on the monitor with its grip) and the calendar drop-down (opening, closing
// with and without accepting).
#include "ToolCtrlsEhControls.h"
#include "TestControls.h"

#include "ImgList.h"

#include <commctrl.h>
#include <gtest/gtest.h>

namespace {

class GridPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartWindowTests();
        ToolCtrlsEhInitialization();
        form = new TForm(nullptr, CreateNew);
        form->AfterConstruction();
        form->SetBounds(100, 100, 300, 200);
        form->HandleNeeded();
    }
    void TearDown() override {
        form->Free();
        ToolCtrlsEhFinalization();
    }
    TForm* form = nullptr;
};

TEST_F(GridPopupTest, ListBoxOpensAsATopmostPopupWithWholeRows) {
    auto* list = New<TPopupListboxEh>(form);
    list->SetParentWindow(form->Handle());
    for (const char* item : {"apple", "Banana", "bandana", "cherry", "damson", "elder"}) list->Items()->Add(item);
    list->SetItemHeight(16);
    list->SetRows(3);
    EXPECT_EQ(list->Height(), 3 * 16 + list->BorderHeight());
    list->SetBounds(0, 0, 120, 3 * 16 + list->BorderHeight() + 10);  // between two multiples
    EXPECT_EQ(list->Height(), 3 * 16 + list->BorderHeight());
    EXPECT_EQ(list->Rows(), 3);
    list->SetBounds(0, 0, 120, 3);
    EXPECT_EQ(list->Rows(), 1);
    list->SetRows(4);

    list->Show();
    HWND h = list->Handle();
    EXPECT_TRUE(IsWindowVisible(h));
    const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(h, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CHILD);
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetWindow(h, GW_OWNER), form->Handle());
    EXPECT_EQ(SendMessageW(h, LB_GETCOUNT, 0, 0), 6);
    ASSERT_NE(list->SizeGrip(), nullptr);
    EXPECT_EQ(list->SizeGrip()->Corner(), gcBottomRight);

    list->Hide();
    DrainMessages();
    EXPECT_FALSE(IsWindowVisible(h));
}

// With an image list, a selected row's image is blended with the highlight colour; an unselected
// row's image is drawn as it is.
TEST_F(GridPopupTest, ASelectedRowsImageIsBlendedWithTheHighlight) {
    struct TOpenList : TPopupListboxEh {
        using TPopupListboxEh::TPopupListboxEh;
        using TPopupListboxEh::DrawItem;
    };
    auto* images = New<TImageList>(form);
    images->SetWidth(16);
    images->SetHeight(16);
    TBitmap picture;
    picture.SetSize(16, 16);
    picture.Canvas()->Brush()->SetColor(clBlue);
    picture.Canvas()->FillRect(Rect(0, 0, 16, 16));
    ASSERT_EQ(images->Add(&picture, nullptr), 0);
    auto* list = New<TOpenList>(form);
    list->SetParentWindow(form->Handle());
    list->Items()->Add("row");
    list->SetImages(images);
    list->HandleNeeded();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 20);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto bluePixels = [&](bool selected) {
        list->DrawItem(0, TRect{0, 0, 100, 20}, selected, dc);
        int blue = 0;
        for (int y = 2; y < 18; ++y)
            for (int x = 2; x < 18; ++x) blue += GetPixel(dc, x, y) == RGB(0, 0, 255);
        return blue;
    };
    EXPECT_EQ(bluePixels(false), 16 * 16);
    // Blended half and half (Wine dithers: every other pixel).
    EXPECT_LE(bluePixels(true), 16 * 16 / 2) << "the selected row's image is blended";
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(GridPopupTest, TypingSelectsAndPausesStartAgain) {
    auto* list = New<TPopupListboxEh>(form);
    list->SetParentWindow(form->Handle());
    for (const char* item : {"apple", "Banana", "bandana", "cherry"}) list->Items()->Add(item);
    std::uint32_t tick = 10000;
    list->TickCount = [&] { return tick; };
    list->Show();
    auto type = [&](wchar_t ch, std::uint32_t at) {
        tick = at;
        SendMessageW(list->Handle(), WM_CHAR, ch, 0);  // the window is made again for virtual rows
    };
    type(L'b', 10000);
    EXPECT_EQ(list->ItemIndex(), 1);
    type(L'a', 10300);
    type(L'n', 10600);
    type(L'd', 10900);
    EXPECT_EQ(list->SearchText(), "band");
    EXPECT_EQ(list->ItemIndex(), 2);
    type(L'c', 13000);  // more than 2 s later: a new search
    EXPECT_EQ(list->SearchText(), "c");
    EXPECT_EQ(list->ItemIndex(), 3);
    type(VK_ESCAPE, 13100);
    EXPECT_EQ(list->SearchText(), "");

    // Virtual rows from an external list are searched too.
    TStringList external;
    for (const char* item : {"zeta", "Zulu", "alpha"}) external.Add(item);
    list->SetExternalItems(&external);
    EXPECT_EQ(SendMessageW(list->Handle(), LB_GETCOUNT, 0, 0), 3);
    type(L'a', 20000);
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_EQ(list->ItemText(2), "alpha");
    list->SetExternalItems(nullptr);
}

TEST_F(GridPopupTest, HotTrackingFollowsTheMouse) {
    auto* list = New<TPopupListboxEh>(form);
    list->SetParentWindow(form->Handle());
    for (const char* item : {"one", "two", "three", "four"}) list->Items()->Add(item);
    list->SetItemHeight(16);
    list->Show();
    HWND h = list->Handle();
    SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(10, 16 * 2 + 5));
    EXPECT_EQ(list->ItemIndex(), 2);
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 5));  // with a button held: nothing
    EXPECT_EQ(list->ItemIndex(), 2);
}

TEST_F(GridPopupTest, PlacedAboveAnEditAtTheBottomOfTheWorkArea) {
    auto* list = New<TPopupListboxEh>(form);
    list->SetParentWindow(form->Handle());
    list->SetItemHeight(16);
    list->SetRows(5);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const TRect edit{work.left + 50, work.bottom - 30, work.left + 200, work.bottom - 10};
    TPoint pos;
    PlaceDropDownWindowAtRect(edit, list, daLeft, pos);
    EXPECT_EQ(pos.X, edit.Left);
    EXPECT_EQ(pos.Y, edit.Top - list->Height());
    EXPECT_EQ(list->SizeGrip()->Corner(), gcTopRight);
    // Right-aligned near the right edge: the grip goes left.
    const TRect right{work.right - 60, work.top + 10, work.right - 10, work.top + 30};
    PlaceDropDownWindowAtRect(right, list, daRight, pos);
    EXPECT_EQ(pos.Y, right.Bottom);
    EXPECT_EQ(pos.X, right.Right - list->Width());
    EXPECT_EQ(list->SizeGrip()->Corner(), gcBottomLeft);
}

TEST_F(GridPopupTest, ShortenedAboveItsEditItSitsOnTheEdit) {
    auto* list = New<TPopupListboxEh>(form);
    list->SetParentWindow(form->Handle());
    list->SetItemHeight(16);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Taller than the room on either side; more room above, and not a whole number of rows there.
    list->SetRows(((work.bottom - work.top) / 16) + 4);
    const int above = ((work.bottom - work.top) * 2 / 3) / 16 * 16 + 7;
    const TRect edit{work.left + 50, work.top + above, work.left + 200, work.top + above + 20};
    TPoint pos;
    PlaceDropDownWindowAtRect(edit, list, daLeft, pos);
    EXPECT_LE(list->Height(), above);
    EXPECT_EQ((list->Height() - list->BorderHeight()) % 16, 0);
    EXPECT_EQ(pos.Y + list->Height(), edit.Top);  // no gap between the list and its edit
    EXPECT_GE(pos.Y, work.top);
}

TEST_F(GridPopupTest, GripStopsSizingWhenTheCaptureIsLost) {
    auto* list = New<TPopupListboxEh>(form);
    list->SetParentWindow(form->Handle());
    for (int i = 0; i < 20; ++i) list->Items()->Add("item " + std::to_string(i));
    list->SetItemHeight(16);
    list->SetBounds(100, 100, 120, 5 * 16 + list->BorderHeight());
    list->Show();
    TSizeGripEh* grip = list->SizeGrip();
    ASSERT_NE(grip, nullptr);
    const int width = list->Width(), height = list->Height();
    struct Case {
        const char* name;
        UINT lost;         // what ends the press before the mouse moves (0: nothing)
        WPARAM moveKeys;   // the buttons the move reports
        bool sized;
    };
    const Case cases[] = {
        {"held", 0, MK_LBUTTON, true},
        {"cancel mode", WM_CANCELMODE, MK_LBUTTON, false},
        {"capture taken", WM_CAPTURECHANGED, MK_LBUTTON, false},
        {"released elsewhere", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->SetBounds(100, 100, width, height);
        SetCursorPos(grip->ClientToScreen(TPoint{2, 2}).X, grip->ClientToScreen(TPoint{2, 2}).Y);
        SendMessageW(grip->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        if (c.lost == WM_CAPTURECHANGED)
            SendMessageW(grip->Handle(), WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(form->Handle()));
        else if (c.lost)
            SendMessageW(grip->Handle(), c.lost, 0, 0);
        const TPoint to = grip->ClientToScreen(TPoint{42, 2 + 3 * 16});
        SetCursorPos(to.X, to.Y);
        SendMessageW(grip->Handle(), WM_MOUSEMOVE, c.moveKeys, MAKELPARAM(42, 2 + 3 * 16));
        EXPECT_EQ(list->Width() != width || list->Height() != height, c.sized);
        SendMessageW(grip->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(42, 2 + 3 * 16));
        // Hovering later never sizes.
        const int w = list->Width(), h = list->Height();
        SendMessageW(grip->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));
        EXPECT_EQ(list->Width(), w);
        EXPECT_EQ(list->Height(), h);
    }
}

// A list above its edit is sized by its top grip: whole rows, its bottom stays on the edit.
TEST_F(GridPopupTest, ATopGripDragKeepsTheBottomEdgeOnTheEdit) {
    auto* list = New<TPopupListboxEh>(form);
    list->SetParentWindow(form->Handle());
    for (int i = 0; i < 20; ++i) list->Items()->Add("item " + std::to_string(i));
    list->SetItemHeight(16);
    list->SetBounds(100, 300, 120, 5 * 16 + list->BorderHeight());
    list->Show();
    SendMessageW(list->Handle(), WM_USER + 100, 2, 0);  // placed above its edit
    TSizeGripEh* grip = list->SizeGrip();
    ASSERT_EQ(grip->Corner(), gcTopRight);
    const int bottom = list->Top() + list->Height();
    for (const int dy : {-40, 23, -7}) {  // 2.5 rows up, 1.4 down, less than half a row up
        SCOPED_TRACE(dy);
        const TPoint from = grip->ClientToScreen(TPoint{2, 2});
        SetCursorPos(from.X, from.Y);
        SendMessageW(grip->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SetCursorPos(from.X, from.Y + dy);
        SendMessageW(grip->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, 2 + dy));
        SendMessageW(grip->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2 + dy));
        EXPECT_EQ((list->Height() - list->BorderHeight()) % 16, 0);
        EXPECT_EQ(list->Top() + list->Height(), bottom);
    }
    EXPECT_EQ(list->Height(), 5 * 16 + list->BorderHeight());  // 5 + 2.5 = 7 rows, 7 - 1.4 = 5, 5 + 0.4 = 5
}

TEST_F(GridPopupTest, RecentlyUsedBoxHasItsOwnBarAndItsGripCoversNoRow) {
    auto* box = New<TMRUListboxEh>(form);
    box->SetParentWindow(form->Handle());
    box->SetItemHeight(16);
    for (int i = 0; i < 12; ++i) box->Items()->Add("entry " + std::to_string(i));
    box->SetBounds(100, 100, 150, 5 * 16 + box->BorderHeight());
    box->Show();
    DrainMessages();
    HWND h = box->Handle();
    EXPECT_FALSE(GetWindowLongPtrW(h, GWL_STYLE) & WS_VSCROLL);  // not the list box's own bar
    ASSERT_TRUE(box->ScrollBarShown());
    TWinControl* bar = box->ScrollBar();
    const TRect client = box->ClientRect();
    const TRect barRect = bar->BoundsRect();
    TSizeGripEh* grip = box->SizeGrip();
    EXPECT_EQ(barRect.Right, client.Right);
    EXPECT_EQ(barRect.Top, client.Top);
    EXPECT_EQ(barRect.Bottom, grip->Top());  // the grip sits below the bar's end, square
    EXPECT_FALSE(grip->TriangleWindow());
    EXPECT_LE(barRect.Left, grip->Left());  // in the bar's strip: the rows stop left of both
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(bar->Handle(), SB_CTL, &info));
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 11);
    EXPECT_EQ(info.nPage, 5u);
    EXPECT_EQ(info.nPos, 0);

    // The bar's notifications scroll the rows; the rows' own scrolling moves the thumb.
    SendMessageW(h, WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar->Handle()));
    EXPECT_EQ(box->TopIndex(), 1);
    SendMessageW(h, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(box->TopIndex(), 2);
    EXPECT_EQ(GetScrollPos(bar->Handle(), SB_CTL), 2);

    // Placed above its edit the grip goes to the top right, the bar below it.
    box->Perform(WM_DROPDOWN_PLACE_EH, 2, kDropDownPlaceMark);
    EXPECT_EQ(grip->Corner(), gcTopRight);
    EXPECT_EQ(bar->BoundsRect().Top, grip->Height());
    EXPECT_EQ(bar->BoundsRect().Bottom, client.Bottom);
    // A left-hand grip is a triangle and the bar runs the whole height.
    box->Perform(WM_DROPDOWN_PLACE_EH, 0, kDropDownPlaceMark);
    EXPECT_EQ(grip->Corner(), gcTopLeft);
    EXPECT_TRUE(grip->TriangleWindow());
    EXPECT_EQ(bar->BoundsRect().Top, 0);
    EXPECT_EQ(bar->BoundsRect().Bottom, client.Bottom);

    // Few entries: no bar, a triangle grip.
    while (box->Items()->Count() > 3) box->Items()->Delete(box->Items()->Count() - 1);
    EXPECT_FALSE(box->ScrollBarShown());
    EXPECT_TRUE(grip->TriangleWindow());
}

class TTestHolder : public TComponent, public IInplaceEditHolderEh {
    VESTREL_CLASS(TTestHolder, TComponent)
public:
    using TComponent::TComponent;
    void CloseUp(bool accept) override { closeUps.push_back(accept); }
    std::vector<bool> closeUps;
};

TEST_F(GridPopupTest, CalendarClosesUpOnEnterEscADayAndLostFocus) {
    auto* holder = New<TTestHolder>(nullptr);
    auto* calendar = New<TPopupMonthCalendarEh>(holder);
    calendar->SetParentWindow(form->Handle());
    calendar->SetDate(EncodeDate(2024, 3, 15));
    calendar->HandleNeeded();
    HWND h = calendar->Handle();
    RECT minimum{};
    SendMessageW(h, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&minimum));  // a month calendar
    EXPECT_EQ(calendar->Width(), minimum.right - minimum.left + 2 * calendar->BorderWidth());
    EXPECT_TRUE(GetWindowLongPtrW(h, GWL_STYLE) & WS_POPUP);
    EXPECT_GT(calendar->Width(), 2 * calendar->BorderWidth());
    EXPECT_GT(calendar->Height(), 2 * calendar->BorderWidth());
    EXPECT_DOUBLE_EQ(calendar->Date(), EncodeDate(2024, 3, 15));
    calendar->Show();

    calendar->Perform(WM_KEYDOWN, VK_RETURN, 0);
    calendar->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(calendar->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 1);
    EXPECT_EQ(holder->closeUps, (std::vector<bool>{true, false, false}));

    // A release on a day accepts; on the title buttons it does not.
    holder->closeUps.clear();
    bool dayFound = false;
    for (int y = 0; y < calendar->Height() && !dayFound; y += 2)
        for (int x = 0; x < calendar->Width() && !dayFound; x += 2) {
            MCHITTESTINFO hit{};
            hit.cbSize = sizeof(MCHITTESTINFO);
            hit.pt = POINT{x, y};
            if (SendMessageW(h, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) == static_cast<LRESULT>(MCHT_CALENDARDATE)) {
                calendar->Perform(WM_LBUTTONUP, 0, PointToLParam(x, y));
                dayFound = true;
            }
        }
    ASSERT_TRUE(dayFound);
    EXPECT_EQ(holder->closeUps, (std::vector<bool>{true}));

    // Losing the focus closes up later, without accepting.
    holder->closeUps.clear();
    calendar->Perform(WM_KILLFOCUS, reinterpret_cast<WPARAM>(form->Handle()), 0);
    EXPECT_TRUE(holder->closeUps.empty());
    DrainMessages();
    EXPECT_EQ(holder->closeUps, (std::vector<bool>{false}));

    // The wheel moves the date a day.
    calendar->SetDate(EncodeDate(2024, 3, 15));
    calendar->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_DOUBLE_EQ(calendar->Date(), EncodeDate(2024, 3, 16));
    holder->Free();
}

}  // namespace

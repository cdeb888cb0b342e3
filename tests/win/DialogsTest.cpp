// The input box: shown modally with its caption, prompt and selected value in Chinese as given;
// typing and Enter, Esc, the two buttons and closing give the answers a person expects. A message
// box fits the screen whatever its text.
#include "Dialogs.h"
#include "Encoding.h"
#include "MessageBoxText.h"
#include "StdCtrls.h"
#include "TestControls.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The five ways RunBox ends the box. In the cases below, Enter and ClickOk confirm; Escape,
// ClickCancel and Close leave the value alone.
enum class Finish { Enter, Escape, ClickOk, ClickCancel, Close };

// What RunBox saw inside the box before typing. SelStart and SelLength start at -1 and
// OwnerEnabled at true, so a driver callback that never fills them fails the test's checks rather
// than passing by default.
struct Seen {
    String Caption, Prompt, Value;
    WideString WindowCaption, WindowValue;
    int SelStart = -1, SelLength = -1;
    String OkCaption, CancelCaption;
    bool OwnerEnabled = true;
    bool EditFocused = false;
};

// Shows the box over `owner`, types `typed` into it and finishes it the way given; records what
// the box showed before typing.
bool RunBox(const String& caption, const String& prompt, String& value, const String& typed, Finish finish,
            Seen& seen, HWND owner) {
    // InputQuery blocks in its modal loop until the box closes, so the driver has to be set up
    // before the call. Its callback is how the test reads and acts on the box from inside that
    // loop.
    TModalDriver driver("Value", [&](TCustomForm* form) {
        auto* edit = dynamic_cast<TEdit*>(form->FindComponent("Value"));
        auto* label = dynamic_cast<TLabel*>(form->FindComponent("Prompt"));
        auto* ok = dynamic_cast<TButton*>(form->FindComponent("OK"));
        auto* cancel = dynamic_cast<TButton*>(form->FindComponent("Cancel"));
        // ASSERT_TRUE leaves only this callback. If a control is missing, the rest of `seen` keeps
        // its defaults and the caller's checks report it.
        ASSERT_TRUE(edit && label && ok && cancel);
        seen.Caption = form->Caption();
        seen.Prompt = label->Caption();
        seen.Value = edit->Text();
        // The buffer is zero-filled, so it holds a terminated string even if a read copies
        // nothing. Every caption and value in these tests fits well within 256 wide characters.
        wchar_t text[256] = {};
        // This reads the native window text rather than the form's property, to check that the
        // Chinese reached the Win32 window itself and not just the object.
        GetWindowTextW(form->Handle(), text, 256);
        // wchar_t is 16-bit on Windows, so the buffer can be read as char16_t to build the
        // WideString.
        seen.WindowCaption = reinterpret_cast<const char16_t*>(text);
        GetWindowTextW(edit->Handle(), text, 256);
        seen.WindowValue = reinterpret_cast<const char16_t*>(text);
        seen.SelStart = edit->SelStart();
        seen.SelLength = edit->SelLength();
        seen.OkCaption = ok->Caption();
        seen.CancelCaption = cancel->Caption();
        seen.OwnerEnabled = IsWindowEnabled(owner) != FALSE;
        seen.EditFocused = GetFocus() == edit->Handle();
        // The characters are posted, not sent, so they wait in the queue until the callback
        // returns. The finishing key or click posted next then arrives after them, in that order.
        PostChars(edit->Handle(), typed);
        switch (finish) {
        case Finish::Enter: PostKeyDown(edit->Handle(), VK_RETURN); break;
        case Finish::Escape: PostKeyDown(edit->Handle(), VK_ESCAPE); break;
        case Finish::ClickOk: PostMessageW(ok->Handle(), BM_CLICK, 0, 0); break;
        case Finish::ClickCancel: PostMessageW(cancel->Handle(), BM_CLICK, 0, 0); break;
        case Finish::Close: PostMessageW(form->Handle(), WM_CLOSE, 0, 0); break;
        }
    });
    // `value` is in and out. It is rewritten only when the box confirms, as the cancel rows of the
    // test show.
    const bool result = InputQuery(caption, prompt, value);
    // Fails if the box never reached the driver, for example if InputQuery returned without
    // showing it.
    EXPECT_TRUE(driver.Ran());
    return result;
}

class DialogsTest : public ::testing::Test {
protected:
    // The owner form is a visible top-level window that the modal box should disable while it
    // runs. Its bounds put it far off screen.
    DialogsTest() {
        owner_.reset(New<TForm>(nullptr, CreateNew));
        owner_->SetBounds(-3000, -2500, 120, 100);
        owner_->Show();
    }
    // app_ is declared before owner_, so it is built first and destroyed last. The owner form is
    // freed while the application still exists.
    TScopedApplication app_;
    Owned<TForm> owner_;
};

TEST_F(DialogsTest, InputQueryAnswersByHowTheBoxIsLeft) {
    const struct {
        const char* Name;
        const char* Typed;
        Finish How;
        bool Result;
        const char* Value;
    } cases[] = {
        {"typed, Enter", "张三", Finish::Enter, true, "张三"},
        {"typed, OK", "Li Si", Finish::ClickOk, true, "Li Si"},
        {"untouched, Enter", "", Finish::Enter, true, "默认"},
        {"typed, Esc", "张三", Finish::Escape, false, "默认"},
        {"typed, Cancel", "x", Finish::ClickCancel, false, "默认"},
        {"typed, closed", "x", Finish::Close, false, "默认"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from the same default, so the cancelling rows can check that the value
        // came back unchanged.
        String value = "默认";
        Seen seen;
        EXPECT_EQ(RunBox("输入框", "请输入姓名：", value, c.Typed, c.How, seen, owner_->Handle()), c.Result);
        EXPECT_EQ(value, c.Value);

        // What the box showed, Chinese text intact in the windows themselves.
        EXPECT_EQ(seen.Caption, "输入框");
        // This compares the window's UTF-16 text with the UTF-8 literal converted, so a wrong code
        // page in between would show up here.
        EXPECT_EQ(seen.WindowCaption, Utf8ToUtf16("输入框"));
        EXPECT_EQ(seen.Prompt, "请输入姓名：");
        EXPECT_EQ(seen.Value, "默认");
        EXPECT_EQ(seen.WindowValue, Utf8ToUtf16("默认"));
        // The whole default is selected. "默认" is two characters, so SelLength is 2; it counts
        // characters, not the six UTF-8 bytes.
        EXPECT_EQ(seen.SelStart, 0);
        EXPECT_EQ(seen.SelLength, 2);
        EXPECT_TRUE(seen.EditFocused);
        EXPECT_FALSE(seen.OwnerEnabled);  // modal: the other windows wait
        // The expected captions come from the user's UI language, the same rule the
        // DialogsCaptions test pins down for Chinese and English.
        EXPECT_EQ(seen.OkCaption, InputButtonCaption(mrOk, GetUserDefaultUILanguage()));
        EXPECT_EQ(seen.CancelCaption, InputButtonCaption(mrCancel, GetUserDefaultUILanguage()));
        // Once the box has closed, the owner is enabled again.
        EXPECT_TRUE(IsWindowEnabled(owner_->Handle()));
    }
}

TEST_F(DialogsTest, InputBoxGivesTheDefaultUnlessConfirmed) {
    // The edit is looked up by its name "Value", as RunBox does. Typing replaces the selected
    // default, so Enter yields "new" rather than a mix with "old".
    TModalDriver typed("Value", [](TCustomForm* form) {
        HWND edit = dynamic_cast<TEdit*>(form->FindComponent("Value"))->Handle();
        PostChars(edit, "new");
        PostKeyDown(edit, VK_RETURN);
    });
    EXPECT_EQ(InputBox("", "Prompt", "old"), "new");
    EXPECT_TRUE(typed.Ran());

    // Same typing, but Escape: InputBox returns the default it was given.
    TModalDriver cancelled("Value", [](TCustomForm* form) {
        HWND edit = dynamic_cast<TEdit*>(form->FindComponent("Value"))->Handle();
        PostChars(edit, "new");
        PostKeyDown(edit, VK_ESCAPE);
    });
    EXPECT_EQ(InputBox("", "Prompt", "old"), "old");
    EXPECT_TRUE(cancelled.Ran());
}

// Each language id fixes the captions whatever the test machine's own language is.
TEST(DialogsCaptions, InputButtonsSpeakTheUsersLanguage) {
    EXPECT_EQ(InputButtonCaption(mrOk, MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)), "确定");
    EXPECT_EQ(InputButtonCaption(mrCancel, MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)), "取消");
    EXPECT_EQ(InputButtonCaption(mrOk, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), "OK");
    EXPECT_EQ(InputButtonCaption(mrCancel, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), "Cancel");
}

// A set of buttons the system's box lacks gets a box of our own: the text, the buttons in the user's
// language, the first one the default; each button answers its result, closing answers mrCancel.
TEST_F(DialogsTest, MessageDlgWithAllShowsItsOwnBox) {
    // The caption and button texts expected below depend on the UI language of the machine running
    // the test.
    const bool chinese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE;
    const struct {
        const char* Click;  // a button's name, or nullptr to close the box
        TModalResult Result;
    } cases[] = {{"Yes", mrYes}, {"No", mrNo}, {"All", mrAll}, {nullptr, mrCancel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Click ? c.Click : "closed");
        String text, caption;
        std::vector<String> captions;
        bool yesFocused = false;
        TModalDriver driver("Message", [&](TCustomForm* form) {
            text = dynamic_cast<TLabel*>(form->FindComponent("Message"))->Caption();
            caption = form->Caption();
            // Only the buttons that exist are collected. A missing one makes `captions` shorter,
            // and the comparison below fails.
            for (const char* name : {"Yes", "No", "All"})
                if (auto* b = dynamic_cast<TButton*>(form->FindComponent(name))) captions.push_back(b->Caption());
            // The first button, Yes, is expected to hold the focus as the default.
            yesFocused = GetFocus() == dynamic_cast<TButton*>(form->FindComponent("Yes"))->Handle();
            if (c.Click)
                PostMessageW(dynamic_cast<TButton*>(form->FindComponent(c.Click))->Handle(), BM_CLICK, 0, 0);
            else
                PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
        });
        // The text has line breaks and an empty line, and the label must show it unchanged.
        EXPECT_EQ(MessageDlg("出错了:\n值无效\n\n忽略?", mtError, TMsgDlgButtons{mbYes, mbNo, mbAll}), c.Result);
        EXPECT_TRUE(driver.Ran());
        EXPECT_EQ(text, "出错了:\n值无效\n\n忽略?");
        EXPECT_EQ(caption, chinese ? "错误" : "Error");
        const std::vector<String> expected = chinese ? std::vector<String>{"是(&Y)", "否(&N)", "全部(&A)"}
                                                     : std::vector<String>{"&Yes", "&No", "&All"};
        EXPECT_EQ(captions, expected);
        EXPECT_TRUE(yesFocused);
    }
    // The box built here is expected to leave app_.Boxes empty.
    EXPECT_TRUE(app_.Boxes.empty());
}

// The lines of `text` (broken at LF) as UTF-16.
std::vector<std::wstring> WideLines(const String& text) {
    std::vector<std::wstring> lines;
    std::wstring line;
    for (wchar_t c : ToWide(text)) {
        if (c == L'\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    lines.push_back(line);
    return lines;
}

// True when a trail surrogate stands alone, or when a lead surrogate is not followed by a trail. A
// complete pair is stepped over as one character.
bool HasLoneSurrogate(const std::wstring& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const bool lead = line[i] >= 0xD800 && line[i] <= 0xDBFF;
        const bool trail = line[i] >= 0xDC00 && line[i] <= 0xDFFF;
        if (trail) return true;
        if (lead && !(i + 1 < line.size() && line[i + 1] >= 0xDC00 && line[i + 1] <= 0xDFFF)) return true;
        if (lead) ++i;
    }
    return false;
}

TEST(MessageBoxText, LinesFitTheWidthAndTheCountAndCharactersStayWhole) {
    // kWidth is in pixels of the selected font, and kLines is the most lines the fitted text may
    // have.
    constexpr int kWidth = 200, kLines = 5;
    String emoji;
    for (int i = 0; i < 300; ++i) emoji += "😀";
    String words;
    for (int i = 0; i < 100; ++i) words += "word ";
    const struct Case {
        const char* name;
        String text;
        bool same;  // comes back as given
        bool cut;   // ends with the line "…"
    } cases[] = {
        {"short", "个人编号必须是整数", true, false},
        {"lines that fit", "第一行\r\n第二行\n\n第四行", true, false},
        {"pasted digits", String(3000, '1') + "张伟", false, true},
        {"words", words, false, true},
        {"emoji", emoji, false, true},
        {"many short lines", "a\nb\nc\nd\ne\nf\ng", false, true},
        {"a long line among short ones", "头\n" + String(40, 'W') + "\n尾", false, false},
    };
    // Lines are measured with the screen DC and the default GUI font, the same DC FitTextToBox was
    // given. The old font is put back afterwards.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const String fitted = FitTextToBox(dc, c.text, kWidth, kLines);
        if (c.same) {
            EXPECT_EQ(fitted, c.text);
            continue;
        }
        const std::vector<std::wstring> lines = WideLines(fitted);
        EXPECT_LE(int(lines.size()), kLines);
        // A cut text ends with a line holding only the ellipsis U+2026, and an uncut one must not.
        EXPECT_EQ(lines.back() == L"\u2026", c.cut) << fitted;
        for (const std::wstring& line : lines) {
            SIZE size{};
            // Each returned line must be no wider than kWidth in pixels and must not split a
            // surrogate pair.
            GetTextExtentPoint32W(dc, line.c_str(), int(line.size()), &size);
            EXPECT_LE(size.cx, kWidth) << FromWide(line.c_str(), line.size());
            EXPECT_FALSE(HasLoneSurrogate(line));
            // For the words case, no line may start with a space, so a break must not leave the
            // space between words at the front of the next line.
            if (String(c.name) == "words") EXPECT_NE(line.substr(0, 1), L" ");
        }
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
}

// These are globals because a timer callback gets no pointer of the caller's. The test resets them
// before it starts the timer.
RECT seenBox{}, seenButton{}, seenWork{};
bool boxSeen = false;
int boxTicks = 0;

// Notes where the long box and its OK button lie, then closes it (after 5 s at the latest).
void CALLBACK WatchLongTextBox(HWND, UINT, UINT_PTR id, DWORD) {
    // "#32770" is the window class of standard dialog boxes; the box is told apart by its caption.
    HWND box = FindWindowW(L"#32770", L"long text probe");
    // At 50 ms a tick, 100 ticks give up after about 5 s.
    if (!box && ++boxTicks < 100) return;
    // The timer is stopped before the box is handled, so nothing is measured or closed twice.
    KillTimer(nullptr, id);
    if (!box) return;
    boxSeen = true;
    GetWindowRect(box, &seenBox);
    GetWindowRect(GetDlgItem(box, IDOK), &seenButton);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    // rcWork is the monitor's work area, which leaves out the taskbar.
    GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTOPRIMARY), &monitor);
    seenWork = monitor.rcWork;
    // Posting IDOK makes ShowMessageBox return IDOK, which the test expects.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// Edges are inclusive: a box touching the work area's border still counts as inside.
bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// A conversion message quoting a pasted page (the value is cut where the message is made; the box
// must hold any text all the same): the box and its OK button lie on the screen.
TEST(MessageBoxText, ABoxWithAPastedPageFitsTheScreen) {
    // The box function is set to nullptr so that ShowMessageBox shows the window the timer looks
    // for. The previous function is restored afterwards.
    TMessageBoxFunction previous = SetMessageBoxFunction(nullptr);
    String page;
    // 400 lines, each of 150 digits and four Chinese characters, far more than any screen can show
    // unfitted.
    for (int i = 0; i < 400; ++i) page += String(150, '7') + "个人编号\n";
    boxSeen = false;
    boxTicks = 0;
    // A timer with no window runs its callback from whichever message loop is pumping, here the
    // message box's own loop.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, WatchLongTextBox);
    EXPECT_EQ(ShowMessageBox(nullptr, "'" + page + "' is not a valid integer value", "long text probe", MB_OK), IDOK);
    KillTimer(nullptr, timer);
    SetMessageBoxFunction(std::move(previous));
    ASSERT_TRUE(boxSeen);
    EXPECT_TRUE(Inside(seenBox, seenWork)) << seenBox.right - seenBox.left << "x" << seenBox.bottom - seenBox.top;
    EXPECT_TRUE(Inside(seenButton, seenWork));
}

}  // namespace

// The data-aware edit, combo box and check box over a real data set: following the data set's
// row, writing typed or chosen values back, Esc, the combo box's button and list, list-only boxes,
// further edit buttons, the recently-used list, edit masks (typing through a field's mask as well)
// and the fixed height.
#include "DBGridEhTestSupport.h"

#include "DBActns.h"
#include "DBCtrlsEhControls.h"
#include "FormReader.h"
#include "Forms.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "TypeRegistry.h"

using namespace gridwin;

namespace {

const char* kScript = R"(
CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(10), sex VARCHAR(1), answer VARCHAR(5));
INSERT INTO people VALUES (1, 'Ann', 'F', 'y'), (2, 'Bob', 'M', 'no'), (3, 'Cy', NULL, NULL);
)";

// A button menu that records where it was asked to show (a real one would wait for the person).
class TRecordingMenu : public TPopupMenu {
    VESTREL_CLASS(TRecordingMenu, TPopupMenu)
public:
    using TPopupMenu::TPopupMenu;
    void Popup(int x, int y) override { shown.push_back(TPoint{x, y}); }
    std::vector<TPoint> shown;
};

// A host for an edit in place: it sees the edit's keys first (taking the ones it is told to), says
// whether the cell may change and counts the cancel-mode notices the edit sends it.
class TTestInplaceHolder : public TCustomControl, public IInplaceEditHolderEh {
    VESTREL_CLASS(TTestInplaceHolder, TCustomControl)
public:
    explicit TTestInplaceHolder(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
    void InplaceEditKeyDown(TObject*, WORD& key, TShiftState) override { Take("down", key, takeDown); }
    void InplaceEditKeyPress(TObject*, wchar_t& key) override {
        seen.push_back("press " + std::to_string(static_cast<int>(key)));
        if (key == takePress) key = 0;
    }
    void InplaceEditKeyUp(TObject*, WORD& key, TShiftState) override { Take("up", key, takeUp); }
    bool InplaceEditCanModify(TObject*) override { return canModify; }
    bool InplaceEditWndProc(TObject*, TMessage& m) override {
        if (m.Msg != swallow) return false;
        ++swallowed;
        m.Result = 0;
        return true;
    }
    bool InplaceEditMouseDownInfo(TPoint& pos, LONG& time) override {
        pos = pressPos;
        time = pressTime;
        return hasPress;
    }

    std::vector<String> seen;
    UINT swallow = 0;  // a message the holder handles itself
    int swallowed = 0;
    bool hasPress = false;  // the holder's last press
    TPoint pressPos;
    LONG pressTime = 0;
    WORD takeDown = 0;
    wchar_t takePress = 0;
    WORD takeUp = 0;
    bool canModify = true;
    std::vector<TObject*> cancelModeSenders;

protected:
    void CMCancelMode(TMessage& m) override { cancelModeSenders.push_back(reinterpret_cast<TObject*>(m.LParam)); }

private:
    void Take(const char* what, WORD& key, WORD taken) {
        seen.push_back(String(what) + " " + std::to_string(key));
        if (key == taken) key = 0;
    }
};

// What the edit's own key events see.
struct TKeyEventLog {
    std::vector<String> seen;
    void Down(TObject*, WORD& key, TShiftState) { seen.push_back("down " + std::to_string(key)); }
    void Press(TObject*, wchar_t& key) { seen.push_back("press " + std::to_string(static_cast<int>(key))); }
    void Up(TObject*, WORD& key, TShiftState) { seen.push_back("up " + std::to_string(key)); }
};

class DataAwareControls : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = folder_.File("people.mdb");
        dbtest::BuildDatabase(path_, {{"people.sql", kScript}});
        session_ = std::make_unique<dbtest::Session>(path_);
        q = session_->query;
        OpenQuery(q, "select * from people order by id");
        form_.reset(New<TForm>(nullptr, CreateNew));
        form_->SetBounds(100, 100, 400, 300);
        source = New<TDataSource>(form_.get());
        source->SetDataSet(q);
        edit = New<TDBEditEh>(form_.get());
        edit->SetParent(form_.get());
        edit->SetBounds(10, 10, 120, 21);
        edit->SetDataSource(source);
        edit->SetDataField("name");
        combo = New<TDBComboBoxEh>(form_.get());
        combo->SetParent(form_.get());
        combo->SetBounds(10, 40, 120, 21);
        for (const char* s : {"Male", "Female"}) combo->Items()->Add(s);
        for (const char* s : {"M", "F"}) combo->KeyItems()->Add(s);
        combo->SetDataSource(source);
        combo->SetDataField("sex");
        check = New<TDBCheckBoxEh>(form_.get());
        check->SetParent(form_.get());
        check->SetBounds(10, 70, 120, 17);
        check->SetValueChecked("Yes;Y");
        check->SetValueUnchecked("No;N");
        check->SetDataSource(source);
        check->SetDataField("answer");
        other = New<TEdit>(form_.get());
        other->SetParent(form_.get());
        other->SetBounds(10, 100, 120, 21);
        form_->Show();
        DrainMessages();
        previousBox_ = SetMessageBoxFunction([this](HWND, const String& text, const String&, UINT) {
            messages.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override {
        form_.reset();
        DrainMessages();
        SetMessageBoxFunction(previousBox_);
    }
    template <class T>
    T* Make(int left, int top, int width = 120) {
        T* control = New<T>(form_.get());
        control->SetParent(form_.get());
        control->SetBounds(left, top, width, 21);
        control->HandleNeeded();
        return control;
    }
    static void Press(TWinControl* control, WORD key, bool alt = false) {
        const LPARAM data = 1 | (alt ? 0x20000000 : 0);
        SendMessageW(control->Handle(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, data);
        if (key == VK_RETURN) SendMessageW(control->Handle(), WM_CHAR, L'\r', data);
        if (key == VK_ESCAPE) SendMessageW(control->Handle(), WM_CHAR, 27, data);
        if (key == VK_BACK) SendMessageW(control->Handle(), WM_CHAR, 8, data);
    }
    // A press and release on edit button `index` (the lower half of an up-down pair with `lower`).
    static void ClickButton(TCustomDBEditEh* edit, int index, bool lower = false) {
        TEditButtonControlEh* button = edit->ButtonControls().at(static_cast<std::size_t>(index));
        const int y = lower ? button->Height() * 3 / 4 : button->Height() / 4;
        const LPARAM at = MAKELPARAM(button->Left() + button->Width() / 2, button->Top() + y);
        SendMessageW(edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(edit->Handle(), WM_LBUTTONUP, 0, at);
    }
    static void ClickListRow(TPopupListboxEh* list, int index) {
        RECT r{};
        SendMessageW(list->Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageW(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(list->Handle(), WM_LBUTTONUP, 0, at);
    }
    void Focus(TWinControl* control) {
        control->SetFocus();
        DrainMessages();
    }
    void Type(TWinControl* control, const String& text) {
        for (wchar_t c : ToWide(text)) SendMessageW(control->Handle(), WM_CHAR, c, 1);
    }
    String Stored(int id, const String& column) {
        TADOQuery* check = session_->NewQuery();
        OpenQuery(check, "select " + column + " as v from people where id = " + std::to_string(id));
        return check->FieldByName("v")->AsString();
    }
    void ClickCheckBox() { SendMessageW(form_->Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(check->Handle())); }
    // A left-button press and release on the check box's box, as the mouse gives them.
    void PressCheckBox() {
        const LPARAM at = MAKELPARAM(4, check->Height() / 2);
        SendMessageW(check->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(check->Handle(), WM_LBUTTONUP, 0, at);
        DrainMessages();
    }

    dbtest::TempFolder folder_;
    String path_;
    std::unique_ptr<dbtest::Session> session_;
    TADOQuery* q = nullptr;
    std::unique_ptr<TForm, TFree> form_;
    TDataSource* source = nullptr;
    TDBEditEh* edit = nullptr;
    TDBComboBoxEh* combo = nullptr;
    TDBCheckBoxEh* check = nullptr;
    TEdit* other = nullptr;
    std::vector<String> messages;

private:
    TMessageBoxFunction previousBox_;
};

TEST_F(DataAwareControls, TheEditFollowsTheRowAndWritesTypedTextBack) {
    EXPECT_EQ(edit->Text(), "Ann");
    EXPECT_EQ(edit->MaxLength(), 10);  // the field's size
    EXPECT_TRUE(edit->WindowReadOnly());  // until editing starts
    q->Next();
    EXPECT_EQ(edit->Text(), "Bob");
    edit->SetFocus();
    DrainMessages();
    SendMessageW(edit->Handle(), EM_SETSEL, 0, -1);
    Type(edit, "Robert");
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_FALSE(edit->WindowReadOnly());
    EXPECT_EQ(edit->Text(), "Robert");
    q->Next();  // leaving the row posts what was typed
    EXPECT_EQ(Stored(2, "name"), "Robert");
    EXPECT_EQ(edit->Text(), "Cy");

    // Esc while editing gives the stored value back.
    Type(edit, "X");
    EXPECT_EQ(q->State(), dsEdit);
    SendMessageW(edit->Handle(), WM_CHAR, 27, 1);
    EXPECT_EQ(edit->Text(), "Cy");
    q->Cancel();

    // Leaving the control writes into the record.
    q->First();
    edit->SetFocus();
    DrainMessages();
    SendMessageW(edit->Handle(), EM_SETSEL, 0, -1);
    Type(edit, "Anna");
    other->SetFocus();
    DrainMessages();
    EXPECT_EQ(q->FieldByName("name")->AsString(), "Anna");
    q->Post();
    EXPECT_EQ(Stored(1, "name"), "Anna");
}

TEST_F(DataAwareControls, ADataIndependentEditKeepsItsOwnValue) {
    TDBEditEh* free = New<TDBEditEh>(form_.get());
    free->SetParent(form_.get());
    free->SetBounds(150, 10, 100, 21);
    free->HandleNeeded();
    EXPECT_TRUE(free->DataLink()->DataIndependent());
    EXPECT_TRUE(free->WindowReadOnly());  // not editing and no OnUpdateData
    free->SetFocus();
    DrainMessages();
    Type(free, "abc");
    EXPECT_EQ(free->Text(), "abc");
    other->SetFocus();
    DrainMessages();
    EXPECT_EQ(VarToStr(free->DataLink()->DataIndependentValue()), "abc");
    free->SetValue(Variant(12));
    EXPECT_EQ(free->Text(), "12");
}

TEST_F(DataAwareControls, TheKeyedComboShowsTextsAndStoresKeys) {
    EXPECT_EQ(combo->Text(), "Female");
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(VarToStr(combo->Value()), "F");
    q->Last();
    EXPECT_EQ(combo->Text(), "");  // a Null field
    EXPECT_EQ(combo->ItemIndex(), -1);
    q->First();

    combo->SetFocus();
    DrainMessages();
    SendMessageW(combo->Handle(), WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(combo->Text(), "Male");
    SendMessageW(combo->Handle(), WM_KEYDOWN, VK_UP, 1);  // the first item stays
    EXPECT_EQ(combo->Text(), "Male");
    q->Post();
    EXPECT_EQ(Stored(1, "sex"), "M");

    // The drop-down, with the keyboard and the mouse.
    SendMessageW(combo->Handle(), WM_SYSKEYDOWN, VK_DOWN, 0x20000001);
    ASSERT_TRUE(combo->ListVisible());
    EXPECT_EQ(combo->PopupList()->Count(), 2);
    EXPECT_EQ(combo->PopupList()->ItemIndex(), 0);
    SendMessageW(combo->Handle(), WM_KEYDOWN, VK_DOWN, 1);
    SendMessageW(combo->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(combo->Text(), "Female");
    q->Post();
    EXPECT_EQ(Stored(1, "sex"), "F");

    SendMessageW(combo->Handle(), WM_SYSKEYDOWN, VK_DOWN, 0x20000001);
    RECT r{};
    SendMessageW(combo->PopupList()->Handle(), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(combo->PopupList()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(combo->PopupList()->Handle(), WM_LBUTTONUP, 0, at);
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(combo->Text(), "Male");
    q->Post();
    EXPECT_EQ(Stored(1, "sex"), "M");

    // Typing completes among the texts; Delete clears the value.
    SendMessageW(combo->Handle(), EM_SETSEL, 0, -1);
    Type(combo, "fe");
    EXPECT_EQ(combo->Text(), "Female");
    SendMessageW(combo->Handle(), WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_TRUE(VarIsNull(combo->Value()));
    q->Post();
    EXPECT_EQ(Stored(1, "sex"), "");

    // Over a Required field Delete changes nothing: neither the key nor the text shown.
    q->FieldByName("sex")->SetRequired(true);
    SendMessageW(combo->Handle(), EM_SETSEL, 0, -1);
    Type(combo, "fe");
    ASSERT_EQ(combo->Text(), "Female");
    SendMessageW(combo->Handle(), EM_SETSEL, 0, 2);
    SendMessageW(combo->Handle(), WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(combo->Text(), "Female");
    EXPECT_EQ(VarToStr(combo->Value()), "F");
    q->Post();
    EXPECT_EQ(Stored(1, "sex"), "F");
    q->FieldByName("sex")->SetRequired(false);
}

TEST_F(DataAwareControls, TheCheckBoxReadsAndWritesItsTexts) {
    EXPECT_EQ(check->State(), cbChecked);  // "y" is among "Yes;Y", ignoring case
    q->Next();
    EXPECT_EQ(check->State(), cbUnchecked);
    q->Next();
    EXPECT_EQ(check->State(), cbGrayed);  // Null
    ClickCheckBox();
    EXPECT_EQ(check->State(), cbChecked);
    EXPECT_EQ(q->State(), dsEdit);
    q->Post();
    EXPECT_EQ(Stored(3, "answer"), "Yes");
    q->First();
    ClickCheckBox();
    EXPECT_EQ(check->State(), cbUnchecked);
    q->Post();
    EXPECT_EQ(Stored(1, "answer"), "No");
    // A read-only check box does not change.
    check->SetReadOnly(true);
    ClickCheckBox();
    EXPECT_EQ(check->State(), cbUnchecked);
}

// A press or the caption's accelerator toggles the check box only once the focus has arrived:
// an edit whose value the field refuses keeps the focus, and the press is dropped. State changes
// while the focus is being taken raise no OnClick.
TEST_F(DataAwareControls, TheCheckBoxTogglesOnlyWhenTheFocusArrives) {
    struct TWatch {
        TField* answer = nullptr;
        bool changeOnExit = false;
        int clicks = 0;
        void Validate(TField* field) {
            if (field->AsString() == "Bad") throw EDatabaseError("Refused");
        }
        void Exit(TObject*) {
            if (changeOnExit) answer->SetAsString("No");
        }
        void Click(TObject*) { ++clicks; }
    } watch;
    watch.answer = q->FieldByName("answer");
    q->FieldByName("name")->OnValidate = Event<&TWatch::Validate>(&watch);
    edit->OnExit = Event<&TWatch::Exit>(&watch);
    check->OnClick = Event<&TWatch::Click>(&watch);
    check->SetCaption("&Answer");
    struct Row {
        const char* name;
        std::function<void()> act;
        int clicks;  // the accelerator takes the focus with click events on
    };
    const Row rows[] = {
        {"mouse press", [&] { PressCheckBox(); }, 1},
        {"accelerator", [&] { form_->Perform(CM_DIALOGCHAR, L'a', 0x20000000); }, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        q->First();
        messages.clear();
        watch.clicks = 0;
        watch.changeOnExit = false;
        Focus(edit);
        SendMessageW(edit->Handle(), EM_SETSEL, 0, -1);
        Type(edit, "Bad");
        row.act();
        DrainMessages();
        EXPECT_EQ(GetFocus(), edit->Handle());
        EXPECT_EQ(messages.size(), 1u);  // the refusal
        EXPECT_EQ(check->State(), cbChecked);
        EXPECT_FALSE(check->DataLink()->Modified());
        EXPECT_EQ(watch.clicks, 0);

        // Once the edit lets go the focus arrives and the box toggles.
        SendMessageW(edit->Handle(), EM_SETSEL, 0, -1);
        Type(edit, "Good");
        watch.changeOnExit = true;
        row.act();
        DrainMessages();
        EXPECT_EQ(GetFocus(), check->Handle());
        EXPECT_EQ(check->State(), cbChecked);  // "No" from the exit, then toggled
        EXPECT_TRUE(check->DataLink()->Modified());
        EXPECT_EQ(watch.clicks, row.clicks);
        q->Cancel();
    }
}

// Esc belongs to a modified check box (it takes the change back) and otherwise to the dialog;
// Space and Backspace start editing.
TEST_F(DataAwareControls, EscOnAModifiedCheckBoxResetsItInsteadOfCancellingTheDialog) {
    struct TCancels {
        int count = 0;
        void Click(TObject*) { ++count; }
    } cancels;
    auto* cancel = Make<TButton>(150, 100, 80);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    cancel->OnClick = Event<&TCancels::Click>(&cancels);
    Focus(check);
    for (wchar_t key : {L' ', L'\b'}) {
        SCOPED_TRACE(static_cast<int>(key));
        ASSERT_EQ(q->State(), dsBrowse);
        SendMessageW(check->Handle(), WM_CHAR, key, 1);
        EXPECT_EQ(q->State(), dsEdit);
        EXPECT_EQ(check->State(), cbChecked);
        q->Cancel();
    }

    ClickCheckBox();
    ASSERT_TRUE(check->DataLink()->Modified());
    ASSERT_EQ(check->State(), cbUnchecked);
    PostKeyDown(check->Handle(), VK_ESCAPE);
    PostMessageW(check->Handle(), WM_CHAR, 27, 1);
    Application->ProcessMessages();
    EXPECT_EQ(cancels.count, 0);
    EXPECT_EQ(check->State(), cbChecked);
    EXPECT_FALSE(check->DataLink()->Modified());

    PostKeyDown(check->Handle(), VK_ESCAPE);
    Application->ProcessMessages();
    EXPECT_EQ(cancels.count, 1);
}

// OnUpdateData runs before the state is posted, with posting under way (a state set from code
// there is not posted again), and may take the post over.
TEST_F(DataAwareControls, TheCheckBoxsOnUpdateDataRunsBeforeThePostAndMayTakeItOver) {
    RegisterDBCtrlsEhClasses();
    const TPropInfo* info = GetPropInfo(check, "OnUpdateData");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Kind, TPropKind::Event);

    struct TUpdate {
        TDBCheckBoxEh* box = nullptr;
        TField* answer = nullptr;
        enum { Pass, Handle, SetGrayed } what = Pass;
        std::vector<String> seen;
        void Update(TObject*, bool& handled) {
            seen.push_back(answer->AsString());
            if (what == Handle) {
                answer->SetAsString("Maybe");
                handled = true;
            }
            if (what == SetGrayed) box->SetState(cbGrayed);
        }
    } update;
    update.box = check;
    update.answer = q->FieldByName("answer");
    check->OnUpdateData = Event<&TUpdate::Update>(&update);
    struct Row {
        const char* name;
        decltype(TUpdate::Pass) what;
        const char* stored;
    };
    const Row rows[] = {
        {"posted after the handler", TUpdate::Pass, "No"},
        {"handled by the handler", TUpdate::Handle, "Maybe"},
        {"state set by the handler", TUpdate::SetGrayed, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        q->First();
        ASSERT_EQ(check->State(), cbChecked);
        update.what = row.what;
        update.seen.clear();
        ClickCheckBox();
        q->Post();
        EXPECT_EQ(update.seen, std::vector<String>{"y"});  // once, before the post
        EXPECT_EQ(Stored(1, "answer"), row.stored);
        q->Edit();
        q->FieldByName("answer")->SetAsString("y");
        q->Post();
    }
}

// Click() from code toggles and tells the parent; data-set actions reach the check box's link.
TEST_F(DataAwareControls, TheCheckBoxsClickTogglesAndActionsGoToItsLink) {
    struct TSpy {
        TWndMethod old;
        std::vector<LPARAM> changed;
        void Proc(TMessage& m) {
            if (m.Msg == CM_CHANGED) changed.push_back(m.LParam);
            old(m);
        }
    } spy;
    spy.old = form_->WindowProc;
    form_->WindowProc = Event<&TSpy::Proc>(&spy);
    check->Click();
    EXPECT_EQ(check->State(), cbUnchecked);
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_TRUE(check->DataLink()->Modified());
    EXPECT_EQ(spy.changed, std::vector<LPARAM>{reinterpret_cast<LPARAM>(static_cast<TControl*>(check))});
    check->SetReadOnly(true);
    check->Click();
    EXPECT_EQ(check->State(), cbUnchecked);
    EXPECT_EQ(spy.changed.size(), 1u);
    form_->WindowProc = spy.old;
    check->SetReadOnly(false);
    q->Cancel();

    Focus(check);
    auto* next = New<TDataSetNext>(form_.get());
    EXPECT_TRUE(next->Update());
    EXPECT_TRUE(next->Enabled());
    EXPECT_TRUE(next->Execute());
    EXPECT_EQ(q->FieldByName("id")->AsInteger(), 2);
    EXPECT_EQ(check->State(), cbUnchecked);
    auto* post = New<TDataSetPost>(form_.get());
    EXPECT_TRUE(post->Update());
    EXPECT_FALSE(post->Enabled());  // nothing being edited
}

TEST_F(DataAwareControls, TheComboButtonOpensAndClosesTheList) {
    // The drop-down button sits at the right edge and the text stops before it.
    ASSERT_EQ(combo->ButtonControls().size(), 1u);
    TEditButtonControlEh* button = combo->ButtonControls()[0];
    EXPECT_TRUE(button->Visible());
    EXPECT_EQ(button->Style(), ebsDropDownEh);
    EXPECT_EQ(button->Width(), GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(button->Left() + button->Width(), combo->ClientWidth());
    EXPECT_EQ(HIWORD(SendMessageW(combo->Handle(), EM_GETMARGINS, 0, 0)), button->Width() + 1);
    EXPECT_EQ(combo->Text(), "Female");

    // A press on the button opens the list and the click that follows keeps it open; the next
    // click closes it without taking the highlighted item.
    ClickButton(combo, 0);
    ASSERT_TRUE(combo->ListVisible());
    EXPECT_TRUE(combo->DroppedDown());
    EXPECT_TRUE(button->Down());
    EXPECT_EQ(GetFocus(), combo->Handle());
    Press(combo, VK_UP);  // the list's highlight moves
    EXPECT_EQ(combo->PopupList()->ItemIndex(), 0);
    ClickButton(combo, 0);
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_FALSE(button->Down());
    EXPECT_EQ(combo->Text(), "Female");

    // F4 opens as well; Esc closes without taking, Enter takes.
    struct Case {
        WORD open;
        bool alt;
        WORD close;
        const char* text;
    };
    for (const Case& c : {Case{VK_F4, false, VK_ESCAPE, "Female"}, Case{VK_F4, false, VK_RETURN, "Male"},
                          Case{VK_DOWN, true, VK_RETURN, "Female"}}) {
        Press(combo, c.open, c.alt);
        ASSERT_TRUE(combo->ListVisible()) << c.text;
        Press(combo, combo->ItemIndex() == 1 ? VK_UP : VK_DOWN);
        Press(combo, c.close);
        EXPECT_FALSE(combo->ListVisible()) << c.text;
        EXPECT_EQ(combo->Text(), c.text);
    }
    q->Post();
    EXPECT_EQ(Stored(1, "sex"), "F");

    // A list-only box opens on a click into its text; choosing with the mouse writes the key.
    const LPARAM onText = MAKELPARAM(5, 5);
    SendMessageW(combo->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, onText);
    SendMessageW(combo->Handle(), WM_LBUTTONUP, 0, onText);
    ASSERT_TRUE(combo->ListVisible());
    ClickListRow(combo->PopupList(), 0);
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(combo->Text(), "Male");
    q->Post();
    EXPECT_EQ(Stored(1, "sex"), "M");

    // Leaving the box closes its list without taking anything.
    Press(combo, VK_F4);
    Press(combo, VK_DOWN);
    Focus(other);
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(combo->Text(), "Male");
}

TEST_F(DataAwareControls, AListOnlyBoxTakesOnlyItsItems) {
    auto* box = Make<TDBComboBoxEh>(150, 40);
    for (const char* s : {"Alpha", "Beta", "Gamma"}) {
        box->Items()->Add(s);
        box->KeyItems()->Add(String("k") + s);
    }
    Focus(box);
    Type(box, "x");  // no item: nothing changes
    EXPECT_EQ(box->Text(), "");
    EXPECT_EQ(box->ItemIndex(), -1);
    Type(box, "g");
    EXPECT_EQ(box->Text(), "Gamma");
    EXPECT_EQ(VarToStr(box->Value()), "kGamma");
    SendMessageW(box->Handle(), EM_SETSEL, 0, -1);
    Type(box, "BZ");  // "B" picks Beta, "BZ" is no item
    EXPECT_EQ(box->Text(), "Beta");
    EXPECT_EQ(SendMessageW(box->Handle(), WM_GETTEXTLENGTH, 0, 0), 4);

    // The wheel steps through the items.
    const POINT centre{box->Width() / 2, 10};
    POINT screen = centre;
    ClientToScreen(box->Handle(), &screen);
    SendMessageW(box->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                 MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(box->Text(), "Gamma");
    SendMessageW(box->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(box->Text(), "Beta");

    // An up-down button steps instead of dropping down: the upper half back, the lower forward.
    box->EditButton()->SetStyle(ebsUpDownEh);
    EXPECT_EQ(box->ButtonControls()[0]->Style(), ebsUpDownEh);
    ClickButton(box, 0, /*lower=*/true);
    EXPECT_FALSE(box->ListVisible());
    EXPECT_EQ(box->Text(), "Gamma");
    ClickButton(box, 0, /*lower=*/true);  // the last stays
    EXPECT_EQ(box->Text(), "Gamma");
    ClickButton(box, 0);
    ClickButton(box, 0);
    EXPECT_EQ(box->Text(), "Alpha");

    // Its value is kept when the box is left and entered again.
    Focus(other);
    EXPECT_EQ(VarToStr(box->DataLink()->DataIndependentValue()), "kAlpha");
    Focus(box);
    EXPECT_EQ(box->Text(), "Alpha");
}

TEST_F(DataAwareControls, TheListSettingsAndEventsOfTheComboBox) {
    auto* box = Make<TDBComboBoxEh>(150, 40);
    for (const char* s : {"One", "Two", "Three", "Four", "Five"}) {
        box->Items()->Add(s);
        box->KeyItems()->Add(String("k") + s);
    }
    struct TEvents {
        std::vector<String> seen;
        void Drop(TObject*) { seen.push_back("drop"); }
        void Close(TObject*, bool accept) { seen.push_back(accept ? "taken" : "dropped"); }
    } events;
    box->OnDropDown = Event<&TEvents::Drop>(&events);
    box->OnCloseUp = Event<&TEvents::Close>(&events);
    box->DropDownBox()->SetRows(3);
    box->DropDownBox()->SetWidth(200);
    box->DropDownBox()->SetAutoDrop(true);

    // AutoDrop: a typed letter opens the list first, then picks; the open list follows.
    Focus(box);
    Type(box, "t");
    ASSERT_TRUE(box->ListVisible());
    EXPECT_EQ(box->Text(), "Two");
    TPopupListboxEh* list = box->PopupList();
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(list->Rows(), 3);
    EXPECT_EQ(list->Width(), 200);

    // A list the person resized keeps its size; Esc closes it without undoing the typing.
    list->SetBounds(list->Left(), list->Top(), 260, list->Height() + list->ItemHeight());
    Press(box, VK_ESCAPE);
    EXPECT_FALSE(box->ListVisible());
    EXPECT_EQ(box->Text(), "Two");
    EXPECT_EQ(box->DropDownBox()->Rows(), 4);
    EXPECT_EQ(box->DropDownBox()->Width(), 260);
    Press(box, VK_F4);
    EXPECT_EQ(list->Rows(), 4);
    Press(box, VK_DOWN);
    Press(box, VK_RETURN);
    EXPECT_EQ(box->Text(), "Three");
    EXPECT_EQ(events.seen, (std::vector<String>{"drop", "dropped", "drop", "taken"}));
    Focus(other);
    EXPECT_EQ(VarToStr(box->DataLink()->DataIndependentValue()), "kThree");
}

TEST_F(DataAwareControls, ATextNotInTheListIsOfferedToOnNotInList) {
    auto* box = Make<TDBComboBoxEh>(150, 40);
    for (const char* s : {"Alpha", "Beta"}) box->Items()->Add(s);
    struct THandler {
        std::vector<String> told;
        bool add = false;
        void NotInList(TObject* sender, Variant value, bool& recheck) {
            told.push_back(VarToStr(value));
            if (!add) return;
            static_cast<TDBComboBoxEh*>(sender)->Items()->Add(VarToStr(value));
            recheck = true;
        }
    } handler;
    box->OnNotInList = Event<&THandler::NotInList>(&handler);
    struct Case {
        const char* typed;
        bool add;
        std::vector<String> told;
        int index;
    };
    const Case cases[] = {
        {"beta", false, {}, 1},              // an item (ignoring case): nothing told
        {"Delta", false, {"Delta"}, -1},     // told; the text is kept as it is
        {"Omega", true, {"Omega"}, 2},       // told, added and found again
    };
    for (const Case& c : cases) {
        handler.told.clear();
        handler.add = c.add;
        Focus(box);
        SendMessageW(box->Handle(), EM_SETSEL, 0, -1);
        Type(box, c.typed);
        Focus(other);
        EXPECT_EQ(handler.told, c.told) << c.typed;
        EXPECT_EQ(box->ItemIndex(), c.index) << c.typed;
        EXPECT_EQ(VarToStr(box->DataLink()->DataIndependentValue()), box->Text()) << c.typed;
    }
    EXPECT_EQ(box->Items()->Count(), 3);
}

TEST_F(DataAwareControls, FurtherEditButtonsClickByMouseAndShortCut) {
    auto* free = Make<TDBEditEh>(150, 10, 150);
    EXPECT_FALSE(free->ButtonControls()[0]->Visible());  // the edit's main button is hidden
    EXPECT_EQ(free->ButtonsWidth(), 0);
    struct TClicks {
        std::vector<String> seen;
        bool handleDown = false;
        void Main(TObject*, bool&) { seen.push_back("main"); }
        void Button(TObject* sender, bool&) { seen.push_back(static_cast<TEditButtonEh*>(sender)->Hint()); }
        void Down(TObject* sender, bool top, bool&, bool& handled) {
            seen.push_back(static_cast<TEditButtonEh*>(sender)->Hint() + (top ? " down" : " lower down"));
            handled = handleDown;
        }
    } clicks;
    free->OnButtonClick = Event<&TClicks::Main>(&clicks);
    TEditButtonEh* ellipsis = free->EditButtons()->Add();
    ellipsis->SetHint("ellipsis");
    ellipsis->SetStyle(ebsEllipsisEh);
    ellipsis->SetShortCut(VK_F3);
    ellipsis->SetVisible(true);
    ellipsis->OnClick = Event<&TClicks::Button>(&clicks);
    TEditButtonEh* plus = free->EditButtons()->Add();
    plus->SetHint("plus");
    plus->SetStyle(ebsPlusEh);
    plus->SetWidth(20);
    plus->SetShortCut(static_cast<TShortCut>('P' | scAlt));
    plus->SetVisible(true);
    plus->OnClick = Event<&TClicks::Button>(&clicks);
    plus->OnDown = Event<&TClicks::Down>(&clicks);

    // The last button outermost; the text stops before both.
    ASSERT_EQ(free->ButtonControls().size(), 3u);
    TEditButtonControlEh* ellipsisControl = free->ButtonControls()[1];
    TEditButtonControlEh* plusControl = free->ButtonControls()[2];
    EXPECT_EQ(plusControl->Left() + 20, free->ClientWidth());
    EXPECT_EQ(ellipsisControl->Left() + ellipsisControl->Width(), plusControl->Left());
    EXPECT_EQ(ellipsisControl->Style(), ebsEllipsisEh);
    EXPECT_EQ(free->ButtonsWidth(), 20 + GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(HIWORD(SendMessageW(free->Handle(), EM_GETMARGINS, 0, 0)), free->ButtonsWidth() + 1);

    ClickButton(free, 1);
    ClickButton(free, 2);
    EXPECT_EQ(clicks.seen, (std::vector<String>{"ellipsis", "plus down", "plus"}));
    EXPECT_EQ(GetFocus(), free->Handle());  // a press focuses the edit
    clicks.seen.clear();
    Press(free, VK_F3);
    Press(free, 'P', /*alt=*/true);
    EXPECT_EQ(clicks.seen, (std::vector<String>{"ellipsis", "plus down", "plus"}));

    // The main button shown with its own short-cut raises OnButtonClick; a hidden button is gone.
    clicks.seen.clear();
    free->EditButton()->SetStyle(ebsEllipsisEh);
    free->EditButton()->SetShortCut(VK_F2);
    free->EditButton()->SetVisible(true);
    EXPECT_TRUE(free->ButtonControls()[0]->Visible());
    EXPECT_EQ(free->ButtonControls()[0]->Left() + free->ButtonControls()[0]->Width(), ellipsisControl->Left());
    Press(free, VK_F2);
    ClickButton(free, 0);
    EXPECT_EQ(clicks.seen, (std::vector<String>{"main", "main"}));
    ellipsis->SetVisible(false);
    EXPECT_FALSE(ellipsisControl->Visible());
    EXPECT_EQ(free->ButtonsWidth(), 20 + GetSystemMetrics(SM_CXVSCROLL));

    // A disabled edit's buttons are disabled; removing buttons removes their controls.
    free->SetEnabled(false);
    EXPECT_FALSE(plusControl->Enabled());
    free->SetEnabled(true);
    EXPECT_TRUE(plusControl->Enabled());
    free->EditButtons()->Clear();
    EXPECT_EQ(free->ButtonControls().size(), 1u);
}

TEST_F(DataAwareControls, AButtonMenuPopsUpBelowItAndThePressThatClosedItDoesNotReopenIt) {
    auto* free = Make<TDBEditEh>(150, 10, 150);
    auto* menu = New<TRecordingMenu>(form_.get());
    TEditButtonEh* button = free->EditButtons()->Add();
    button->SetVisible(true);
    button->SetDropdownMenu(menu);
    TEditButtonControlEh* control = free->ButtonControls().at(1);
    const TPoint below = control->ClientToScreen(TPoint{0, control->Height()});

    ClickButton(free, 1);
    ASSERT_EQ(menu->shown.size(), 1u);
    EXPECT_EQ(menu->shown[0].X, below.X);
    EXPECT_EQ(menu->shown[0].Y, below.Y);
    EXPECT_FALSE(control->Down());
    // The press that closed the menu finds the menu's notice still queued: nothing opens.
    ClickButton(free, 1);
    EXPECT_EQ(menu->shown.size(), 1u);
    // A later press opens it again, at the button's right edge for a right-aligned menu.
    menu->SetAlignment(paRight);
    ClickButton(free, 1);
    ASSERT_EQ(menu->shown.size(), 2u);
    EXPECT_EQ(menu->shown[1].X, below.X + control->Width());
    DrainMessages();
    ClickButton(free, 1);
    EXPECT_EQ(menu->shown.size(), 3u);
}

TEST_F(DataAwareControls, TheRecentlyUsedListDropsDownWhileTyping) {
    auto* free = Make<TDBEditEh>(150, 10, 150);
    TMRUListEh* mru = free->MRUList();
    for (const char* s : {"banana", "apricot", "apple"}) mru->Items()->Add(s);
    mru->SetActive(true);
    Focus(free);
    Type(free, "ap");
    ASSERT_TRUE(free->MRUListVisible());
    TMRUListboxEh* list = free->MRUListBox();
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->ItemText(0), "apple");  // sorted
    EXPECT_EQ(list->ItemText(1), "apricot");
    EXPECT_EQ(list->Width(), free->Width());
    Press(free, VK_DOWN);
    ASSERT_GE(list->ItemIndex(), 0);
    const String chosen = list->ItemText(list->ItemIndex());
    Press(free, VK_RETURN);
    EXPECT_FALSE(free->MRUListVisible());
    EXPECT_EQ(free->Text(), chosen);

    // A text nothing starts with closes it; Backspace on an empty text shows everything; Esc
    // closes without taking.
    Type(free, "z");
    EXPECT_FALSE(free->MRUListVisible());
    SendMessageW(free->Handle(), EM_SETSEL, 0, -1);
    SendMessageW(free->Handle(), WM_CLEAR, 0, 0);
    EXPECT_EQ(free->Text(), "");
    Press(free, VK_BACK);
    ASSERT_TRUE(free->MRUListVisible());
    EXPECT_EQ(free->MRUListBox()->Count(), 3);
    Press(free, VK_DOWN);
    Press(free, VK_ESCAPE);
    EXPECT_FALSE(free->MRUListVisible());
    EXPECT_EQ(free->Text(), "");

    // Picking with the mouse; leaving the edit adds the text (an existing one moves to the end).
    Type(free, "b");
    ASSERT_TRUE(free->MRUListVisible());
    ClickListRow(free->MRUListBox(), 0);
    EXPECT_FALSE(free->MRUListVisible());
    EXPECT_EQ(free->Text(), "banana");
    Focus(other);
    EXPECT_EQ(mru->Items()->Count(), 3);
    EXPECT_EQ(mru->Items()->Get(2), "banana");
    Focus(free);
    SendMessageW(free->Handle(), EM_SETSEL, 0, -1);
    Type(free, "cherry");
    Focus(other);
    EXPECT_EQ(mru->Items()->Get(3), "cherry");
}

TEST_F(DataAwareControls, EditMasksComeFromTheFieldUnlessAssigned) {
    // The field's mask is taken; an assigned one is kept when the row changes.
    q->FieldByName("name")->SetEditMask(">L<LL;1;_");
    q->Next();
    EXPECT_EQ(edit->EditMask(), ">L<LL;1;_");
    EXPECT_EQ(edit->Text(), "Bob");
    auto* own = Make<TDBEditEh>(150, 10);
    own->SetEditMask("00-00;1;_");
    own->SetDataSource(source);
    own->SetDataField("name");
    q->Next();
    EXPECT_EQ(own->EditMask(), "00-00;1;_");
    q->FieldByName("name")->SetEditMask(String());
    q->First();
    EXPECT_EQ(edit->EditMask(), "");

    // A value of its own is laid out by the mask; leaving with a required place empty shows the
    // error and keeps the focus with the text selected.
    auto* free = Make<TDBEditEh>(150, 40);
    free->SetEditMask("00-00;1;_");
    free->SetValue(Variant("12-3"));
    EXPECT_EQ(free->Text(), "12-3_");
    free->SetValue(Variant("12-34"));
    EXPECT_EQ(free->Text(), "12-34");
    Focus(free);
    SendMessageW(free->Handle(), EM_SETSEL, 0, -1);
    Type(free, "12");
    Focus(other);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(kMaskValidationErrorText), String::npos) << messages[0];
    EXPECT_EQ(GetFocus(), free->Handle());
    EXPECT_EQ(VarToStr(free->DataLink()->DataIndependentValue()), "12-34");
    SendMessageW(free->Handle(), EM_SETSEL, 0, -1);
    Type(free, "56-78");
    Focus(other);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(VarToStr(free->DataLink()->DataIndependentValue()), "56-78");

    // A mask that leaves its literals out of Text: the value kept is still what the person sees.
    auto* dropping = Make<TDBEditEh>(150, 70);
    dropping->SetEditMask("00-00;0;_");
    Focus(dropping);
    SendMessageW(dropping->Handle(), EM_SETSEL, 0, -1);
    Type(dropping, "1234");
    Focus(other);
    EXPECT_EQ(dropping->Text(), "1234");
    EXPECT_EQ(VarToStr(dropping->DataLink()->DataIndependentValue()), "12-34");
    EXPECT_EQ(dropping->EditText(), "12-34");
}

// Typing into an edit bound to a field with a mask: the first key starts editing, the keys fill the
// mask's places, a refused key starts nothing, and the typed value reaches the record.
TEST_F(DataAwareControls, TypingIntoAFieldsMaskStartsEditingAndPostsTheMaskedText) {
    q->FieldByName("name")->SetEditMask("00-00;1;_");
    q->Next();  // Bob, shown through the mask
    EXPECT_EQ(edit->Text(), "Bo-__");
    Focus(edit);
    SendMessageW(edit->Handle(), EM_SETSEL, 0, -1);
    Type(edit, "x");
    EXPECT_EQ(q->State(), dsEdit);  // the key press starts editing before the mask refuses it
    EXPECT_EQ(edit->Text(), "Bo-__");
    Type(edit, "12");
    EXPECT_EQ(edit->Text(), "12-__");
    EXPECT_TRUE(edit->Modified());
    Type(edit, "345");
    EXPECT_EQ(edit->Text(), "12-34");
    SendMessageW(edit->Handle(), WM_CHAR, 8, 1);
    EXPECT_EQ(edit->Text(), "12-3_");
    Type(edit, "9");
    Focus(other);
    EXPECT_TRUE(messages.empty());
    q->Post();
    EXPECT_EQ(Stored(2, "name"), "12-39");

    // A record not yet in editing: Backspace and Delete start it and blank places.
    q->First();
    Focus(edit);
    ASSERT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(edit->Text(), "An-__");
    SendMessageW(edit->Handle(), EM_SETSEL, 1, 1);
    SendMessageW(edit->Handle(), WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(edit->Text(), "A_-__");
    q->Cancel();
}

TEST_F(DataAwareControls, AutoSizeKeepsTheHeightTheFontNeeds) {
    auto* sized = Make<TDBEditEh>(150, 10);
    TTextMeasure measure(sized->Font());
    const int expected = measure.Metrics().tmHeight + 8 * GetSystemMetrics(SM_CYBORDER);
    EXPECT_EQ(sized->Height(), expected);
    sized->SetBounds(150, 10, 120, 60);
    EXPECT_EQ(sized->Height(), expected);
    sized->Font()->SetHeight(-20);
    EXPECT_GT(sized->Height(), expected);
    sized->SetAutoSize(false);
    sized->SetBounds(150, 10, 120, 60);
    EXPECT_EQ(sized->Height(), 60);
    // The buttons follow the new height.
    EXPECT_EQ(sized->ButtonControls()[0]->Height(), 0);  // hidden
    sized->EditButton()->SetVisible(true);
    EXPECT_EQ(sized->ButtonControls()[0]->Height(), GetSystemMetrics(SM_CXVSCROLL));
}

}  // namespace

TEST_F(DataAwareControls, APlainBoxCompletesWhatIsTypedAtTheEnd) {
    auto* box = Make<TDBComboBoxEh>(150, 40);
    for (const char* s : {"Apple", "apricot", "Banana"}) box->Items()->Add(s);
    auto selection = [box] {
        DWORD start = 0, end = 0;
        SendMessageW(box->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return std::pair<int, int>(static_cast<int>(start), static_cast<int>(end));
    };
    struct Case {
        const char* typed;
        const char* text;  // the typed characters keep their case
        std::pair<int, int> selected;
        int index;
    };
    for (const Case& c : {Case{"a", "apple", {1, 5}, 0}, Case{"ap", "apple", {2, 5}, 0},
                          Case{"APR", "APRicot", {3, 7}, 1}, Case{"apple", "apple", {5, 5}, 0},
                          Case{"bx", "bx", {2, 2}, -1}, Case{"Banana!", "Banana!", {7, 7}, -1}}) {
        SCOPED_TRACE(c.typed);
        Focus(box);
        SendMessageW(box->Handle(), EM_SETSEL, 0, -1);
        Type(box, c.typed);
        EXPECT_EQ(box->Text(), c.text);
        EXPECT_EQ(selection(), c.selected);
        EXPECT_EQ(box->ItemIndex(), c.index);
    }

    // Backspace takes the completion away and completes nothing.
    SendMessageW(box->Handle(), EM_SETSEL, 0, -1);
    Type(box, "ap");
    Press(box, VK_BACK);
    EXPECT_EQ(box->Text(), "ap");
    EXPECT_EQ(box->ItemIndex(), -1);
    // Typing inside the text completes nothing.
    box->SetText("Bnana");
    SendMessageW(box->Handle(), EM_SETSEL, 1, 1);
    Type(box, "a");
    EXPECT_EQ(box->Text(), "Banana");
    EXPECT_EQ(selection(), (std::pair<int, int>(2, 2)));
    EXPECT_EQ(box->ItemIndex(), 2);
    // The completed text is what is posted.
    SendMessageW(box->Handle(), EM_SETSEL, 0, -1);
    Type(box, "apr");
    Focus(other);
    EXPECT_EQ(VarToStr(box->DataLink()->DataIndependentValue()), "apricot");

    // A read-only box takes no typing and completes nothing.
    Focus(box);
    box->SetReadOnly(true);
    box->SetText("ap");
    SendMessageW(box->Handle(), EM_SETSEL, 2, 2);
    Type(box, "r");
    EXPECT_EQ(box->Text(), "ap");
}

TEST_F(DataAwareControls, AnEmptyListIsFilledByTheOwnerOnDroppingDown) {
    auto* box = Make<TDBComboBoxEh>(150, 40);
    struct TOwner {
        int asked = 0;
        void Fill(TObject* sender) {
            ++asked;
            for (const char* s : {"North", "South"}) static_cast<TDBComboBoxEh*>(sender)->Items()->Add(s);
        }
    } owner;
    box->OnGetItemsList = Event<&TOwner::Fill>(&owner);
    Focus(box);
    Press(box, VK_F4);
    ASSERT_TRUE(box->ListVisible());
    EXPECT_EQ(owner.asked, 1);
    EXPECT_EQ(box->PopupList()->Items()->Count(), 2);
    Press(box, VK_DOWN);
    Press(box, VK_RETURN);
    EXPECT_EQ(box->Text(), "North");
    // Filled once: a list with items is not asked for again.
    Press(box, VK_F4);
    Press(box, VK_ESCAPE);
    EXPECT_EQ(owner.asked, 1);
    EXPECT_EQ(box->Items()->Count(), 2);
}

TEST_F(DataAwareControls, ARequiredEmptyValueIsMarkedWithARedDottedLine) {
    auto redOnMarkLine = [](TCustomDBEditEh* e) {
        UpdateWindow(e->Handle());
        const HDC dc = GetDC(e->Handle());
        int red = 0;
        const int y = e->ClientHeight() - 2;
        for (int x = 2; x < e->ClientWidth() - e->ButtonsWidth() - 3; ++x)
            if (GetPixel(dc, x, y) == RGB(255, 0, 0)) ++red;
        ReleaseDC(e->Handle(), dc);
        return red;
    };
    // Bound: only while the record is edited and the required field is empty.
    TField* name = q->FieldByName("name");
    name->SetRequired(true);
    edit->SetHighlightRequired(true);
    EXPECT_FALSE(edit->RequiredStateShown());
    q->Edit();
    name->Clear();
    EXPECT_TRUE(edit->RequiredStateShown());
    edit->Invalidate();
    EXPECT_GT(redOnMarkLine(edit), 10);
    name->SetRequired(false);
    EXPECT_FALSE(edit->RequiredStateShown());
    name->SetRequired(true);
    name->SetAsString("Ann");
    EXPECT_FALSE(edit->RequiredStateShown());
    name->Clear();
    edit->SetHighlightRequired(false);
    EXPECT_FALSE(edit->RequiredStateShown());
    edit->Invalidate();
    EXPECT_EQ(redOnMarkLine(edit), 0);
    q->Cancel();

    // Without a field: while the value or the text is empty; the handler has the last word.
    auto* own = Make<TDBEditEh>(150, 10);
    own->SetHighlightRequired(true);
    EXPECT_TRUE(own->RequiredStateShown());
    own->SetValue(Variant(String("x")));
    EXPECT_FALSE(own->RequiredStateShown());
    EXPECT_EQ(redOnMarkLine(own), 0);
    struct THandler {
        void Check(TObject*, bool& draw) { draw = !draw; }
    } handler;
    own->OnCheckDrawRequiredState = Event<&THandler::Check>(&handler);
    EXPECT_TRUE(own->RequiredStateShown());
    own->Invalidate();
    EXPECT_GT(redOnMarkLine(own), 10);
}

TEST_F(DataAwareControls, TextIsAlignedAsAssignedElseAsTheField) {
    auto styleOf = [](TWinControl* c) { return GetWindowLongPtrW(c->Handle(), GWL_STYLE) & (ES_RIGHT | ES_CENTER); };
    auto* plain = Make<TDBComboBoxEh>(150, 40);
    plain->SetDataSource(source);
    plain->SetDataField("name");
    Focus(other);  // a control being typed into keeps its window
    TField* name = q->FieldByName("name");
    q->FieldByName("sex")->SetAlignment(taRightJustify);
    name->SetAlignment(taRightJustify);
    q->Next();  // Bob
    DrainMessages();
    struct Case {
        TCustomDBEditEh* control;
        LONG_PTR style;
    };
    // The keyed combo keeps to the left; the others take the field's alignment.
    for (const Case& c : {Case{edit, ES_RIGHT}, Case{plain, ES_RIGHT}, Case{combo, 0}}) {
        SCOPED_TRACE(c.control->DataField());
        EXPECT_EQ(styleOf(c.control), c.style);
    }
    // The text really stands at the right, before the buttons.
    const LRESULT at = SendMessageW(edit->Handle(), EM_POSFROMCHAR, 0, 0);
    EXPECT_GT(static_cast<short>(LOWORD(at)), edit->ClientWidth() / 2);
    EXPECT_EQ(edit->Text(), "Bob");

    // Assigned wins over the field, for keyed boxes too; the window still edits and writes back.
    edit->SetAlignment(taCenter);
    combo->SetAlignment(taRightJustify);
    name->SetAlignment(taLeftJustify);
    q->Prior();
    for (const Case& c : {Case{edit, ES_CENTER}, Case{plain, 0}, Case{combo, ES_RIGHT}}) {
        SCOPED_TRACE(c.control->DataField());
        EXPECT_EQ(styleOf(c.control), c.style);
    }
    Focus(edit);
    SendMessageW(edit->Handle(), EM_SETSEL, 0, -1);
    Type(edit, "Ada");
    // A window being typed into is kept; it is aligned anew once left.
    edit->SetAlignment(taRightJustify);
    EXPECT_EQ(styleOf(edit), ES_CENTER);
    EXPECT_EQ(edit->Text(), "Ada");
    Focus(other);
    EXPECT_EQ(styleOf(edit), ES_RIGHT);
    EXPECT_EQ(name->AsString(), "Ada");
    q->Post();
    EXPECT_EQ(Stored(1, "name"), "Ada");
}

TEST_F(DataAwareControls, AWrappingEditShowsLongTextOnSeveralLines) {
    auto* own = Make<TDBEditEh>(150, 10);
    own->SetAutoSize(false);
    own->SetBounds(150, 10, 120, 80);
    own->SetWordWrap(true);
    ASSERT_TRUE(GetWindowLongPtrW(own->Handle(), GWL_STYLE) & ES_MULTILINE);
    own->SetValue(Variant(String("one two three four five six seven eight nine ten")));
    EXPECT_GT(SendMessageW(own->Handle(), EM_GETLINECOUNT, 0, 0), 1);
    // Enter never breaks the line.
    Focus(own);
    SendMessageW(own->Handle(), EM_SETSEL, 3, 3);
    Press(own, VK_RETURN);
    EXPECT_EQ(own->Text(), "one two three four five six seven eight nine ten");

    // A wrapping combo steps with the arrows only while all its text is selected.
    auto* box = Make<TDBComboBoxEh>(150, 100);
    for (const char* s : {"First", "Second"}) box->Items()->Add(s);
    box->SetWordWrap(true);
    Focus(box);
    SendMessageW(box->Handle(), EM_SETSEL, 0, -1);
    Press(box, VK_DOWN);
    EXPECT_EQ(box->Text(), "First");
    SendMessageW(box->Handle(), EM_SETSEL, 1, 1);
    Press(box, VK_DOWN);
    EXPECT_EQ(box->Text(), "First");
    SendMessageW(box->Handle(), EM_SETSEL, 0, -1);
    Press(box, VK_DOWN);
    EXPECT_EQ(box->Text(), "Second");
}

TEST_F(DataAwareControls, AnImageStandsInFrontOfTheText) {
    // Two images 16 wide and 30 high: red, then blue.
    auto* images = New<TImageList>(form_.get());
    images->SetWidth(16);
    images->SetHeight(30);
    TBitmap strip;
    strip.SetSize(32, 30);
    strip.Canvas()->Brush()->SetColor(clRed);
    strip.Canvas()->FillRect(Rect(0, 0, 16, 30));
    strip.Canvas()->Brush()->SetColor(clBlue);
    strip.Canvas()->FillRect(Rect(16, 0, 32, 30));
    ASSERT_EQ(images->Add(&strip, nullptr), 0);
    auto shown = [](TCustomDBEditEh* e) {
        UpdateWindow(e->Handle());
        const HDC dc = GetDC(e->Handle());
        const COLORREF c = GetPixel(dc, 10, e->ClientHeight() / 2);
        ReleaseDC(e->Handle(), dc);
        return c;
    };
    auto leftMargin = [](TCustomDBEditEh* e) { return LOWORD(SendMessageW(e->Handle(), EM_GETMARGINS, 0, 0)); };

    auto* own = Make<TDBEditEh>(150, 10);
    const int plainHeight = own->Height();
    own->EditImage()->SetImages(images);
    EXPECT_EQ(own->ImageAreaWidth(), 0);  // not visible yet
    own->EditImage()->SetVisible(true);
    own->EditImage()->SetImageIndex(1);
    EXPECT_EQ(own->ImageAreaWidth(), 20);
    EXPECT_EQ(leftMargin(own), 21);  // the text starts after the image
    EXPECT_GT(own->Height(), plainHeight);  // the taller image counts with AutoSize
    EXPECT_EQ(shown(own), RGB(0, 0, 255));
    own->EditImage()->SetWidth(30);
    EXPECT_EQ(leftMargin(own), 35);
    own->EditImage()->SetUseImageHeight(false);
    EXPECT_EQ(own->Height(), plainHeight);

    // The handler has the last word.
    struct THandler {
        void Get(TObject*, int& index) { index = 0; }
    } handler;
    own->OnGetImageIndex = Event<&THandler::Get>(&handler);
    own->Invalidate();
    EXPECT_EQ(shown(own), RGB(255, 0, 0));

    // A combo box shows the image of its item.
    combo->EditImage()->SetImages(images);
    combo->EditImage()->SetVisible(true);
    EXPECT_EQ(combo->Text(), "Female");
    EXPECT_EQ(combo->ShownImageIndex(), 1);
    EXPECT_EQ(shown(combo), RGB(0, 0, 255));
    Focus(combo);
    Press(combo, VK_UP);
    EXPECT_EQ(combo->Text(), "Male");
    EXPECT_EQ(shown(combo), RGB(255, 0, 0));
    Press(combo, VK_ESCAPE);

    // Its list shows every item's image in rows as tall as the images; the handler picks them.
    struct TItems {
        void Get(TObject*, int item, int& image) { image = 1 - item; }
    } items;
    combo->OnGetItemImageIndex = Event<&TItems::Get>(&items);
    Press(combo, VK_F4);
    TPopupListboxEh* list = combo->PopupList();
    ASSERT_TRUE(combo->ListVisible());
    EXPECT_EQ(list->Images(), images);
    EXPECT_GE(list->ItemHeight(), 30);
    UpdateWindow(list->Handle());
    auto rowColour = [list](int row) {
        RECT r{};
        SendMessageW(list->Handle(), LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        const HDC dc = GetDC(list->Handle());
        const COLORREF c = GetPixel(dc, r.left + 10, (r.top + r.bottom) / 2);
        ReleaseDC(list->Handle(), dc);
        return c;
    };
    EXPECT_EQ(rowColour(0), RGB(0, 0, 255));
    // The selected row's image is blended with the highlight (every pixel one or the other).
    const COLORREF selected = rowColour(1);
    EXPECT_TRUE(selected == RGB(255, 0, 0) || selected == ColorToRGB(clHighlight)) << std::hex << selected;
    Press(combo, VK_ESCAPE);
    EXPECT_EQ(shown(combo), RGB(255, 0, 0));  // Female (Esc gave it back): item 1, image 0

    // A freed image list is let go.
    images->Free();
    EXPECT_EQ(own->EditImage()->Images(), nullptr);
    EXPECT_EQ(combo->ImageAreaWidth(), 0);
    EXPECT_EQ(leftMargin(combo), 1);
}

TEST_F(DataAwareControls, TheButtonsShowActiveWithTheBorder) {
    auto* box = Make<TDBComboBoxEh>(150, 40);
    box->SetFlat(true);
    TEditButtonControlEh* main = box->ButtonControls().at(0);
    EXPECT_FALSE(main->Active());
    // Focus, the mouse over the control, or always.
    box->SetAlwaysShowBorder(true);
    EXPECT_TRUE(main->Active());
    static_cast<TEditButtonEh*>(box->EditButtons()->Add())->SetVisible(true);  // a new button follows
    ASSERT_EQ(box->ButtonControls().size(), 2u);
    EXPECT_TRUE(box->ButtonControls()[1]->Active());
    box->SetAlwaysShowBorder(false);
    EXPECT_FALSE(main->Active());
    Focus(box);
    EXPECT_TRUE(main->Active());
    Focus(other);
    EXPECT_FALSE(main->Active());
    box->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_TRUE(main->Active());
    box->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(main->Active());
}

// ---- Hosted in place ----

class InplaceHosting : public DataAwareControls {
protected:
    void SetUp() override {
        DataAwareControls::SetUp();
        holder = New<TTestInplaceHolder>(form_.get());
        holder->SetParent(form_.get());
        holder->SetBounds(150, 40, 220, 120);
        hosted = New<TDBEditEh>(form_.get());
        hosted->SetVisible(false);
        hosted->SetParent(holder);
        hosted->SetInplaceEditHolder(holder);
        hosted->SetValue(Variant("abc"));
        DrainMessages();
    }
    bool WindowShown() { return hosted->HandleAllocated() && IsWindowVisible(hosted->Handle()); }
    TRect WindowBounds() {
        RECT r{};
        GetWindowRect(hosted->Handle(), &r);
        MapWindowPoints(nullptr, holder->Handle(), reinterpret_cast<POINT*>(&r), 2);
        return TRect{r.left, r.top, r.right, r.bottom};
    }

    TTestInplaceHolder* holder = nullptr;
    TDBEditEh* hosted = nullptr;
};

TEST_F(InplaceHosting, AHolderMustOfferTheHolderInterface) {
    TDBEditEh* free = Make<TDBEditEh>(150, 10);
    try {
        free->SetInplaceEditHolder(other);  // a plain edit
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "InplaceEditHolder have to support IInplaceEditHolderEh interface");
    }
    EXPECT_EQ(free->InplaceEditHolder(), nullptr);
    EXPECT_FALSE(free->InplaceMode());
    // A holder that offers it puts the edit in place; freeing the holder ends that.
    auto* second = New<TTestInplaceHolder>(form_.get());
    free->SetInplaceEditHolder(second);
    EXPECT_TRUE(free->InplaceMode());
    second->Free();
    EXPECT_EQ(free->InplaceEditHolder(), nullptr);
    EXPECT_FALSE(free->InplaceMode());
}

TEST_F(InplaceHosting, TheHolderSeesTheKeysFirstAndMayTakeThem) {
    hosted->ShowInplace(TRect{5, 5, 125, 26});
    TKeyEventLog log;
    hosted->OnKeyDown = Event<&TKeyEventLog::Down>(&log);
    hosted->OnKeyPress = Event<&TKeyEventLog::Press>(&log);
    hosted->OnKeyUp = Event<&TKeyEventLog::Up>(&log);
    struct Row {
        const char* name;
        UINT msg;
        WPARAM key;
        bool taken;
        const char* text;  // the text afterwards (the caret at the start, nothing selected)
    } rows[] = {
        {"key-down taken", WM_KEYDOWN, VK_DELETE, true, "abc"},
        {"key-down passed", WM_KEYDOWN, VK_DELETE, false, "bc"},
        {"key-press taken", WM_CHAR, 'x', true, "abc"},
        {"key-press passed", WM_CHAR, 'x', false, "xabc"},
        {"key-up taken", WM_KEYUP, 'X', true, "abc"},
        {"key-up passed", WM_KEYUP, 'X', false, "abc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        hosted->SetValue(Variant("abc"));
        SendMessageW(hosted->Handle(), EM_SETSEL, 0, 0);
        holder->seen.clear();
        log.seen.clear();
        holder->takeDown = row.msg == WM_KEYDOWN && row.taken ? static_cast<WORD>(row.key) : 0;
        holder->takePress = row.msg == WM_CHAR && row.taken ? static_cast<wchar_t>(row.key) : 0;
        holder->takeUp = row.msg == WM_KEYUP && row.taken ? static_cast<WORD>(row.key) : 0;
        SendMessageW(hosted->Handle(), row.msg, row.key, 1);
        const String kind = row.msg == WM_KEYDOWN ? "down" : row.msg == WM_CHAR ? "press" : "up";
        const String seen = kind + " " + std::to_string(row.key);
        EXPECT_EQ(holder->seen, std::vector<String>{seen});
        EXPECT_EQ(log.seen, row.taken ? std::vector<String>{} : std::vector<String>{seen});
        EXPECT_EQ(hosted->Text(), row.text);
    }
}

TEST_F(InplaceHosting, ACellTheHolderRefusesKeepsItsText) {
    hosted->ShowInplace(TRect{5, 5, 125, 26});
    holder->canModify = false;
    SendMessageW(hosted->Handle(), EM_SETSEL, 0, 0);
    SendMessageW(hosted->Handle(), WM_CHAR, 'x', 1);
    SendMessageW(hosted->Handle(), WM_KEYDOWN, VK_DELETE, 1);
    SendMessageW(hosted->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(hosted->Text(), "abc");
    EXPECT_TRUE(hosted->WindowReadOnly());
    // Asked again once the holder agrees.
    holder->canModify = true;
    SendMessageW(hosted->Handle(), WM_CHAR, 'x', 1);
    EXPECT_EQ(hosted->Text(), "xabc");
    EXPECT_FALSE(hosted->WindowReadOnly());
}

TEST_F(InplaceHosting, ShownAndHiddenInPlaceWithTheFocus) {
    holder->SetFocus();
    DrainMessages();
    ASSERT_EQ(GetFocus(), holder->Handle());
    const TRect cell{5, 5, 125, 26};
    hosted->ShowInplace(cell);
    EXPECT_TRUE(WindowShown());
    EXPECT_TRUE(hosted->Visible());
    EXPECT_EQ(WindowBounds(), cell);
    EXPECT_EQ(GetFocus(), hosted->Handle());  // the holder had it
    EXPECT_EQ(holder->cancelModeSenders, std::vector<TObject*>{hosted});

    hosted->HideInplace();
    EXPECT_FALSE(WindowShown());
    EXPECT_FALSE(hosted->Visible());
    EXPECT_EQ(GetFocus(), holder->Handle());  // back to the holder
    hosted->SetFocus();  // a hidden editor does not take it
    EXPECT_EQ(GetFocus(), holder->Handle());

    // Shown again where it was: the window is repainted.
    DrainMessages();
    hosted->ShowInplace(cell);
    EXPECT_TRUE(GetUpdateRect(hosted->Handle(), nullptr, FALSE));

    // The focus elsewhere stays there; bounds and Visible go through the in-place showing and hiding.
    Focus(other);
    const TRect moved{30, 40, 180, 61};
    hosted->SetBounds(moved.Left, moved.Top, moved.Width(), moved.Height());
    EXPECT_TRUE(WindowShown());
    EXPECT_EQ(WindowBounds(), moved);
    EXPECT_EQ(hosted->Height(), moved.Height());  // no fixed height in place
    EXPECT_EQ(GetFocus(), other->Handle());
    hosted->SetFocus();
    EXPECT_EQ(GetFocus(), hosted->Handle());
    hosted->SetVisible(false);
    EXPECT_FALSE(WindowShown());
    EXPECT_EQ(GetFocus(), holder->Handle());

    // An empty rectangle hides.
    hosted->ShowInplace(cell);
    ASSERT_TRUE(WindowShown());
    hosted->ShowInplace(TRect{10, 10, 10, 30});
    EXPECT_FALSE(WindowShown());
    EXPECT_FALSE(hosted->Visible());

    // Outside in-place mode hiding clears Visible.
    TDBEditEh* free = Make<TDBEditEh>(150, 10);
    ASSERT_TRUE(free->Visible());
    free->HideInplace();
    EXPECT_FALSE(free->Visible());
    EXPECT_FALSE(IsWindowVisible(free->Handle()));
}

TEST_F(InplaceHosting, TheHolderSeesEveryMessageFirst) {
    hosted->ShowInplace(TRect{5, 5, 125, 26});
    holder->swallow = WM_CHAR;
    SendMessageW(hosted->Handle(), EM_SETSEL, 0, 0);
    SendMessageW(hosted->Handle(), WM_CHAR, 'x', 1);
    EXPECT_EQ(holder->swallowed, 1);
    EXPECT_TRUE(holder->seen.empty());  // not even the key preview
    EXPECT_EQ(hosted->Text(), "abc");
    holder->swallow = 0;

    // A press right after the holder's own, at the same point, is a double click.
    int doubleClicks = 0;
    struct Counter {
        int* n;
        void Notice(TObject*) { ++*n; }
    } counter{&doubleClicks};
    hosted->OnDblClick = Event<&Counter::Notice>(&counter);
    const LPARAM at = MAKELPARAM(10, 8);
    auto press = [&] {
        PostMessageW(hosted->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        DrainMessages();
        SendMessageW(hosted->Handle(), WM_LBUTTONUP, 0, at);
    };
    holder->hasPress = true;
    holder->pressPos = hosted->ClientToScreen(TPoint{10, 8});
    holder->pressTime = static_cast<LONG>(GetTickCount());
    press();
    EXPECT_EQ(doubleClicks, 1);
    // Long before, or far away: a plain press.
    holder->pressTime = static_cast<LONG>(GetTickCount() - 10 * GetDoubleClickTime());
    press();
    holder->pressTime = static_cast<LONG>(GetTickCount());
    holder->pressPos = hosted->ClientToScreen(TPoint{100, 8});
    press();
    EXPECT_EQ(doubleClicks, 1);
}

// ---- Posting, the link's state, the clipboard and the mouse ----

namespace {

void PutOnClipboard(const String& text) { ASSERT_TRUE(PutTextOnClipboard(nullptr, text)); }

std::pair<int, int> Selection(TWinControl* control) {
    DWORD start = 0, end = 0;
    SendMessageW(control->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
}

// A keyed box of three items (keys "k" + text) keeping its own value.
TDBComboBoxEh* KeyedBox(TDBComboBoxEh* box) {
    for (const char* s : {"Alpha", "Beta", "Gamma"}) {
        box->Items()->Add(s);
        box->KeyItems()->Add(String("k") + s);
    }
    return box;
}

// The cursor the control sets with the mouse at `pos` (client).
HCURSOR CursorAt(TWinControl* control, TPoint pos) {
    const TPoint screen = control->ClientToScreen(pos);
    SetCursorPos(screen.X, screen.Y);
    ::SetCursor(nullptr);
    SendMessageW(control->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(control->Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
}

// An edit whose value is a number (its image follows it).
class TNumberEdit : public TDBEditEh {
    VESTREL_CLASS(TNumberEdit, TDBEditEh)
public:
    using TDBEditEh::TDBEditEh;
    Variant Value() const override { return number; }
    Variant number = Null();
};

class TOpenCombo : public TDBComboBoxEh {
    VESTREL_CLASS(TOpenCombo, TDBComboBoxEh)
public:
    using TDBComboBoxEh::TDBComboBoxEh;
    using TDBComboBoxEh::SetTextInternally;
};

}  // namespace

// A handler that writes the value while the data is being posted does not post again (it used to
// post itself without end); the keyed box's post also clears the modified flag and fills the
// recently-used list as the edit's does.
TEST_F(DataAwareControls, AnUpdateHandlerMayWriteTheValueWhileTheDataIsPosted) {
    struct THandler {
        int calls = 0;
        Variant write;
        void Update(TObject* sender, bool&) {
            ++calls;
            static_cast<TCustomDBEditEh*>(sender)->SetValue(write);
        }
    } handler;
    handler.write = Variant("F");
    combo->OnUpdateData = Event<&THandler::Update>(&handler);
    combo->MRUList()->SetActive(true);
    Focus(combo);
    Press(combo, VK_UP);
    EXPECT_EQ(combo->Text(), "Male");
    Focus(other);
    EXPECT_EQ(handler.calls, 1);
    EXPECT_EQ(combo->Text(), "Female");
    EXPECT_FALSE(combo->Modified());
    q->Post();
    EXPECT_EQ(Stored(1, "sex"), "F");
    ASSERT_EQ(combo->MRUList()->Items()->Count(), 1);
    EXPECT_EQ(combo->MRUList()->Items()->Get(0), "Female");

    // The same for a box keeping its own value, plain or keyed, and for the edit.
    for (bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "keyed" : "plain");
        auto* box = Make<TDBComboBoxEh>(150, 40);
        for (const char* s : {"One", "Two"}) {
            box->Items()->Add(s);
            if (keyed) box->KeyItems()->Add(String("k") + s);
        }
        handler.calls = 0;
        handler.write = Variant(keyed ? "kTwo" : "Two");
        box->OnUpdateData = Event<&THandler::Update>(&handler);
        Focus(box);
        Press(box, VK_DOWN);
        Focus(other);
        EXPECT_EQ(handler.calls, 1);
        EXPECT_EQ(box->Text(), "Two");
        EXPECT_EQ(VarToStr(box->DataLink()->DataIndependentValue()), keyed ? "kTwo" : "Two");
    }
    auto* free = Make<TDBEditEh>(150, 10);
    handler.calls = 0;
    handler.write = Variant("written");
    free->OnUpdateData = Event<&THandler::Update>(&handler);
    Focus(free);
    Type(free, "typed");
    Focus(other);
    EXPECT_EQ(handler.calls, 1);
    EXPECT_EQ(VarToStr(free->DataLink()->DataIndependentValue()), "written");
}

// Buttons of a control bound while its data set is closed work once it opens, and stop when it closes.
TEST_F(DataAwareControls, TheButtonsFollowTheDataSetOpeningAndClosing) {
    q->Close();
    auto* box = Make<TDBComboBoxEh>(150, 40);
    box->SetDataSource(source);
    box->SetDataField("name");
    auto* bound = Make<TDBEditEh>(150, 70);
    bound->EditButton()->SetVisible(true);
    bound->SetDataSource(source);
    bound->SetDataField("name");
    for (TCustomDBEditEh* e : std::initializer_list<TCustomDBEditEh*>{box, bound, edit})
        EXPECT_FALSE(e->ButtonControls()[0]->Enabled()) << e->ClassName();
    q->Open();
    for (TCustomDBEditEh* e : std::initializer_list<TCustomDBEditEh*>{box, bound, edit})
        EXPECT_TRUE(e->ButtonControls()[0]->Enabled()) << e->ClassName();
    EXPECT_EQ(box->Text(), "Ann");
    q->Close();
    for (TCustomDBEditEh* e : std::initializer_list<TCustomDBEditEh*>{box, bound, edit})
        EXPECT_FALSE(e->ButtonControls()[0]->Enabled()) << e->ClassName();
}

// A keyed box shows only its items: a paste searches them like typing, a cut or undo changes
// nothing and a clear empties the value; a plain box pastes as an edit does.
TEST_F(DataAwareControls, AKeyedBoxTakesAPasteAsASearch) {
    auto* box = KeyedBox(Make<TDBComboBoxEh>(150, 40));
    Focus(box);
    PutOnClipboard("gam");
    SendMessageW(box->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(box->Text(), "Gamma");
    EXPECT_EQ(box->ItemIndex(), 2);
    EXPECT_EQ(VarToStr(box->Value()), "kGamma");
    EXPECT_EQ(Selection(box), (std::pair<int, int>(3, 5)));  // the rest after the pasted text
    PutOnClipboard("xyz");  // no item: nothing changes
    SendMessageW(box->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(box->Text(), "Gamma");
    // Ctrl+V pastes after the kept prefix.
    PutOnClipboard("e");
    SendMessageW(box->Handle(), EM_SETSEL, 1, 1);
    SendMessageW(box->Handle(), WM_CHAR, 0x16, 1);
    EXPECT_EQ(box->Text(), "Gamma");
    SendMessageW(box->Handle(), EM_SETSEL, 0, -1);
    PutOnClipboard("be");
    SendMessageW(box->Handle(), WM_CHAR, 0x16, 1);
    EXPECT_EQ(box->Text(), "Beta");
    EXPECT_EQ(VarToStr(box->Value()), "kBeta");

    for (UINT message : {UINT(WM_CUT), UINT(WM_UNDO)}) {
        SCOPED_TRACE(message);
        SendMessageW(box->Handle(), EM_SETSEL, 0, -1);
        SendMessageW(box->Handle(), message, 0, 0);
        EXPECT_EQ(box->Text(), "Beta");
        EXPECT_EQ(VarToStr(box->Value()), "kBeta");
    }
    SendMessageW(box->Handle(), EM_SETSEL, 0, -1);
    SendMessageW(box->Handle(), WM_CLEAR, 0, 0);
    EXPECT_EQ(box->Text(), "");
    EXPECT_TRUE(VarIsNull(box->Value()));
    Focus(other);
    EXPECT_TRUE(VarIsNull(box->DataLink()->DataIndependentValue()));

    // A read-only keyed box takes no paste.
    box->SetReadOnly(true);
    Focus(box);
    PutOnClipboard("al");
    SendMessageW(box->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(box->Text(), "");

    auto* plain = Make<TDBComboBoxEh>(150, 70);
    plain->Items()->Add("Alpha");
    Focus(plain);
    PutOnClipboard("alpha!");
    SendMessageW(plain->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(plain->Text(), "alpha!");
    SendMessageW(plain->Handle(), EM_SETSEL, 5, 6);
    SendMessageW(plain->Handle(), WM_CUT, 0, 0);
    EXPECT_EQ(plain->Text(), "alpha");
    EXPECT_EQ(plain->ItemIndex(), 0);
}

// The text of a keyed box is no place for the text cursor or a selection by mouse: the arrow shows,
// a click opens (and a second closes) the list, and the right button asks for the context menu.
TEST_F(DataAwareControls, AKeyedBoxKeepsTheMouseFromItsText) {
    auto* box = KeyedBox(Make<TDBComboBoxEh>(150, 40));
    auto* plain = Make<TDBComboBoxEh>(150, 70);
    plain->Items()->Add("Alpha");
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    EXPECT_EQ(CursorAt(box, TPoint{10, 8}), arrow);
    EXPECT_NE(CursorAt(plain, TPoint{10, 8}), arrow);
    EXPECT_EQ(CursorAt(plain, TPoint{plain->ClientWidth() - 3, 8}), arrow);  // over the button

    box->SetValue(Variant("kGamma"));
    Focus(box);
    SendMessageW(box->Handle(), EM_SETSEL, 1, 1);
    const LPARAM end = MAKELPARAM(40, 8);
    SendMessageW(box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, end);
    SendMessageW(box->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 8));
    SendMessageW(box->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(60, 8));
    EXPECT_TRUE(box->ListVisible());
    EXPECT_EQ(Selection(box), (std::pair<int, int>(1, 1)));  // the edit window saw no press
    SendMessageW(box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, end);
    SendMessageW(box->Handle(), WM_LBUTTONUP, 0, end);
    EXPECT_FALSE(box->ListVisible());
    EXPECT_EQ(box->Text(), "Gamma");

    // An unfocused box takes the focus from the click and drops its list down.
    Focus(other);
    SendMessageW(box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, end);
    SendMessageW(box->Handle(), WM_LBUTTONUP, 0, end);
    EXPECT_EQ(GetFocus(), box->Handle());
    EXPECT_TRUE(box->ListVisible());
    Press(box, VK_ESCAPE);

    auto* menu = New<TRecordingMenu>(form_.get());
    box->SetPopupMenu(menu);
    SendMessageW(box->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(12, 9));
    SendMessageW(box->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(12, 9));
    ASSERT_EQ(menu->shown.size(), 1u);
    const TPoint at = box->ClientToScreen(TPoint{12, 9});
    EXPECT_EQ(menu->shown[0].X, at.X);
    EXPECT_EQ(menu->shown[0].Y, at.Y);
}

// A press on a control that takes no focus ends the drop-downs without taking their choice.
TEST_F(DataAwareControls, APressElsewhereClosesTheListsWithoutTakingTheChoice) {
    auto* label = New<TLabel>(form_.get());
    label->SetParent(form_.get());
    label->SetBounds(300, 200, 60, 20);
    label->SetCaption("label");
    auto pressLabel = [&] {
        const LPARAM at = MAKELPARAM(310, 210);
        SendMessageW(form_->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(form_->Handle(), WM_LBUTTONUP, 0, at);
    };
    Focus(combo);
    Press(combo, VK_F4);
    ASSERT_TRUE(combo->ListVisible());
    Press(combo, VK_UP);
    pressLabel();
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(combo->Text(), "Female");
    EXPECT_EQ(GetFocus(), combo->Handle());

    auto* free = Make<TDBEditEh>(150, 10, 150);
    for (const char* s : {"apple", "apricot"}) free->MRUList()->Items()->Add(s);
    free->MRUList()->SetActive(true);
    Focus(free);
    Type(free, "ap");
    ASSERT_TRUE(free->MRUListVisible());
    Press(free, VK_DOWN);
    pressLabel();
    EXPECT_FALSE(free->MRUListVisible());
    EXPECT_EQ(free->Text(), "ap");
}

// A press on the drop-down button dragged into the opened list chooses there.
TEST_F(DataAwareControls, ADragFromTheButtonChoosesInTheList) {
    Focus(combo);
    TEditButtonControlEh* button = combo->ButtonControls()[0];
    const LPARAM onButton = MAKELPARAM(button->Left() + button->Width() / 2, button->Height() / 2);
    SendMessageW(combo->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, onButton);
    ASSERT_TRUE(combo->ListVisible());
    EXPECT_EQ(GetCapture(), combo->Handle());
    TPopupListboxEh* list = combo->PopupList();
    RECT r{};
    SendMessageW(list->Handle(), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    const TPoint row{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // Still over the button nothing moves.
    SendMessageW(combo->Handle(), WM_MOUSEMOVE, MK_LBUTTON, onButton);
    EXPECT_EQ(GetCapture(), combo->Handle());
    const TPoint over = combo->ScreenToClient(list->ClientToScreen(row));
    SendMessageW(combo->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(over.X, over.Y));
    EXPECT_EQ(GetCapture(), list->Handle());
    EXPECT_EQ(list->ItemIndex(), 0);
    EXPECT_TRUE(combo->ListVisible());
    SendMessageW(list->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(row.X, row.Y));
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(combo->Text(), "Male");
    EXPECT_EQ(GetFocus(), combo->Handle());
    q->Post();
    EXPECT_EQ(Stored(1, "sex"), "M");
}

// AutoSelect selects all on entering, except when a mouse press brought the focus.
TEST_F(DataAwareControls, AutoSelectSelectsAllUnlessTheMouseBroughtTheFocus) {
    auto* box = KeyedBox(Make<TDBComboBoxEh>(150, 40));
    box->SetValue(Variant("kBeta"));
    EXPECT_TRUE(box->AutoSelect());
    Focus(box);
    EXPECT_EQ(Selection(box), (std::pair<int, int>(0, 4)));
    Focus(other);
    SendMessageW(box->Handle(), EM_SETSEL, 0, 0);
    SendMessageW(box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 8));
    SendMessageW(box->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(40, 8));
    ASSERT_EQ(GetFocus(), box->Handle());
    EXPECT_EQ(Selection(box).second - Selection(box).first, 0);
    Press(box, VK_ESCAPE);
    Focus(other);
    box->SetAutoSelect(false);
    SendMessageW(box->Handle(), EM_SETSEL, 0, 0);
    Focus(box);
    EXPECT_EQ(Selection(box), (std::pair<int, int>(0, 0)));
}

// The image stands for a numeric value; the image column and the buttons take the mouse from the
// edit window; the required mark runs along the edit rectangle.
TEST_F(DataAwareControls, TheImageColumnIsNoPartOfTheText) {
    auto* images = New<TImageList>(form_.get());
    images->SetWidth(16);
    images->SetHeight(16);
    TBitmap strip;
    strip.SetSize(48, 16);
    ASSERT_EQ(images->Add(&strip, nullptr), 0);

    auto* number = New<TNumberEdit>(form_.get());
    number->SetParent(form_.get());
    number->SetBounds(150, 10, 150, 21);
    number->EditImage()->SetImages(images);
    number->EditImage()->SetVisible(true);
    EXPECT_EQ(number->ShownImageIndex(), -1);  // the default
    struct Case {
        Variant value;
        int image;
    };
    for (const Case& c : {Case{Variant(1.6), 2}, Case{Variant(1), 1}, Case{Variant("2"), -1}}) {
        number->number = c.value;
        EXPECT_EQ(number->ShownImageIndex(), c.image) << VarToStr(c.value);
    }

    auto* own = Make<TDBEditEh>(150, 40, 150);
    own->EditImage()->SetImages(images);
    own->EditImage()->SetVisible(true);
    own->SetValue(Variant("abcdef"));
    Focus(own);
    SendMessageW(own->Handle(), EM_SETSEL, 3, 3);
    const LPARAM onImage = MAKELPARAM(5, 8);
    SendMessageW(own->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, onImage);
    SendMessageW(own->Handle(), WM_LBUTTONUP, 0, onImage);
    EXPECT_EQ(Selection(own), (std::pair<int, int>(3, 3)));
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    EXPECT_EQ(CursorAt(own, TPoint{5, 8}), arrow);
    EXPECT_NE(CursorAt(own, TPoint{40, 8}), arrow);
    // A press on the text still places the caret.
    SendMessageW(own->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(own->EditRect().Left + 2, 8));
    SendMessageW(own->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(own->EditRect().Left + 2, 8));
    EXPECT_EQ(Selection(own), (std::pair<int, int>(0, 0)));

    // The red mark starts 2 pixels into the edit rectangle, after the image column.
    own->SetHighlightRequired(true);
    own->SetValue(Null());
    own->EditButton()->SetVisible(true);
    Focus(other);
    own->Invalidate();
    UpdateWindow(own->Handle());
    const TRect text = own->EditRect();
    const HDC dc = GetDC(own->Handle());
    const int y = own->ClientHeight() - 2;
    int first = -1, last = -1;
    for (int x = 0; x < own->ClientWidth(); ++x)
        if (GetPixel(dc, x, y) == RGB(255, 0, 0)) {
            if (first < 0) first = x;
            last = x;
        }
    ReleaseDC(own->Handle(), dc);
    EXPECT_GE(first, text.Left + 2);
    EXPECT_LE(first, text.Left + 3);  // dotted: every other pixel
    EXPECT_LE(last, text.Right - 3);
    EXPECT_GE(last, text.Right - 5);
}

// The list is as wide as its widest text and 5 pixels (with the scroll bar when it shows one), never
// narrower than the box.
TEST_F(DataAwareControls, TheListIsAsWideAsItsWidestText) {
    auto* box = Make<TDBComboBoxEh>(150, 40, 60);
    const String longest = "A rather long item of text";
    box->Items()->Add("short");
    box->Items()->Add(longest);
    box->DropDownBox()->SetWidth(-1);
    TTextMeasure measure(box->Font());
    const int widest = measure.Extent(longest).cx;
    Focus(box);
    Press(box, VK_F4);
    ASSERT_TRUE(box->ListVisible());
    EXPECT_EQ(box->PopupList()->Width(), widest + 5);
    Press(box, VK_ESCAPE);
    box->DropDownBox()->SetRows(1);
    Press(box, VK_F4);
    EXPECT_EQ(box->PopupList()->Width(), widest + 5 + GetSystemMetrics(SM_CXVSCROLL));
    Press(box, VK_ESCAPE);
    box->Items()->Delete(1);
    Press(box, VK_F4);
    EXPECT_EQ(box->PopupList()->Width(), box->Width());
    Press(box, VK_ESCAPE);
}

// The recently-used list keeps the size the person gave it, and opens only for typing.
TEST_F(DataAwareControls, TheRecentlyUsedListKeepsItsSizeAndOpensOnlyForTyping) {
    auto* free = Make<TDBEditEh>(150, 10, 150);
    TMRUListEh* mru = free->MRUList();
    for (const char* s : {"apple", "apricot", "avocado"}) mru->Items()->Add(s);
    mru->SetActive(true);
    Focus(free);
    Type(free, "a");
    ASSERT_TRUE(free->MRUListVisible());
    TMRUListboxEh* list = free->MRUListBox();
    list->SetBounds(list->Left(), list->Top(), 230, list->Height() - list->ItemHeight());
    EXPECT_EQ(mru->Rows(), list->Rows());
    EXPECT_EQ(mru->Width(), 230);
    Press(free, VK_ESCAPE);
    SendMessageW(free->Handle(), WM_CHAR, 8, 1);
    Type(free, "a");
    EXPECT_EQ(list->Rows(), mru->Rows());
    Press(free, VK_ESCAPE);

    // A plain box stepping through its items does not open it.
    auto* box = Make<TDBComboBoxEh>(150, 40);
    for (const char* s : {"apple", "banana"}) box->Items()->Add(s);
    box->MRUList()->Items()->Add("apple pie");
    box->MRUList()->SetActive(true);
    Focus(box);
    Press(box, VK_DOWN);
    EXPECT_EQ(box->Text(), "apple");
    EXPECT_FALSE(box->MRUListVisible());
    Press(box, VK_DOWN);
    EXPECT_EQ(box->Text(), "banana");
    EXPECT_FALSE(box->MRUListVisible());
    Focus(other);
    EXPECT_EQ(VarToStr(box->DataLink()->DataIndependentValue()), "banana");
}

// A text shown in a keyed box brings its key; a text that is no item changes nothing.
TEST_F(DataAwareControls, AKeyedBoxShowsOnlyAnItemsText) {
    auto* box = New<TOpenCombo>(form_.get());
    box->SetParent(form_.get());
    box->SetBounds(150, 40, 120, 21);
    KeyedBox(box);
    box->SetTextInternally("beta");
    EXPECT_EQ(box->ItemIndex(), 1);
    EXPECT_EQ(VarToStr(box->Value()), "kBeta");
    box->SetTextInternally("Delta");
    EXPECT_EQ(box->ItemIndex(), 1);
    EXPECT_EQ(VarToStr(box->Value()), "kBeta");
    // The same by the property's name.
    RegisterDBCtrlsEhClasses();
    SetStrProp(box, "Text", "Gamma");
    EXPECT_EQ(VarToStr(box->Value()), "kGamma");
    SetStrProp(box, "Text", "Delta");
    EXPECT_EQ(VarToStr(box->Value()), "kGamma");
    EXPECT_EQ(box->Text(), "Gamma");
}

// A field asked to take the focus gives it to its edit; a freed data source leaves a control without
// a field name keeping its own value.
TEST_F(DataAwareControls, TheLinkFocusesTheControlAndForgetsAFreedSource) {
    Focus(other);
    q->FieldByName("name")->FocusControl();
    EXPECT_EQ(GetFocus(), edit->Handle());

    auto* second = New<TDataSource>(form_.get());
    second->SetDataSet(q);
    auto* free = Make<TDBEditEh>(150, 10);
    free->SetDataSource(second);
    EXPECT_FALSE(free->DataLink()->DataIndependent());
    second->Free();
    EXPECT_EQ(free->DataSource(), nullptr);
    EXPECT_EQ(free->DataField(), "");
    EXPECT_TRUE(free->DataLink()->DataIndependent());
    free->SetValue(Variant("own"));
    EXPECT_EQ(free->Text(), "own");
    EXPECT_EQ(VarToStr(free->DataLink()->DataIndependentValue()), "own");
}

namespace {

// A form whose description binds the combo box's image handler to one of its methods.
class TFrmComboImages : public TForm {
    VESTREL_CLASS(TFrmComboImages, TForm)
public:
    using TForm::TForm;
    void ComboItemImage(TObject*, int itemIndex, int& imageIndex) { imageIndex = itemIndex + 10; }
};

TEST(DataAwareControlsFromAForm, TheComboBoxsItemImageHandlerIsBoundByItsDescription) {
    StartWindowTests();
    RegisterDBCtrlsEhClasses();
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterClasses<TFrmComboImages>();
        RegisterProperties<TFrmComboImages>().Handler<&TFrmComboImages::ComboItemImage>("ComboItemImage");
    }
    Owned<TFrmComboImages> form(New<TFrmComboImages>(nullptr, CreateNew));
    ReadForm(form.get(),
             "object FrmComboImages: TFrmComboImages\n  object Box: TDBComboBoxEh\n"
             "    OnGetItemImageIndex = ComboItemImage\n  end\nend\n",
             "combo.txt");
    auto* box = dynamic_cast<TDBComboBoxEh*>(form->FindComponent("Box"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(static_cast<bool>(box->OnGetItemImageIndex));
    int image = -1;
    box->OnGetItemImageIndex(box, 2, image);
    EXPECT_EQ(image, 12);
}

}  // namespace

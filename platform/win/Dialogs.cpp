/*
 * Shows message boxes and simple input prompts. MessageDlg sends a request to the application's
 * message box when its button set matches one the system box offers. Any other set goes to a form
 * built here with TBoxBuilder. Captions and button texts are chosen in Chinese or English from the
 * user's UI language. Without an Application, ApplicationBox falls back to the bare system box and
 * ApplicationTitle gives an empty title. InputQuery builds its own form, and InputBox wraps it
 * with a default value.
 */
#include "Dialogs.h"

#include "MessageBoxText.h"

#include "StdCtrls.h"

#include <algorithm>
#include <vector>

namespace {

// Goes through Application so that its own handling of boxes applies; with no Application, the
// system box is shown with no owner window.
int ApplicationBox(const String& text, const String& caption, UINT flags) {
    if (Application)
        return Application->MessageBox(text, caption, flags);
    return ShowMessageBox(nullptr, text, caption, flags);
}

String ApplicationTitle() {
    return Application ? Application->Title() : String();
}

// The system box's flags for `buttons`; false when no system box has that set.
bool ButtonFlags(TMsgDlgButtons buttons, UINT& flags) {
    // Help is taken out before matching because any system box can add MB_HELP. For example,
    // {mbYes, mbNo, mbHelp} matches the Yes/No entry and yields MB_YESNO | MB_HELP.
    const TMsgDlgButtons shown = buttons - TMsgDlgButtons{mbHelp};
    static const struct {
        TMsgDlgButtons Buttons;
        UINT Flags;
    } kBoxes[] = {
        {{mbOK}, MB_OK},
        {{mbOK, mbCancel}, MB_OKCANCEL},
        {{mbYes, mbNo}, MB_YESNO},
        {{mbYes, mbNo, mbCancel}, MB_YESNOCANCEL},
        {{mbAbort, mbRetry, mbIgnore}, MB_ABORTRETRYIGNORE},
        {{mbRetry, mbCancel}, MB_RETRYCANCEL},
    };
    // The sets must be equal, not merely contained: {mbOK, mbAll} matches no entry, so the result
    // is false and flags is left as it was.
    for (const auto& box : kBoxes)
        if (box.Buttons == shown) {
            flags = box.Flags | (buttons.Contains(mbHelp) ? MB_HELP : 0);
            return true;
        }
    return false;
}

}  // namespace

// ---- Boxes of our own ---------------------------------------------------------------------------

namespace {

// A box of our own while it is built and shown: a dialog-framed form centred on the screen, with
// the caption; its label and buttons placed by the caller. The form is freed with the builder.
class TBoxBuilder {
public:
    static constexpr int kButtonWidth = 75, kButtonHeight = 25;

    // The form has no owner, so the destructor's Free is its only release; the label and buttons
    // are created with the form as their owner.
    explicit TBoxBuilder(const String& caption) : form_(New<TForm>(nullptr, CreateNew)) {
        form_->SetBorderStyle(bsDialog);
        form_->SetBorderIcons(TBorderIcons{biSystemMenu});
        form_->SetPosition(poScreenCenter);
        form_->SetCaption(caption);
    }
    ~TBoxBuilder() { form_->Free(); }
    // A copy would free the same form twice.
    TBoxBuilder(const TBoxBuilder&) = delete;
    TBoxBuilder& operator=(const TBoxBuilder&) = delete;

    TForm* Form() const { return form_; }

    // The text at the margin, shown as it is (no accelerator).
    TLabel* AddLabel(const char* name, const String& text, int margin) {
        auto* label = New<TLabel>(form_);
        label->SetName(name);
        label->SetParent(form_);
        // Without this, an ampersand in the message would underline the next letter instead of
        // showing.
        label->SetShowAccelChar(false);
        label->SetCaption(text);
        label->SetLeft(margin);
        label->SetTop(margin);
        return label;
    }

    // A button of the standard size at (left, top) that ends the box with `result`.
    TButton* AddButton(const char* name, const String& caption, TModalResult result, int left, int top) {
        auto* button = New<TButton>(form_);
        button->SetName(name);
        button->SetParent(form_);
        button->SetCaption(caption);
        button->SetBounds(left, top, kButtonWidth, kButtonHeight);
        button->SetModalResult(result);
        return button;
    }

    void SetClientSize(int width, int height) {
        form_->SetClientWidth(width);
        form_->SetClientHeight(height);
    }

private:
    TForm* form_;
};

}  // namespace

// ---- The box for button sets the system lacks ---------------------------------------------------

namespace {

// One button of the fallback box: the set member it stands for, its component name, its captions
// in both languages (& marks the accelerator) and the modal result it ends the box with.
struct TDlgButtonText {
    TMsgDlgBtn Button;
    const char* Name;
    const char* English;
    const char* Chinese;
    TModalResult Result;
};

// In the order the buttons stand, left to right.
constexpr TDlgButtonText kDlgButtons[] = {
    {mbYes, "Yes", "&Yes", "是(&Y)", mrYes},
    {mbYesToAll, "YesToAll", "Yes to &All", "全部是(&A)", mrYesToAll},
    {mbNo, "No", "&No", "否(&N)", mrNo},
    {mbNoToAll, "NoToAll", "N&o to All", "全部否(&O)", mrNoToAll},
    {mbOK, "OK", "OK", "确定", mrOk},
    {mbAll, "All", "&All", "全部(&A)", mrAll},
    {mbAbort, "Abort", "&Abort", "中止(&A)", mrAbort},
    {mbRetry, "Retry", "&Retry", "重试(&R)", mrRetry},
    {mbIgnore, "Ignore", "&Ignore", "忽略(&I)", mrIgnore},
    {mbCancel, "Cancel", "Cancel", "取消", mrCancel},
};

// A modal form with the text and one button per member of `buttons` (Help aside); the first button
// is the default one, Cancel (when there is one) answers Esc. Closing the box answers mrCancel.
TModalResult FormMessageDlg(const String& text, const String& caption, TMsgDlgButtons buttons) {
    constexpr int kMargin = 12, kGap = 8, kButtonWidth = TBoxBuilder::kButtonWidth, kMinWidth = 240;
    TBoxBuilder box(caption);
    TLabel* label = box.AddLabel("Message", FitMessageBoxText(nullptr, text), kMargin);

    // Any Chinese sublanguage picks the Chinese captions; every other language gets English.
    const bool chinese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE;
    std::vector<const TDlgButtonText*> shown;
    // Walking the table rather than the set keeps the table's left-to-right order whatever the
    // set's order. Members not in the table, such as Help, get no button.
    for (const TDlgButtonText& b : kDlgButtons)
        if (buttons.Contains(b.Button)) shown.push_back(&b);
    const int count = static_cast<int>(shown.size());
    // This is the row width. For example, three buttons give 3*75 + 2*8 = 241 pixels; with no
    // buttons, the max keeps the gap term at 0.
    const int row = count * kButtonWidth + std::max(count - 1, 0) * kGap;
    // The widest of 240, the label plus margins, and the row plus margins. For the 241-pixel row
    // that is 241 + 24 = 265, which centres the row at (265 - 241) / 2 = 12.
    const int width = std::max({kMinWidth, label->Width() + 2 * kMargin, row + 2 * kMargin});
    const int top = label->Top() + label->Height() + 2 * kMargin;
    int left = (width - row) / 2;
    for (int i = 0; i < count; ++i) {
        TButton* button = box.AddButton(shown[i]->Name, chinese ? shown[i]->Chinese : shown[i]->English,
                                        shown[i]->Result, left, top);
        // Enter and the first focus go to the leftmost shown button, e.g. Yes in a Yes/No/Cancel
        // set.
        if (i == 0) {
            button->SetDefault(true);
            box.Form()->SetActiveControl(button);
        }
        if (shown[i]->Button == mbCancel) button->SetCancel(true);
        left += kButtonWidth + kGap;
    }
    box.SetClientSize(width, top + TBoxBuilder::kButtonHeight + kMargin);
    const TModalResult result = box.Form()->ShowModal();
    // An mrNone from ShowModal is reported as mrCancel, so callers never see mrNone.
    return result == mrNone ? mrCancel : result;
}

}  // namespace

void ShowMessage(const String& text) {
    ApplicationBox(text, ApplicationTitle(), MB_OK);
}

// The tables are indexed by type, so they follow the order of TMsgDlgType's first four values;
// mtCustom takes the application title instead.
String MessageDlgCaption(TMsgDlgType type, LANGID language) {
    // The captions of the system's own message dialogs in the user's language.
    static const char* const kEnglish[] = {"Warning", "Error", "Information", "Confirm"};
    static const char* const kChinese[] = {"警告", "错误", "信息", "确认"};
    if (type == mtCustom)
        return ApplicationTitle();
    const bool chinese = PRIMARYLANGID(language) == LANG_CHINESE;
    return (chinese ? kChinese : kEnglish)[type];
}

TModalResult MessageDlg(const String& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    // One icon per type in the same order; the last entry, 0, is for mtCustom and adds no icon.
    static constexpr UINT kIcons[] = {MB_ICONWARNING, MB_ICONERROR, MB_ICONINFORMATION, MB_ICONQUESTION, 0};
    const String caption = MessageDlgCaption(type, GetUserDefaultUILanguage());
    UINT flags = 0;
    // A set that no system box offers goes to the form. A set that is empty apart from Help is
    // rejected first, since it would give a box with no button.
    if (!ButtonFlags(buttons, flags)) {
        if ((buttons - TMsgDlgButtons{mbHelp}).Bits() == 0)
            throw EInvalidArgument("MessageDlg: no buttons (mask " + std::to_string(buttons.Bits()) + ")");
        return FormMessageDlg(text, caption, buttons);
    }
    return ApplicationBox(text, caption, flags | kIcons[type]);
}

// Any result other than mrOk gets the Cancel caption.
String InputButtonCaption(TModalResult result, LANGID language) {
    const bool chinese = PRIMARYLANGID(language) == LANG_CHINESE;
    if (result == mrOk)
        return chinese ? "确定" : "OK";
    return chinese ? "取消" : "Cancel";
}

// value is both the starting text and the answer, but only when OK ends the box; on Cancel or
// close it is left untouched.
bool InputQuery(const String& caption, const String& prompt, String& value) {
    constexpr int kMargin = 8, kButtonWidth = TBoxBuilder::kButtonWidth, kEditHeight = 21, kMinWidth = 280;
    TBoxBuilder box(caption);
    TForm* form = box.Form();
    TLabel* label = box.AddLabel("Prompt", prompt, kMargin);
    // At least 280 pixels wide, and wider for a long prompt.
    const int width = std::max(kMinWidth, label->Width() + 2 * kMargin);

    auto* edit = New<TEdit>(form);
    edit->SetName("Value");
    edit->SetParent(form);
    edit->SetBounds(kMargin, label->Top() + label->Height() + 6, width - 2 * kMargin, kEditHeight);
    edit->SetText(value);

    const LANGID language = GetUserDefaultUILanguage();
    const int buttonTop = edit->Top() + edit->Height() + 12;
    // OK stands left of Cancel, both flush right. With width 280, OK sits at 280 - 2*(75+8) = 114
    // and Cancel at 280 - 75 - 8 = 197, which leaves 8 pixels between them and 8 at the right.
    box.AddButton("OK", InputButtonCaption(mrOk, language), mrOk, width - 2 * (kButtonWidth + kMargin), buttonTop)
        ->SetDefault(true);
    box.AddButton("Cancel", InputButtonCaption(mrCancel, language), mrCancel, width - kButtonWidth - kMargin,
                  buttonTop)
        ->SetCancel(true);

    box.SetClientSize(width, buttonTop + TBoxBuilder::kButtonHeight + kMargin);
    form->SetActiveControl(edit);
    // The edit's window is made first so SelectAll has one to select in; the whole starting text
    // is selected, so typing replaces it.
    edit->HandleNeeded();
    edit->SelectAll();
    if (form->ShowModal() != mrOk)
        return false;
    value = edit->Text();
    return true;
}

// On Cancel the result is defaultValue, so the caller cannot tell Cancel from OK with unchanged
// text.
String InputBox(const String& caption, const String& prompt, const String& defaultValue) {
    String value = defaultValue;
    InputQuery(caption, prompt, value);
    return value;
}

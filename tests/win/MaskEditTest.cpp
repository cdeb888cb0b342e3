// The masked edit typed into through its window: characters going into the mask's places past its
// literals, refused characters, the caret keys, Backspace and Delete blanking places, cut and
// paste through the clipboard, a read-only window, and a masked edit without a mask.
#include "Forms.h"
#include "Mask.h"
#include "TestControls.h"

#include <gtest/gtest.h>

namespace {

struct TChangeCount {
    int changes = 0;
    void Change(TObject*) { ++changes; }
};

class MaskEditTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartWindowTests(); }
    void SetUp() override {
        form_ = New<TForm>(static_cast<TComponent*>(nullptr), CreateNew);
        form_->SetBounds(40, 40, 300, 200);
        edit_ = New<TMaskEdit>(form_);
        edit_->SetParent(form_);
        edit_->SetBounds(10, 10, 200, 21);
        edit_->OnChange = Event<&TChangeCount::Change>(&count_);
        form_->Show();
        edit_->SetFocus();
        DrainMessages();
    }
    void TearDown() override {
        form_->Free();
        DrainMessages();
    }
    void Type(const String& text) {
        for (wchar_t c : ToWide(text)) SendMessageW(edit_->Handle(), WM_CHAR, c, 1);
    }
    void Key(WORD key) { SendMessageW(edit_->Handle(), WM_KEYDOWN, key, 1); }
    void Select(int start, int length) { SendMessageW(edit_->Handle(), EM_SETSEL, start, start + length); }
    void PutOnClipboard(const String& text) { ASSERT_TRUE(PutTextOnClipboard(form_->Handle(), text)); }
    String ClipboardText() {
        String text;
        if (!OpenClipboard(form_->Handle())) return text;
        if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
            text = FromWide(static_cast<const wchar_t*>(GlobalLock(block)));
            GlobalUnlock(block);
        }
        CloseClipboard();
        return text;
    }

    TScopedApplication app_;
    TForm* form_ = nullptr;
    TMaskEdit* edit_ = nullptr;
    TChangeCount count_;
};

TEST_F(MaskEditTest, TypingFillsTheMasksPlacesAndRefusesWhatDoesNotFit) {
    edit_->SetEditMask("!\\(999\\) 000-0000;1;_");
    EXPECT_EQ(edit_->Text(), "(___) ___-____");
    Select(0, 0);
    count_.changes = 0;
    Type("55");
    EXPECT_EQ(edit_->Text(), "(55_) ___-____");
    EXPECT_EQ(edit_->SelStart(), 3);
    EXPECT_EQ(count_.changes, 2);  // each through the window's own change notice
    EXPECT_TRUE(edit_->Modified());
    Type("5x12");  // the letter is refused, the literals are stepped over
    EXPECT_EQ(edit_->Text(), "(555) 12_-____");
    EXPECT_EQ(edit_->SelStart(), 8);
    Type("3-4567");  // the literal just stepped over may be typed as well
    EXPECT_EQ(edit_->Text(), "(555) 123-4567");
    Type("8");  // no place left
    EXPECT_EQ(edit_->Text(), "(555) 123-4567");
    EXPECT_EQ(edit_->SelStart(), 14);

    // A selection typed over is blanked first, its literals kept.
    Select(2, 6);
    Type("0");
    EXPECT_EQ(edit_->Text(), "(50_) __3-4567");
    EXPECT_EQ(edit_->SelStart(), 3);
    EXPECT_EQ(edit_->SelLength(), 0);
}

TEST_F(MaskEditTest, CaretKeysSkipLiteralsAndBackspaceAndDeleteBlankPlaces) {
    edit_->SetEditMask("00-00;1;_");
    edit_->SetText("12-34");
    Select(0, 0);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    EXPECT_EQ(edit_->SelStart(), 3);
    Key(VK_LEFT);
    EXPECT_EQ(edit_->SelStart(), 1);
    Key(VK_END);
    EXPECT_EQ(edit_->SelStart(), 5);
    Key(VK_HOME);
    EXPECT_EQ(edit_->SelStart(), 0);

    Select(3, 0);
    SendMessageW(edit_->Handle(), WM_CHAR, 8, 1);  // Backspace over the literal
    EXPECT_EQ(edit_->Text(), "1_-34");
    EXPECT_EQ(edit_->SelStart(), 1);
    Select(2, 0);
    Key(VK_DELETE);  // the place after the literal, the caret staying
    EXPECT_EQ(edit_->Text(), "1_-_4");
    EXPECT_EQ(edit_->SelStart(), 2);
    Select(0, 5);
    Key(VK_DELETE);
    EXPECT_EQ(edit_->Text(), "__-__");
    Select(0, 0);
    Type("9");
    EXPECT_EQ(edit_->Text(), "9_-__");
    // The window's undo takes the last step back.
    SendMessageW(edit_->Handle(), WM_UNDO, 0, 0);
    EXPECT_EQ(edit_->Text(), "__-__");
}

TEST_F(MaskEditTest, CutBlanksThePlacesAndPasteIsFittedIntoTheMask) {
    edit_->SetEditMask("00-00;1;_");
    edit_->SetText("12-34");
    Select(1, 3);
    SendMessageW(edit_->Handle(), WM_CUT, 0, 0);
    EXPECT_EQ(ClipboardText(), "2-3");
    EXPECT_EQ(edit_->Text(), "1_-_4");

    PutOnClipboard("5678");
    Select(0, 5);
    SendMessageW(edit_->Handle(), WM_CHAR, 0x16, 1);  // Ctrl+V
    EXPECT_EQ(edit_->Text(), "56-78");
    EXPECT_EQ(edit_->SelStart(), 5);

    PutOnClipboard("9a\r\n");
    Select(3, 0);
    SendMessageW(edit_->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(edit_->Text(), "56-98");

    // Ctrl+X with a selection, Delete with Shift as well.
    Select(0, 2);
    SendMessageW(edit_->Handle(), WM_CHAR, 0x18, 1);
    EXPECT_EQ(ClipboardText(), "56");
    EXPECT_EQ(edit_->Text(), "__-98");
}

// A mask that does not save its literals: the window shows them, the text (the value) leaves them
// out, and a new mask lays out that value, not the shown text.
TEST_F(MaskEditTest, TheTextLeavesOutLiteralsTheMaskDoesNotSave) {
    edit_->SetEditMask("!\\(999\\) 000-0000;0;_");
    edit_->SetText("5551234567");
    EXPECT_EQ(edit_->EditText(), "(555) 123-4567");
    EXPECT_EQ(edit_->Text(), "5551234567");
    Select(0, 14);
    Key(VK_DELETE);
    EXPECT_EQ(edit_->EditText(), "(___) ___-____");
    EXPECT_EQ(edit_->Text(), "");
    Select(0, 0);
    Type("55512");
    EXPECT_EQ(edit_->EditText(), "(555) 12_-____");
    EXPECT_EQ(edit_->Text(), "55512");

    edit_->SetEditMask("00000-00000;0;_");
    EXPECT_EQ(edit_->EditText(), "55512-_____");
    EXPECT_EQ(edit_->Text(), "55512");
    // Saved literals are part of the text.
    edit_->SetEditMask("00000-00000;1;_");
    EXPECT_EQ(edit_->EditText(), "55512-_____");
    EXPECT_EQ(edit_->Text(), "55512-_____");
    edit_->SetEditMask(String());
    EXPECT_EQ(edit_->Text(), "55512-_____");
}

TEST_F(MaskEditTest, AReadOnlyWindowKeepsItsTextAndAnEditWithoutMaskIsPlain) {
    edit_->SetEditMask("00-00;1;_");
    edit_->SetText("12-34");
    edit_->SetReadOnly(true);
    Select(0, 0);
    Type("9");
    SendMessageW(edit_->Handle(), WM_CHAR, 8, 1);
    Key(VK_DELETE);
    EXPECT_EQ(edit_->Text(), "12-34");
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    EXPECT_EQ(edit_->SelStart(), 3);  // the caret still skips literals

    edit_->SetReadOnly(false);
    edit_->SetEditMask(String());
    edit_->SetText("ab");
    Select(1, 0);
    Type("-x");
    SendMessageW(edit_->Handle(), WM_CHAR, 8, 1);
    EXPECT_EQ(edit_->Text(), "a-b");
}

}  // namespace

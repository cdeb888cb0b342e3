// The column's edit buttons in the grid's cell editor: one control each with the button's style,
// picture and hint, laid out outwards from the default button at the right edge, pressed and
// clicked by the mouse or their short-cut, and a button menu that the closing press does not reopen;
// and a glyph button as a cell shows it.
#include "DBGridEhTestSupport.h"

#include "Forms.h"
#include "Menus.h"

using namespace gridwin;

namespace {

// A button menu that records where it was asked to show (a real one would wait for the person).
class TRecordingButtonMenu : public TPopupMenu {
    VESTREL_CLASS(TRecordingButtonMenu, TPopupMenu)
public:
    using TPopupMenu::TPopupMenu;
    void Popup(int x, int y) override { shown.push_back(TPoint{x, y}); }
    std::vector<TPoint> shown;
};

struct ButtonLog {
    std::vector<String> events;
    void Click(TObject* sender, bool&) { events.push_back("click " + static_cast<TEditButtonEh*>(sender)->Hint()); }
    void Down(TObject* sender, bool, bool&, bool&) { events.push_back("down " + static_cast<TEditButtonEh*>(sender)->Hint()); }
};

class GridEditorButtons : public ::testing::Test {
protected:
    void SetUp() override {
        view.Show();
        grid = view.grid;
        name = grid->Columns()->ColumnAt(1);  // id, name, city, ...
        // Two 10 x 10 pictures, red and blue, each with a white (transparent) bottom-left pixel.
        auto strip = std::make_unique<TBitmap>();
        strip->SetSize(20, 10);
        for (int i = 0; i < 2; ++i) {
            strip->Canvas()->Brush()->SetColor(i == 0 ? clRed : clBlue);
            strip->Canvas()->FillRect(Bounds(i * 10, 0, 10, 10));
            strip->Canvas()->Pixels[i * 10][9] = clWhite;
        }
        TEditButtonsEh* buttons = name->EditButtons();
        TEditButtonEh* first = buttons->Add();
        first->SetStyle(ebsGlyphEh);
        first->SetHint("first");
        first->Glyph()->Assign(strip.get());
        first->SetNumGlyphs(2);
        first->SetShortCut(ShortCut(VK_F6, TShiftState{}));
        first->OnClick = Event<&ButtonLog::Click>(&log);
        first->OnDown = Event<&ButtonLog::Down>(&log);
        TEditButtonEh* second = buttons->Add();
        second->SetStyle(ebsEllipsisEh);
        second->SetHint("second");
        second->SetWidth(12);
        second->OnClick = Event<&ButtonLog::Click>(&log);
        menu = New<TRecordingButtonMenu>(view.form.get());
    }
    TDBGridInplaceEdit* Editor() { return dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor()); }
    void EditCell(int gridCol) {
        grid->SetCol(gridCol);
        SendMessageW(grid->Handle(), WM_KEYDOWN, VK_F2, 1);
        ASSERT_TRUE(grid->EditorShown());
    }
    static void Click(TEditButtonControlEh* control) {
        const LPARAM at = MAKELPARAM(control->Left() + control->Width() / 2, control->Top() + control->Height() / 2);
        HWND editor = control->Parent()->Handle();
        SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(editor, WM_LBUTTONUP, 0, at);
    }

    GridOnForm view{5};
    TDBGridEh* grid = nullptr;
    TColumnEh* name = nullptr;
    TRecordingButtonMenu* menu = nullptr;
    ButtonLog log;
};

TEST_F(GridEditorButtons, EachColumnButtonGetsAControlWithItsLookOutwardsFromTheDefaultOne) {
    EditCell(2);
    TDBGridInplaceEdit* editor = Editor();
    ASSERT_EQ(editor->ColumnButtons().size(), 2u);
    TEditButtonControlEh* first = editor->ColumnButtons()[0];
    TEditButtonControlEh* second = editor->ColumnButtons()[1];
    EXPECT_EQ(first->Style(), ebsGlyphEh);
    EXPECT_EQ(first->Glyph()->Width(), 20);
    EXPECT_EQ(first->NumGlyphs(), 2);
    EXPECT_EQ(first->Hint(), "first");
    EXPECT_EQ(second->Style(), ebsEllipsisEh);
    EXPECT_EQ(second->Width(), 12);

    // A change of a button reaches the shown editor.
    name->EditButtons()->Items(0)->SetNumGlyphs(1);
    EXPECT_EQ(first->NumGlyphs(), 1);

    // A simple cell has no default button: the first column button is innermost, the last at the
    // right edge, and the text stops before them.
    EXPECT_FALSE(editor->DefaultButton()->Visible());
    EXPECT_EQ(second->Left() + second->Width(), editor->ClientWidth());
    EXPECT_EQ(first->Left() + first->Width(), second->Left());
    EXPECT_EQ(editor->ButtonWidth(), first->Width() + second->Width());
    const LRESULT margins = SendMessageW(editor->Handle(), EM_GETMARGINS, 0, 0);
    EXPECT_EQ(HIWORD(margins), editor->ButtonWidth() + 2);  // the text stops 2 pixels before the buttons

    // With a default button it sits innermost; a hidden button takes no room.
    name->SetButtonStyle(cbsEllipsis);
    name->EditButtons()->Items(1)->SetVisible(false);
    grid->SetCol(1);
    EditCell(2);
    EXPECT_TRUE(editor->DefaultButton()->Visible());
    EXPECT_FALSE(second->Visible());
    EXPECT_EQ(first->Left() + first->Width(), editor->ClientWidth());
    EXPECT_EQ(editor->DefaultButton()->Left() + editor->DefaultButton()->Width(), first->Left());

    // Another column without buttons hides them.
    EditCell(3);
    for (TEditButtonControlEh* control : editor->ColumnButtons()) EXPECT_FALSE(control->Visible());
    EXPECT_EQ(editor->ButtonWidth(), 0);
}

TEST_F(GridEditorButtons, AFlatGridSeparatesEachButtonByAPixelInTheCellsColour) {
    name->SetButtonStyle(cbsEllipsis);
    for (bool flat : {true, false}) {
        SCOPED_TRACE(flat ? "flat" : "3-D");
        grid->SetFlat(flat);
        grid->SetCol(1);
        EditCell(2);
        TDBGridInplaceEdit* editor = Editor();
        const std::vector<TEditButtonControlEh*> controls{editor->DefaultButton(), editor->ColumnButtons()[0],
                                                          editor->ColumnButtons()[1]};
        ASSERT_EQ(editor->ButtonSeparators().size(), controls.size());
        int width = 0;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            SCOPED_TRACE(i);
            TShape* separator = editor->ButtonSeparators()[i];
            ASSERT_TRUE(controls[i]->Visible());
            width += controls[i]->Width();
            EXPECT_EQ(separator->Visible(), flat);
            if (!flat) continue;
            ++width;
            // On the inner side of its button, as high as the button.
            EXPECT_EQ(separator->Left(), controls[i]->Left() - 1);
            EXPECT_EQ(separator->Width(), 1);
            EXPECT_EQ(separator->Height(), controls[i]->Height());
            EXPECT_EQ(separator->Brush()->Color(), editor->Color());
        }
        EXPECT_EQ(editor->ButtonWidth(), width);
        EXPECT_EQ(controls[2]->Left() + controls[2]->Width(), editor->ClientWidth());
        grid->SetCol(1);
    }
}

TEST_F(GridEditorButtons, ColumnButtonsAreClickedByMouseAndShortCutAndMenusDoNotReopen) {
    EditCell(2);
    TDBGridInplaceEdit* editor = Editor();
    Click(editor->ColumnButtons()[1]);
    Click(editor->ColumnButtons()[0]);
    EXPECT_EQ(log.events, (std::vector<String>{"click second", "down first", "click first"}));

    log.events.clear();
    SendMessageW(editor->Handle(), WM_KEYDOWN, VK_F6, 1);
    EXPECT_EQ(log.events, (std::vector<String>{"down first", "click first"}));
    EXPECT_TRUE(grid->EditorShown());

    // A button with a menu shows it below itself; the press that closes it does not show it again.
    name->EditButtons()->Items(1)->SetDropdownMenu(menu);
    TEditButtonControlEh* second = editor->ColumnButtons()[1];
    Click(second);
    ASSERT_EQ(menu->shown.size(), 1u);
    EXPECT_EQ(menu->shown[0], second->ClientToScreen(TPoint{0, second->Height()}));
    Click(second);
    EXPECT_EQ(menu->shown.size(), 1u);
    DrainMessages();
    Click(second);
    EXPECT_EQ(menu->shown.size(), 2u);
}

TEST_F(GridEditorButtons, AGlyphButtonShownInACellShowsItsFirstPicture) {
    name->SetAlwaysShowEditButton(true);
    auto bitmap = view.Paint();
    const TRect cell = grid->CellRect(2, 1);
    EXPECT_GT(CountColour(bitmap.get(), cell, clRed), 40);
    EXPECT_EQ(CountColour(bitmap.get(), cell, clBlue), 0);
    // The ellipsis button beside it keeps its face.
    EXPECT_GT(CountDark(bitmap.get(), Rect(cell.Right - 12, cell.Top, cell.Right, cell.Bottom)), 2);
}

}  // namespace

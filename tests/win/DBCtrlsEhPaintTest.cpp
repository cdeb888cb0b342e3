// Pixels of the data-aware controls' own painting: glyph-style edit buttons (flat or not, active,
// down, disabled) and the check box (box, border, caption, focus rectangle), painted into memory
// bitmaps through the controls' paint paths.
#include "DBGridEhTestSupport.h"

#include "DBCtrlsEhControls.h"
#include "Forms.h"

using namespace gridwin;

namespace {

// Converts a colour, system colours such as clBtnFace included, to its plain RGB value, so a pixel
// read back from a bitmap can be compared with any colour constant.
TColor Rgb(TColor color) { return ColorToRGB(color); }

// Reads one pixel through the canvas's Pixels property; every pixel check in the tests goes
// through this and then through Rgb.
TColor PixelAt(TBitmap* bitmap, int x, int y) { return static_cast<TColor>(bitmap->Canvas()->Pixels[x][y]); }

// A strip of three 8 x 8 cells (up red, disabled blue, down lime); each cell's bottom-left pixel is
// white, the colour a cell is drawn transparent with.
std::unique_ptr<TBitmap> GlyphStrip() {
    auto strip = std::make_unique<TBitmap>();
    // 24 pixels wide for three glyphs, so each cell is 8 wide; the glyph tests centre an 8 x 8
    // cell on that width.
    strip->SetSize(24, 8);
    const TColor cells[] = {clRed, clBlue, clLime};
    for (int i = 0; i < 3; ++i) {
        strip->Canvas()->Brush()->SetColor(cells[i]);
        strip->Canvas()->FillRect(Bounds(i * 8, 0, 8, 8));
        strip->Canvas()->Pixels[i * 8][7] = clWhite;
    }
    return strip;
}

// `control` painted alone into a bitmap filled fuchsia first.
std::unique_ptr<TBitmap> PaintGraphic(TControl* control) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(control->Width(), control->Height());
    // Filling the bitmap with fuchsia first makes any pixel the control's painting skips show up,
    // since no control colour in these tests is fuchsia.
    bitmap->Canvas()->Brush()->SetColor(clFuchsia);
    bitmap->Canvas()->FillRect(Rect(0, 0, control->Width(), control->Height()));
    // The bitmap's DC goes in wParam so the control's WM_PAINT handler draws into the bitmap
    // instead of onto the screen.
    control->Perform(WM_PAINT, reinterpret_cast<WPARAM>(bitmap->Canvas()->Handle()));
    bitmap->Canvas()->Refresh();
    return bitmap;
}

// Each test builds its controls on a fresh, shown form; the second edit, other, gives focus
// somewhere to go when a test moves it off a check box.
class PaintedControls : public ::testing::Test {
protected:
    // The form is shown and its messages drained so its windows exist and their first paints are
    // done before a test starts.
    void SetUp() override {
        form_.reset(New<TForm>(nullptr, CreateNew));
        form_->SetBounds(100, 100, 400, 300);
        other = New<TEdit>(form_.get());
        other->SetParent(form_.get());
        other->SetBounds(10, 200, 120, 21);
        form_->Show();
        DrainMessages();
    }
    void TearDown() override {
        // The controls are created with the form as owner, so resetting the form also destroys
        // every control a test added; the drain then handles the messages this causes.
        form_.reset();
        DrainMessages();
    }
    void Focus(TWinControl* control) {
        control->SetFocus();
        // Draining after SetFocus lets the focus messages be handled before a test reads Focused()
        // or paints the focused look.
        DrainMessages();
    }
    TDBEditEh* GlyphEdit() {
        // The edit is yellow so a flat button's background, which takes the edit's colour, can be
        // told apart from the system button colours.
        auto* edit = New<TDBEditEh>(form_.get());
        edit->SetParent(form_.get());
        edit->SetBounds(10, 10, 150, 21);
        edit->SetColor(clYellow);
        TEditButtonEh* button = edit->EditButton();
        button->SetStyle(ebsGlyphEh);
        button->SetWidth(16);
        button->SetVisible(true);
        // The temporary strip is destroyed at the end of this statement, so the button keeps only
        // what Assign copied from it.
        button->Glyph()->Assign(GlyphStrip().get());
        button->SetNumGlyphs(3);
        edit->HandleNeeded();
        return edit;
    }
    TDBCheckBoxEh* CheckBox(const String& caption) {
        // The font is fixed so the caption measured in ExpectedLayout matches the painted one, and
        // black is the colour the caption checks look for when enabled.
        auto* box = New<TDBCheckBoxEh>(form_.get());
        box->SetParent(form_.get());
        box->SetBounds(10, 60, 120, 21);
        box->SetColor(clYellow);
        box->Font()->SetName("Tahoma");
        box->Font()->SetHeight(-11);
        box->Font()->SetColor(clBlack);
        box->SetCaption(caption);
        box->HandleNeeded();
        return box;
    }

    std::unique_ptr<TForm> form_;
    TEdit* other = nullptr;
};

// ---- Glyph buttons --------------------------------------------------------------------------------

TEST_F(PaintedControls, AGlyphButtonTakesItsButtonsPictureAndFollowsItsChanges) {
    TDBEditEh* edit = GlyphEdit();
    // Control 0 is the one that mirrors the edit's main EditButton; it is checked against the
    // glyph, count and width set in GlyphEdit.
    TEditButtonControlEh* control = edit->ButtonControls().at(0);
    EXPECT_EQ(control->Style(), ebsGlyphEh);
    EXPECT_EQ(control->Glyph()->Width(), 24);
    EXPECT_EQ(control->NumGlyphs(), 3);
    EXPECT_EQ(control->Width(), 16);

    // A change of the picture, of the count, or an assigned button reaches the control.
    TBitmap wide;
    wide.SetSize(40, 10);
    edit->EditButton()->SetGlyph(&wide);
    EXPECT_EQ(control->Glyph()->Width(), 40);
    edit->EditButton()->SetNumGlyphs(2);
    EXPECT_EQ(control->NumGlyphs(), 2);
    // This source button carries a 24-wide strip and a count of 9; after it is assigned, the
    // control has the 24-wide picture again and a count of 4, not the 9 set on the source.
    TEditButtonEh source(nullptr, true);
    source.SetStyle(ebsGlyphEh);
    source.Glyph()->Assign(GlyphStrip().get());
    source.SetNumGlyphs(9);
    edit->SetEditButton(&source);
    EXPECT_EQ(control->Glyph()->Width(), 24);
    EXPECT_EQ(control->NumGlyphs(), 4);

    // Further buttons too, including one added with its picture already set.
    TEditButtonsEh buttons(nullptr, TCollectionItemClass::Of<TEditButtonEh>());
    TEditButtonEh* more = buttons.Add();
    more->SetVisible(true);
    more->SetStyle(ebsGlyphEh);
    more->Glyph()->Assign(&wide);
    edit->SetEditButtons(&buttons);
    ASSERT_EQ(edit->ButtonControls().size(), 2u);
    EXPECT_EQ(edit->ButtonControls()[1]->Glyph()->Width(), 40);
    edit->EditButtons()->Items(0)->SetGlyph(nullptr);
    EXPECT_TRUE(edit->ButtonControls()[1]->Glyph()->Empty());
}

TEST_F(PaintedControls, AGlyphButtonIsFramedByItsStateWhenFlat) {
    // Each row sets the edit's flatness, its AlwaysShowBorder (which the control reports as
    // Active), a forced down state and enabling, then gives the edge colours and the glyph cell's
    // colour (red up, lime down, blue disabled).
    struct Row {
        const char* name;
        bool flat, active, down, enabled;
        TColor topLeft, bottomRight;  // clNone: anything but the edit's colour
        TColor glyph;
    };
    const Row rows[] = {
        {"flat", true, false, false, true, clYellow, clYellow, clRed},
        {"flat, active", true, true, false, true, clBtnHighlight, clBtnShadow, clRed},
        {"flat, active, down", true, true, true, true, clBtnShadow, clBtnHighlight, clLime},
        {"flat, down", true, false, true, true, clYellow, clYellow, clLime},
        {"flat, disabled", true, false, false, false, clYellow, clYellow, clBlue},
        {"raised", false, false, false, true, clNone, clNone, clRed},
        {"raised, down", false, true, true, true, clNone, clNone, clLime},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TDBEditEh* edit = GlyphEdit();
        edit->SetFlat(row.flat);
        edit->SetAlwaysShowBorder(row.active);
        edit->SetEnabled(row.enabled);
        TEditButtonControlEh* control = edit->ButtonControls().at(0);
        control->SetAlwaysDown(row.down);
        EXPECT_EQ(control->Active(), row.active);
        EXPECT_EQ(control->Enabled(), row.enabled);
        auto bitmap = PaintGraphic(control);
        // These are the last column and row of the control; each edge is checked at its corner and
        // at its middle row.
        const int right = control->Width() - 1, bottom = control->Height() - 1;
        // Raised buttons always draw a 3-D frame, so only a frame in the edit's yellow is ruled
        // out, not its exact colours.
        if (row.topLeft == clNone) {
            EXPECT_NE(Rgb(PixelAt(bitmap.get(), 0, 0)), Rgb(clYellow));
            EXPECT_NE(Rgb(PixelAt(bitmap.get(), right, bottom)), Rgb(clYellow));
        } else {
            EXPECT_EQ(Rgb(PixelAt(bitmap.get(), 0, 0)), Rgb(row.topLeft));
            EXPECT_EQ(Rgb(PixelAt(bitmap.get(), 0, bottom / 2)), Rgb(row.topLeft));
            EXPECT_EQ(Rgb(PixelAt(bitmap.get(), right, bottom / 2)), Rgb(row.bottomRight));
            EXPECT_EQ(Rgb(PixelAt(bitmap.get(), right, bottom)), Rgb(row.bottomRight));
        }
        // The glyph's cell is centred (shifted by one when down), its corner pixel transparent.
        const int x = (control->Width() - 8) / 2 + (row.down ? 1 : 0);
        const int y = (control->Height() - 8) / 2 + (row.down ? 1 : 0);
        EXPECT_EQ(Rgb(PixelAt(bitmap.get(), x + 4, y + 3)), Rgb(row.glyph));
        // (x, y + 7) is the cell's white bottom-left pixel; because it is drawn transparent, white
        // must not appear there.
        EXPECT_NE(Rgb(PixelAt(bitmap.get(), x, y + 7)), Rgb(clWhite));
        // Nothing is left unpainted.
        for (int px = 0; px < control->Width(); ++px)
            for (int py = 0; py < control->Height(); ++py)
                ASSERT_NE(Rgb(PixelAt(bitmap.get(), px, py)), Rgb(clFuchsia)) << px << "," << py;
        // Each row frees its edit so the next row's edit, placed at the same bounds, is the only
        // one there.
        edit->Free();
    }
}

// ---- Check box -----------------------------------------------------------------------------------

// The check box painted by its paint path into a bitmap.
std::unique_ptr<TBitmap> PaintCheckBox(TCustomDBCheckBoxEh* box) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(box->Width(), box->Height());
    bitmap->Canvas()->Brush()->SetColor(clFuchsia);
    bitmap->Canvas()->FillRect(Rect(0, 0, box->Width(), box->Height()));
    // Unlike PaintGraphic, this goes through the check box's own PaintTo on the canvas rather than
    // a paint message; the fuchsia fill serves the same purpose.
    box->PaintTo(*bitmap->Canvas());
    bitmap->Canvas()->Refresh();
    return bitmap;
}

// Where the box and the caption of `box` go (the caption measured in its font).
TCheckBoxLayoutEh ExpectedLayout(TCustomDBCheckBoxEh* box) {
    // A 1 x 1 scratch bitmap is enough: with tfCalcRect, TextRect only measures the caption and
    // shrinks measured to its size.
    TBitmap scratch;
    scratch.SetSize(1, 1);
    scratch.Canvas()->SetFont(box->Font());
    TRect measured = Rect(0, 0, box->Width(), box->Height());
    scratch.Canvas()->TextRect(measured, box->Caption(), TTextFormat{tfSingleLine, tfCalcRect});
    // The last argument is true for taLeftJustify, which puts the box at the right and the caption
    // to its left.
    return LayoutCheckBox(TSize{box->Width(), box->Height()}, CheckBoxSize(),
                          TSize{measured.Width(), measured.Height()}, box->Alignment() == taLeftJustify);
}

// The square the face painter draws a check box in: the longer side shrunk, a spare pixel at the
// far side.
TRect PaintedSquare(const TRect& r) {
    // Example: a 16 x 13 rectangle gives d = 3, so Left moves in by 1 and Right by 2, leaving 13 x
    // 13; a 13 x 15 one gives d = -2, so Top and Bottom each move in by 1.
    TRect square = r;
    const int d = r.Width() - r.Height();
    if (d > 0) {
        square.Left += d / 2;
        square.Right -= d - d / 2;
    } else if (d < 0) {
        square.Top += -d / 2;
        square.Bottom -= -d - (-d / 2);
    }
    return square;
}

// The first and last columns of `r` with a pixel of `color` (-1 when none).
std::pair<int, int> ColumnsOf(TBitmap* bitmap, const TRect& r, TColor color) {
    // Columns are scanned left to right; the break stops at the first hit in a column, so first is
    // the leftmost column holding the colour and last the rightmost.
    int first = -1, last = -1;
    for (int x = r.Left; x < r.Right; ++x)
        for (int y = r.Top; y < r.Bottom; ++y)
            if (Rgb(PixelAt(bitmap, x, y)) == Rgb(color)) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST_F(PaintedControls, TheCheckBoxPaintsItsBoxByStateFlatnessBorderAndAlignment) {
    struct Row {
        const char* name;
        TCheckBoxState state;
        bool flat, border, enabled;
        TAlignment alignment;
    };
    const Row rows[] = {
        {"unchecked", cbUnchecked, false, false, true, taRightJustify},
        {"checked", cbChecked, false, false, true, taRightJustify},
        {"grayed", cbGrayed, false, false, true, taRightJustify},
        {"checked, box at the right", cbChecked, false, false, true, taLeftJustify},
        {"flat", cbChecked, true, false, true, taRightJustify},
        {"flat with border", cbChecked, true, true, true, taRightJustify},
        {"flat with border, box at the right", cbUnchecked, true, true, true, taLeftJustify},
        {"disabled", cbChecked, false, false, false, taRightJustify},
        {"flat, disabled, grayed", cbGrayed, true, false, false, taRightJustify},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TDBCheckBoxEh* box = CheckBox("Check me");
        // AllowGrayed is turned on for every row, since some rows set cbGrayed.
        box->SetAllowGrayed(true);
        box->SetState(row.state);
        box->SetFlat(row.flat);
        box->SetAlwaysShowBorder(row.border);
        box->SetAlignment(row.alignment);
        box->SetEnabled(row.enabled);
        // Changing alignment or flatness can recreate the window (see the recreate test), so a
        // handle is made sure of before painting.
        box->HandleNeeded();
        auto bitmap = PaintCheckBox(box);
        TBitmap* b = bitmap.get();
        const TCheckBoxLayoutEh layout = ExpectedLayout(box);
        const TSize size = CheckBoxSize();
        // The box is centred vertically; for example, a 13-high box in this 21-high control would
        // start at row 4.
        EXPECT_EQ(layout.Box.Top, (box->Height() - size.cy) / 2);
        EXPECT_EQ(layout.Box.Left, row.alignment == taLeftJustify ? box->Width() - size.cx : 0);
        const TRect r = PaintedSquare(layout.Box);

        // Nothing left unpainted; outside the box and the caption the control's colour.
        EXPECT_EQ(CountColour(b, Rect(0, 0, box->Width(), box->Height()), clFuchsia), 0);
        // This checks the top corner on the side away from the box: column 0 when the box is at
        // the right, else the last column.
        EXPECT_EQ(Rgb(PixelAt(b, row.alignment == taLeftJustify ? 0 : box->Width() - 1, 0)), Rgb(clYellow));

        // The box's rings: flat with border a sunken edge, flat without a frame in the control's
        // colour around the flat face, else the raised 3-D box.
        const TColor outer = PixelAt(b, r.Left, r.Top);
        const TColor outerFar = PixelAt(b, r.Right - 1, r.Bottom - 1);
        const TColor inner = PixelAt(b, r.Left + 1, r.Top + 1);
        if (row.flat && row.border) {
            EXPECT_EQ(Rgb(outer), Rgb(clBtnShadow));
            EXPECT_EQ(Rgb(outerFar), Rgb(clBtnHighlight));
            EXPECT_EQ(Rgb(inner), Rgb(clBtnFace));
        } else if (row.flat) {
            EXPECT_EQ(Rgb(outer), Rgb(clYellow));
            EXPECT_EQ(Rgb(outerFar), Rgb(clYellow));
            EXPECT_EQ(Rgb(inner), Rgb(clBtnShadow));
        } else {
            EXPECT_NE(Rgb(outer), Rgb(clYellow));
            EXPECT_NE(Rgb(inner), Rgb(clBtnFace));
        }

        // The mark: black when checked and enabled, none when unchecked.
        const TRect interior = Rect(r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3);
        const int black = CountColour(b, interior, clBlack);
        const int all = interior.Width() * interior.Height();
        if (row.state == cbChecked && row.enabled) {
            // At least 5 black pixels are asked for, not an exact shape, so any drawn check mark
            // passes.
            EXPECT_GE(black, 5);
        } else {
            EXPECT_EQ(black, 0);
        }
        if (row.state == cbUnchecked) {
            EXPECT_EQ(CountColour(b, interior, row.enabled ? clWindow : clBtnFace), all);
        } else if (!(row.state == cbChecked && row.enabled)) {
            // A grey mark on the box's face.
            EXPECT_GE(all - CountColour(b, interior, clWindow) - CountColour(b, interior, clBtnFace), 5);
        }

        // The caption: black when enabled; disabled in the gray-text colour over a highlight copy
        // one pixel right and down. It starts (ends) 5 pixels from the box.
        const TRect c = layout.Caption;
        // This covers everything on the caption's side of the box, over the control's full height.
        const TRect captionArea = row.alignment == taLeftJustify ? Rect(0, 0, layout.Box.Left, box->Height())
                                                                 : Rect(layout.Box.Right, 0, box->Width(), box->Height());
        const TColor text = row.enabled ? clBlack : clGrayText;
        const auto columns = ColumnsOf(b, captionArea, text);
        ASSERT_GE(columns.first, 0);
        EXPECT_GE(columns.first, c.Left);
        // The first inked column may lie up to 2 pixels inside the caption's start, to allow for
        // the first letter's side bearing.
        EXPECT_LE(columns.first, c.Left + 2);
        EXPECT_LE(columns.second, c.Right - 1);
        if (row.alignment == taLeftJustify) {
            EXPECT_EQ(c.Right, layout.Box.Left - 5);
        } else {
            EXPECT_EQ(c.Left, layout.Box.Right + 5);
        }
        if (!row.enabled) {
            // A disabled caption must contain no black, and its highlight copy must show more than
            // 5 pixels.
            EXPECT_EQ(CountColour(b, captionArea, clBlack), 0);
            EXPECT_GT(CountColour(b, captionArea, clBtnHighlight), 5);
        }
        box->Free();
    }
}

TEST_F(PaintedControls, TheCheckBoxCaptionIsCentredAndFramedByFocus) {
    TDBCheckBoxEh* box = CheckBox("Focus");
    // The taller control (31 high) leaves room above and below the caption for the focus
    // rectangle's ring.
    box->SetBounds(10, 60, 120, 31);
    const TCheckBoxLayoutEh layout = ExpectedLayout(box);
    const TRect c = layout.Caption;
    // Vertically centred, its rows within the measured rectangle.
    EXPECT_EQ(c.Top, (31 - c.Height()) / 2);
    auto plain = PaintCheckBox(box);
    int firstRow = -1, lastRow = -1;
    // Rows are scanned within the caption's columns for black text, giving the first and last
    // inked rows, which must fall inside the measured rectangle.
    for (int y = 0; y < 31; ++y)
        for (int x = c.Left; x < c.Right; ++x)
            if (Rgb(PixelAt(plain.get(), x, y)) == Rgb(clBlack)) {
                if (firstRow < 0) firstRow = y;
                lastRow = y;
                break;
            }
    EXPECT_GE(firstRow, c.Top);
    EXPECT_LE(lastRow, c.Bottom - 1);

    // The focus rectangle runs one pixel outside the caption's rectangle.
    auto frameChanged = [&](TBitmap* b) {
        int changed = 0;
        for (int y = c.Top - 1; y <= c.Bottom; ++y) {
            if (Rgb(PixelAt(b, c.Left - 1, y)) != Rgb(clYellow)) ++changed;
            if (Rgb(PixelAt(b, c.Right, y)) != Rgb(clYellow)) ++changed;
        }
        for (int x = c.Left - 1; x <= c.Right; ++x) {
            if (Rgb(PixelAt(b, x, c.Top - 1)) != Rgb(clYellow)) ++changed;
            if (Rgb(PixelAt(b, x, c.Bottom)) != Rgb(clYellow)) ++changed;
        }
        return changed;
    };
    // The column two pixels right of the caption must stay yellow, so the focus mark sits only on
    // the ring and spreads no wider.
    auto outside = [&](TBitmap* b) {
        int changed = 0;
        for (int y = c.Top - 2; y <= c.Bottom + 1; ++y)
            if (Rgb(PixelAt(b, c.Right + 1, y)) != Rgb(clYellow)) ++changed;
        return changed;
    };
    EXPECT_EQ(frameChanged(plain.get()), 0);
    Focus(box);
    ASSERT_TRUE(box->Focused());
    auto focused = PaintCheckBox(box);
    // The threshold is well below the ring's pixel count, so a broken, alternating frame still
    // passes.
    EXPECT_GT(frameChanged(focused.get()), (c.Width() + c.Height()) / 2);
    EXPECT_EQ(outside(focused.get()), 0);

    // The window paints the same through its own path.
    auto printed = std::make_unique<TBitmap>();
    printed->SetSize(box->Width(), box->Height());
    // WM_PRINTCLIENT with PRF_CLIENT asks the window to paint its client area into the given DC;
    // the box is still focused, so the result must match the focused PaintTo pixel for pixel.
    SendMessageW(box->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(printed->Canvas()->Handle()), PRF_CLIENT);
    printed->Canvas()->Refresh();
    int differences = 0;
    for (int x = 0; x < box->Width(); ++x)
        for (int y = 0; y < box->Height(); ++y)
            if (PixelAt(printed.get(), x, y) != PixelAt(focused.get(), x, y)) ++differences;
    EXPECT_EQ(differences, 0);
}

TEST_F(PaintedControls, ACopyOfTheCheckBoxShowsTheValueWithoutFocusOrBorder) {
    TDBCheckBoxEh* box = CheckBox("Copy");
    box->SetFlat(true);
    box->SetAlwaysShowBorder(true);
    box->SetState(cbChecked);
    Focus(box);
    // The control's own state differs from its value for the moment.
    static_cast<TCustomCheckBox*>(box)->SetState(cbUnchecked);
    const TRect r = PaintedSquare(ExpectedLayout(box).Box);
    const TRect interior = Rect(r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3);

    auto live = PaintCheckBox(box);
    EXPECT_EQ(CountColour(live.get(), interior, clBlack), 0);
    EXPECT_EQ(Rgb(PixelAt(live.get(), r.Left, r.Top)), Rgb(clBtnShadow));

    // csPaintCopy is set only around this one paint and removed right after, so later paints use
    // the live state again.
    box->SetControlState(box->ControlState() + TControlState{csPaintCopy});
    auto copy = PaintCheckBox(box);
    box->SetControlState(box->ControlState() - TControlState{csPaintCopy});
    EXPECT_GE(CountColour(copy.get(), interior, clBlack), 5);               // the value: checked
    EXPECT_EQ(Rgb(PixelAt(copy.get(), r.Left, r.Top)), Rgb(clYellow));     // no border
    const TRect c = ExpectedLayout(box).Caption;
    for (int y = c.Top - 1; y <= c.Bottom; ++y)                            // no focus rectangle
        EXPECT_EQ(Rgb(PixelAt(copy.get(), c.Left - 1, y)), Rgb(clYellow)) << y;
}

TEST_F(PaintedControls, TheCheckBoxRepaintsWhenItsLookMayChange) {
    TDBCheckBoxEh* box = CheckBox("Again");
    box->SetFlat(true);
    // The drain handles pending messages before the first row validates the window.
    DrainMessages();
    struct Row {
        const char* name;
        std::function<void()> act;
    };
    const Row rows[] = {
        {"mouse enters", [&] { box->Perform(CM_MOUSEENTER, 0, 0); }},
        {"mouse leaves", [&] { box->Perform(CM_MOUSELEAVE, 0, 0); }},
        {"caption", [&] { box->SetCaption("Changed"); }},
        {"disabled", [&] { box->SetEnabled(false); }},
        {"enabled", [&] { box->SetEnabled(true); }},
        {"size", [&] { box->SetBounds(10, 60, 140, 25); }},
        {"focus in", [&] { box->SetFocus(); }},
        {"focus out", [&] { other->SetFocus(); }},
        {"state", [&] { box->SetState(cbChecked); }},
        {"always show border", [&] { box->SetAlwaysShowBorder(true); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with no invalid region, so GetUpdateRect returning true afterwards shows
        // the action itself asked for a repaint; the rows run in order, so focus in comes before
        // focus out, and disabling before enabling.
        ValidateRect(box->Handle(), nullptr);
        row.act();
        EXPECT_TRUE(GetUpdateRect(box->Handle(), nullptr, FALSE));
    }
    // The mouse over a flat box shows its border.
    box->SetAlwaysShowBorder(false);
    Focus(other);
    box->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_TRUE(box->MouseInControl());
    const TRect r = PaintedSquare(ExpectedLayout(box).Box);
    EXPECT_EQ(Rgb(PixelAt(PaintCheckBox(box).get(), r.Left, r.Top)), Rgb(clBtnShadow));
    box->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(box->MouseInControl());
    EXPECT_EQ(Rgb(PixelAt(PaintCheckBox(box).get(), r.Left, r.Top)), Rgb(clYellow));
}

TEST_F(PaintedControls, AlignmentFlatAnd3DRecreateTheWindowKeepingTheState) {
    TDBCheckBoxEh* box = CheckBox("Recreate");
    box->SetAllowGrayed(true);
    box->SetState(cbGrayed);
    struct Row {
        const char* name;
        std::function<void()> act;
    };
    const Row rows[] = {
        {"alignment", [&] { box->SetAlignment(taLeftJustify); }},
        {"flat", [&] { box->SetFlat(true); }},
        {"3-D", [&] { box->SetCtl3D(false); }},
    };
    // Each setter must give a new window that is still owner-drawn and still grayed, so the state
    // survives the recreation.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HWND before = box->Handle();
        row.act();
        // Messages are drained and a handle is asked for, so a new window exists before the
        // handles are compared.
        DrainMessages();
        box->HandleNeeded();
        EXPECT_NE(box->Handle(), before);
        EXPECT_EQ(GetWindowLongPtrW(box->Handle(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
        EXPECT_EQ(box->State(), cbGrayed);
    }
    // Unchanged values keep the window.
    const HWND kept = box->Handle();
    // The rows above left these exact values, so these calls change nothing and must not recreate
    // the window.
    box->SetFlat(true);
    box->SetCtl3D(false);
    box->SetAlignment(taLeftJustify);
    DrainMessages();
    EXPECT_EQ(box->Handle(), kept);
}

TEST_F(PaintedControls, TheCheckBoxIsPressedBySpaceAndByQuickClicks) {
    TDBCheckBoxEh* box = CheckBox("Press");
    Focus(box);
    const TRect r = PaintedSquare(ExpectedLayout(box).Box);
    const TRect interior = Rect(r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3);
    // The lParam follows the keystroke-message layout: a repeat count of 1 and the space key's
    // scan code. The key-up message below also sets the previous-state and transition bits.
    SendMessageW(box->Handle(), WM_KEYDOWN, VK_SPACE, 0x00390001);
    // Held: the box shows pressed (the face colour inside), nothing toggled yet.
    EXPECT_EQ(box->State(), cbUnchecked);
    // While space is held, the whole interior shows the face colour, the pressed look.
    EXPECT_EQ(CountColour(PaintCheckBox(box).get(), interior, clBtnFace), interior.Width() * interior.Height());
    SendMessageW(box->Handle(), WM_KEYUP, VK_SPACE, 0xC0390001);
    EXPECT_EQ(box->State(), cbChecked);
    EXPECT_EQ(CountColour(PaintCheckBox(box).get(), interior, clBtnFace), 0);

    // A quick second click is another press, not a lost double click.
    const LPARAM at = MAKELPARAM(r.Left + 5, r.Top + 5);
    SendMessageW(box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(box->Handle(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(box->State(), cbUnchecked);
    // The second click of a quick pair is sent as WM_LBUTTONDBLCLK; the box must still toggle,
    // back to checked.
    SendMessageW(box->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(box->Handle(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(box->State(), cbChecked);
}

}  // namespace

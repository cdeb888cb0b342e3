// Graphics over real GDI: drawing into bitmaps, the tools' GDI objects and their selection, BMP files
// and resources read and written, JPEG decoding through libjpeg, pictures chosen by extension.
#include "Graphics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include <jpeglib.h>

namespace {

// TColor keeps red in its lowest byte, green in the next and blue in the third, so these three
// helpers take a colour apart by shifting and masking one byte each.
int R(TColor c) { return c & 0xFF; }
int G(TColor c) { return (c >> 8) & 0xFF; }
int B(TColor c) { return (c >> 16) & 0xFF; }

// Lossy pictures (JPEG) are compared per channel within `tolerance`.
::testing::AssertionResult Near(TColor actual, TColor expected, int tolerance) {
    // Each channel is compared on its own, and a difference equal to the tolerance still passes:
    // 0x0000F0 against 0x0000FF with tolerance 24 differs by 15 in red and succeeds.
    if (std::abs(R(actual) - R(expected)) <= tolerance && std::abs(G(actual) - G(expected)) <= tolerance &&
        std::abs(B(actual) - B(expected)) <= tolerance)
        return ::testing::AssertionSuccess();
    // The message holds two six-digit colours and one tolerance, so 96 bytes leave room; snprintf
    // cuts the text rather than overrun if a longer number ever appeared.
    char text[96];
    std::snprintf(text, sizeof text, "colour 0x%06X is not within %d of 0x%06X", static_cast<unsigned>(actual),
                  tolerance, static_cast<unsigned>(expected));
    return ::testing::AssertionFailure() << text;
}

// Reads through the canvas's Pixels property, so a point outside the bitmap gives CLR_INVALID
// instead of throwing, as the shapes test checks.
TColor Px(TBitmap& bitmap, int x, int y) {
    return bitmap.Canvas()->Pixels[x][y];
}

// A white bitmap of the given size.
std::unique_ptr<TBitmap> WhiteBitmap(int width, int height, TPixelFormat format = pf24bit) {
    // The format is set before the size, so the surface is made in the requested depth. The white
    // fill then covers every pixel, because Rect(0, 0, width, height) leaves out only the column
    // and row just past the edges.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(width, height);
    bitmap->Canvas()->Brush()->SetColor(clWhite);
    bitmap->Canvas()->FillRect(Rect(0, 0, width, height));
    return bitmap;
}

// The bounds of the pixels that are not `background` (empty when there are none).
TRect InkBounds(TBitmap& bitmap, TColor background = clWhite) {
    // The bounds start inverted (Left at the width, Right at 0), so the first ink pixel pulls them
    // onto itself; with no ink they stay inverted and IsEmpty reports true.
    TRect bounds{bitmap.Width(), bitmap.Height(), 0, 0};
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (Px(bitmap, x, y) != background) {
                bounds.Left = std::min(bounds.Left, x);
                bounds.Top = std::min(bounds.Top, y);
                // Right and Bottom are exclusive, so one ink pixel at (3, 5) gives the bounds {3,
                // 5, 4, 6}.
                bounds.Right = std::max(bounds.Right, x + 1);
                bounds.Bottom = std::max(bounds.Bottom, y + 1);
            }
    return bounds;
}

// Counts OnChange notifications. Tests bind Changed through Event<> and then compare count with
// the number of real changes they expect.
struct ChangeCounter {
    int count = 0;
    void Changed(TObject*) { ++count; }
};

// A scratch folder under the system's temporary folder, removed afterwards.
class GraphicsFiles : public ::testing::Test {
protected:
    // The folder name carries the process id, so test processes running side by side each get
    // their own folder. GetTempPathW ends its path with a backslash, so appending the name
    // directly forms a valid path.
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        dir_ = FromWide(temp) + "vestrel-graphics-" + std::to_string(GetCurrentProcessId()) + "\\";
        std::filesystem::create_directories(Utf8ToPath(dir_));
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal, such as a file still open, from throwing
        // out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(Utf8ToPath(dir_), ignored);
    }
    String Path(const String& name) const { return dir_ + name; }
    // fmCreate creates the file or empties an existing one. An empty vector writes nothing and
    // leaves a zero-length file, and WriteBuffer is never given the data pointer of an empty
    // vector.
    void WriteFile(const String& name, const std::vector<std::uint8_t>& bytes) const {
        TFileStream stream(Path(name), fmCreate);
        if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }
    // The whole file is loaded into memory, and its bytes are then copied out so the vector
    // outlives the stream.
    std::vector<std::uint8_t> ReadFile(const String& name) const {
        TMemoryStream stream;
        stream.LoadFromFile(Path(name));
        const auto* p = static_cast<const std::uint8_t*>(stream.Memory());
        return std::vector<std::uint8_t>(p, p + stream.Size());
    }

    String dir_;
};

// ---- Colours ---------------------------------------------------------------------------------------

TEST(GraphicsColor, SystemColoursResolveThroughTheSystemAndOthersStay) {
    // A system colour keeps its GDI colour index in the low byte and sets the top byte, which
    // makes it negative as a signed 32-bit value; COLOR_BTNFACE is 15, hence the 0x0F.
    EXPECT_EQ(clBtnFace, static_cast<TColor>(0xFF00000F));  // a negative 32-bit value
    EXPECT_EQ(clInfoBk, static_cast<TColor>(0xFF000018));
    const struct {
        TColor color;
        int index;
    } system[] = {{clBtnFace, COLOR_BTNFACE}, {clWindow, COLOR_WINDOW}, {clWindowText, COLOR_WINDOWTEXT},
                  {clHighlight, COLOR_HIGHLIGHT}, {clHighlightText, COLOR_HIGHLIGHTTEXT}, {clInfoBk, COLOR_INFOBK}};
    // Every system colour in the table must resolve to what GetSysColor reports for its index
    // right now. SCOPED_TRACE names the index that failed.
    for (const auto& row : system) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(ColorToRGB(row.color), static_cast<TColor>(GetSysColor(row.index)));
    }
    // Ordinary RGB colours and the two markers clNone and clDefault must come back from ColorToRGB
    // unchanged.
    for (TColor plain : {clBlack, clRed, clNavy, clWhite, clNone, clDefault}) EXPECT_EQ(ColorToRGB(plain), plain);

    // Drawing with a system colour paints the system's value.
    auto bitmap = WhiteBitmap(4, 4);
    // The brush resolves clBtnFace while it builds its GDI object, so the filled pixel holds the
    // system's RGB value and not the tagged value.
    bitmap->Canvas()->Brush()->SetColor(clBtnFace);
    bitmap->Canvas()->FillRect(Rect(0, 0, 4, 4));
    EXPECT_EQ(Px(*bitmap, 1, 1), static_cast<TColor>(GetSysColor(COLOR_BTNFACE)));
}

// ---- Tools -----------------------------------------------------------------------------------------

TEST(GraphicsFont, HandleIsCachedUntilAPropertyOfTheFontChanges) {
    TFont font;
    ChangeCounter changes;
    font.OnChange = Event<&ChangeCounter::Changed>(&changes);
    // The handle is made on first request and kept; asking again returns the same object until a
    // property that belongs in LOGFONT changes.
    HFONT first = font.Handle();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(font.Handle(), first);

    // Changing the colour still fires OnChange once, but the colour is applied through the DC's
    // text colour, so the cached HFONT survives.
    font.SetColor(clRed);  // not part of the GDI font
    EXPECT_EQ(font.Handle(), first);
    EXPECT_EQ(changes.count, 1);

    // Each setter compares the new value with the current one and does nothing when they match, so
    // none of these three calls adds a notification.
    font.SetColor(clRed);  // the current value: nothing happens
    font.SetName(font.Name());
    font.SetHeight(font.Height());
    EXPECT_EQ(changes.count, 1);

    font.SetName("黑体");
    font.SetHeight(-20);
    font.SetStyle({fsBold, fsUnderline});
    // Three real changes on top of the colour change earlier make four notifications in all;
    // setting the style once counts as one change even though it holds two flags.
    EXPECT_EQ(changes.count, 4);
    LOGFONTW description{};
    // GetObjectW returns the number of bytes it filled, so a full LOGFONTW proves the handle is a
    // font made from the new description.
    ASSERT_EQ(GetObjectW(font.Handle(), sizeof description, &description), static_cast<int>(sizeof description));
    EXPECT_EQ(FromWide(description.lfFaceName), "黑体");
    EXPECT_EQ(description.lfHeight, -20);
    // Bold is checked as at least FW_BOLD, since GDI may report a weight heavier than the one
    // requested.
    EXPECT_GE(description.lfWeight, FW_BOLD);
    EXPECT_TRUE(description.lfUnderline);
    EXPECT_FALSE(description.lfItalic);

    // The copy is filled before its handler is attached, so the second Assign of identical values
    // shows that Assign also skips unchanged properties and fires nothing.
    TFont copy;
    copy.Assign(&font);
    ChangeCounter copyChanges;
    copy.OnChange = Event<&ChangeCounter::Changed>(&copyChanges);
    copy.Assign(&font);  // identical: no change
    EXPECT_EQ(copyChanges.count, 0);
    EXPECT_EQ(copy.Name(), "黑体");
    EXPECT_EQ(copy.Color(), clRed);
    EXPECT_EQ(copy.Style(), (TFontStyles{fsBold, fsUnderline}));
}

// A font the form gives nothing: on a Chinese system the system's Song face at 9 points, so a label
// with a colour of its own is drawn like its neighbours (the Far-East characters of the Latin-only
// default came from a fallback face at a size with no clean glyphs).
TEST(GraphicsFont, DefaultFaceOfAChineseSystem) {
    // The expected face name holds only on a system whose ANSI code page is 936, so on any other
    // system the test skips itself.
    if (GetACP() != 936) GTEST_SKIP() << "the tests' Wine runs with code page 936";
    TFont font;
    EXPECT_EQ(font.Name(), "宋体");
    // The height is minus the size in points scaled by the screen's vertical DPI: 9 points at 96
    // DPI gives MulDiv(9, 96, 72) = 12, so the height is -12.
    EXPECT_EQ(font.Height(), -MulDiv(9, GetDeviceCaps(ScreenCompatibleDC(), LOGPIXELSY), 72));
}

TEST(GraphicsFont, SizeInPointsRoundTripsThroughTheHeight) {
    TFont font;
    // For every size from 1 to 72 points at the current DPI, Size → Height → Size must round back
    // to the same number. The negative height is a character height in LOGFONT terms, not a cell
    // height.
    for (int size = 1; size <= 72; ++size) {
        SCOPED_TRACE(size);
        font.SetSize(size);
        EXPECT_LT(font.Height(), 0);  // a character height
        EXPECT_EQ(font.Size(), size);
    }
    // A larger point size must give a larger height in magnitude. The minus sign is removed before
    // the two heights are compared.
    font.SetSize(8);
    const int small = -font.Height();
    font.SetSize(16);
    EXPECT_GT(-font.Height(), small);
}

TEST(GraphicsFont, FaceNameIsCutAtTheFieldSizeWithoutSplittingACharacter) {
    // lfFaceName holds 32 UTF-16 units including the terminator, so at most 31 units of name fit.
    // The last row puts a four-byte UTF-8 sequence after 30 units; it needs a surrogate pair,
    // units 31 and 32, and since only 31 fit, the whole pair is dropped rather than keeping half
    // of it.
    const struct {
        const char* name;
        String name8;
        String expected;
    } rows[] = {
        {"empty", "", ""},
        {"one char", "A", "A"},
        {"31 units fit", String(31, 'B'), String(31, 'B')},
        {"32 units cut to 31", String(32, 'C'), String(31, 'C')},
        {"pair across the limit dropped", String(30, 'D') + "\xF0\x9F\x98\x80", String(30, 'D')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TFont font;
        font.SetName(row.name8);
        LOGFONTW description{};
        // Only a non-zero result is required here, because the face name is the only field being
        // checked.
        ASSERT_NE(GetObjectW(font.Handle(), sizeof description, &description), 0);
        EXPECT_EQ(FromWide(description.lfFaceName), row.expected);
    }
}

// A LOGFONT is built by hand with values that differ from a default TFont in every field checked
// below, so each assertion shows that field was read back from the adopted handle.
TEST(GraphicsFont, AdoptedHandleGivesItsDescription) {
    LOGFONTW description{};
    description.lfHeight = -19;
    description.lfItalic = TRUE;
    description.lfWeight = FW_NORMAL;
    description.lfCharSet = GB2312_CHARSET;
    description.lfPitchAndFamily = FIXED_PITCH;
    wcscpy(description.lfFaceName, L"Courier New");
    HFONT handle = CreateFontIndirectW(&description);
    ASSERT_NE(handle, nullptr);

    TFont font;
    // SetHandle adopts an existing font and fills the TFont's properties from GetObjectW. The
    // returned handle is the same one, not a new font rebuilt from those properties.
    font.SetHandle(handle);
    EXPECT_EQ(font.Handle(), handle);
    EXPECT_EQ(font.Name(), "Courier New");
    EXPECT_EQ(font.Height(), -19);
    // FW_NORMAL with lfItalic set gives exactly {fsItalic}: no bold, underline or strike-out comes
    // in.
    EXPECT_EQ(font.Style(), TFontStyles{fsItalic});
    EXPECT_EQ(font.Charset(), GB2312_CHARSET);
    EXPECT_EQ(font.Pitch(), fpFixed);

    // A stock pen is a valid GDI object but not a font, so adopting it must raise
    // EInvalidGraphicOperation.
    EXPECT_THROW(font.SetHandle(reinterpret_cast<HFONT>(GetStockObject(BLACK_PEN))), EInvalidGraphicOperation);
}

TEST(GraphicsPen, HandleFollowsColourWidthAndStyle) {
    // A new pen is a solid pen with colour 0, which is black in COLORREF form.
    TPen pen;
    LOGPEN description{};
    ASSERT_NE(GetObjectW(pen.Handle(), sizeof description, &description), 0);
    EXPECT_EQ(description.lopnStyle, static_cast<UINT>(PS_SOLID));
    EXPECT_EQ(description.lopnColor, 0u);

    HPEN first = pen.Handle();
    // The mode is a raster operation applied when drawing, so the HPEN stays the same and Rop2
    // reports R2_XORPEN for pmXor.
    pen.SetMode(pmXor);  // a mode of drawing, not of the pen
    EXPECT_EQ(pen.Handle(), first);
    EXPECT_EQ(pen.Rop2(), R2_XORPEN);

    // The colour is resolved through the system, as with brushes. A width of 0 is stored and
    // reported as 1.
    pen.SetColor(clBtnFace);
    pen.SetWidth(0);  // counts as 1
    pen.SetStyle(psDot);
    ASSERT_NE(GetObjectW(pen.Handle(), sizeof description, &description), 0);
    EXPECT_EQ(description.lopnColor, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(description.lopnStyle, static_cast<UINT>(PS_DOT));
    EXPECT_EQ(pen.Width(), 1);
    // psClear makes a PS_NULL pen, which draws nothing.
    pen.SetStyle(psClear);
    ASSERT_NE(GetObjectW(pen.Handle(), sizeof description, &description), 0);
    EXPECT_EQ(description.lopnStyle, static_cast<UINT>(PS_NULL));
}

// Each row pairs a style with the GDI brush it must produce; lbHatch is checked only for hatched
// brushes, because GDI gives it no meaning for solid or hollow ones.
TEST(GraphicsBrush, StylesMakeTheirBrushesAndAColourMakesAClearBrushSolid) {
    const struct {
        TBrushStyle style;
        UINT gdiStyle;
        ULONG_PTR hatch;
    } rows[] = {{bsSolid, BS_SOLID, 0}, {bsClear, BS_HOLLOW, 0}, {bsHorizontal, BS_HATCHED, HS_HORIZONTAL},
                {bsDiagCross, BS_HATCHED, HS_DIAGCROSS}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.style);
        TBrush brush;
        brush.SetStyle(row.style);
        LOGBRUSH description{};
        ASSERT_NE(GetObjectW(brush.Handle(), sizeof description, &description), 0);
        EXPECT_EQ(description.lbStyle, row.gdiStyle);
        if (row.gdiStyle == BS_HATCHED) {
            EXPECT_EQ(description.lbHatch, row.hatch);
        }
    }
    // Giving a clear brush a colour turns it into a solid brush, so a later fill paints without
    // the style being set again.
    TBrush brush;
    brush.SetStyle(bsClear);
    brush.SetColor(clRed);
    EXPECT_EQ(brush.Style(), bsSolid);
}

// Brushes of one solid colour share one handle, which outlives every brush that used it (a canvas may
// still have it selected); a hatched brush has a handle of its own, freed with it.
TEST(GraphicsBrush, SolidBrushesOfOneColourShareAHandleThatOutlivesThem) {
    // For each style, two brushes with the same colour are compared. Solid and clear brushes share
    // one handle; the hatched one does not. Recolouring one brush moves it to a different handle,
    // so the sharing is keyed by colour, not tied to one brush.
    const struct {
        TBrushStyle style;
        bool shared;
    } rows[] = {{bsSolid, true}, {bsClear, true}, {bsCross, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.style);
        HBRUSH first = nullptr;
        {
            TBrush one, other;
            for (TBrush* brush : {&one, &other}) {
                brush->SetColor(clTeal);
                brush->SetStyle(row.style);
            }
            first = one.Handle();
            EXPECT_EQ(other.Handle() == first, row.shared);
            other.SetColor(clOlive);
            EXPECT_NE(other.Handle(), first);
        }
        // Both brushes are destroyed at the end of the block. GetObjectType still recognises a
        // shared handle, but returns 0 for the hatched one, whose handle went with its brush.
        EXPECT_EQ(GetObjectType(first), row.shared ? static_cast<DWORD>(OBJ_BRUSH) : 0u);
    }

    // A canvas paints with the shared brush after the brush that chose it changed colour.
    auto bitmap = WhiteBitmap(4, 4);
    // Both fills use solid brushes that are shared by colour. The second fill must pick up the
    // olive handle, and the teal half painted earlier keeps its colour.
    bitmap->Canvas()->Brush()->SetColor(clTeal);
    bitmap->Canvas()->FillRect(Rect(0, 0, 2, 4));
    bitmap->Canvas()->Brush()->SetColor(clOlive);
    bitmap->Canvas()->FillRect(Rect(2, 0, 4, 4));
    EXPECT_EQ(Px(*bitmap, 0, 1), clTeal);
    EXPECT_EQ(Px(*bitmap, 3, 1), clOlive);
}

// ---- Canvas ----------------------------------------------------------------------------------------

TEST(GraphicsCanvas, SelectionOfToolsIsRestoredWhenTheHandleIsReleased) {
    // A memory DC gets its own 20x20 surface, and the DC's default pen, brush and font are
    // recorded so the test can check that the canvas hands them back.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP surface = CreateCompatibleBitmap(dc, 20, 20);
    HGDIOBJ oldSurface = SelectObject(dc, surface);
    const HGDIOBJ originalPen = GetCurrentObject(dc, OBJ_PEN);
    const HGDIOBJ originalBrush = GetCurrentObject(dc, OBJ_BRUSH);
    const HGDIOBJ originalFont = GetCurrentObject(dc, OBJ_FONT);
    {
        TCanvas canvas;
        // The canvas draws on a DC it did not create. Drawing selects the canvas's three tools
        // into that DC.
        canvas.SetHandle(dc);
        canvas.Rectangle(0, 0, 10, 10);
        canvas.TextOut(0, 0, "x");
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), canvas.Pen()->Handle());
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), canvas.Brush()->Handle());
        EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), canvas.Font()->Handle());

        // A changed tool leaves the DC at once (its old object is freed), and the new one comes in
        // with the next drawing.
        canvas.Pen()->SetColor(clRed);
        canvas.Font()->SetColor(clBlue);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), originalPen);
        canvas.LineTo(5, 5);
        canvas.TextOut(0, 0, "y");
        LOGPEN pen{};
        ASSERT_NE(GetObjectW(GetCurrentObject(dc, OBJ_PEN), sizeof pen, &pen), 0);
        EXPECT_EQ(pen.lopnColor, static_cast<COLORREF>(clRed));
        EXPECT_EQ(GetTextColor(dc), static_cast<COLORREF>(clBlue));
        // A solid brush changed after it was selected still leaves with the release.
        canvas.Brush()->SetColor(clGreen);

        // Releasing the handle puts the DC's original pen, brush and font back, so the canvas
        // leaves nothing of its own selected in the DC.
        canvas.SetHandle(nullptr);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), originalPen);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), originalBrush);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), originalFont);

        // Attaching the same DC again works, and the next drawing selects the canvas's current
        // brush again.
        canvas.SetHandle(dc);
        canvas.Ellipse(0, 0, 8, 8);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), canvas.Brush()->Handle());
    }  // destroying the canvas releases the DC too
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), originalPen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), originalBrush);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), originalFont);
    // The surface is taken out of the DC before it is deleted; GDI does not delete a bitmap that
    // is still selected into a DC.
    SelectObject(dc, oldSurface);
    DeleteObject(surface);
    DeleteDC(dc);
}

// Without a DC, both drawing and measuring raise EInvalidOperation instead of calling GDI with a
// null handle.
TEST(GraphicsCanvas, CanvasWithoutADeviceContextRefusesToDraw) {
    TCanvas canvas;
    EXPECT_FALSE(canvas.HandleAllocated());
    EXPECT_THROW(canvas.FillRect(Rect(0, 0, 1, 1)), EInvalidOperation);
    EXPECT_THROW(canvas.TextWidth("x"), EInvalidOperation);
}

TEST(GraphicsCanvas, ShapesPaintWithPenAndBrush) {
    auto bitmap = WhiteBitmap(40, 30);
    TCanvas* canvas = bitmap->Canvas();

    // FillRect covers pixels 0 to 9 of the rectangle 0..10, so the pixel at 10 stays white.
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(Px(*bitmap, 0, 0), clRed);
    EXPECT_EQ(Px(*bitmap, 9, 9), clRed);
    EXPECT_EQ(Px(*bitmap, 10, 10), clWhite);  // right and bottom edges excluded

    // Rectangle outlines with the pen and fills with the brush. The last outline pixel is (21,
    // 11), one less than the right and bottom arguments, and the clear brush leaves the middle
    // white.
    canvas->Pen()->SetColor(clBlue);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Rectangle(12, 2, 22, 12);
    EXPECT_EQ(Px(*bitmap, 12, 2), clBlue);
    EXPECT_EQ(Px(*bitmap, 21, 11), clBlue);
    EXPECT_EQ(Px(*bitmap, 17, 7), clWhite);  // a clear brush leaves the inside

    // Setting a colour makes the clear brush solid again, so this rectangle gets a lime middle
    // inside the blue pen outline.
    canvas->Brush()->SetColor(clLime);  // solid again
    canvas->Rectangle(24, 2, 34, 12);
    EXPECT_EQ(Px(*bitmap, 24, 2), clBlue);
    EXPECT_EQ(Px(*bitmap, 29, 7), clLime);

    // LineTo draws from the pen position up to, but not including, its end point, then moves the
    // pen position to that end point.
    canvas->MoveTo(0, 20);
    canvas->LineTo(10, 20);
    EXPECT_EQ(Px(*bitmap, 0, 20), clBlue);
    EXPECT_EQ(Px(*bitmap, 9, 20), clBlue);
    EXPECT_EQ(Px(*bitmap, 10, 20), clWhite);  // the end point is not drawn
    EXPECT_EQ(canvas->PenPos(), Point(10, 20));

    canvas->Pen()->SetColor(clBlack);
    canvas->Brush()->SetColor(clYellow);
    // The hypotenuse runs from (30, 14) to (12, 28). At x = 28 it lies near y 15.6, so (28, 26) is
    // beyond it and outside the triangle, while (15, 17) is inside.
    const TPoint triangle[] = {{12, 14}, {30, 14}, {12, 28}};
    canvas->Polygon(triangle);
    EXPECT_EQ(Px(*bitmap, 12, 14), clBlack);
    EXPECT_EQ(Px(*bitmap, 15, 17), clYellow);
    EXPECT_EQ(Px(*bitmap, 28, 26), clWhite);

    // Polyline draws open segments and fills nothing. An empty list of points must simply do
    // nothing, without raising or calling GDI with no points.
    const TPoint zigzag[] = {{32, 16}, {38, 16}, {38, 26}};
    canvas->Polyline(zigzag);
    EXPECT_EQ(Px(*bitmap, 35, 16), clBlack);
    EXPECT_EQ(Px(*bitmap, 38, 20), clBlack);
    canvas->Polyline({});  // nothing to draw

    canvas->Brush()->SetColor(clFuchsia);
    // The ellipse fits the box (0, 22) to (8, 30). Its centre (4, 26) is filled, and the box's
    // corner lies outside the curve.
    canvas->Ellipse(0, 22, 8, 30);
    EXPECT_EQ(Px(*bitmap, 4, 26), clFuchsia);
    EXPECT_EQ(Px(*bitmap, 0, 22), clWhite);  // the corner lies outside the ellipse

    canvas->Brush()->SetColor(clNavy);
    // FrameRect draws a one-pixel border in the brush colour, not the pen's, and leaves the inside
    // untouched.
    canvas->FrameRect(Rect(30, 0, 40, 10));
    EXPECT_EQ(Px(*bitmap, 30, 0), clNavy);
    EXPECT_EQ(Px(*bitmap, 35, 5), clWhite);

    // Pixels can be written and read through the same indexer, so copying one pixel to another is
    // a read followed by a write. x = 40 is one past the width of 40 and reads as CLR_INVALID.
    canvas->Pixels[39][29] = clGreen;
    EXPECT_EQ(Px(*bitmap, 39, 29), clGreen);
    canvas->Pixels[38][29] = canvas->Pixels[39][29];
    EXPECT_EQ(Px(*bitmap, 38, 29), clGreen);
    EXPECT_EQ(Px(*bitmap, 40, 0), static_cast<TColor>(CLR_INVALID));  // outside
}

TEST(GraphicsCanvas, TextMeasuresInRelationToContentAndFont) {
    auto bitmap = WhiteBitmap(10, 10);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Font()->SetName("Tahoma");
    canvas->Font()->SetSize(9);
    // Measuring an empty string gives 0 and raises nothing. The next checks need only that widths
    // grow with the text, since exact pixel counts depend on the font installed.
    EXPECT_EQ(canvas->TextWidth(""), 0);
    const int w = canvas->TextWidth("W");
    EXPECT_GT(w, 0);
    EXPECT_GT(canvas->TextWidth("WW"), w);
    EXPECT_GT(canvas->TextWidth("WWWW"), canvas->TextWidth("iiii"));
    // TextExtent must agree exactly with the separate width and height calls for the same text.
    EXPECT_EQ(canvas->TextExtent("Wi"), (TSize{canvas->TextWidth("Wi"), canvas->TextHeight("Wi")}));
    EXPECT_GT(canvas->TextWidth("个人个人"), canvas->TextWidth("个人"));

    const int smallHeight = canvas->TextHeight("W");
    const int normalWidth = canvas->TextWidth("Wide words");
    // Bold may add width but never removes it. Raising the size from 9 to 24 points must then give
    // both a taller and a wider result.
    canvas->Font()->SetStyle({fsBold});
    EXPECT_GE(canvas->TextWidth("Wide words"), normalWidth);  // bold is never narrower
    canvas->Font()->SetSize(24);
    EXPECT_GT(canvas->TextHeight("W"), smallHeight);
    EXPECT_GT(canvas->TextWidth("Wide words"), normalWidth);
}

// Measuring outside of painting agrees with a canvas in the same font, and nested measurers each
// put back the font they found on the shared DC.
TEST(GraphicsTextMeasure, AgreesWithACanvasAndNestedScopesRestoreTheFont) {
    // The large font is copied from the small one and differs only in size, so any difference in
    // metrics comes from the size alone.
    TFont small;
    small.SetName("Tahoma");
    small.SetSize(9);
    TFont large;
    large.Assign(&small);
    large.SetSize(24);
    auto bitmap = WhiteBitmap(10, 10);
    bitmap->Canvas()->Font()->Assign(&small);

    // The font selected in the shared screen-compatible DC is recorded first, so the test can show
    // at the end that every measurer put it back.
    const HGDIOBJ before = GetCurrentObject(ScreenCompatibleDC(), OBJ_FONT);
    {
        // While it exists, a TTextMeasure keeps its font selected in the shared DC. Its extents
        // must match a canvas drawing the same font.
        const TTextMeasure outer(&small);
        EXPECT_EQ(outer.Extent("Wide words"), bitmap->Canvas()->TextExtent("Wide words"));
        EXPECT_EQ(outer.Extent("").cx, 0);
        const int smallHeight = outer.Metrics().tmHeight;
        {
            const TTextMeasure inner(&large);
            EXPECT_GT(inner.Metrics().tmHeight, smallHeight);
        }
        EXPECT_EQ(GetCurrentObject(outer.DC(), OBJ_FONT), small.Handle());
        const String text = "个人类别管理 and some more words";
        // With a width far wider than the text, the text takes one line, so the wrapped height
        // equals tmHeight. Half of the one-line width forces at least a second line.
        const int oneLine = outer.WrappedHeight(text, 10000);
        EXPECT_EQ(oneLine, outer.Metrics().tmHeight);
        EXPECT_GT(outer.WrappedHeight(text, outer.Extent(text).cx / 2), oneLine);
        EXPECT_GT(outer.WrappedHeight(text, 0), oneLine);  // width 0 wraps as 1 pixel
    }
    EXPECT_EQ(GetCurrentObject(ScreenCompatibleDC(), OBJ_FONT), before);

    // Bitmaps made for it have the screen's colours, not a memory DC's single bit.
    HBITMAP made = CreateCompatibleBitmap(ScreenCompatibleDC(), 2, 2);
    BITMAP info{};
    GetObjectW(made, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, GetDeviceCaps(ScreenCompatibleDC(), BITSPIXEL));
    EXPECT_GT(info.bmBitsPixel, 1);
    DeleteObject(made);
}

TEST(GraphicsCanvas, TextOutPaintsInTheFontColourAndMovesThePen) {
    auto bitmap = WhiteBitmap(80, 30);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Font()->SetName("Tahoma");
    canvas->Font()->SetColor(clRed);
    canvas->Brush()->SetStyle(bsClear);
    // With a clear brush only the glyphs are painted. The ink must start at or after x = 2 and end
    // within the measured width, and the pen position advances by that width while y stays at 2.
    canvas->TextOut(2, 2, "Hi");
    const TRect ink = InkBounds(*bitmap);
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.Left, 2);
    EXPECT_LE(ink.Right, 2 + canvas->TextWidth("Hi"));
    EXPECT_EQ(canvas->PenPos(), Point(2 + canvas->TextWidth("Hi"), 2));
    // Edges of glyphs may be blended with white, so only one pixel of exactly the font colour is
    // required, not every inked pixel.
    bool red = false;
    for (int y = ink.Top; y < ink.Bottom; ++y)
        for (int x = ink.Left; x < ink.Right; ++x) red = red || Px(*bitmap, x, y) == clRed;
    EXPECT_TRUE(red);

    // A solid brush fills the text's cell.
    canvas->Brush()->SetColor(clYellow);
    canvas->TextOut(40, 2, "Hi");
    EXPECT_EQ(Px(*bitmap, 40, 2), clYellow);
}

TEST(GraphicsCanvas, TextRectClipsToItsRectangle) {
    auto bitmap = WhiteBitmap(120, 24);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Font()->SetName("Tahoma");
    canvas->Font()->SetColor(clBlack);
    canvas->Brush()->SetStyle(bsClear);
    // Eight W's are far wider than 12 pixels, so ink stopping at x = 12 shows the text was clipped
    // to the rectangle.
    canvas->TextRect(Rect(0, 0, 12, 24), 0, 2, "WWWWWWWW");
    const TRect ink = InkBounds(*bitmap);
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_LE(ink.Right, 12);

    // A solid brush fills the whole rectangle, and nothing outside it.
    canvas->Brush()->SetColor(clAqua);
    canvas->TextRect(Rect(60, 4, 100, 20), 62, 4, "i");
    EXPECT_EQ(Px(*bitmap, 99, 19), clAqua);
    EXPECT_EQ(Px(*bitmap, 100, 20), clWhite);
    EXPECT_EQ(Px(*bitmap, 59, 4), clWhite);
}

TEST(GraphicsCanvas, TextRectWithFormatAlignsInsideTheRectangle) {
    const struct {
        const char* name;
        TTextFormat format;
    } rows[] = {{"left", {tfLeft, tfSingleLine}},
                {"centre", {tfCenter, tfSingleLine, tfVerticalCenter}},
                {"right", {tfRight, tfSingleLine, tfBottom}}};
    // Each alignment is drawn on a fresh bitmap, so the bounds of its ink belong to that format
    // only. The bounds are then compared across the three rows.
    TRect inks[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].name);
        auto bitmap = WhiteBitmap(120, 40);
        TCanvas* canvas = bitmap->Canvas();
        canvas->Font()->SetName("Tahoma");
        canvas->Brush()->SetStyle(bsClear);
        TRect r = Rect(10, 0, 110, 40);
        canvas->TextRect(r, "Ag", rows[i].format);
        inks[i] = InkBounds(*bitmap);
        ASSERT_FALSE(inks[i].IsEmpty());
        EXPECT_GE(inks[i].Left, 10);
        EXPECT_LE(inks[i].Right, 110);
    }
    EXPECT_LT(inks[0].Right, 60);                                         // left half
    // The margins to the left of the ink and to its right must differ by at most 3 pixels, to
    // allow for rounding and for glyph side bearings.
    EXPECT_LE(std::abs((inks[1].Left - 10) - (110 - inks[1].Right)), 3);  // centred, within rounding
    EXPECT_GT(inks[2].Left, 60);                                          // right half
    EXPECT_LT(inks[0].Top, inks[1].Top);                                  // top, middle, bottom
    EXPECT_LT(inks[1].Bottom, inks[2].Bottom);

    // tfCalcRect measures without drawing.
    auto bitmap = WhiteBitmap(120, 40);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Font()->SetName("Tahoma");
    // Starting from a 1x1 rectangle, tfCalcRect keeps Left and widens and lengthens the rectangle
    // to the text's extent, and draws nothing on the bitmap.
    TRect r = Rect(5, 5, 6, 6);
    canvas->TextRect(r, "Measure me", {tfCalcRect, tfSingleLine});
    EXPECT_EQ(r.Left, 5);
    EXPECT_EQ(r.Width(), canvas->TextWidth("Measure me"));
    EXPECT_EQ(r.Height(), canvas->TextHeight("Measure me"));
    EXPECT_TRUE(InkBounds(*bitmap).IsEmpty());
}

TEST(GraphicsCanvas, ClippingLimitsDrawing) {
    auto bitmap = WhiteBitmap(30, 30);
    TCanvas* canvas = bitmap->Canvas();
    // With no clipping set, ClipRect reports the whole bitmap.
    EXPECT_EQ(canvas->ClipRect(), Rect(0, 0, 30, 30));

    // SetClip replaces the region. ExcludeClip then cuts the square 10..15 out of it, so a
    // full-bitmap fill reaches only the L-shaped rest of 10..20.
    canvas->SetClip(Rect(10, 10, 20, 20));
    EXPECT_EQ(canvas->ClipRect(), Rect(10, 10, 20, 20));
    canvas->ExcludeClip(Rect(10, 10, 15, 15));
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect(Rect(0, 0, 30, 30));
    EXPECT_EQ(Px(*bitmap, 17, 17), clRed);
    EXPECT_EQ(Px(*bitmap, 12, 12), clWhite);  // excluded
    EXPECT_EQ(Px(*bitmap, 5, 5), clWhite);    // outside

    // ResetClip goes back to the whole bitmap before IntersectClip narrows it to 0..5, so the blue
    // fill leaves the red fill made earlier untouched.
    canvas->ResetClip();
    canvas->IntersectClip(Rect(0, 0, 5, 5));
    canvas->Brush()->SetColor(clBlue);
    canvas->FillRect(Rect(0, 0, 30, 30));
    EXPECT_EQ(Px(*bitmap, 2, 2), clBlue);
    EXPECT_EQ(Px(*bitmap, 17, 17), clRed);
}

TEST(GraphicsCanvas, FocusRectangleDrawnTwiceLeavesNoTrace) {
    auto bitmap = WhiteBitmap(20, 20);
    bitmap->Canvas()->Brush()->SetColor(clTeal);
    bitmap->Canvas()->FillRect(Rect(0, 0, 10, 20));
    // The focus rectangle is drawn by XOR, so drawing it a second time at the same place restores
    // every byte. Comparing the saved data catches any pixel left changed.
    auto before = bitmap->SaveToData();
    bitmap->Canvas()->DrawFocusRect(Rect(2, 2, 18, 18));
    EXPECT_NE(bitmap->SaveToData(), before);
    bitmap->Canvas()->DrawFocusRect(Rect(2, 2, 18, 18));
    EXPECT_EQ(bitmap->SaveToData(), before);
}

// A 4x4 picture: a border of `outer` around a 2x2 middle of `inner`.
std::unique_ptr<TBitmap> Framed(TColor outer, TColor inner) {
    auto bitmap = WhiteBitmap(4, 4);
    bitmap->Canvas()->Brush()->SetColor(outer);
    bitmap->Canvas()->FillRect(Rect(0, 0, 4, 4));
    bitmap->Canvas()->Brush()->SetColor(inner);
    bitmap->Canvas()->FillRect(Rect(1, 1, 3, 3));
    return bitmap;
}

TEST(GraphicsCanvas, DrawAndStretchDrawPlacePictures) {
    auto picture = Framed(clRed, clBlue);
    auto target = WhiteBitmap(30, 30);
    TCanvas* canvas = target->Canvas();

    // Draw copies the 4x4 picture unscaled to 5..8, so (6, 6) lands on the blue middle and (9, 9)
    // is already outside.
    canvas->Draw(5, 5, picture.get());
    EXPECT_EQ(Px(*target, 5, 5), clRed);
    EXPECT_EQ(Px(*target, 6, 6), clBlue);
    EXPECT_EQ(Px(*target, 8, 8), clRed);
    EXPECT_EQ(Px(*target, 4, 4), clWhite);
    EXPECT_EQ(Px(*target, 9, 9), clWhite);

    // Stretched into 8x8, each source pixel becomes 2x2: source column 0 covers 12 to 13, the
    // middle covers 14 to 17, and column 3 covers 18 to 19.
    canvas->StretchDraw(Rect(12, 12, 20, 20), picture.get());
    EXPECT_EQ(Px(*target, 12, 12), clRed);
    EXPECT_EQ(Px(*target, 19, 19), clRed);
    EXPECT_EQ(Px(*target, 15, 15), clBlue);
    EXPECT_EQ(Px(*target, 20, 20), clWhite);

    // An empty bitmap and a null graphic are both skipped without raising.
    TBitmap empty;
    canvas->Draw(0, 0, &empty);  // nothing to draw
    canvas->Draw(0, 0, nullptr);
    EXPECT_EQ(Px(*target, 0, 0), clWhite);
}

TEST(GraphicsCanvas, TransparentBitmapLeavesItsTransparentColourOut) {
    auto picture = Framed(clFuchsia, clBlue);
    // The top-left pixel is changed to red so that it differs from the bottom-left one, which
    // shows the automatic colour is taken from the bottom-left pixel.
    picture->Canvas()->Pixels[0][0] = clRed;
    picture->SetTransparent(true);
    EXPECT_EQ(picture->TransparentMode(), tmAuto);
    EXPECT_EQ(picture->TransparentColor(), clFuchsia);  // the bottom-left pixel

    auto target = WhiteBitmap(20, 20);
    // Drawn at (2, 2), picture pixel (0, 3) lands on (2, 5). It has the transparent colour, so the
    // white target shows through there, while red and blue are painted.
    target->Canvas()->Draw(2, 2, picture.get());
    EXPECT_EQ(Px(*target, 2, 2), clRed);
    EXPECT_EQ(Px(*target, 2, 5), clWhite);
    EXPECT_EQ(Px(*target, 3, 3), clBlue);

    // Fixing the colour to blue switches the mode to tmFixed. Now the middle is left out, and the
    // fuchsia border is painted.
    picture->SetTransparentColor(clBlue);
    EXPECT_EQ(picture->TransparentMode(), tmFixed);
    target->Canvas()->Draw(10, 10, picture.get());
    EXPECT_EQ(Px(*target, 10, 10), clRed);
    EXPECT_EQ(Px(*target, 10, 13), clFuchsia);
    EXPECT_EQ(Px(*target, 11, 11), clWhite);

    // clDefault returns to automatic selection, so the mode goes back to tmAuto.
    picture->SetTransparentColor(clDefault);
    EXPECT_EQ(picture->TransparentMode(), tmAuto);
}

TEST(GraphicsCanvas, CopyRectStretchesFromAnotherCanvas) {
    auto source = Framed(clGreen, clYellow);
    auto target = WhiteBitmap(20, 20);
    // The 2x2 yellow middle is stretched to 8x8, which covers 0 to 7 and leaves 8 white.
    target->Canvas()->CopyRect(Rect(0, 0, 8, 8), source->Canvas(), Rect(1, 1, 3, 3));
    EXPECT_EQ(Px(*target, 0, 0), clYellow);
    EXPECT_EQ(Px(*target, 7, 7), clYellow);
    EXPECT_EQ(Px(*target, 8, 8), clWhite);

    // With SRCINVERT the same copy XORs yellow onto yellow, giving 0, black.
    target->Canvas()->SetCopyMode(SRCINVERT);
    target->Canvas()->CopyRect(Rect(0, 0, 8, 8), source->Canvas(), Rect(1, 1, 3, 3));
    EXPECT_EQ(Px(*target, 3, 3), clBlack);  // yellow XOR yellow
}

// ---- TBitmap ---------------------------------------------------------------------------------------

TEST(GraphicsBitmap, ResizingKeepsThePictureAndFillsNewAreaWithTheBrushColour) {
    // A new bitmap is empty and has no GDI bitmap yet. The first SetSize creates one, filled
    // white.
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.Handle(), nullptr);
    bitmap.SetSize(10, 10);
    EXPECT_EQ(Px(bitmap, 5, 5), clWhite);
    bitmap.Canvas()->Brush()->SetColor(clRed);
    bitmap.Canvas()->FillRect(Rect(0, 0, 5, 5));
    // Growing keeps the old pixels and fills only the new area with the canvas brush's current
    // colour, silver, so (7, 7), which was white before, stays white.
    bitmap.Canvas()->Brush()->SetColor(clSilver);
    bitmap.SetWidth(20);
    bitmap.SetHeight(15);
    EXPECT_EQ(bitmap.Width(), 20);
    EXPECT_EQ(bitmap.Height(), 15);
    EXPECT_EQ(Px(bitmap, 2, 2), clRed);
    EXPECT_EQ(Px(bitmap, 7, 7), clWhite);
    EXPECT_EQ(Px(bitmap, 15, 12), clSilver);
    // Shrinking keeps the top-left part. A zero width makes the bitmap empty, and negative sizes
    // are clamped to 0.
    bitmap.SetSize(3, 3);
    EXPECT_EQ(Px(bitmap, 2, 2), clRed);
    bitmap.SetSize(0, 3);
    EXPECT_TRUE(bitmap.Empty());
    bitmap.SetSize(-5, -5);
    EXPECT_EQ(bitmap.Width(), 0);
}

TEST(GraphicsBitmap, PixelFormatChangesKeepThePicture) {
    auto bitmap = Framed(clRed, clBlue);
    EXPECT_EQ(bitmap->PixelFormat(), pf24bit);
    // Red and blue survive every conversion, including 8 and 4 bits, so the colours are mapped
    // into the smaller formats without change.
    for (TPixelFormat format : {pf32bit, pf8bit, pf4bit, pf24bit}) {
        SCOPED_TRACE(format);
        bitmap->SetPixelFormat(format);
        EXPECT_EQ(bitmap->PixelFormat(), format);
        EXPECT_EQ(Px(*bitmap, 0, 0), clRed);
        EXPECT_EQ(Px(*bitmap, 1, 1), clBlue);
    }
    // pfDevice is stored as pf24bit. pf16bit is refused with EInvalidGraphic, and the picture is
    // left as it was.
    bitmap->SetPixelFormat(pfDevice);
    EXPECT_EQ(bitmap->PixelFormat(), pf24bit);
    EXPECT_THROW(bitmap->SetPixelFormat(pf16bit), EInvalidGraphic);
    EXPECT_EQ(Px(*bitmap, 1, 1), clBlue);
}

TEST(GraphicsBitmap, ScanLinesAreRowsFromTheTop) {
    auto bitmap = WhiteBitmap(3, 4, pf24bit);
    // ScanLine(0) is the top row whatever the orientation of the memory, and 24-bit pixels are
    // stored blue, green, red.
    auto* top = static_cast<std::uint8_t*>(bitmap->ScanLine(0));
    top[0] = 255, top[1] = 0, top[2] = 0;  // BGR: blue
    // Row 3 is the bottom row. Its third pixel starts at byte 2 × 3 = 6, so byte 8 is its red.
    auto* bottom = static_cast<std::uint8_t*>(bitmap->ScanLine(3));
    bottom[6] = 0, bottom[7] = 0, bottom[8] = 255;  // third pixel red
    EXPECT_EQ(Px(*bitmap, 0, 0), clBlue);
    EXPECT_EQ(Px(*bitmap, 2, 3), clRed);

    bitmap->Canvas()->Pixels[1][1] = clLime;
    // After conversion to 32 bits each pixel takes 4 bytes, so pixel 1 starts at byte 4 and its
    // green is byte 5.
    bitmap->SetPixelFormat(pf32bit);
    const auto* row = static_cast<const std::uint8_t*>(bitmap->ScanLine(1));
    EXPECT_EQ(row[4 + 1], 255);  // green of pixel 1
    EXPECT_EQ(row[4 + 2], 0);

    // Rows outside 0..Height-1, and any row of an empty bitmap, raise EInvalidGraphicOperation
    // instead of returning a pointer.
    EXPECT_THROW(bitmap->ScanLine(-1), EInvalidGraphicOperation);
    EXPECT_THROW(bitmap->ScanLine(4), EInvalidGraphicOperation);
    TBitmap empty;
    EXPECT_THROW(empty.ScanLine(0), EInvalidGraphicOperation);
}

TEST(GraphicsBitmap, HandleCanBeSelectedElsewhereAndTheCanvasStillDraws) {
    auto bitmap = Framed(clRed, clBlue);
    HBITMAP handle = bitmap->Handle();
    ASSERT_NE(handle, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    // A GDI bitmap can be selected into only one DC at a time, so a successful selection shows the
    // canvas is not holding the bitmap in its own DC.
    HGDIOBJ previous = SelectObject(dc, handle);
    ASSERT_NE(previous, nullptr);  // the bitmap was free to be selected
    EXPECT_EQ(GetPixel(dc, 1, 1), static_cast<COLORREF>(clBlue));
    SetPixel(dc, 0, 0, RGB(0, 255, 0));
    SelectObject(dc, previous);
    DeleteDC(dc);

    // A pixel written through the other DC shows up through the canvas, and the canvas can still
    // draw afterwards.
    EXPECT_EQ(Px(*bitmap, 0, 0), clLime);
    bitmap->Canvas()->Pixels[3][3] = clYellow;
    EXPECT_EQ(Px(*bitmap, 3, 3), clYellow);
}

TEST(GraphicsBitmap, AdoptedDeviceDependentBitmapBecomesASection) {
    // A device-dependent bitmap is made on the screen, filled red and freed from every DC, so it
    // is ready to be adopted.
    HDC screen = GetDC(nullptr);
    HBITMAP ddb = CreateCompatibleBitmap(screen, 6, 5);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(dc, ddb);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, 6, 5};
    FillRect(dc, &all, red);
    DeleteObject(red);
    SelectObject(dc, previous);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);

    TBitmap bitmap;
    // After adoption, size and pixels come from the DDB. GetObjectW fills a full DIBSECTION only
    // for a DIB section, which shows the bitmap was converted. The handle also stays the same from
    // one call to the next.
    bitmap.SetHandle(ddb);
    EXPECT_EQ(bitmap.Width(), 6);
    EXPECT_EQ(bitmap.Height(), 5);
    EXPECT_EQ(Px(bitmap, 5, 4), clRed);
    DIBSECTION section{};
    EXPECT_EQ(GetObjectW(bitmap.Handle(), sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(bitmap.Handle(), bitmap.Handle());
}

TEST(GraphicsBitmap, AssignCopiesThePictureDeeply) {
    auto source = Framed(clRed, clBlue);
    source->SetTransparent(true);
    source->SetTransparentColor(clBlue);
    TBitmap copy;
    ChangeCounter changes;
    copy.OnChange = Event<&ChangeCounter::Changed>(&changes);
    // Assign notifies once and makes a deep copy: the source's middle is whitened after the copy,
    // and the copy's middle stays blue. Transparency settings are copied too.
    copy.Assign(source.get());
    EXPECT_EQ(changes.count, 1);
    source->Canvas()->Pixels[1][1] = clWhite;
    EXPECT_EQ(Px(copy, 1, 1), clBlue);
    EXPECT_TRUE(copy.Transparent());
    EXPECT_EQ(copy.TransparentColor(), clBlue);
    // Assigning null empties the bitmap. Assigning a font, which is not a graphic, raises
    // EConvertError.
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
    TFont font;
    EXPECT_THROW(copy.Assign(&font), EConvertError);
}

// ---- BMP files -------------------------------------------------------------------------------------

struct BmpLayout {
    const char* name;
    int bpp;
    bool topDown = false;
    int headerSize = 40;
    // The masks put red in the lowest byte, so each 32-bit pixel is stored as the bytes R, G, B,
    // X.
    bool bitfields = false;         // 32 bits with R, G, B masks in byte order R G B X
    // With shortColourTable, biClrUsed gives the length of the table; otherwise biClrUsed is 0 and
    // the table holds 2^bpp entries.
    bool shortColourTable = false;  // biClrUsed = the colours used, not 2^bpp
    TPixelFormat format = pf24bit;
};

constexpr int kBmpWidth = 3;
constexpr int kBmpHeight = 2;
// Six colours, so the 3x2 picture shows each colour once. The 1-bit picture uses only entries 0
// and 1, red and blue.
const TColor kPalette[] = {clRed, clBlue, clLime, clWhite, clBlack, clGray};
const int kIndices[kBmpHeight][kBmpWidth] = {{0, 1, 2}, {3, 4, 5}};
const int kMonoIndices[kBmpHeight][kBmpWidth] = {{0, 1, 1}, {1, 0, 0}};

int IndexAt(const BmpLayout& layout, int x, int y) {
    return layout.bpp == 1 ? kMonoIndices[y][x] : kIndices[y][x];
}

// BMP fields are little-endian, so the low byte is written first.
void Put16(std::vector<std::uint8_t>& d, std::size_t at, unsigned v) {
    d[at] = v & 0xFF, d[at + 1] = (v >> 8) & 0xFF;
}
void Put32(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = (v >> (8 * i)) & 0xFF;
}

// A hand-made 3x2 .bmp file of `layout` showing kPalette through the index table.
std::vector<std::uint8_t> BuildBmp(const BmpLayout& layout) {
    const int bpp = layout.bpp;
    // Each row is rounded up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, (72 + 31) /
    // 32 = 3 words, 12 bytes; at 1 bit they are 3 bits, one word, 4 bytes.
    const std::size_t rowBytes = (kBmpWidth * bpp + 31) / 32 * 4;
    const std::size_t colours = bpp == 1 ? 2 : std::size(kPalette);
    // Formats of 8 bits or fewer get a colour table: 256 entries for full 8 bits and 6 when short.
    // Deeper formats have none.
    const std::size_t tableCount = bpp <= 8 ? (layout.shortColourTable ? colours : std::size_t{1} << bpp) : 0;
    // Masks follow the header only after a 40-byte header. The 108- and 124-byte headers hold the
    // masks inside, at the same file offset 54.
    const std::size_t masksAfter = layout.bitfields && layout.headerSize == 40 ? 12 : 0;
    // Pixels start after the 14-byte file header, the info header, any masks and 4 bytes per table
    // entry: 8 bits with a full table gives 14 + 40 + 1024 = 1078.
    const std::size_t offBits = 14 + layout.headerSize + masksAfter + tableCount * 4;
    std::vector<std::uint8_t> d(offBits + rowBytes * kBmpHeight);
    d[0] = 'B', d[1] = 'M';
    Put32(d, 2, static_cast<std::uint32_t>(d.size()));
    Put32(d, 10, static_cast<std::uint32_t>(offBits));
    Put32(d, 14, layout.headerSize);
    Put32(d, 18, kBmpWidth);
    // A negative height marks rows stored top-down.
    Put32(d, 22, static_cast<std::uint32_t>(layout.topDown ? -kBmpHeight : kBmpHeight));
    Put16(d, 26, 1);
    Put16(d, 28, bpp);
    Put32(d, 30, layout.bitfields ? BI_BITFIELDS : BI_RGB);
    Put32(d, 34, static_cast<std::uint32_t>(rowBytes * kBmpHeight));
    // Offset 46 is biClrUsed; 0 there means a full table of 2^bpp entries.
    Put32(d, 46, layout.shortColourTable ? static_cast<std::uint32_t>(colours) : 0);
    if (layout.bitfields) {
        const std::size_t at = 14 + 40;
        Put32(d, at, 0x000000FF);
        Put32(d, at + 4, 0x0000FF00);
        Put32(d, at + 8, 0x00FF0000);
    }
    for (std::size_t i = 0; i < tableCount; ++i) {
        // Entries past the colours in use are filled with black, so a full table is complete. Each
        // entry is blue, green, red, then a zero reserved byte.
        const TColor c = i < colours ? kPalette[i] : clBlack;
        const std::size_t at = 14 + layout.headerSize + masksAfter + 4 * i;
        d[at] = B(c), d[at + 1] = G(c), d[at + 2] = R(c);
    }
    for (int fileRow = 0; fileRow < kBmpHeight; ++fileRow) {
        // A bottom-up file stores the picture's last row first, so file row 0 holds picture row 1.
        const int y = layout.topDown ? fileRow : kBmpHeight - 1 - fileRow;
        std::uint8_t* row = d.data() + offBits + rowBytes * fileRow;
        for (int x = 0; x < kBmpWidth; ++x) {
            const int index = IndexAt(layout, x, y);
            const TColor c = kPalette[index];
            if (bpp <= 8) {
                // Indexed pixels are packed from the most significant bit. At 4 bits, x = 1 starts
                // at bit 4 and its shift is 8 - 4 - 4 = 0, the low nibble; at 1 bit, x = 2 is
                // shifted by 5.
                const int bit = x * bpp;
                row[bit / 8] |= static_cast<std::uint8_t>(index << (8 - bpp - bit % 8));
            } else if (layout.bitfields) {
                row[4 * x] = R(c), row[4 * x + 1] = G(c), row[4 * x + 2] = B(c);
            } else {
                // BI_RGB pixels of 24 and 32 bits store blue, green, red; a 32-bit pixel's fourth
                // byte stays 0.
                std::uint8_t* p = row + x * (bpp / 8);
                p[0] = B(c), p[1] = G(c), p[2] = R(c);
            }
        }
    }
    return d;
}

// Size and format failures stop the helper with ASSERT, so the pixel loop never reads past a
// picture of the wrong size.
void ExpectBmpPicture(TBitmap& bitmap, const BmpLayout& layout) {
    ASSERT_EQ(bitmap.Width(), kBmpWidth);
    ASSERT_EQ(bitmap.Height(), kBmpHeight);
    EXPECT_EQ(bitmap.PixelFormat(), layout.format);
    for (int y = 0; y < kBmpHeight; ++y)
        for (int x = 0; x < kBmpWidth; ++x) {
            SCOPED_TRACE(::testing::Message() << "pixel " << x << "," << y);
            EXPECT_EQ(Px(bitmap, x, y), kPalette[IndexAt(layout, x, y)]);
        }
}

const BmpLayout kLayouts[] = {
    {.name = "1 bit", .bpp = 1, .format = pf1bit},
    {.name = "4 bits", .bpp = 4, .format = pf4bit},
    {.name = "8 bits, full colour table", .bpp = 8, .format = pf8bit},
    {.name = "8 bits, short colour table, top-down", .bpp = 8, .topDown = true, .shortColourTable = true, .format = pf8bit},
    {.name = "24 bits", .bpp = 24, .format = pf24bit},
    {.name = "24 bits, top-down", .bpp = 24, .topDown = true, .format = pf24bit},
    {.name = "24 bits, version 5 header", .bpp = 24, .headerSize = 124, .format = pf24bit},
    {.name = "32 bits", .bpp = 32, .format = pf32bit},
    {.name = "32 bits, masks after the header", .bpp = 32, .bitfields = true, .format = pf32bit},
    {.name = "32 bits, masks in a version 4 header", .bpp = 32, .headerSize = 108, .bitfields = true, .format = pf32bit},
};

// Each layout is read, then written with SaveToData and read again. The second read must keep the
// same pixels and the same pixel format, so saving does not widen indexed pictures.
TEST(GraphicsBmp, ReadsEveryLayout) {
    for (const BmpLayout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        TBitmap bitmap;
        bitmap.LoadFromData(BuildBmp(layout));
        ExpectBmpPicture(bitmap, layout);

        // Written back and read again, the picture and its format stay.
        TBitmap again;
        again.LoadFromData(bitmap.SaveToData());
        ExpectBmpPicture(again, layout);
    }
}

TEST(GraphicsBmp, WrittenFilesHaveTheStandardHeaders) {
    for (TPixelFormat format : {pf8bit, pf24bit}) {
        SCOPED_TRACE(format);
        auto bitmap = Framed(clRed, clBlue);
        bitmap->SetPixelFormat(format);
        const std::vector<std::uint8_t> data = bitmap->SaveToData();
        // 54 bytes are the file header of 14 bytes and the 40-byte info header; the structures are
        // copied out with memcpy because the bytes need not be aligned.
        ASSERT_GE(data.size(), 54u);
        BITMAPFILEHEADER file;
        BITMAPINFOHEADER info;
        std::memcpy(&file, data.data(), sizeof file);
        std::memcpy(&info, data.data() + sizeof file, sizeof info);
        EXPECT_EQ(file.bfType, 0x4D42);
        EXPECT_EQ(file.bfSize, data.size());
        EXPECT_EQ(info.biSize, 40u);
        EXPECT_EQ(info.biBitCount, format == pf8bit ? 8 : 24);
        // An 8-bit file has as many 4-byte table entries as biClrUsed, between the headers and the
        // pixels; a 24-bit file has none.
        EXPECT_EQ(file.bfOffBits, 54u + (format == pf8bit ? info.biClrUsed * 4 : 0));
        // A 4x4 picture has 4 rows: 4 bytes per row at 8 bits, and 12 bytes per row at 24 bits,
        // already a multiple of 4.
        EXPECT_EQ(data.size() - file.bfOffBits, 4u * (format == pf8bit ? 4 : 12));  // rows padded to 4 bytes
    }
    // An empty bitmap saves no bytes, and loading no bytes leaves it empty without raising.
    TBitmap empty;
    EXPECT_TRUE(empty.SaveToData().empty());
    empty.LoadFromData({});
    EXPECT_TRUE(empty.Empty());
}

TEST(GraphicsBmp, BadFilesRaiseAndLeaveThePictureAsItWas) {
    // The good file is 8-bit with a full table, so pixels start at 1078. Every cut below falls
    // short of that end.
    const std::vector<std::uint8_t> good = BuildBmp({.name = "8", .bpp = 8, .format = pf8bit});
    const std::size_t infoAt = 14;
    const struct {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } rows[] = {
        {"file header cut", [](auto& d) { d.resize(10); }},
        {"info header cut", [](auto& d) { d.resize(30); }},
        {"colour table cut", [](auto& d) { d.resize(14 + 40 + 100); }},
        {"pixels cut by one byte", [](auto& d) { d.pop_back(); }},
        {"no signature", [](auto& d) { d[0] = 'X'; }},
        {"OS/2 header", [&](auto& d) { Put32(d, infoAt, 12); }},
        {"unknown header size", [&](auto& d) { Put32(d, infoAt, 99); }},
        {"zero width", [&](auto& d) { Put32(d, infoAt + 4, 0); }},
        {"negative width", [&](auto& d) { Put32(d, infoAt + 4, static_cast<std::uint32_t>(-3)); }},
        {"zero height", [&](auto& d) { Put32(d, infoAt + 8, 0); }},
        {"smallest height", [&](auto& d) { Put32(d, infoAt + 8, 0x80000000u); }},
        {"huge size", [&](auto& d) { Put32(d, infoAt + 4, 0x7FFFFFFF), Put32(d, infoAt + 8, 0x7FFFFFFF); }},
        {"two planes", [&](auto& d) { Put16(d, infoAt + 12, 2); }},
        {"16 bits", [&](auto& d) { Put16(d, infoAt + 14, 16); }},
        {"7 bits", [&](auto& d) { Put16(d, infoAt + 14, 7); }},
        {"run-length compression", [&](auto& d) { Put32(d, infoAt + 16, BI_RLE8); }},
        {"too many colours", [&](auto& d) { Put32(d, infoAt + 32, 300); }},
        {"pixels beyond the end", [](auto& d) { Put32(d, 10, 0x7FFFFFF0); }},
        {"pixels inside the headers", [](auto& d) { Put32(d, 10, 20); }},
    };
    // Each damaged copy must raise EInvalidGraphic whose message starts with the fixed prefix,
    // fire no OnChange, and leave the 4x4 framed picture in place, so loading validates everything
    // before replacing anything.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint8_t> bad = good;
        row.damage(bad);
        auto bitmap = Framed(clRed, clBlue);
        ChangeCounter changes;
        bitmap->OnChange = Event<&ChangeCounter::Changed>(&changes);
        try {
            bitmap->LoadFromData(bad);
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidGraphic& e) {
            // rfind with start position 0 can only match at the beginning, so a result of 0 means
            // the message starts with the prefix.
            EXPECT_EQ(String(e.what()).rfind("Bitmap image is not valid: ", 0), 0u) << e.what();
        }
        EXPECT_EQ(changes.count, 0);
        EXPECT_EQ(bitmap->Width(), 4);
        EXPECT_EQ(Px(*bitmap, 1, 1), clBlue);
    }
}

TEST_F(GraphicsFiles, BitmapFilesRoundTripUnderUnicodeNamesAndBadOnesNameTheFile) {
    auto bitmap = Framed(clNavy, clYellow);
    // The file name holds non-ASCII characters, so the save and load must go through UTF-16 file
    // names.
    bitmap->SaveToFile(Path("图片.bmp"));
    TBitmap loaded;
    loaded.LoadFromFile(Path("图片.bmp"));
    EXPECT_EQ(Px(loaded, 0, 0), clNavy);
    EXPECT_EQ(Px(loaded, 2, 2), clYellow);

    TMemoryStream stream;
    // Two bytes come before the bitmap, and loading starts after them at position 2, so
    // LoadFromStream reads from the current position rather than from the start.
    stream.WriteBuffer("xy", 2);  // the stream is read from its position on
    bitmap->SaveToStream(&stream);
    stream.SetPosition(2);
    TBitmap fromStream;
    fromStream.LoadFromStream(&stream);
    EXPECT_EQ(Px(fromStream, 1, 1), clYellow);

    // The saved file is cut by 5 bytes. The error must name the file and mention the truncation,
    // and the failed load leaves the picture from the first load.
    std::vector<std::uint8_t> cut = ReadFile("图片.bmp");
    cut.resize(cut.size() - 5);
    WriteFile("cut.bmp", cut);
    try {
        loaded.LoadFromFile(Path("cut.bmp"));
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& e) {
        EXPECT_NE(String(e.what()).find("cut.bmp"), String::npos) << e.what();
        EXPECT_NE(String(e.what()).find("truncated"), String::npos) << e.what();
    }
    // A missing file raises the stream's EFOpenError, not EInvalidGraphic.
    EXPECT_THROW(loaded.LoadFromFile(Path("missing.bmp")), EFOpenError);
    EXPECT_EQ(Px(loaded, 2, 2), clYellow);
}

TEST_F(GraphicsFiles, BitmapResourcesLoadByName) {
    // A copy of this program gets two RT_BITMAP resources: a good picture and a cut one.
    const std::vector<std::uint8_t> file = BuildBmp({.name = "24", .bpp = 24, .format = pf24bit});
    // An RT_BITMAP resource holds the BMP without its 14-byte file header, so the packed form
    // starts at the info header. The cut form drops the last 4 bytes of pixels.
    const std::vector<std::uint8_t> packed(file.begin() + 14, file.end());
    const std::vector<std::uint8_t> cut(packed.begin(), packed.end() - 4);
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const std::wstring copy = ToWide(Path("resources.exe"));
    // Resources are added to a copy of the running program, since a running image cannot be
    // updated. EndUpdateResourceW with FALSE writes the changes to the file.
    ASSERT_TRUE(CopyFileW(self, copy.c_str(), FALSE)) << GetLastError();
    HANDLE update = BeginUpdateResourceW(copy.c_str(), FALSE);
    ASSERT_NE(update, nullptr) << GetLastError();
    const WORD language = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
    ASSERT_TRUE(UpdateResourceW(update, RT_BITMAP, L"TESTPICTURE", language, const_cast<std::uint8_t*>(packed.data()),
                                static_cast<DWORD>(packed.size())));
    ASSERT_TRUE(UpdateResourceW(update, RT_BITMAP, L"CUTPICTURE", language, const_cast<std::uint8_t*>(cut.data()),
                                static_cast<DWORD>(cut.size())));
    ASSERT_TRUE(EndUpdateResourceW(update, FALSE)) << GetLastError();
    // Loaded as a data file, the copy's resources can be read without running any of its code.
    HMODULE module = LoadLibraryExW(copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << GetLastError();

    TBitmap bitmap;
    bitmap.LoadFromResourceName(module, "TESTPICTURE");
    ExpectBmpPicture(bitmap, {.name = "24", .bpp = 24, .format = pf24bit});
    try {
        // The short resource raises EInvalidGraphic naming the resource, and an unknown name
        // raises EResNotFound with exactly this message. Neither failure replaces the good picture
        // loaded first.
        bitmap.LoadFromResourceName(module, "CUTPICTURE");
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& e) {
        EXPECT_NE(String(e.what()).find("CUTPICTURE"), String::npos) << e.what();
    }
    try {
        bitmap.LoadFromResourceName(module, "NOSUCHPICTURE");
        ADD_FAILURE() << "no exception";
    } catch (const EResNotFound& e) {
        EXPECT_STREQ(e.what(), "Resource NOSUCHPICTURE not found");
    }
    EXPECT_EQ(bitmap.Width(), kBmpWidth);
    FreeLibrary(module);
}

// ---- JPEG ------------------------------------------------------------------------------------------

using PixelSource = std::function<TColor(int x, int y)>;

// Compresses a picture with libjpeg (grey when `components` is 1).
std::vector<std::uint8_t> EncodeJpeg(int width, int height, int components, const PixelSource& pixel,
                                     bool progressive = false) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The standard error manager is set up before the compressor is created, as libjpeg requires.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates and grows its own buffer; buffer and size are valid only after
    // jpeg_finish_compress, and the buffer is freed with std::free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    // in_color_space must be set before jpeg_set_defaults, which chooses its settings from it.
    // Quality 95 keeps the loss small enough for the tolerance the tests use.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // One scanline of width × components samples is refilled for each row. Grey takes the red byte
    // of each colour.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width * components));
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            const TColor c = pixel(x, y);
            if (components == 1) {
                row[x] = static_cast<JSAMPLE>(R(c));
            } else {
                row[3 * x] = static_cast<JSAMPLE>(R(c));
                row[3 * x + 1] = static_cast<JSAMPLE>(G(c));
                row[3 * x + 2] = static_cast<JSAMPLE>(B(c));
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> result(buffer, buffer + size);
    std::free(buffer);
    return result;
}

TColor Quadrants(int x, int y, int width, int height) {
    // The halves split at integer division: 29 wide puts x from 14 on in the right half, and 19
    // high puts y from 9 on in the lower half.
    const bool right = x >= width / 2;
    const bool lower = y >= height / 2;
    return lower ? (right ? clWhite : clBlue) : (right ? clLime : clRed);
}

TEST(GraphicsJpeg, DecodesColourAndGreyPictures) {
    const struct {
        const char* name;
        int width, height, components;
        bool progressive;
        PixelSource pixel;
        bool grey;
    } rows[] = {
        {"solid red", 16, 16, 3, false, [](int, int) { return clRed; }, false},
        {"grey", 8, 8, 1, false, [](int, int) { return TColor{0x808080}; }, true},
        {"quadrants", 32, 32, 3, false, [](int x, int y) { return Quadrants(x, y, 32, 32); }, false},
        {"quadrants, progressive", 32, 32, 3, true, [](int x, int y) { return Quadrants(x, y, 32, 32); }, false},
        {"odd size", 29, 19, 3, false, [](int x, int y) { return Quadrants(x, y, 29, 19); }, false},
    };
    // Each picture is encoded, decoded, and checked for size and greyness, then assigned to a
    // bitmap so its pixels can be read.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TJPEGImage jpeg;
        jpeg.LoadFromData(EncodeJpeg(row.width, row.height, row.components, row.pixel, row.progressive));
        EXPECT_EQ(jpeg.Width(), row.width);
        EXPECT_EQ(jpeg.Height(), row.height);
        EXPECT_EQ(jpeg.Grayscale(), row.grey);
        TBitmap bitmap;
        bitmap.Assign(&jpeg);
        ASSERT_EQ(bitmap.Width(), row.width);
        // Sample away from colour edges, where compression blurs. Colours are lossy: within 24.
        for (int y = 2; y < row.height; y += 5)
            for (int x = 2; x < row.width; x += 5) {
                // Samples within 4 pixels of the centre lines are skipped, because the quadrant
                // edges blur there. For 29x19 these lines are x = 14 and y = 9.
                if (std::abs(x - row.width / 2) < 4 || std::abs(y - row.height / 2) < 4) continue;
                SCOPED_TRACE(::testing::Message() << "pixel " << x << "," << y);
                EXPECT_TRUE(Near(Px(bitmap, x, y), row.pixel(x, y), 24));
            }
    }
}

TEST(GraphicsJpeg, DrawsOntoACanvasAndKeepsItsBytes) {
    const std::vector<std::uint8_t> data = EncodeJpeg(8, 8, 3, [](int, int) { return clBlue; });
    TJPEGImage jpeg;
    jpeg.LoadFromData(data);
    // SaveToData returns the very bytes that were loaded, with no re-encoding.
    EXPECT_EQ(jpeg.SaveToData(), data);
    auto target = WhiteBitmap(20, 20);
    // Drawn at (4, 4), the 8x8 picture covers 4 to 11, so (8, 8) is blue and (2, 2) stays white.
    target->Canvas()->Draw(4, 4, &jpeg);
    EXPECT_TRUE(Near(Px(*target, 8, 8), clBlue, 24));
    EXPECT_EQ(Px(*target, 2, 2), clWhite);
    target->Canvas()->StretchDraw(Rect(0, 0, 20, 20), &jpeg);
    EXPECT_TRUE(Near(Px(*target, 18, 18), clBlue, 24));
    // A JPEG's size comes from its data, so setting the width raises EInvalidGraphicOperation.
    EXPECT_THROW(jpeg.SetWidth(4), EInvalidGraphicOperation);

    TJPEGImage empty;
    empty.LoadFromData({});
    EXPECT_TRUE(empty.Empty());
}

TEST(GraphicsJpeg, CorruptDataRaisesAndLeavesThePictureAsItWas) {
    const std::vector<std::uint8_t> good = EncodeJpeg(16, 16, 3, [](int x, int y) { return Quadrants(x, y, 16, 16); });
    // The start-of-frame marker (to damage its height field) and the start of the scan data.
    const auto marker = [&](std::uint8_t code) {
        // The search starts at 2 to skip the start-of-image marker, and returns 0 when nothing is
        // found, which the ASSERT on sof turns into a failure.
        for (std::size_t i = 2; i + 1 < good.size(); ++i)
            if (good[i] == 0xFF && good[i + 1] == code) return i;
        return std::size_t{0};
    };
    const std::size_t sof = marker(0xC0);
    const std::size_t sos = marker(0xDA);
    ASSERT_NE(sof, 0u);
    // At least 40 bytes must follow the scan header, so a cut halfway into the scan data falls
    // inside real compressed data.
    ASSERT_GT(good.size(), sos + 40);
    const std::vector<std::uint8_t> bmp = BuildBmp({.name = "24", .bpp = 24, .format = pf24bit});
    const struct {
        const char* name;
        std::vector<std::uint8_t> data;
    } rows[] = {
        {"not a JPEG", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"a BMP file", bmp},
        {"only the start marker", {good.begin(), good.begin() + 2}},
        {"cut in the headers", {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(sof) + 4}},
        {"cut in the tables", {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(sof / 2)}},
        {"cut in the scan data", {good.begin(), good.begin() + static_cast<std::ptrdiff_t>((sos + good.size()) / 2)}},
        {"zero height", [&] {
             auto d = good;
             // The frame segment is two marker bytes, a two-byte length and one precision byte,
             // then the two-byte height, so bytes sof + 5 and sof + 6 are the height.
             d[sof + 5] = 0, d[sof + 6] = 0;
             return d;
         }()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TJPEGImage jpeg;
        // Each row starts from a fresh valid 4x4 picture. After the failure, the width of 4 and
        // the absence of any notification show the old picture was kept.
        jpeg.LoadFromData(EncodeJpeg(4, 4, 3, [](int, int) { return clRed; }));
        ChangeCounter changes;
        jpeg.OnChange = Event<&ChangeCounter::Changed>(&changes);
        try {
            jpeg.LoadFromData(row.data);
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidGraphic& e) {
            // As with bitmaps, the message must start with the fixed prefix, here for JPEG.
            EXPECT_EQ(String(e.what()).rfind("JPEG image is not valid: ", 0), 0u) << e.what();
        }
        EXPECT_EQ(changes.count, 0);
        EXPECT_EQ(jpeg.Width(), 4);
    }
}

// ---- TPicture --------------------------------------------------------------------------------------

TEST_F(GraphicsFiles, PictureChoosesTheClassByExtension) {
    Framed(clRed, clBlue)->SaveToFile(Path("a.bmp"));
    const std::vector<std::uint8_t> jpegBytes = EncodeJpeg(8, 6, 3, [](int, int) { return clLime; });
    WriteFile("b.jpg", jpegBytes);
    // The upper-case .JPEG must choose the same class as .jpg, so the extension is compared
    // without regard to case. d.png holds valid JPEG bytes, yet fails, because the extension and
    // not the content decides the class.
    WriteFile("c.JPEG", jpegBytes);
    WriteFile("d.png", jpegBytes);
    WriteFile("e.jpg", {'n', 'o', 'p', 'e'});

    TPicture picture;
    ChangeCounter changes;
    picture.OnChange = Event<&ChangeCounter::Changed>(&changes);
    EXPECT_EQ(picture.Width(), 0);

    picture.LoadFromFile(Path("a.bmp"));
    // Each successful load replaces the graphic and fires OnChange once: the BMP makes 1, and the
    // two JPEGs make 3.
    EXPECT_TRUE(picture.Graphic()->InheritsFrom(TBitmap::StaticClass()));
    EXPECT_EQ(picture.Width(), 4);
    EXPECT_EQ(changes.count, 1);

    picture.LoadFromFile(Path("b.jpg"));
    EXPECT_TRUE(picture.Graphic()->InheritsFrom(TJPEGImage::StaticClass()));
    EXPECT_EQ(picture.Width(), 8);
    EXPECT_EQ(picture.Height(), 6);
    picture.LoadFromFile(Path("c.JPEG"));
    EXPECT_TRUE(picture.Graphic()->InheritsFrom(TJPEGImage::StaticClass()));
    EXPECT_EQ(changes.count, 3);

    // An unsupported extension and junk data both raise EInvalidGraphic, and a missing file raises
    // EFOpenError. None of these fires OnChange or replaces the 8x6 JPEG.
    EXPECT_THROW(picture.LoadFromFile(Path("d.png")), EInvalidGraphic);
    EXPECT_THROW(picture.LoadFromFile(Path("e.jpg")), EInvalidGraphic);
    EXPECT_THROW(picture.LoadFromFile(Path("missing.jpg")), EFOpenError);
    EXPECT_EQ(changes.count, 3);
    EXPECT_EQ(picture.Width(), 8);  // unchanged by the failures

    // Saving writes the JPEG's kept bytes, so the file equals the bytes that were loaded.
    picture.SaveToFile(Path("saved.jpg"));
    EXPECT_EQ(ReadFile("saved.jpg"), jpegBytes);

    // Asking for a bitmap replaces a picture of another class by an empty bitmap.
    TBitmap* bitmap = picture.Bitmap();
    EXPECT_TRUE(bitmap->Empty());
    EXPECT_EQ(changes.count, 4);
    bitmap->SetSize(5, 5);  // a change of the graphic reaches the picture
    EXPECT_EQ(changes.count, 5);
    EXPECT_EQ(picture.Bitmap(), bitmap);

    TPicture copy;
    // Assign gives the copy a graphic of its own, not a shared one. Assigning null leaves no
    // graphic at all, and saving then raises EInvalidGraphicOperation.
    copy.Assign(&picture);
    EXPECT_NE(copy.Graphic(), picture.Graphic());
    EXPECT_EQ(copy.Width(), 5);
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Graphic(), nullptr);
    EXPECT_THROW(copy.SaveToFile(Path("none.bmp")), EInvalidGraphicOperation);
}

}  // namespace

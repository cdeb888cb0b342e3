// The grid's data link (field map, event forwarding, modified flag), what the core tells the grid
// that shows it, and the style's colour rules.
#include "GridTestSupport.h"

using namespace gridtest;

namespace {

// With sparse mapping on, an unknown name still takes a slot, so the three names give three
// entries and "nosuch" sits at position 1 as a gap with index -1. The surrounding real fields keep
// positions 0 and 2.
TEST(GridDataLink, SparseMapKeepsUnknownNamesAsGaps) {
    GridDb db;
    TGridDataLinkEh* link = db.grid->Core()->DataLink();
    // The map is cleared before the mode is switched, so the test counts only the entries added
    // below.
    link->ClearMapping();
    link->SetSparseMap(true);
    for (const char* name : {"name", "nosuch", "price"}) link->MapField(name);
    ASSERT_EQ(link->FieldCount(), 3);
    EXPECT_EQ(link->MappedFieldIndex(0), db.query->FieldByName("name")->Index());
    EXPECT_EQ(link->MappedFieldIndex(1), -1);
    EXPECT_EQ(link->MappedFieldIndex(2), db.query->FieldByName("price")->Index());
    EXPECT_EQ(link->MappedField(1), nullptr);
    // Position 3 is one past the end and -1 is before the start. Both answer nullptr, the same as
    // a gap, rather than raising.
    EXPECT_EQ(link->MappedField(3), nullptr);
    EXPECT_EQ(link->MappedField(-1), nullptr);
    EXPECT_EQ(link->MappedField(2), db.query->FieldByName("price"));
    EXPECT_FALSE(link->UsesDefaultFields());

    // With sparse mapping off, an unknown name raises EDatabaseError instead of leaving a gap.
    // After mapping "name" in this mode, the test expects the link to still report default fields.
    link->ClearMapping();
    link->SetSparseMap(false);
    EXPECT_THROW(link->MapField("nosuch"), EDatabaseError);
    link->MapField("name");
    EXPECT_TRUE(link->UsesDefaultFields());
}

TEST(GridDataLink, LongMapKeepsEveryEntryInOrder) {
    GridDb db;
    TGridDataLinkEh* link = db.grid->Core()->DataLink();
    link->ClearMapping();
    link->SetSparseMap(true);
    const char* names[] = {"code", "nosuch", "name", "price"};
    // The 40 entries cycle through the four names, so every position with i % 4 == 1 is a gap. For
    // example, i = 5 picks "nosuch" and gives nullptr, and i = 6 picks "name".
    for (int i = 0; i < 40; ++i) link->MapField(names[i % 4]);
    ASSERT_EQ(link->FieldCount(), 40);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        TField* expected = i % 4 == 1 ? nullptr : db.query->FieldByName(names[i % 4]);
        EXPECT_EQ(link->MappedField(i), expected);
    }
    // Clearing empties the map completely, so position 0 then falls outside the map and answers
    // nullptr.
    link->ClearMapping();
    EXPECT_EQ(link->FieldCount(), 0);
    EXPECT_EQ(link->MappedField(0), nullptr);
}

TEST(GridDataLink, LinkEventsReachTheGrid) {
    GridDb db;
    db.grid->Core()->DataLink()->SetBufferCount(3);
    const int layouts = db.grid->layouts;
    // Changing a field's display label reaches the grid through the link and costs at least one
    // layout. The link's layout flag is back to false once that layout is done.
    db.query->FieldByName("code")->SetDisplayLabel("Code");
    EXPECT_GT(db.grid->layouts, layouts);
    EXPECT_FALSE(db.grid->Core()->LayoutFromDataLink());  // restored after the layout
    // Closing drops the selection through LinkActiveChanged.
    db.GoTo(2);
    // Record 2 is marked as a selected row before closing, so an empty selection afterwards shows
    // the close removed it.
    db.grid->Core()->SelectedRowBookmarks()->SetSelectedCurrentRow(true);
    db.query->Close();
    EXPECT_EQ(db.grid->Core()->SelectedRowBookmarks()->Count(), 0);
}

TEST(GridDataLink, ResetUndoesEditsOrCancels) {
    GridDb db;
    TGridDataLinkEh* link = db.grid->Core()->DataLink();
    db.GoTo(1);
    // Record 1 holds "alpha". The edit is made through the data set only, so the link is not
    // marked modified when Reset runs.
    db.query->Edit();
    db.query->FieldByName("name")->SetAsString("changed");
    link->Reset();  // not modified by the grid: the data set cancels
    EXPECT_EQ(db.query->State(), dsBrowse);
    EXPECT_EQ(db.query->FieldByName("name")->AsString(), "alpha");
    link->SetModified();
    EXPECT_TRUE(link->Modified());
    link->Reset();  // modified: the grid's record is refreshed, nothing cancelled
    EXPECT_FALSE(link->Modified());
}

TEST(GridDataLink, MoveByAnswersTheDistanceMoved) {
    GridDb db;
    db.GoTo(3);
    // MoveBy answers the rows actually moved, not the rows asked for. From record 3, three rows
    // reach record 6. Asking for five more moves only three, which puts the last record at 9.
    EXPECT_EQ(db.grid->Core()->DataLink()->MoveBy(3), 3);
    EXPECT_EQ(db.query->RecNo(), 6);
    EXPECT_EQ(db.grid->Core()->DataLink()->MoveBy(5), 3);  // stops at the end
    EXPECT_EQ(db.query->RecNo(), 9);
}

// Reading another buffer row puts the active record back, also when the read raises part-way: the
// grid's current row and the data set's fields stay on the record the user is on.
TEST(GridDataLink, ActiveRecordScopeRestoresTheRecordWhenReadingRaises) {
    GridDb db;
    TGridDataLinkEh* link = db.grid->Core()->DataLink();
    // Five buffer rows keep records after the active one in the buffer. The assert makes sure the
    // row below the active one exists before the scope selects it.
    link->SetBufferCount(5);
    db.GoTo(3);
    const int active = link->ActiveRecord();
    ASSERT_GT(link->RecordCount(), active + 1);
    TField* name = db.query->FieldByName("name");
    {
        // Selecting the next buffer row makes the data set's fields read record 4 ("delta") while
        // the scope lives. Record 3 is "charlie".
        TActiveRecordScopeEh row(link, active + 1);
        EXPECT_EQ(link->ActiveRecord(), active + 1);
        EXPECT_EQ(name->AsString(), "delta");
    }
    EXPECT_EQ(link->ActiveRecord(), active);
    EXPECT_EQ(name->AsString(), "charlie");

    std::vector<String> seen;
    EXPECT_THROW(
        {
            TActiveRecordScopeEh row(link);
            for (int r = 0; r < link->RecordCount(); ++r) {
                row.Select(r);
                if (name->AsString() == "delta") throw EDatabaseError("read failed");
                seen.push_back(name->AsString());
            }
        },
        EDatabaseError);
    // The last name stored before the throw is "charlie", the row just above "delta". Leaving the
    // scope by the exception still restores the active row, the fields and RecNo 3.
    EXPECT_EQ(seen.back(), "charlie");
    EXPECT_EQ(link->ActiveRecord(), active);
    EXPECT_EQ(name->AsString(), "charlie");
    EXPECT_EQ(db.query->RecNo(), 3);
}

// What the core tells the grid that shows it, and when.

// Whether `trace` is one or more rounds of "changing(a) layout changed(a) ": the host hears of a link
// change before the columns let go of their fields and again after the relayout.
bool LinkRounds(const String& trace, bool active) {
    // Each round is 30 characters: "changing(x) " (12), "layout " (7) and "changed(x) " (11). The
    // trace is cut into 30-character chunks, and every chunk must equal the round.
    const String round = active ? "changing(1) layout changed(1) " : "changing(0) layout changed(0) ";
    // An empty trace is rejected, so at least one full round is required. A trace cut short, such
    // as "changing(1) layout " (19 characters), fails the length test.
    if (trace.empty() || trace.size() % round.size() != 0) return false;
    for (std::size_t at = 0; at < trace.size(); at += round.size())
        if (trace.compare(at, round.size(), round) != 0) return false;
    return true;
}

TEST(GridCoreHost, LinkChangesAreToldAroundTheRelayout) {
    GridDb db;
    TTestGridEh* grid = db.grid;
    // The hook writes "layout " into the same trace as the change notices, so the order of the
    // notices and the relayout can be checked.
    grid->onLayout = [grid] { grid->trace += "layout "; };
    struct Row {
        const char* name;
        std::function<void()> act;
        bool sourceChange;  // told first, once
        bool active;
    };
    const Row rows[] = {
        {"close", [&] { db.query->Close(); }, false, false},
        {"open", [&] { db.query->Open(); }, false, true},
        {"drop source", [&] { grid->Core()->SetDataSource(nullptr); }, true, false},
        {"new source", [&] { grid->Core()->SetDataSource(db.source); }, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        grid->trace.clear();
        row.act();
        String rest = grid->trace;
        // A data-source change must start the trace with "source " (checked with rfind at 0, which
        // is a starts-with test). Those 7 characters are cut off before the rounds are checked.
        if (row.sourceChange) {
            ASSERT_EQ(rest.rfind("source ", 0), 0u) << grid->trace;
            rest.erase(0, 7);
        }
        // After the prefix, no further "source" may appear, so the source change is told only
        // once.
        EXPECT_EQ(rest.find("source"), String::npos) << grid->trace;
        EXPECT_TRUE(LinkRounds(rest, row.active)) << grid->trace;
    }
    grid->trace.clear();
    // Setting the source already in use produces no notice and no layout.
    grid->Core()->SetDataSource(db.source);  // the same source: nothing happens
    EXPECT_EQ(grid->trace, "");
}

TEST(GridCoreHost, FreedDataSourceLeavesTheGridUnbound) {
    GridDb db;
    db.grid->trace.clear();
    // Freeing the source unbinds the grid and sends one inactive change pair. The fixture's
    // pointer is cleared so it no longer refers to the freed object.
    db.source->Free();
    db.source = nullptr;
    EXPECT_EQ(db.grid->Core()->DataSource(), nullptr);
    EXPECT_EQ(db.grid->trace, "changing(0) changed(0) ");
    // Every column has let go of its field after the source is freed.
    for (int i = 0; i < db.grid->Core()->Columns()->Count(); ++i)
        EXPECT_EQ(db.grid->Core()->Columns()->ColumnAt(i)->Field(), nullptr) << i;
}

TEST(GridCoreHost, OwnFontWritesAreToldAndRelayoutWhereTheyShow) {
    GridDb db;
    TDBGridEhCore* core = db.grid->Core();
    struct Row {
        const char* name;
        TCustomFont* font;
        bool relayout;
    };
    const Row rows[] = {{"title font, titles shown", core->TitleFont(), true},
                        {"footer font, no footer rows", core->FooterFont(), false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int changes = db.grid->fontChanges;
        const int layouts = db.grid->layouts;
        // Adding 3 to the size always changes the value, so each write counts as exactly one font
        // change. A relayout follows only where the font is shown.
        row.font->SetSize(row.font->Size() + 3);
        EXPECT_EQ(db.grid->fontChanges, changes + 1);
        EXPECT_EQ(db.grid->layouts > layouts, row.relayout);
    }
}

TEST(GridStyle, BlendTowardsHalfwayThenLighter) {
    struct Row {
        const char* name;
        TColor color, glass;
        bool ungray;
        TColor expected;
    };
    const Row rows[] = {
        // white towards pure blue: red and green 127.5 -> 186, blue 255 -> 237
        {"white to blue", clWhite, 0xFF0000, false, 0xEDBABA},
        {"black to black", clBlack, clBlack, false, 0x878787},  // 0 + (225 * 0.6) = 135
        // ungray: 186 - (122 - 186) * 0.25 = 202; 237 - (122 - 237) * 0.25 = 265.75 -> 255
        {"white to blue, ungray", clWhite, 0xFF0000, true, 0xFFCACA},
        // red 15 towards black: 7.5 + (225 - 7.5) * 0.6 = 138
        {"one channel", 0x00000F, clBlack, false, 0x87878A},
    };
    // TColor keeps red in the low byte, so 0xEDBABA reads blue 237, green 186 and red 186. In the
    // ungray row, the 265.75 result is clamped to 255, giving 0xFF.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BlendTowards(row.color, row.glass, row.ungray), row.expected);
    }
}

TEST(GridStyle, DataCellHighlightDecisions) {
    struct Row {
        const char* name;
        TDataCellHighlightQueryEh q;
        bool highlighted;
        TColor background;
        TColor font;
    };
    // The expected blends are built with the same function from ColorToRGB values, so the rows
    // check which blend is chosen, not the blend arithmetic.
    const TColor blendedShadow = BlendTowards(ColorToRGB(clWindow), ColorToRGB(clBtnShadow), false);
    const TColor blendedHighlight = BlendTowards(ColorToRGB(clWindow), ColorToRGB(clHighlight), true);
    const Row rows[] = {
        {"plain cell", {}, false, clWindow, clBlack},
        {"in the selection, active", {.InSelection = true, .SelectionActive = true}, true, blendedHighlight, clBlack},
        {"in the selection, poor display",
         {.InSelection = true, .SelectionActive = true, .RichDisplay = false}, true, clHighlight, clHighlightText},
        {"current row of a row-select grid, focused",
         {.FocusHighlight = true, .OnCurrentRow = true, .RowSelect = true, .SelectionActive = true},
         true, clHighlight, clHighlightText},
        {"current row, grid not focused, always show",
         {.OnCurrentRow = true, .IsSelectedCell = true, .RowSelect = true, .AlwaysShowSelection = true},
         false, clWindow, clBlack},
        {"row highlight on another column of the current row",
         {.RowHighlight = true, .OnCurrentRow = true, .IsCurrentColumn = false, .RowSelect = true,
          .AlwaysShowSelection = true},
         true, clBtnShadow, clHighlightText},
        {"row highlight, inactive and not current",
         {.InSelection = true, .SelectionActive = false}, true, blendedShadow, clBlack},
        {"layout lock without row select",
         {.FocusHighlight = true, .IsSelectedCell = true, .LayoutLocked = true, .SelectionActive = true},
         false, clWindow, clBlack},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from clWindow on clBlack, so a row expecting those colours shows the
        // function left them untouched.
        TColor background = clWindow;
        TColor font = clBlack;
        // The return value and the two out colours are checked separately. A cell can keep plain
        // colours and report not highlighted, as the unfocused current row and the layout-locked
        // cell do.
        EXPECT_EQ(DataCellHighlight(row.q, background, font), row.highlighted);
        EXPECT_EQ(background, row.background);
        EXPECT_EQ(font, row.font);
    }
}

TEST(GridStyle, FixedCellMarkerCellsAreDark) {
    struct Row {
        TCellKindEh kind;
        TRowKindEh rowKind;
        bool dark;
    };
    for (const Row row : {Row{ckIndicatorEh, rkTitleEh, true}, Row{ckIndicatorEh, rkDataEh, true},
                          Row{ckIndicatorEh, rkFillerEh, false}, Row{ckDataColEh, rkTitleEh, true},
                          Row{ckDataColEh, rkFilterEh, true}, Row{ckDataColEh, rkDataEh, false},
                          Row{ckDataColEh, rkFooterEh, false}}) {
        SCOPED_TRACE(std::to_string(row.kind) + "/" + std::to_string(row.rowKind));
        TColor background = clBtnFace;
        TColor font = clBtnText;
        // The test counts a cell as dark when it gets a 0x404040 background with a white font.
        // Indicator cells on title and data rows and data columns on title and filter rows turn
        // dark, while filler, data and footer rows keep button colours.
        FixedCellHighlight(row.kind, row.rowKind, true, true, true, background, font);
        EXPECT_EQ(background == 0x404040 && font == clWhite, row.dark);
    }
}

TEST(GridDraw, ShortenTextCutsWholeCharacters) {
    // Each character is 10 wide, "..." is 9.
    auto measure = [](const String& text) {
        int width = 0;
        for (std::size_t i = 0; i < text.size();) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            // The UTF-8 lead byte gives the character's length in bytes. Because i always steps a
            // whole character or a whole "...", it never lands on a continuation byte.
            const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            width += text.compare(i, 3, "...") == 0 ? 9 : 10;
            i += text.compare(i, 3, "...") == 0 ? 3 : static_cast<std::size_t>(len);
        }
        return width;
    };
    // "abc..." measures 30 + 9 = 39 and fits, while "abcd..." would need 49. At width 70 the full
    // text fits exactly and comes back whole.
    EXPECT_EQ(ShortenTextToWidth("abcdefg", measure, 39), "abc...");
    EXPECT_EQ(ShortenTextToWidth("abcdefg", measure, 70), "abcdefg");
    // Even when nothing fits, the ellipsis alone is returned, although its 9 exceeds the width of
    // 0.
    EXPECT_EQ(ShortenTextToWidth("abcdefg", measure, 0), "...");
    // Each of these characters is three bytes but measures 10, so "个人..." measures 29. The cut
    // falls between characters, never inside one.
    EXPECT_EQ(ShortenTextToWidth("个人名片管理", measure, 29), "个人...");
    // Empty text stays empty and gains no ellipsis.
    EXPECT_EQ(ShortenTextToWidth("", measure, 0), "");
}

}  // namespace

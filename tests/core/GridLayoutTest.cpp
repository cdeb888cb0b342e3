// The data grid's layout and painting arithmetic without windows: row heights, the rows that fit
// with footers pinned to the bottom, fixed columns, auto-fit, the multi-title head tree, cell kinds,
// the 3D and indicator choices, line colours, the vertical scroll bar's numbers, footer texts from
// the aggregate stand-in, and the columns that follow the data set's fields.
#include "DBGridEhLayoutCore.h"
#include "GridTestSupport.h"

#include <numeric>

using namespace gridtest;

namespace {

// The settings without fitting follow two rules the expected numbers bear out. With RowLines 0 the
// height is text 13, plus padding 3 (1 when flat), plus the 1-pixel line when row lines are on, so
// 13 + 3 + 1 = 17. With RowLines set it is RowLines * (FontHeight 13 + ExternalLeading 2) +
// RowHeight, so 2 * 15 + 5 = 35 and 1 * 15 + 0 = 15.
TEST(GridLayout, RowHeightFromFontAndSettings) {
    struct Row {
        const char* name;
        bool flat, rowLines, fit;
        int rowHeight, rowLinesProp;
        int expectedHeight, expectedRowHeight, expectedRowLines;
    };
    // "Wg" 13 high; tmHeight 13, external leading 2.
    const Row rows[] = {
        {"plain: text + 3 + line", false, true, false, 0, 0, 17, 0, 0},
        {"flat: text + 1 + line", true, true, false, 0, 0, 15, 0, 0},
        {"no row lines", false, false, false, 0, 0, 16, 0, 0},
        {"one text line per row: no padding", false, true, false, 0, 1, 15, 0, 1},
        {"RowHeight adds to the lines", false, true, false, 5, 2, 35, 5, 2},
        {"fit: one line, padding becomes RowHeight", false, true, true, 0, 0, 17, 4, 1},
        {"fit: up to half a line rounds down", false, true, true, 5, 2, 30, 4, 2},
        {"fit: more than half rounds up", false, true, true, 10, 2, 43, 4, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TRowHeightInputEh in;
        in.Flat = row.flat;
        in.RowLinesOn = row.rowLines;
        in.GridLineWidth = 1;
        in.TextHeight = 13;
        in.FontHeight = 13;
        in.ExternalLeading = 2;
        in.RowHeight = row.rowHeight;
        in.RowLines = row.rowLinesProp;
        in.FitRowHeightToText = row.fit;
        const TRowHeightEh out = CalcRowHeightEh(in);
        EXPECT_EQ(out.DefaultRowHeight, row.expectedHeight);
        EXPECT_EQ(out.RowHeight, row.expectedRowHeight);
        EXPECT_EQ(out.RowLines, row.expectedRowLines);
        // Fitting again changes nothing.
        if (row.fit) {
            // The refit feeds the fitted RowHeight and RowLines back with ExternalLeading 0, so
            // lines count in FontHeight alone, as in the fitted results. The height must come out
            // the same, e.g. 2 * 13 + 4 = 30 again.
            in.RowHeight = out.RowHeight;
            in.RowLines = out.RowLines;
            in.FontHeight = 13;
            in.ExternalLeading = 0;
            EXPECT_EQ(CalcRowHeightEh(in).DefaultRowHeight, out.DefaultRowHeight);
        }
    }
}

TEST(GridLayout, RowsFitTheClientAndFootersSitAtTheBottom) {
    TGridRowsInputEh in;
    in.ClientHeight = 300;
    in.TitleRowHeight = 20;
    in.DefaultRowHeight = 17;
    in.LineWidth = 1;
    // Without footers: (300 - 21) / 18 = 15 data rows.
    EXPECT_EQ(GridBufferCountEh(in), 15);
    // The list holds the title row's height and then one height per data row, 16 in all. Without
    // footer rows no filler or footer height is added.
    std::vector<int> heights = GridRowHeightsEh(in, 15);
    ASSERT_EQ(heights.size(), 16u);
    EXPECT_EQ(heights[0], 20);
    EXPECT_EQ(heights[15], 17);

    // One footer row: it and the filler's line leave (300 - 21 - 18 - 1) / 18 = 14 rows.
    in.FooterRows = 1;
    EXPECT_EQ(GridBufferCountEh(in), 14);
    // Each list is title + records + filler + footer. For 14 records, 20 + 14 * 17 + 17 = 275 and
    // the 16 one-pixel lines make 291, so the filler must be 9. For 0 records, 20 + 17 + 3 lines =
    // 40, so the filler must be 260.
    for (int records : {14, 3, 0}) {
        SCOPED_TRACE(records);
        heights = GridRowHeightsEh(in, records);
        ASSERT_EQ(heights.size(), static_cast<std::size_t>(1 + records + 2));
        // One pixel is added per row for its line, the same LineWidth 1 the data-row count uses.
        const int total = std::accumulate(heights.begin(), heights.end(), 0) + static_cast<int>(heights.size());
        EXPECT_EQ(total, 300);  // the filler takes the rest: the footer ends at the client's bottom
        EXPECT_EQ(heights.back(), 17);
    }
    // A client too low for anything keeps one data row and a filler of 0.
    in.ClientHeight = 30;
    // 30 - 21 leaves 9 pixels, less than one 18-pixel row, yet the count does not drop below 1.
    EXPECT_EQ(GridBufferCountEh(in), 1);
    heights = GridRowHeightsEh(in, 1);
    EXPECT_EQ(heights[2], 0);
    // The filter row is a fixed row of the default height.
    in.ClientHeight = 300;
    in.FooterRows = 0;
    in.HasFilter = true;
    // The filter row costs one default row and its line, as the footer did: (300 - 21 - 18) / 18 =
    // 14.5, so 14. Its height, 17, follows the title's 20 in the list.
    EXPECT_EQ(GridBufferCountEh(in), 14);
    EXPECT_EQ(GridRowHeightsEh(in, 2), (std::vector<int>{20, 17, 17, 17}));
}

// The count is the indicator plus the frozen columns. Hidden columns among or directly after the
// frozen ones are counted too, and so are leading hidden ones when none are frozen. For example,
// {shown, hidden, hidden, shown} with one frozen column and an indicator gives 1 + 1 + 2 = 4.
TEST(GridLayout, FixedColumnsCountFrozenAndHiddenOnes) {
    struct Row {
        const char* name;
        std::vector<bool> visible;
        int frozen;
        int indicator;
        bool countFrozen;
        int expected;
    };
    const Row rows[] = {
        {"indicator only", {true, true, true}, 0, 1, true, 1},
        {"no indicator", {true, true, true}, 0, 0, true, 0},
        {"two frozen", {true, true, true}, 2, 1, true, 3},
        {"a hidden one among the frozen", {true, false, true, true}, 2, 1, true, 4},
        {"hidden ones right after", {true, false, false, true}, 1, 1, true, 4},
        {"leading hidden ones without frozen", {false, true}, 0, 1, true, 2},
        {"frozen ignored without link or customized columns", {true, true, true}, 2, 1, false, 1},
        {"more frozen than columns", {true, true}, 5, 1, true, 2},
        {"nothing visible", {false, false}, 0, 1, true, 2},
    };
    // "More frozen than columns" and "nothing visible" both expect 2 for an indicator plus two
    // columns. That is one below the grid's three columns, though the frozen and hidden counts
    // alone would reach 3 or more.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A false countFrozen drops the frozen count, leaving only the indicator in the "frozen
        // ignored" case.
        EXPECT_EQ(CalcFixedColsEh(row.visible, row.frozen, row.indicator, row.countFrozen), row.expected);
    }
}

TEST(GridLayout, AutoFitFillsTheClientWidthExactly) {
    TAutoFitInputEh in;
    in.ClientWidth = 500;
    in.IndicatorWidth = 11;
    std::vector<TAutoFitColumnEh> columns(3);
    columns[0].BaseWidth = 100;
    columns[1].BaseWidth = 50;
    columns[2].BaseWidth = 70;
    // The space shared out is the client width less the indicator, one line per column and one
    // line for the indicator: 500 - 11 - 3 - 1 = 485. The widths must add up to it exactly, with
    // no pixel lost to rounding.
    std::vector<int> widths = AutoFitWidthsEh(in, columns);
    // 500 - 11 - 3 lines - 1 indicator line = 485.
    EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), 485);
    // Shares follow BaseWidth over the sum 220: 485 * 100 / 220 is 220 in integers, give or take
    // one pixel of rounding handed to another column.
    EXPECT_NEAR(widths[0], 485 * 100 / 220, 1);

    // A column that cannot shrink below its minimum keeps it; the others share the rest.
    in.ClientWidth = 200;
    columns[0].MinWidth = 120;
    // With ClientWidth 200 the space is 185. Column 0's share, 185 * 100 / 220 = 84, is below its
    // minimum of 120, so it takes 120. The other two split the remaining 65 at 50:70, about 27 and
    // 38.
    widths = AutoFitWidthsEh(in, columns);
    EXPECT_EQ(widths[0], 120);
    EXPECT_EQ(widths[1] + widths[2], 185 - 120);
    EXPECT_NEAR(static_cast<double>(widths[1]) / widths[2], 50.0 / 70.0, 0.1);

    // A column that does not fit keeps its width; MinAutoFitWidth widens the space.
    columns[0].MinWidth = 0;
    columns[0].AutoFit = false;
    columns[0].Width = 40;
    in.MinAutoFitWidth = 400;
    // Column 0 stays out of the fit at its Width of 40. MinAutoFitWidth 400 becomes the base, so
    // the widths add up to 400 less the same 15 pixels, not to 185.
    widths = AutoFitWidthsEh(in, columns);
    EXPECT_EQ(widths[0], 40);
    EXPECT_EQ(widths[0] + widths[1] + widths[2], 400 - 15);
    // No room at all gives zero widths, never negative ones.
    in.ClientWidth = 5;
    in.MinAutoFitWidth = 0;
    // A 5-pixel client minus 15 pixels for the indicator and lines is negative, and the fitted
    // columns get 0.
    widths = AutoFitWidthsEh(in, columns);
    EXPECT_EQ(widths[1], 0);
    EXPECT_EQ(widths[2], 0);
}

// A measure of 10 pixels per line, lines of at most `width / 8` characters.
int FakeMeasure(const THeadTreeNode*, const String& text, int width) {
    // At least one character fits per line, so a column narrower than 8 pixels still gives a
    // finite count. Width 12 holds 1 character per line, so "a long caption" (14 characters) takes
    // 14 lines, 140 pixels.
    const int perLine = std::max(width / 8, 1);
    const int lines = (static_cast<int>(text.size()) + perLine - 1) / perLine;
    // An empty text still takes one 10-pixel line.
    return 10 * std::max(lines, 1);
}

TEST(GridLayout, HeadTreeGroupsNeighboursWithTheSameFirstPart) {
    THeadTreeNode root("Root", 10, 0);
    const std::vector<THeadLeafEh> leaves = {
        {"Id", 40}, {"Person|Name", 100}, {"Person|City", 80}, {"Money", 60}, {"Person|Age", 60}};
    // Only neighbouring leaves whose first "|" part matches share a group, so the fifth leaf, cut
    // off by Money, starts a second Person group.
    const std::vector<THeadTreeNode*> result = BuildHeadTreeEh(&root, leaves, 20, 1);
    ASSERT_EQ(result.size(), 5u);
    // Id, Person(Name, City), Money, Person(Age): the last Person is a group of its own.
    ASSERT_EQ(root.ChildCount(), 4);
    THeadTreeNode* person = root.Child(1);
    EXPECT_EQ(person->Text, "Person");
    ASSERT_EQ(person->ChildCount(), 2);
    EXPECT_EQ(person->Child(0), result[1]);
    EXPECT_EQ(result[1]->Text, "Name");
    EXPECT_EQ(result[2]->Text, "City");
    // A group's width is its children's widths plus one line between them: 100 + 1 + 80.
    EXPECT_EQ(person->Width, 100 + 1 + 80);
    EXPECT_EQ(root.Child(3)->Text, "Person");
    EXPECT_EQ(root.Child(3)->Child(0), result[4]);
    EXPECT_EQ(result[0]->Host(), &root);

    // Heights: the group level takes the deepest column; leaves fill down to the bottom.
    const int total = LayoutHeadTreeEh(&root, &FakeMeasure);
    EXPECT_EQ(total, 20);
    EXPECT_EQ(result[0]->Height, 20);       // Id spans both levels
    EXPECT_EQ(person->Height, 10);
    EXPECT_EQ(result[1]->Height, 10);
    // The group's own row and everything beneath it fill the head exactly.
    EXPECT_EQ(person->Height + person->SubtreeHeight(), total);
}

TEST(GridLayout, HeadTreeNestsAndWrapsText) {
    THeadTreeNode root("Root", 10, 0);
    const std::vector<THeadLeafEh> leaves = {{"A|B|X", 40}, {"A|B|Y", 40}, {"A|C", 16}};
    // "A|B|X" and "A|B|Y" nest two deep under A, while "A|C" sits one level under A, so C is a
    // leaf beside the B group.
    const auto result = BuildHeadTreeEh(&root, leaves, 20, 1);
    ASSERT_EQ(root.ChildCount(), 1);
    THeadTreeNode* a = root.Child(0);
    ASSERT_EQ(a->ChildCount(), 2);
    EXPECT_EQ(a->Child(0)->Text, "B");
    EXPECT_EQ(a->Child(0)->ChildCount(), 2);
    EXPECT_EQ(a->Child(1), result[2]);
    // "C" in a 16-pixel column wraps to two lines in the fake measure only when long; a long
    // caption of a narrow leaf makes the whole level taller.
    result[2]->Text = "a long caption";
    // Once the caption is long, the tallest part sets the level under A. C, measured at 16 - 4 =
    // 12 pixels, takes 140, more than B's two 10-pixel levels, so the total is 10 + 140 = 150 and
    // C fills all but A's row.
    const int total = LayoutHeadTreeEh(&root, &FakeMeasure);
    const int cHeight = FakeMeasure(nullptr, "a long caption", 16 - 4);
    EXPECT_EQ(total, 10 + std::max(20, cHeight));
    EXPECT_EQ(a->Child(1)->Height, total - a->Height);
}

TEST(GridLayout, HeadTreeUnionChecksItsNodes) {
    THeadTreeNode root("Root", 10, 0);
    THeadTreeNode* a = root.AddChild("a", 20, 10);
    THeadTreeNode* b = root.AddChild("b", 20, 10);
    THeadTreeNode other("Other", 10, 0);
    THeadTreeNode* stranger = other.AddChild("x", 20, 10);
    // Union takes a start and an end node at one level of this tree. A node from another tree
    // fails the first check with "Node not in Tree".
    try {
        root.Union(stranger, stranger, "g", 20);
        FAIL();
    } catch (const EInvalidGridOperation& e) {
        EXPECT_STREQ(e.what(), "Node not in Tree");
    }
    try {
        root.Union(b, a, "g", 20);  // the end before the start
        FAIL();
    } catch (const EInvalidGridOperation& e) {
        EXPECT_STREQ(e.what(), "ATo not in level");
    }
    // The merge replaces the two children with one group node, which becomes their host. The root
    // still contains b through that group.
    THeadTreeNode* group = root.Union(a, b, "g", 20);
    EXPECT_EQ(root.ChildCount(), 1);
    EXPECT_EQ(a->Host(), group);
    EXPECT_TRUE(root.Contains(b));
}

TEST(GridLayout, CellKindsOfEveryRow) {
    TGridShapeEh shape;
    shape.IndicatorOffset = 1;
    shape.TitleRows = 1;
    shape.FilterRows = 1;
    shape.FooterRows = 2;
    shape.RowCount = 2 + 4 + 1 + 2;  // title, filter, 4 data rows, filler, 2 footers
    struct Row {
        int col, row;
        TCellKindEh cell;
        TRowKindEh kind;
        int dataCol, dataRow;
    };
    // Columns left of IndicatorOffset are indicator cells with DataCol -1, and the others count
    // from 0, so grid column 3 is data column 2. Data rows count from the first row after the
    // title and filter, so grid row 5 is data row 3. The filler has DataRow -1.
    const Row rows[] = {
        {0, 0, ckIndicatorEh, rkTitleEh, -1, -1}, {3, 0, ckDataColEh, rkTitleEh, 2, -1},
        {1, 1, ckDataColEh, rkFilterEh, 0, 0},     {1, 2, ckDataColEh, rkDataEh, 0, 0},
        {2, 5, ckDataColEh, rkDataEh, 1, 3},       {1, 6, ckDataColEh, rkFillerEh, 0, -1},
        {0, 7, ckIndicatorEh, rkFooterEh, -1, 1}, {1, 8, ckDataColEh, rkFooterEh, 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.col) + "," + std::to_string(row.row));
        const TCellTypeEh type = GetCellTypeEh(shape, row.col, row.row);
        EXPECT_EQ(type.CellKind, row.cell);
        EXPECT_EQ(type.RowKind, row.kind);
        EXPECT_EQ(type.DataCol, row.dataCol);
        EXPECT_EQ(type.DataRow, row.dataRow);
    }
    TCellTypeEh type;
    // Row 9 lies past RowCount 9 (rows 0 to 8), so the try form reports false instead of filling
    // the type.
    EXPECT_FALSE(TryGetCellTypeEh(shape, 1, 9, type));
    try {
        // A negative row has no kind, and the throwing form raises with this message instead of
        // returning.
        GetCellTypeEh(shape, 1, -1);
        FAIL();
    } catch (const EInvalidGridOperation& e) {
        EXPECT_STREQ(e.what(), "Algorithm error in TCustomDBGridEh.GetCellType");
    }
    // Without footers every row below the fixed ones holds data.
    shape.FooterRows = 0;
    // With FooterRows 0, row 8, a footer above, counts as a data row.
    EXPECT_EQ(GetCellTypeEh(shape, 1, 8).RowKind, rkDataEh);
}

TEST(GridLayout, ThreeDimensionalCellsByOption) {
    auto type = [](TCellKindEh cell, TRowKindEh row) {
        TCellTypeEh t;
        t.CellKind = cell;
        t.RowKind = row;
        return t;
    };
    TCell3DInputEh fixed3D;
    fixed3D.Fixed3D = true;
    // Fixed3D alone raises the indicator and title cells but not data, filler or footer cells.
    EXPECT_TRUE(IsCellDrawn3DEh(fixed3D, type(ckIndicatorEh, rkDataEh)));
    EXPECT_TRUE(IsCellDrawn3DEh(fixed3D, type(ckDataColEh, rkTitleEh)));
    EXPECT_FALSE(IsCellDrawn3DEh(fixed3D, type(ckDataColEh, rkDataEh)));
    EXPECT_FALSE(IsCellDrawn3DEh(fixed3D, type(ckIndicatorEh, rkFillerEh)));
    EXPECT_FALSE(IsCellDrawn3DEh(fixed3D, type(ckDataColEh, rkFooterEh)));
    TCell3DInputEh withData = fixed3D;
    withData.Data3D = true;
    withData.FootersPresent = true;
    // The filler cell in the indicator column is raised only once Data3D is set and footers are
    // present.
    EXPECT_TRUE(IsCellDrawn3DEh(withData, type(ckIndicatorEh, rkFillerEh)));
    EXPECT_TRUE(IsCellDrawn3DEh(withData, type(ckDataColEh, rkDataEh)));
    TCell3DInputEh footer;
    footer.Footer3D = true;
    // Footer3D raises footer cells even without Fixed3D.
    EXPECT_TRUE(IsCellDrawn3DEh(footer, type(ckDataColEh, rkFooterEh)));
    TCell3DInputEh filter = fixed3D;
    filter.FilterVisible = true;
    // Filter cells stay flat under Fixed3D when the filter row is visible.
    EXPECT_FALSE(IsCellDrawn3DEh(filter, type(ckDataColEh, rkFilterEh)));
}

TEST(GridLayout, IndicatorImageFollowsTheStateOfTheCurrentRow) {
    EXPECT_EQ(IndicatorImageEh(dsBrowse, true, false, false), 0);
    EXPECT_EQ(IndicatorImageEh(dsBrowse, true, true, false), 5);
    EXPECT_EQ(IndicatorImageEh(dsBrowse, true, false, true), 6);
    EXPECT_EQ(IndicatorImageEh(dsEdit, true, true, false), 1);
    EXPECT_EQ(IndicatorImageEh(dsInsert, true, false, false), 2);
    // dsSetKey gives the same image, 0, as plain browsing.
    EXPECT_EQ(IndicatorImageEh(dsSetKey, true, false, false), 0);
    EXPECT_EQ(IndicatorImageEh(dsBrowse, false, true, false), -1);  // other selected rows: none
}

TEST(GridLayout, LineAndFilterColours) {
    EXPECT_EQ(GridLineColorsEh(false, false, clWindow).Fixed, clBlack);
    EXPECT_EQ(GridLineColorsEh(true, false, clWindow).Fixed, clBtnShadow);
    EXPECT_EQ(GridLineColorsEh(false, false, clWindow).Data, clSilver);
    // The data line colour differs from the background: silver lines on a window background, gray
    // when the background is itself silver.
    EXPECT_EQ(GridLineColorsEh(false, false, clSilver).Data, clGray);
    // Each channel + c / 8 rounded half to even, at most 255.
    EXPECT_EQ(LightenColorEh(static_cast<TColor>(0x00F0C804)), static_cast<TColor>(0x00FFE104));
    EXPECT_EQ(LightenColorEh(static_cast<TColor>(0x0000140C)), static_cast<TColor>(0x0000160E));
}

TEST(GridLayout, VerticalScrollBarNumbers) {
    struct Row {
        const char* name;
        TVertScrollInputEh in;
        TVertScrollInfoEh expected;
    };
    auto input = [](bool active, bool sequenced, int count, int recNo, int rows, bool bof, bool eof) {
        TVertScrollInputEh in;
        in.LinkActive = active;
        in.Sequenced = sequenced;
        in.RecordCount = count;
        in.RecNo = recNo;
        in.VisibleDataRows = rows;
        in.Bof = bof;
        in.Eof = eof;
        return in;
    };
    // With record numbers the range runs from 1 to RecordCount + VisibleDataRows - 1 = 119, the
    // page is the 20 visible rows, and the position is RecNo 37. Without sequencing the bar has
    // five steps, 0 to 4, with no page, and is placed at 0, 2 or 4 by Bof and Eof.
    const Row rows[] = {
        {"record numbers", input(true, true, 100, 37, 20, false, false), {1, 119, 20, 37}},
        {"no link", input(false, true, 100, 37, 20, false, false), {0, 1, 2, 0}},
        {"five steps at the start", input(true, false, 0, 0, 20, true, false), {0, 4, 0, 0}},
        {"five steps in the middle", input(true, false, 0, 0, 20, false, false), {0, 4, 0, 2}},
        {"five steps at the end", input(true, false, 0, 0, 20, false, true), {0, 4, 0, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CalcVertScrollInfoEh(row.in), row.expected);
    }
    // Inserting keeps the last position.
    TVertScrollInputEh inserting = input(true, true, 100, 0, 20, false, false);
    inserting.BeyondEdit = true;
    inserting.PreviousPos = 12;
    // The inserting input has RecNo 0, and with BeyondEdit the position falls back to PreviousPos.
    EXPECT_EQ(CalcVertScrollInfoEh(inserting).Pos, 12);
}

TEST(GridLayout, LookupGridScrollBarNumbers) {
    struct Row {
        const char* name;
        TLookupVertScrollInputEh in;
        TVertScrollInfoEh expected;
    };
    auto input = [](bool sequenced, int count, int first, int rows, int shown, bool bof, bool eof) {
        TLookupVertScrollInputEh in;
        in.ListActive = true;
        in.Sequenced = sequenced;
        in.RecordCount = count;
        in.FirstVisibleRecNo = first;
        in.VisibleRows = rows;
        in.WindowRecords = shown;
        in.Bof = bof;
        in.Eof = eof;
        return in;
    };
    TLookupVertScrollInputEh inactive = input(true, 50, 10, 7, 7, false, false);
    inactive.ListActive = false;
    TLookupVertScrollInputEh closedState = input(true, 50, 10, 7, 7, false, false);
    closedState.Browsing = false;
    // The lookup bar runs from 0 to RecordCount - 1 = 49, with the window's rows as the page and
    // FirstVisibleRecNo - 1 as the position (10 gives 9). When not browsing, the position drops to
    // 0. An empty data set gives a maximum of 0, not -1. The unsequenced case with only 3 of 7
    // rows shown, at both Bof and Eof, gets no steps at all.
    const Row rows[] = {
        {"inactive list", inactive, {0, 2, 0, 0}},
        {"window at the top", input(true, 50, 1, 7, 7, true, false), {0, 49, 7, 0}},
        {"window further down", input(true, 50, 10, 7, 7, false, false), {0, 49, 7, 9}},
        {"not browsing", closedState, {0, 49, 7, 0}},
        {"empty data set", input(true, 0, 1, 7, 0, true, true), {0, 0, 7, 0}},
        {"five steps at the start", input(false, 0, 0, 7, 7, true, false), {0, 4, 0, 0}},
        {"five steps in the middle", input(false, 0, 0, 7, 7, false, false), {0, 4, 0, 2}},
        {"five steps at the end", input(false, 0, 0, 7, 7, false, true), {0, 4, 0, 4}},
        {"five steps, every record in view", input(false, 0, 0, 7, 3, true, true), {0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CalcLookupVertScrollInfoEh(row.in), row.expected);
    }
}

TEST(GridLayout, LineBreaksBecomeCrLf) {
    // LF, a lone CR and CRLF each become exactly one CRLF, so an existing CRLF is not doubled.
    EXPECT_EQ(NormaliseLineBreaksEh("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(NormaliseLineBreaksEh(""), "");
    EXPECT_EQ(NormaliseLineBreaksEh("\n\n"), "\r\n\r\n");
}

TEST(GridFooters, FooterTextFromTheAggregatesByFieldType) {
    GridDb db;
    TTestGridEh* grid = db.grid;
    grid->Core()->Columns()->Clear();
    for (const char* name : {"code", "price", "name", "note"}) grid->Core()->Columns()->Add()->SetFieldName(name);
    TDBGridEhSumList* sums = grid->Core()->SumList();
    sums->SetAggregate(goSum, "code", 450000);      // 45
    sums->SetAggregate(goAvg, "code", 18750);       // 1.875
    sums->SetAggregate(goSum, "price", 1437500);    // 143.75
    sums->SetAggregate(goCount, "", 90000);         // 9 records
    struct Row {
        const char* name;
        int column;
        TFooterValueType type;
        const char* fieldName;
        const char* format;
        const char* expected;
    };
    // On an integer field the average 1.875 rounds to 2 when there is no format. A display format
    // applies alike to integer sums, float sums and the count. A footer FieldName overrides the
    // column's field, and one naming no field gives 0.
    const Row rows[] = {
        {"integer sum, plain", 0, fvtSum, "", "", "45"},
        {"integer average rounds", 0, fvtAvg, "", "", "2"},
        {"integer sum with the footer's format", 0, fvtSum, "", "#,##0.00", "45.00"},
        {"float sum in general format", 1, fvtSum, "", "", "143.75"},
        {"float sum formatted", 1, fvtSum, "", "0.0", "143.8"},
        {"a sum without an aggregate yet", 1, fvtAvg, "", "", "0"},
        {"the footer's own field", 2, fvtSum, "code", "", "45"},
        {"no such field", 2, fvtSum, "nosuch", "", "0"},
        {"a text field sums the numbers among its texts (none)", 2, fvtSum, "", "", "0"},
        {"count of every record", 3, fvtCount, "", "", "9"},
        {"count formatted", 3, fvtCount, "", "0.0", "9.0"},
        {"static text", 3, fvtStaticText, "", "", "Total"},
        {"nothing", 3, fvtNon, "", "", ""},
    };
    // Each case reuses footer row 0 of its column and resets its type, field, format and the
    // static value "Total", so no earlier case leaks into it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TColumnFooterEh* footer = grid->Core()->Columns()->ColumnAt(row.column)->Footer();
        footer->SetValueType(row.type);
        footer->SetFieldName(row.fieldName);
        footer->SetDisplayFormat(row.format);
        footer->SetValue("Total");
        EXPECT_EQ(grid->Core()->GetFooterValueText(0, grid->Core()->Columns()->ColumnAt(row.column)), row.expected);
    }
    // A field value footer shows the current record.
    TColumnFooterEh* footer = grid->Core()->Columns()->ColumnAt(2)->Footer();
    footer->SetValueType(fvtFieldValue);
    footer->SetFieldName("name");
    footer->SetDisplayFormat("");
    db.GoTo(3);
    // After db.GoTo(3) the footer shows that record's name, read from the current record and not
    // from an aggregate.
    EXPECT_EQ(grid->Core()->GetFooterValueText(0, grid->Core()->Columns()->ColumnAt(2)), "charlie");
    // Row 1 of a column with a second footer uses that footer.
    TColumnEh* column = grid->Core()->Columns()->ColumnAt(0);
    // Two footers are added so that index 1 exists; the first argument of GetFooterValueText picks
    // the footer row.
    column->Footers()->Add()->SetValueType(fvtStaticText);
    column->Footers()->Add()->SetValueType(fvtStaticText);
    column->Footers()->Items(1)->SetValue("second");
    EXPECT_EQ(grid->Core()->GetFooterValueText(1, column), "second");
}

TEST(GridFooters, StandInTellsTheGridOfChangedValues) {
    GridDb db;
    int reports = 0;
    struct Counter {
        int* n;
        void Changed(TObject*) { ++*n; }
    } counter{&reports};
    TDBGridEhSumList* sums = db.grid->Core()->SumList();
    // The list is not active, yet it already reports the data set, its sequencing and its 9
    // records.
    EXPECT_FALSE(sums->Active());
    EXPECT_EQ(sums->DataSet(), db.query);  // handed over with the data source
    EXPECT_TRUE(sums->IsSequenced());
    EXPECT_EQ(sums->RecordCount(), 9);
    // The grid's own handler is saved here and put back at the end, so only the counter sees the
    // reports made in between.
    const TNotifyEvent saved = sums->SumListChanged;
    sums->SumListChanged = Event<&Counter::Changed>(&counter);
    sums->SetAggregate(goSum, "code", 10000);
    sums->SetAggregate(goSum, "CODE", 10000);  // the same value again: no report
    sums->SetAggregate(goSum, "code", 20000);
    EXPECT_EQ(reports, 2);
    std::int64_t value = 0;
    // Field names match without regard to case: "CODE" found the existing "code" value and made no
    // report, and "Code" finds 20000. goAvg under the same name is a separate entry, never set.
    EXPECT_TRUE(sums->FindAggregate(goSum, "Code", value));
    EXPECT_EQ(value, 20000);
    EXPECT_FALSE(sums->FindAggregate(goAvg, "code", value));
    sums->SumListChanged = saved;
}

TEST(GridColumnsLayout, MadeColumnsSurviveARebuildAndFollowFieldOrder) {
    GridDb db;
    TTestGridEh* grid = db.grid;
    grid->Core()->RebuildColumns();
    // The columns are built from the fields, not customized, so a rebuild may replace or reorder
    // them.
    ASSERT_FALSE(grid->Core()->Columns()->Customized());
    TColumnEh* name = nullptr;
    for (int i = 0; i < grid->Core()->Columns()->Count(); ++i)
        if (grid->Core()->Columns()->ColumnAt(i)->FieldName() == "name") name = grid->Core()->Columns()->ColumnAt(i);
    ASSERT_NE(name, nullptr);
    name->Title()->SetSortMarker(smDownEh);
    // The link closes and opens again (a new SQL text): the same column object keeps its marker.
    OpenQuery(db.query, "select * from items order by id desc");
    grid->Core()->RebuildColumns();
    // The rebuild gives one column per field.
    ASSERT_EQ(grid->Core()->Columns()->Count(), db.query->FieldCount());
    bool found = false;
    for (int i = 0; i < grid->Core()->Columns()->Count(); ++i)
        if (grid->Core()->Columns()->ColumnAt(i) == name) found = true;
    EXPECT_TRUE(found);
    EXPECT_EQ(name->Title()->SortMarker(), smDownEh);
    // A moved field moves its column.
    db.query->FieldByName("name")->SetIndex(0);
    grid->Core()->RebuildColumns();
    EXPECT_EQ(grid->Core()->Columns()->ColumnAt(0), name);
    // A data set without fields leaves one empty column.
    grid->Core()->SetDataSource(nullptr);
    grid->Core()->RebuildColumns();
    ASSERT_EQ(grid->Core()->Columns()->Count(), 1);
    EXPECT_EQ(grid->Core()->Columns()->ColumnAt(0)->FieldName(), "");
}

TEST(GridColumnsLayout, ReleasingALayoutLockLaysOutNothing) {
    GridDb db;
    TTestGridEh* grid = db.grid;
    // The grid's layout count is read first, so any layout run by the lock calls shows up as a
    // difference.
    const int layouts = grid->layouts;
    grid->Core()->BeginLayout();
    grid->Core()->BeginLayout();
    // With the lock held twice, TryBeginLayout refuses instead of nesting a third time.
    EXPECT_FALSE(grid->Core()->TryBeginLayout());
    // Two releases match the two begins and bring the layout, update and column update counts to
    // zero without running a layout.
    grid->Core()->ReleaseLayout();
    grid->Core()->ReleaseLayout();
    EXPECT_EQ(grid->Core()->LayoutLock(), 0);
    EXPECT_EQ(grid->Core()->UpdateLock(), 0);
    EXPECT_EQ(grid->Core()->Columns()->UpdateCount(), 0);
    grid->Core()->ReleaseLayout();  // nothing held: nothing happens
    EXPECT_EQ(grid->Core()->LayoutLock(), 0);
    EXPECT_EQ(grid->layouts, layouts);
    // RelayoutColumns holds the locks while the layout runs.
    int lockSeen = -1;
    // onLayout runs inside the layout, so the lock it reads is the one RelayoutColumns holds:
    // exactly 1.
    grid->onLayout = [&] { lockSeen = grid->Core()->LayoutLock(); };
    grid->Core()->RelayoutColumns();
    EXPECT_EQ(lockSeen, 1);
    EXPECT_EQ(grid->Core()->LayoutLock(), 0);
}

TEST(GridColumnsLayout, LocksLetGoInsideARelayoutStillAllowTheNextOne) {
    GridDb db;
    TTestGridEh* grid = db.grid;
    // A layout that defers another one lets go of the locks it runs under.
    grid->onLayout = [&] { grid->Core()->ReleaseLayout(); };
    grid->Core()->RelayoutColumns();
    EXPECT_EQ(grid->Core()->LayoutLock(), 0);
    EXPECT_EQ(grid->Core()->UpdateLock(), 0);
    grid->onLayout = nullptr;
    const int layouts = grid->layouts;
    // A plain relayout afterwards runs exactly one layout, so the early release blocked nothing.
    grid->Core()->RelayoutColumns();
    EXPECT_EQ(grid->layouts, layouts + 1);
    // The successful TryBeginLayout takes the lock, so EndLayout must follow to give it back.
    EXPECT_TRUE(grid->Core()->TryBeginLayout());
    grid->Core()->EndLayout();
}

}  // namespace

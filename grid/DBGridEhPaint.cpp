// The data grid's painting: grid lines per region, then every cell by its kind: the indicator with
// its state images, titles with sort markers and sort numbers and the groups of multi-line titles
// above them, filter cells, footers, and data cells with odd/even colours, the selection and focus
// colours, images, check boxes, edit buttons, duplicate hiding and the required-field mark.
// Everything is drawn through the grid's canvas.
#include "DBGridEh.h"
#include "DBGridEhSelection.h"

#include <algorithm>

// State that Paint gathers once and every cell draw of the pass shares: focus, the data link's
// buffer facts and the region being painted. When a cell method runs outside Paint, pass_ is null
// and the method builds a local copy instead. The Checked* fields cache the last row
// IsCellSelected looked up, so all cells of one row cost a single bookmark fetch.
struct TCustomDBGridEh::TPaintPass {
    TCanvas* Canvas = nullptr;
    TLineColorsEh Lines;
    bool Focused = false;          // the grid or its editor has the focus
    bool SelectionActive = false;
    bool LinkActive = false;
    int CurrentDataRow = -1;       // the buffer row of the current record
    // The active record to go back to after cell drawing has moved the data link to other buffer
    // rows. Both TPaintPassScope and DrawDataCellContents restore it.
    int SavedActiveRecord = -1;
    // Buffer rows at or past this count have no record and are painted with the grid's colour
    // only.
    int RecordsInBuffer = 0;
    TDataSetState State = dsInactive;
    bool RowsSelected = false;     // SelectedRowBookmarks has entries
    TRect Region;                  // the region being painted (groups stay inside it)
    // -1 means no row is cached yet, because data rows start at 0.
    int CheckedRow = -1;           // the buffer row whose selection was looked up last
    bool CheckedRowSelected = false;
    TBookmark CheckedBookmark;
};

namespace {

// Restores the pass pointer and the data link's active record, also on errors.
class TPaintPassScope {
public:
    // Keeps the slot's previous value so that it can be put back, then installs the new pass for
    // the duration of the scope.
    TPaintPassScope(TCustomDBGridEh::TPaintPass*& slot, TCustomDBGridEh::TPaintPass* pass, TGridDataLinkEh* link)
        : slot_(slot), saved_(slot), pass_(pass), link_(link) {
        slot_ = pass;
    }
    ~TPaintPassScope() {
        // Restores the record only if the link was active when the pass started and still is. This
        // also undoes a SetActiveRecord left behind by a cell that threw before restoring it.
        if (pass_->LinkActive && link_->Active()) link_->SetActiveRecord(pass_->SavedActiveRecord);
        slot_ = saved_;
    }
    // Copying is deleted because two scopes would each restore the slot and the record.
    TPaintPassScope(const TPaintPassScope&) = delete;
    TPaintPassScope& operator=(const TPaintPassScope&) = delete;

private:
    // A reference to the grid's pass_ member itself, so that the assignments in the constructor
    // and destructor change the grid.
    TCustomDBGridEh::TPaintPass*& slot_;
    TCustomDBGridEh::TPaintPass* saved_;
    TCustomDBGridEh::TPaintPass* pass_;
    TGridDataLinkEh* link_;
};

// A positive d shrinks the rectangle on all four sides: Inflated({0,0,10,10}, 1) gives {1,1,9,9}.
// Cells use d = 1 to keep text inside a 3D bevel.
TRect Inflated(TRect r, int d) { return TRect{r.Left + d, r.Top + d, r.Right - d, r.Bottom - d}; }

// Every style other than ellipsis and up-down, cbsAuto included, is drawn as a drop-down button.
TEditButtonDrawKindEh DefaultButtonKind(const TColumnEh* column) {
    switch (column->ButtonStyle()) {
    case cbsEllipsis: return bdkEllipsis;
    case cbsUpDown: return bdkUpDown;
    default: return bdkDropDown;
    }
}

// A glyph-style button in a cell, as the editor's speed button shows it: a plain face (flat: the
// face colour framed in the cell's background) with the glyph's first picture centred on it.
void DrawGlyphButtonFace(TCanvas* canvas, const TRect& r, const TEditButtonEh* button, bool flat, TColor background) {
    // The flat face is filled with the button colour, then its outer pixel is framed in the cell's
    // background so that it blends into the cell.
    if (flat) {
        canvas->Brush()->SetColor(clBtnFace);
        canvas->FillRect(r);
        canvas->Brush()->SetColor(background);
        canvas->FrameRect(r);
    } else {
        // The non-flat face comes from the Windows push-button frame control.
        RECT face = ToWinRect(r);
        DrawFrameControl(canvas->Handle(), &face, DFC_BUTTON, DFCS_BUTTONPUSH);
    }
    // Only bitmap glyphs are drawn; any other kind of glyph leaves the face plain.
    auto* glyph = dynamic_cast<TBitmap*>(button->Glyph());
    const TRect content = Inflated(r, 2);
    if (!glyph || glyph->Empty() || content.IsEmpty()) return;
    // A glyph strip holds NumGlyphs pictures side by side. This takes the width of one picture,
    // limited by the content: a 64-pixel strip with 4 glyphs and 12 pixels of content gives 12.
    const int width = std::min(glyph->Width() / button->NumGlyphs(), content.Width());
    const int height = std::min(glyph->Height(), content.Height());
    TBitmap part;
    part.SetSize(width, height);
    // Copies only the top-left picture (the first one) into a temporary bitmap, which is then
    // drawn transparently.
    part.Canvas()->CopyRect(Rect(0, 0, width, height), glyph->Canvas(), Rect(0, 0, width, height));
    part.SetTransparent(true);
    // Centres the picture in the content. For example, content 20 wide and a picture 12 wide gives
    // an offset of 4.
    canvas->Draw(content.Left + (content.Width() - width) / 2, content.Top + (content.Height() - height) / 2, &part);
}

// Tells whether the column shows an implicit button ahead of its EditButtons. The three explicit
// styles always do; cbsAuto does so only for pick-list and lookup column types.
bool HasDefaultButton(const TColumnEh* column) {
    switch (column->ButtonStyle()) {
    case cbsEllipsis:
    case cbsUpDown:
    case cbsDropDown: return true;
    case cbsAuto: {
        const TColumnEhValueType kind = column->GetColumnType();
        return kind == ctPickList || kind == ctLookupField || kind == ctKeyPickList;
    }
    default: return false;
    }
}

}  // namespace

// ---- Paint ----------------------------------------------------------------------------------------------------

bool TCustomDBGridEh::SelectionIsActive() { return GridFocused(); }

// Paint asks this instead of GridFocused when dgRowSelect is set; at present both give the same
// answer.
bool TCustomDBGridEh::IsRowSelectFocused() { return GridFocused(); }

// Only a grid that shows a selection type or selects whole rows has anything to repaint; otherwise
// the call does nothing.
void TCustomDBGridEh::InvalidateSelection() {
    if (SelectionType() != gstNon || Options().Contains(dgRowSelect)) InvalidateGrid();
}

// Draws a region's grid lines in the given colours. An empty area draws nothing. When both colours
// match, one PaintLines call draws both directions; otherwise vertical lines are drawn first and
// horizontal ones second, each in its own colour.
void TCustomDBGridEh::PaintGridLines(const TGridDrawInfo& info, const TRect& area, int firstCol, int firstRow,
                                     TColor vertColor, TColor horzColor, bool vertLines, bool horzLines) {
    if (area.IsEmpty()) return;
    if (vertColor == horzColor) {
        PaintLines(info, firstCol, firstRow, area, vertLines, horzLines, vertColor);
        return;
    }
    PaintLines(info, firstCol, firstRow, area, vertLines, false, vertColor);
    PaintLines(info, firstCol, firstRow, area, false, horzLines, horzColor);
}

// Paints the grid as four regions: the fixed corner, the titles, the fixed columns on the left,
// and the scrollable data. Each region gets its lines first and then its cells. Anything outside
// the grid boundaries is filled with the grid's colour last.
void TCustomDBGridEh::Paint() {
    // While a layout is in progress nothing is painted, not even the background.
    if (layoutInProgress_) return;
    TCanvas* canvas = Canvas();
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TGridDataLinkEh* link = DataLink();
    TPaintPass pass;
    pass.Canvas = canvas;
    pass.Lines = GridLineColorsEh(Flat(), false, Color());
    pass.Focused = Options().Contains(dgRowSelect) ? IsRowSelectFocused() : GridFocused();
    pass.SelectionActive = SelectionIsActive();
    // Link state is read only when a dataset is attached as well. Otherwise the pass keeps its
    // defaults: no rows in the buffer and an inactive state.
    pass.LinkActive = link->Active() && DataSet();
    if (pass.LinkActive) {
        pass.SavedActiveRecord = link->ActiveRecord();
        pass.CurrentDataRow = pass.SavedActiveRecord;
        pass.RecordsInBuffer = link->RecordCount();
        pass.State = DataSet()->State();
    }
    // Lets the indicator skip bookmark look-ups entirely when no row bookmarks exist.
    pass.RowsSelected = SelectedRowBookmarks()->Count() > 0;
    // The scope must be created after the pass is filled, because its destructor reads LinkActive
    // and SavedActiveRecord. From here on pass_ points at this pass until Paint returns or throws.
    TPaintPassScope scope(pass_, &pass, link);
    const TCellColourMemo colours;
    // Each group title of a multi-line title is painted once per pass. DrawGroupCells sets the
    // Drawn flags and this call resets them.
    headTree_->ClearDrawn();
    canvas->SetFont(Font());

    const TDBGridOptions options = Options();
    const bool colLines = options.Contains(dgColLines);
    const bool rowLines = options.Contains(dgRowLines);
    const TRect client = ClientRect();
    const TRect clip = canvas->ClipRect();
    const int fx = info.Horz.FixedBoundary;
    const int fy = info.Vert.FixedBoundary;
    // The grid boundaries are never allowed to fall below the fixed boundaries, so that the data
    // and title regions never get a negative size.
    const int gx = std::max(info.Horz.GridBoundary, fx);
    const int gy = std::max(info.Vert.GridBoundary, fy);
    const int hLine = info.Horz.EffectiveLineWidth;
    const int vLine = info.Vert.EffectiveLineWidth;
    auto visible = [&](const TRect& a) {
        return !a.IsEmpty() && a.Right > clip.Left && a.Left < clip.Right && a.Bottom > clip.Top && a.Top < clip.Bottom;
    };
    // The pixel where scrollable row `row` starts (rows from TopRow on).
    auto rowTop = [&](int row) {
        int y = fy;
        for (int r = TopRow(); r < row && r < RowCount(); ++r) y += std::max(RowHeights(r) + vLine, 0);
        return std::min(y, gy);
    };
    // Footers are the last shapeFooterRows_ rows. Without footers footerTop is gy, so the frozen
    // and data line bands cover the whole height.
    const int footerStart = RowCount() - shapeFooterRows_;
    const int footerTop = shapeFooterRows_ > 0 ? rowTop(footerStart) : gy;
    const TColor fixedLines = pass.Lines.Fixed;
    // Footer lines take the fixed-line colour when footers are drawn 3D or coloured like buttons,
    // and the data-line colour otherwise.
    const TColor footerLines =
        (OptionsEh().Contains(dghFooter3D) || FooterColor() == clBtnFace) ? fixedLines : pass.Lines.Data;
    // The right edge of the indicator column is column 0's width plus one line, bounded by the
    // fixed boundary. It is 0 when there is no indicator.
    const int indicatorRight =
        indicatorOffset_ > 0 ? std::min(fx, std::max(ColWidths(0), 0) + hLine) : 0;
    // Without dghFrozen3D the lines between frozen columns take the grid's own colour.
    const TColor frozenLines = OptionsEh().Contains(dghFrozen3D) ? fixedLines : Color();

    // Fixed corner, titles, fixed columns (indicator and frozen), data.
    const TRect corner{0, 0, fx, fy};
    const TRect titles{fx, 0, gx, fy};
    const TRect left{0, fy, fx, gy};
    const TRect data{fx, fy, gx, gy};
    // A region is painted only if it meets the clip rectangle. Region is set before its cells are
    // drawn because group titles clip themselves to it.
    if (visible(corner)) {
        pass.Region = corner;
        PaintLines(info, 0, 0, corner, colLines, rowLines, fixedLines);
        PaintCells(info, 0, 0, corner, TGridDrawState{gdFixed});
    }
    if (visible(titles)) {
        pass.Region = titles;
        PaintLines(info, LeftCol(), 0, titles, colLines, rowLines, fixedLines);
        PaintCells(info, LeftCol(), 0, titles, TGridDrawState{gdFixed});
    }
    if (visible(left)) {
        pass.Region = left;
        const TRect indicator{0, fy, indicatorRight, gy};
        const TRect frozen{indicatorRight, fy, fx, footerTop};
        const TRect frozenFooters{indicatorRight, footerTop, fx, gy};
        // The left region's lines come in three bands, each with its own colour: indicator, frozen
        // data and frozen footers. Its cells are then painted in one call over the whole band.
        PaintLines(info, 0, TopRow(), indicator, colLines, rowLines, fixedLines);
        PaintLines(info, indicatorOffset_, TopRow(), frozen, colLines, rowLines, frozenLines);
        if (shapeFooterRows_ > 0)
            PaintLines(info, indicatorOffset_, footerStart, frozenFooters, colLines, rowLines, footerLines);
        PaintCells(info, 0, TopRow(), left, TGridDrawState{gdFixed});
    }
    if (visible(data)) {
        pass.Region = data;
        // Data lines stop at the footers, which get the footer line colour below.
        PaintLines(info, LeftCol(), TopRow(), TRect{fx, fy, gx, footerTop}, colLines, rowLines, pass.Lines.Data);
        if (shapeFooterRows_ > 0)
            PaintLines(info, LeftCol(), footerStart, TRect{fx, footerTop, gx, gy}, colLines, rowLines, footerLines);
        PaintCells(info, LeftCol(), TopRow(), data, TGridDrawState{});
    }
    // A line over the footers.
    if (shapeFooterRows_ > 0 && indicatorOffset_ > 0 && rowLines && vLine > 0 && footerTop > fy) {
        canvas->Brush()->SetColor(fixedLines);
        canvas->FillRect(TRect{0, footerTop - vLine, gx, footerTop});
    }
    // Fills the client area to the right of and below the grid boundaries.
    canvas->Brush()->SetColor(Color());
    if (gx < client.Right) canvas->FillRect(TRect{gx, 0, client.Right, client.Bottom});
    if (gy < client.Bottom) canvas->FillRect(TRect{0, gy, gx, client.Bottom});
}

// ---- Cells ----------------------------------------------------------------------------------------------------

bool TCustomDBGridEh::IsCellDrawn3D(const TCellTypeEh& type, TGridDrawState state, int aCol) {
    // Gathers the 3D options and facts about the cell, then leaves the decision to
    // IsCellDrawn3DEh. A frozen column is a data column left of FixedCols. FilterVisible stays
    // false when DataCol is out of range.
    const TDBGridEhOptions eh = OptionsEh();
    TCell3DInputEh in;
    in.Fixed3D = eh.Contains(dghFixed3D);
    in.Frozen3D = eh.Contains(dghFrozen3D);
    in.Footer3D = eh.Contains(dghFooter3D);
    in.Data3D = eh.Contains(dghData3D);
    in.FootersPresent = shapeFooterRows_ > 0;
    in.FixedCell = state.Contains(gdFixed);
    in.FrozenColumn = type.CellKind == ckDataColEh && aCol < FixedCols();
    in.FilterVisible = type.DataCol >= 0 && type.DataCol < Columns()->Count() &&
                       Columns()->ColumnAt(type.DataCol)->STFilter()->Visible();
    return IsCellDrawn3DEh(in, type);
}

bool TCustomDBGridEh::IsCellSelected(int aCol, int dataRow) {
    const TDBGridEhSelectionType type = SelectionType();
    // Select-all answers true for any row, before the link or the row is checked.
    if (type == gstAll) return true;
    if (type == gstNon || !DataLink()->Active()) return false;
    if (dataRow < 0 || dataRow >= DataLink()->RecordCount()) return false;
    const int dataCol = aCol - IndicatorOffset();
    // A column selection does not depend on the record, so an empty bookmark is passed.
    if (type == gstColumns) return Selection()->CellIsSelected(dataCol, TBookmark());
    // A row's cells are painted one after the other: one bookmark (and row look-up) per row.
    if (pass_ && pass_->CheckedRow == dataRow) {
        if (type == gstRecordBookmarks) return pass_->CheckedRowSelected;
        return Selection()->CellIsSelected(dataCol, pass_->CheckedBookmark);
    }
    TBookmark mark;
    {
        // Moves the link to the row just long enough to read its bookmark; the scope moves it
        // back.
        TActiveRecordScopeEh row(DataLink(), dataRow);
        mark = DataSet()->Bookmark();
    }
    int index;
    // Only row-bookmark selection searches SelectedRowBookmarks. Every other type asks the
    // selection with the row's bookmark.
    const bool rowFound = type == gstRecordBookmarks && SelectedRowBookmarks()->Find(mark, index);
    // Stored for the next cells of the same row, which Paint draws one after the other.
    if (pass_) {
        pass_->CheckedRow = dataRow;
        pass_->CheckedRowSelected = rowFound;
        pass_->CheckedBookmark = mark;
    }
    return type == gstRecordBookmarks ? rowFound : Selection()->CellIsSelected(dataCol, mark);
}

// Titles and footers of selected columns (and of every column under select-all) look selected.
bool TCustomDBGridEh::IsColumnHeadSelected(int dataCol) {
    const TDBGridEhSelectionType type = SelectionType();
    return type == gstAll || (type == gstColumns && Selection()->CellIsSelected(dataCol, TBookmark()));
}

// Both branches overwrite background and fontColor in place: the grid's style when one is set, the
// default FixedCellHighlight otherwise.
void TCustomDBGridEh::GetFixedCellColors(const TCellTypeEh& type, TColor& background, TColor& fontColor) {
    if (style_)
        style_->GetFixedCellHighlightColors(type.CellKind, type.RowKind, SelectionIsActive(), background, fontColor);
    else
        FixedCellHighlight(type.CellKind, type.RowKind, SelectionIsActive(), true, true, background, fontColor);
}

// Builds the query that decides the selection and focus colours, which then overwrite background
// and fontColor. During a pass, focus and the current row come from the pass. Cell drawing moves
// the link's active record to each row, so reading ActiveRecord here would make the drawn row look
// current.
bool TCustomDBGridEh::GetDataCellSelectionParams(int aCol, int dataRow, TGridDrawState state, TColor& background,
                                                 TColor& fontColor) {
    TDataCellHighlightQueryEh q;
    const bool focused = pass_ ? pass_->Focused : GridFocused();
    const int current = pass_ ? pass_->CurrentDataRow : DataLink()->ActiveRecord();
    q.InSelection = IsCellSelected(aCol, dataRow);
    q.FocusHighlight = OptionsEh().Contains(dghHighlightFocus) && focused;
    q.RowHighlight = OptionsEh().Contains(dghRowHighlight);
    q.OnCurrentRow = dataRow == current;
    q.IsCurrentColumn = aCol == Col();
    q.IsSelectedCell = state.Contains(gdSelected);
    q.RowSelect = Options().Contains(dgRowSelect);
    q.AlwaysShowSelection = Options().Contains(dgAlwaysShowSelection);
    q.LayoutLocked = LayoutLock() > 0;
    q.SelectionActive = pass_ ? pass_->SelectionActive : SelectionIsActive();
    // Returns whatever the style or DataCellHighlight answers; DataCellLook ignores the result.
    if (style_) return style_->GetDataCellHighlightColors(q, background, fontColor);
    return DataCellHighlight(q, background, fontColor);
}

// Entry point for every cell. While the grid is loading, or for a cell whose type cannot be found,
// only the grid's colour is filled. Outside Paint it builds a local pass from the current focus
// and link state, with the whole client area as the region.
void TCustomDBGridEh::DrawCell(int aCol, int aRow, const TRect& aRect, TGridDrawState aState) {
    TCanvas* canvas = Canvas();
    if (IsGridLoading()) {
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(aRect);
        return;
    }
    TCellTypeEh type;
    if (!TryGetCellType(aCol, aRow, type)) {
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(aRect);
        return;
    }
    TPaintPass local;
    TPaintPass* pass = pass_;
    if (!pass) {
        local.Canvas = canvas;
        local.Focused = GridFocused();
        local.SelectionActive = SelectionIsActive();
        local.LinkActive = DataLink()->Active() && DataSet();
        if (local.LinkActive) {
            local.SavedActiveRecord = local.CurrentDataRow = DataLink()->ActiveRecord();
            local.RecordsInBuffer = DataLink()->RecordCount();
            local.State = DataSet()->State();
        }
        local.Region = ClientRect();
        pass = &local;
    }
    // The indicator is checked before the row kind, so indicator cells in title and footer rows
    // are drawn by DrawIndicatorCell too.
    if (type.CellKind == ckIndicatorEh) {
        DrawIndicatorCell(*pass, aRow, aRect, type);
        return;
    }
    switch (type.RowKind) {
    case rkTitleEh:
    case rkFilterEh:
    case rkFooterEh: DrawTitleFooterFilterCell(aCol, aRow, aRect, aState, type); return;
    case rkFillerEh:
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(aRect);
        return;
    case rkDataEh: DrawDataCellContents(*pass, aCol, aRow, aRect, aState, type); return;
    }
}

void TCustomDBGridEh::DrawTitleFooterFilterCell(int aCol, int aRow, const TRect& rect, TGridDrawState state,
                                                const TCellTypeEh& type) {
    // Keeps its own local pass with only the canvas and region set. Outside Paint LinkActive is
    // therefore false, and DrawFooterCell then leaves the active record where it is.
    TPaintPass local;
    TPaintPass* pass = pass_;
    if (!pass) {
        local.Canvas = Canvas();
        local.Region = ClientRect();
        pass = &local;
    }
    switch (type.RowKind) {
    case rkTitleEh: DrawTitleCell(*pass, aCol, aRow, rect, state, type); return;
    case rkFilterEh: DrawFilterCell(*pass, aCol, rect, type); return;
    case rkFooterEh: DrawFooterCell(*pass, aCol, aRow, rect, state, type); return;
    default: return;
    }
}

// A one-pixel bevel: light top and left edges, dark bottom and right edges; pressed swaps the two
// colours. A flat, unpressed frame draws only the light edges.
void TCustomDBGridEh::DrawEdgeFrame(TCanvas* canvas, const TRect& r, bool pressed) {
    if (r.IsEmpty()) return;
    const TColor light = pressed ? clBtnShadow : clBtnHighlight;
    const TColor dark = pressed ? clBtnHighlight : clBtnShadow;
    canvas->Brush()->SetColor(light);
    canvas->FillRect(TRect{r.Left, r.Top, r.Right, r.Top + 1});
    canvas->FillRect(TRect{r.Left, r.Top, r.Left + 1, r.Bottom});
    canvas->Brush()->SetColor(dark);
    if (!Flat() || pressed) canvas->FillRect(TRect{r.Left, r.Bottom - 1, r.Right, r.Bottom});
    if (!Flat() || pressed) canvas->FillRect(TRect{r.Right - 1, r.Top, r.Right, r.Bottom});
}

void TCustomDBGridEh::DrawIndicatorCell(TPaintPass& pass, int aRow, TRect rect, const TCellTypeEh& type) {
    TCanvas* canvas = pass.Canvas;
    // The indicator is always column 0 and is treated as a fixed cell.
    const bool draw3D = IsCellDrawn3D(type, TGridDrawState{gdFixed}, 0);
    const TRect inner = draw3D ? Inflated(rect, 1) : rect;
    TColor background = FixedColor();
    TColor fontColor = Font()->Color();
    // A footer row's indicator takes the grid colour unless frozen columns are drawn 3D.
    if (type.RowKind == rkFooterEh && !OptionsEh().Contains(dghFrozen3D)) background = Color();
    bool selected = false;
    // Only data rows that hold a record in the buffer get selection colours and an indicator
    // image.
    const bool dataRow = type.RowKind == rkDataEh && pass.LinkActive && type.DataRow < pass.RecordsInBuffer;
    if (dataRow) {
        // Under row-bookmark selection the bookmark is looked up only when some rows are selected.
        selected = SelectionType() == gstAll ||
                   (pass.RowsSelected && SelectionType() == gstRecordBookmarks && IsCellSelected(0, type.DataRow));
        if (selected) GetFixedCellColors(type, background, fontColor);
    }
    if (draw3D) {
        FillEdgeFramedFace(canvas, rect, background);
    } else {
        canvas->Brush()->SetColor(background);
        canvas->FillRect(rect);
    }
    if (dataRow) {
        const bool current = type.DataRow == pass.CurrentDataRow;
        // The image depends on the dataset state, whether the row is current, its selection and an
        // active incremental search. A negative index means no image.
        const int image = IndicatorImageEh(pass.State, current, selected, current && incSearchActive_);
        if (image >= 0 && DBGridEhIndicators())
            DrawImageInCell(DBGridEhIndicators(), nullptr, canvas, taRightJustify, 0, image, inner);
    }
}

// What a fill in `face` followed by DrawEdgeFrame(rect, not pressed) leaves, in three fills: the
// shadow's corner pixels and the highlight's lines come out as the frame draws them.
void TCustomDBGridEh::FillEdgeFramedFace(TCanvas* canvas, const TRect& r, TColor face) {
    // Example, non-flat, r {0,0,20,18}: shadow fills everything, highlight fills {0,0,19,17}, face
    // fills {1,1,19,17}. That leaves shadow on the bottom row and right column and highlight on
    // the top row and left column. When flat, shadowWidth is 0 and only the top and left highlight
    // lines remain.
    if (r.IsEmpty()) return;
    const int shadowWidth = Flat() ? 0 : 1;
    if (shadowWidth > 0) {
        canvas->Brush()->SetColor(clBtnShadow);
        canvas->FillRect(r);
    }
    canvas->Brush()->SetColor(clBtnHighlight);
    canvas->FillRect(TRect{r.Left, r.Top, r.Right - shadowWidth, r.Bottom - shadowWidth});
    canvas->Brush()->SetColor(face);
    canvas->FillRect(TRect{r.Left + 1, r.Top + 1, r.Right - shadowWidth, r.Bottom - shadowWidth});
}

TRect TCustomDBGridEh::GroupRect(THeadTreeNode* node, const TRect& cellRect, int aCol) {
    // The group spans its leaves: measured from this leaf's cell.
    const int dataCol = GridColToDataCol(aCol);
    // Walks left from this leaf while the leaves still belong to the group, adding each one's
    // width and indent. Example: leaves 2 and 3 of width 50 with indent 1 give before = 102 when
    // column 4 is drawn.
    int before = 0;
    for (int i = dataCol - 1; i >= 0; --i) {
        THeadTreeNode* leaf = LeafOf(i);
        if (!leaf || !node->Contains(leaf)) break;
        before += std::max(leaf->Width + leaf->WIndent, 0);
    }
    int top = cellRect.Top;
    // The group sits below its own ancestors, so the top adds the heights of each host between the
    // group and the tree's root.
    for (THeadTreeNode* host = node->Host(); host && host != headTree_.get(); host = host->Host()) top += host->Height;
    const int left = cellRect.Left - before;
    return TRect{left, top, left + node->Width, top + node->Height};
}

void TCustomDBGridEh::DrawGroupCells(TPaintPass& pass, int aCol, const TRect& cellRect) {
    THeadTreeNode* leaf = LeafOf(GridColToDataCol(aCol));
    if (!leaf) return;
    TCanvas* canvas = pass.Canvas;
    const bool fixed3D = OptionsEh().Contains(dghFixed3D);
    // Climbs from the leaf's group to the root. Once a drawn group is met, its ancestors were
    // drawn in the same climb, so the loop stops.
    for (THeadTreeNode* node = leaf->Host(); node && node != headTree_.get(); node = node->Host()) {
        if (node->Drawn) break;
        node->Drawn = true;
        const TRect r = GroupRect(node, cellRect, aCol);
        // Stay inside the region being painted (a group may reach under the fixed columns).
        HDC dc = canvas->Handle();
        // The canvas is refreshed around SaveDC/RestoreDC so that it reselects its own drawing
        // objects on next use, once the clip has been changed and undone.
        canvas->Refresh();
        const int saved = SaveDC(dc);
        // Both the normal path and the exception path restore the DC, and the exception is then
        // rethrown.
        IntersectClipRect(dc, pass.Region.Left, pass.Region.Top, pass.Region.Right, pass.Region.Bottom);
        try {
            canvas->Brush()->SetColor(FixedColor());
            canvas->FillRect(r);
            canvas->Font()->Assign(TitleFont());
            // Under dghFixed3D the text is inset by one pixel to stay inside the bevel drawn
            // afterwards.
            DrawCellText(canvas, fixed3D ? Inflated(r, 1) : r, false, 2, 1, node->Text, taCenter, tlCenter, false,
                         false, false);
            if (fixed3D) DrawEdgeFrame(canvas, r, false);
            if (Options().Contains(dgRowLines)) {
                canvas->Brush()->SetColor(Flat() ? clGray : clBlack);
                // Group lines lie one pixel outside r, where the grid lines go: gray when flat,
                // black otherwise. The extra pixel on Right fills the corner.
                canvas->FillRect(TRect{r.Left, r.Bottom, r.Right + 1, r.Bottom + 1});
            }
            if (Options().Contains(dgColLines)) {
                canvas->Brush()->SetColor(Flat() ? clGray : clBlack);
                canvas->FillRect(TRect{r.Right, r.Top, r.Right + 1, r.Bottom + 1});
            }
        } catch (...) {
            canvas->Refresh();
            RestoreDC(dc, saved);
            throw;
        }
        canvas->Refresh();
        RestoreDC(dc, saved);
    }
}

void TCustomDBGridEh::DrawTitleCell(TPaintPass& pass, int aCol, int aRow, TRect rect, TGridDrawState state,
                                    const TCellTypeEh& type) {
    TCanvas* canvas = pass.Canvas;
    TDBGridColumnsEh* columns = Columns();
    // A title cell without a column is filled with the fixed colour only.
    if (type.DataCol < 0 || type.DataCol >= columns->Count()) {
        canvas->Brush()->SetColor(FixedColor());
        canvas->FillRect(rect);
        return;
    }
    TColumnEh* column = columns->ColumnAt(type.DataCol);
    TColumnTitleEh* title = column->Title();
    THeadTreeNode* leaf = LeafOf(type.DataCol);
    TRect cell = rect;
    // With a title tree, the leaf's own cell starts below its groups: the heights of its ancestors
    // are added to the top, clamped to the cell's bottom.
    if (leaf) {
        int top = rect.Top;
        for (THeadTreeNode* host = leaf->Host(); host && host != headTree_.get(); host = host->Host())
            top += host->Height;
        cell.Top = std::min(top, rect.Bottom);
    }
    const bool draw3D = IsCellDrawn3D(type, state, aCol);
    const bool isDown = pressedTitleCol_ == aCol && titleShownDown_;
    TColor background = title->Color();
    TSortMarkerEh marker = title->SortMarker();
    canvas->Font()->Assign(title->Font());
    // The event may change the font, background and sort marker; isDown tells it whether the title
    // is pressed.
    if (OnGetBtnParams) OnGetBtnParams(this, column, canvas->Font(), background, marker, isDown);
    TColor fontColor = canvas->Font()->Color();
    bool selectedLook = false;
    // A selected column's colours replace those of the title and the event.
    if (IsColumnHeadSelected(type.DataCol)) {
        GetFixedCellColors(type, background, fontColor);
        selectedLook = true;
    }
    canvas->Font()->SetColor(fontColor);
    canvas->Brush()->SetColor(background);
    canvas->FillRect(cell);
    TRect textRect = draw3D ? Inflated(cell, 1) : cell;
    // A pressed plain title moves its whole text rectangle one pixel right and down. A pressed 3D
    // title moves only the top-left corner, so the text stays inside the bevel.
    if (isDown && !draw3D) textRect = TRect{textRect.Left + 1, textRect.Top + 1, textRect.Right + 1, textRect.Bottom + 1};
    if (isDown && draw3D) textRect = TRect{textRect.Left + 1, textRect.Top + 1, textRect.Right, textRect.Bottom};

    // Sort marker and sort number at the right.
    if (marker != smNoneEh && DBGridEhSortMarkers()) {
        // The sort number appears only when at least two columns are sorted and this title has a
        // positive sort index.
        const bool numbered = SortMarkedColumnList()->Count() >= 2 && title->SortIndex() > 0;
        const int digits = numbered ? SortIndexDigitsWidth(title->SortIndex()) : 0;
        int area = title->SortAreaWidth(cell.Width(), digits);
        // showDigits is decided from the area before it may be raised to 16, so an area widened
        // below only ever shows the marker. Example: area 10 in a 40-pixel cell becomes 16 with no
        // number.
        const bool showDigits = numbered && area >= 16 + digits;
        if (area < 16 && 16 <= cell.Width() - 4)
            area = 16;  // no room for the number: the marker alone
        TGridImagesEh* markers = DBGridEhSortMarkers();
        if (area >= 16) {
            // The marker sits 2 pixels inside the reserved area. Image 0 is used for a descending
            // sort, image 1 otherwise.
            const int x = textRect.Right - area + 2;
            const int y = (textRect.Top + textRect.Bottom - markers->Height()) / 2;
            markers->Draw(canvas, x, y, marker == smDownEh ? 0 : 1);
            if (showDigits && DBGridEhSortIndexFont()) {
                canvas->Font()->Assign(DBGridEhSortIndexFont());
                canvas->Font()->SetColor(selectedLook ? clWhite : fontColor);
                const TRect digitsRect{x + markers->Width() + 1, textRect.Top, textRect.Right, textRect.Bottom};
                DrawCellText(canvas, digitsRect, false, 0, 0, std::to_string(title->SortIndex()), taLeftJustify,
                             tlCenter, false, false, false);
                // After the number, the title font and colour are put back for the caption.
                canvas->Font()->Assign(title->Font());
                canvas->Font()->SetColor(fontColor);
            }
            // The caption loses the width reserved for the marker and the number.
            textRect.Right -= area;
        }
    }

    // A title image, when set, replaces the caption and is centred in what is left of the text
    // area.
    if (titleImages_ && title->ImageIndex() >= 0) {
        const int x = (textRect.Left + textRect.Right - titleImages_->Width()) / 2;
        const int y = (textRect.Top + textRect.Bottom - titleImages_->Height()) / 2;
        titleImages_->Draw(canvas, x, y, title->ImageIndex());
    } else {
        const String caption = leaf ? leaf->Text : title->Caption();
        // Multi-line titles wrap and align to the top; single-line titles are vertically centred.
        const bool multiLine = UseMultiTitle() || titleHeight_ > 0 || titleLines_ > 0;
        if (title->Orientation() == tohVertical)
            DrawCellTextUpward(canvas, textRect, false, 2, 2, caption, title->Alignment(), tlBottom, false);
        else
            DrawCellText(canvas, textRect, false, 2, multiLine ? 1 : 2, caption, title->Alignment(),
                         multiLine ? tlTop : tlCenter, multiLine, title->EndEllipsis(), false);
    }
    if (draw3D) DrawEdgeFrame(canvas, cell, isDown);
    // Groups get the full title rect, so their tops are measured from the top of the title row.
    if (leaf) DrawGroupCells(pass, aCol, rect);
}

void TCustomDBGridEh::DrawFilterCell(TPaintPass& pass, int aCol, TRect rect, const TCellTypeEh& type) {
    TCanvas* canvas = pass.Canvas;
    const bool draw3D = IsCellDrawn3D(type, TGridDrawState{gdFixed}, aCol);
    // Only data columns whose filter is visible get filter contents; every other cell is filled
    // with the fixed colour.
    const bool shown = type.CellKind == ckDataColEh && type.DataCol >= 0 && type.DataCol < Columns()->Count() &&
                       Columns()->ColumnAt(type.DataCol)->STFilter()->Visible();
    if (!shown) {
        canvas->Brush()->SetColor(FixedColor());
        canvas->FillRect(rect);
        if (draw3D) DrawEdgeFrame(canvas, rect, false);
        return;
    }
    TColumnEh* column = Columns()->ColumnAt(type.DataCol);
    canvas->Pen()->SetColor(clBlack);
    canvas->Font()->Assign(Font());
    TColor background = FilterRowColor();
    // Filter text is blue unless a selected column's colours replace it.
    TColor fontColor = clBlue;
    // The selection's look replaces the row's own only where the column looks selected, as in titles.
    if (IsColumnHeadSelected(type.DataCol)) GetFixedCellColors(type, background, fontColor);
    canvas->Font()->SetColor(fontColor);
    canvas->Brush()->SetColor(background);
    canvas->FillRect(rect);
    TRect inner = draw3D ? Inflated(rect, 1) : rect;
    if (column->STFilter()->ShowsDropDownButton()) {
        // The list's button at the right, the text beside it.
        const int width = std::min(Flat() ? DefaultFlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL), inner.Width());
        const int height = std::min(editButtonHeight_ > 0 ? editButtonHeight_ : inner.Height(), inner.Height());
        const TRect button{inner.Right - width, inner.Top, inner.Right, inner.Top + height};
        // Flat buttons keep a one-pixel gap from the text, filled with the background just below.
        inner.Right = button.Left - (Flat() ? 1 : 0);
        if (width > 0 && height > 0)
            PaintEditButtonFace(canvas->Handle(), button, background, 0, true, false, Flat(), 0, bdkDropDown);
        if (Flat()) {
            canvas->Brush()->SetColor(background);
            canvas->FillRect(TRect{inner.Right, button.Top, button.Left, button.Bottom});
        }
    }
    DrawCellText(canvas, inner, false, 2, 2, FilterCellText(type.DataCol), column->Alignment(), tlCenter, false,
                 false, false);
    if (draw3D) DrawEdgeFrame(canvas, rect, false);
}

void TCustomDBGridEh::DrawFooterCell(TPaintPass& pass, int aCol, int aRow, TRect rect, TGridDrawState state,
                                     const TCellTypeEh& type) {
    TCanvas* canvas = pass.Canvas;
    TDBGridColumnsEh* columns = Columns();
    if (type.DataCol < 0 || type.DataCol >= columns->Count()) {
        canvas->Brush()->SetColor(FooterColor());
        canvas->FillRect(rect);
        return;
    }
    TColumnEh* column = columns->ColumnAt(type.DataCol);
    // The footer index is one less than the cell type's DataRow.
    const int footerIndex = type.DataRow - 1;
    TColumnFooterEh* footer = column->FooterForRow(footerIndex);
    const bool draw3D = IsCellDrawn3D(type, state, aCol);
    canvas->Font()->Assign(footer->Font());
    TColor background = footer->Color();
    TAlignment alignment = footer->Alignment();
    String text;
    if (defaultDrawing_) {
        // The current record is the one a field-value footer shows.
        if (pass.LinkActive && DataLink()->Active()) DataLink()->SetActiveRecord(pass.SavedActiveRecord);
        text = GetFooterValueText(footerIndex, column);
    }
    // Runs even without default drawing, when text is still empty. It may change the font,
    // background, alignment and text.
    GetFooterParams(type.DataCol, footerIndex, column, canvas->Font(), background, alignment, state, text);
    TColor fontColor = canvas->Font()->Color();
    if (IsColumnHeadSelected(type.DataCol))
        GetFixedCellColors(type, background, fontColor);
    canvas->Font()->SetColor(fontColor);
    canvas->Brush()->SetColor(background);
    canvas->FillRect(rect);
    if (defaultDrawing_) {
        const TRect inner = draw3D ? Inflated(rect, 1) : rect;
        // Footer text wraps only when the footer asks for it and multi-line text fits.
        DrawCellText(canvas, inner, false, 2, 2, text, alignment, tlTop, footer->WordWrap() && multiLineFits_,
                     footer->EndEllipsis(), false);
    }
    if (draw3D) DrawEdgeFrame(canvas, rect, false);
    // The event runs after all default drawing, so it can draw over the cell.
    if (OnDrawFooterCell) OnDrawFooterCell(this, type.DataCol, footerIndex, column, rect, state);
}

// The look of one data cell: the column's parameters changed by the events, the row colours and
// the selection's colours; a duplicate of the value above is hidden.
struct TCustomDBGridEh::TDataCellLook {
    // Hidden marks a value that duplicates the row above. Its text is empty and ImageIndex is -1,
    // meaning no image.
    TColor Background = clWindow;
    TColor FontColor = clWindowText;
    String Text;
    int ImageIndex = -1;
    bool Hidden = false;
};

void TCustomDBGridEh::DrawDataCellContents(TPaintPass& pass, int aCol, int aRow, TRect rect, TGridDrawState state,
                                           const TCellTypeEh& type) {
    TCanvas* canvas = pass.Canvas;
    TDBGridColumnsEh* columns = Columns();
    // Rows without a buffered record, or cells without a column, are filled with the grid's
    // colour.
    const bool hasRecord = pass.LinkActive && type.DataRow >= 0 && type.DataRow < pass.RecordsInBuffer;
    if (!hasRecord || type.DataCol < 0 || type.DataCol >= columns->Count()) {
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(rect);
        return;
    }
    TGridDataLinkEh* link = DataLink();
    // The column's field and text must come from this row, so the link is moved here. It is
    // restored at the end of the method, or by Paint's scope if something throws.
    link->SetActiveRecord(type.DataRow);
    TColumnEh* column = columns->ColumnAt(type.DataCol);
    const bool draw3D = IsCellDrawn3D(type, state, aCol);
    const TRect inner = draw3D ? Inflated(rect, 1) : rect;
    int buttonsWidth = 0;
    // Edit buttons take room only when the column always shows them, and never more than the
    // cell's width.
    if (column->AlwaysShowEditButton())
        buttonsWidth = std::min(column->EditButtonsWidth(DefaultFlatButtonWidth(), editButtonWidth_), inner.Width());

    const TDataCellLook look = DataCellLook(column, aCol, aRow, state, type.DataRow);
    canvas->Font()->Assign(cellParams_->Font());
    canvas->Font()->SetColor(look.FontColor);
    canvas->Brush()->SetColor(look.Background);
    TRect textRect = inner;
    textRect.Right -= buttonsWidth;
    if (defaultDrawing_) {
        // A 3D cell fills its whole rect first, because its contents are drawn inside the bevel.
        if (draw3D) canvas->FillRect(rect);
        DrawDataCellValue(canvas, column, textRect, look);
        // The matched prefix is shown only in the current row's current column while a search text
        // exists.
        if (incSearchActive_ && !incSearchText_.empty() && type.DataRow == pass.CurrentDataRow && aCol == Col())
            DrawIncSearchPrefix(canvas, textRect, look.Text);
        // Filling the grid line above in the cell's colour makes a run of duplicates look like one
        // tall cell. The topmost pixel row is left alone.
        if (look.Hidden && Options().Contains(dgRowLines) && rect.Top > 0) {
            // The line above a hidden duplicate takes the cell's colour.
            canvas->Brush()->SetColor(look.Background);
            canvas->FillRect(TRect{rect.Left, rect.Top - GridLineWidth(), rect.Right, rect.Top});
        }
    } else {
        // Without default drawing only the background is filled, and the contents are left to the
        // drawing events below.
        canvas->FillRect(inner);
    }
    // Buttons start where the text area ends.
    if (buttonsWidth > 0) DrawCellEditButtons(canvas, column, inner, textRect.Right, look.Background);

    // A required value that is missing while editing (the column's event has the last word).
    TField* field = column->Field();
    if (column->HighlightRequired()) {
        // The mark applies only to a required field that is null while the dataset is editing or
        // inserting.
        bool drawRequired = field && field->Required() && field->IsNull() &&
                            (pass.State == dsEdit || pass.State == dsInsert);
        if (column->OnCheckDrawRequiredState) column->OnCheckDrawRequiredState(column, drawRequired);
        if (drawRequired)
            DrawDottedLine(canvas, Point(inner.Left + 2, inner.Bottom - 1), Point(inner.Right - 3, inner.Bottom - 1),
                           clRed);
    }

    if (draw3D) DrawEdgeFrame(canvas, rect, false);
    // The grid's data-cell event runs only when the columns are not customized; the column-cell
    // event always runs. Both come after the default drawing.
    if (!columns->Customized()) DrawDataCell(rect, field, state);
    DrawColumnCell(rect, type.DataCol, column, state);
    // The focus rectangle is drawn only by a style that asks for it, in a focused grid without row
    // select, with the layout unlocked.
    if (defaultDrawing_ && state.Contains(gdFocused) && pass.Focused && style_ && style_->DrawFocusFrame() &&
        !Options().Contains(dgRowSelect) && LayoutLock() == 0) {
        canvas->Brush()->SetColor(look.Background);
        canvas->Font()->SetColor(look.FontColor);
        canvas->DrawFocusRect(rect);
    }
    // The record is put back for the next cell and the rest of the pass.
    link->SetActiveRecord(pass.SavedActiveRecord);
}

TCustomDBGridEh::TDataCellLook TCustomDBGridEh::DataCellLook(TColumnEh* column, int aCol, int aRow,
                                                             TGridDrawState state, int dataRow) {
    // The shared params object is refilled from the column for every cell, so results must be
    // copied out before the next cell is drawn.
    TColCellParamsEh* params = cellParams_.get();
    column->FillColCellParams(params);
    params->Row = aRow;
    params->Col = aCol;
    params->State = state;
    // Odd/even colours apply only to columns that keep the grid's colour. recNo counts from 1:
    // record 1 takes OddRowColor, record 2 EvenRowColor, and 0 leaves the column colour.
    if ((evenRowColorSet_ || oddRowColorSet_) && column->Color() == Color()) {
        const int recNo = ActiveRecNo();
        if (recNo > 0) params->Background = (recNo % 2 == 1) ? OddRowColor() : EvenRowColor();
    }
    TDataCellLook look;
    look.Background = params->Background;
    // The grid's event, then the column's event, may change the background. Selection colours are
    // applied last, so they win over both.
    GetCellParams(column, params->Font(), look.Background, state);
    params->Background = look.Background;
    column->GetCellParams(false, params);
    look.Background = params->Background;
    look.FontColor = params->Font()->Color();
    GetDataCellSelectionParams(aCol, dataRow, state, look.Background, look.FontColor);

    look.Text = params->Text;
    look.ImageIndex = params->ImageIndex;
    // Compares with the row above in the buffer, so the first buffered row is never hidden. The
    // scope returns the link to the cell's own row.
    if (column->HideDuplicates() && dataRow > 0) {
        String above;
        {
            TActiveRecordScopeEh row(DataLink(), dataRow - 1);
            above = column->DisplayText();
        }
        if (above == look.Text) {
            look.Text.clear();
            look.ImageIndex = -1;
            look.Hidden = true;
        }
    }
    return look;
}

void TCustomDBGridEh::DrawDataCellValue(TCanvas* canvas, TColumnEh* column, const TRect& textRect,
                                        const TDataCellLook& look) {
    auto* images = dynamic_cast<TCustomImageList*>(column->ImageList());
    const TColumnEhValueType kind = column->GetColumnType();
    const TAlignment alignment = cellParams_->Alignment;
    const bool multiLine = column->WordWrap() && multiLineFits_;
    // Check boxes are centred in the text area with the cell's check state. A hidden duplicate
    // leaves only the filled background.
    if (kind == ctCheckboxes) {
        canvas->FillRect(textRect);
        const TSize size = CheckBoxSize();
        const TRect box = FitCheckBoxInCell(textRect, size, taCenter, tlCenter);
        TButtonBitmapKeyEh key;
        key.Width = box.Width();
        key.Height = box.Height();
        key.Kind = bdkCheckBox;
        key.Flat = Flat();
        key.CheckState = static_cast<std::uint8_t>(cellParams_->CheckboxState);
        if (!look.Hidden) DrawEditButtonFace(canvas, box, key);
    } else if (images && kind == ctKeyImageList) {
        canvas->FillRect(textRect);
        if (look.ImageIndex >= 0) {
            const int x = (textRect.Left + textRect.Right - images->Width()) / 2;
            const int y = (textRect.Top + textRect.Bottom - images->Height()) / 2;
            images->Draw(canvas, x, y, look.ImageIndex);
        }
    } else if (images && column->ShowImageAndText()) {
        canvas->FillRect(textRect);
        // With image and text, the image sits 2 pixels in and the text starts after the image
        // width plus 4. For example, 16-pixel images push the text to Left + 20.
        const int imageWidth = images->Width() + 4;
        if (look.ImageIndex >= 0) {
            const int y = (textRect.Top + textRect.Bottom - images->Height()) / 2;
            images->Draw(canvas, textRect.Left + 2, y, look.ImageIndex);
        }
        TRect rest = textRect;
        rest.Left = std::min(rest.Right, rest.Left + imageWidth);
        DrawCellText(canvas, rest, false, 2, 2, look.Text, alignment, column->Layout(), multiLine,
                     column->EndEllipsis(), false);
    } else {
        DrawCellText(canvas, textRect, true, 2, 2, look.Text, alignment, column->Layout(), multiLine,
                     column->EndEllipsis(), false);
    }
}

// The matched part of the searched cell, in the search's colours over the text drawn.
void TCustomDBGridEh::DrawIncSearchPrefix(TCanvas* canvas, const TRect& textRect, const String& text) {
    const TDBGridEhSettings& settings = DBGridEhSettings();
    const int textWidth = canvas->TextWidth(text);
    const int prefixWidth = canvas->TextWidth(incSearchText_);
    // Finds where the drawn text begins for the cell's alignment, with a 2-pixel margin. Example:
    // right-justified, text area 0..100, text 40 wide and search text 15 wide give left 58 and a
    // mark from 58 to 73.
    int left = textRect.Left + 2;
    if (cellParams_->Alignment == taRightJustify)
        left = textRect.Right - 2 - textWidth;
    else if (cellParams_->Alignment == taCenter)
        left = (textRect.Left + textRect.Right - textWidth) / 2;
    TRect mark{std::max(left, textRect.Left), textRect.Top, std::min(left + prefixWidth, textRect.Right), textRect.Bottom};
    // Nothing is drawn when the mark falls outside the text area.
    if (mark.Right <= mark.Left) return;
    canvas->Brush()->SetColor(settings.IncSearchBackground);
    canvas->Font()->SetColor(settings.IncSearchText);
    // Redraws only the search text at the text's start, clipped to the mark and in the search's
    // colours.
    canvas->TextRect(mark, left, textRect.Top + 2, incSearchText_);
}

void TCustomDBGridEh::DrawCellEditButtons(TCanvas* canvas, TColumnEh* column, const TRect& inner, int left,
                                          TColor background) {
    // Buttons are laid out left to right from the end of the text. Each one is cut to the room
    // left before inner.Right, and one with no room is skipped.
    int x = left;
    const int height = std::min(editButtonHeight_ > 0 ? editButtonHeight_ : inner.Height(), inner.Height());
    auto paintButton = [&](int width, TEditButtonDrawKindEh kind, const TEditButtonEh* glyphButton = nullptr) {
        width = std::min(width, inner.Right - x);
        if (width <= 0) return;
        if (glyphButton) {
            DrawGlyphButtonFace(canvas, TRect{x, inner.Top, x + width, inner.Top + height}, glyphButton, Flat(), background);
            // Flat buttons are followed by a one-pixel gap.
            x += width + (Flat() ? 1 : 0);
            return;
        }
        // Up-down buttons as their two halves; flat faces framed in the cell's colour.
        PaintEditButtonFace(canvas->Handle(), TRect{x, inner.Top, x + width, inner.Top + height}, background, 0, true,
                            false, Flat(), 0, kind);
        x += width + (Flat() ? 1 : 0);
    };
    const int defaultWidth = Flat() ? DefaultFlatButtonWidth() : editButtonWidth_;
    // The column's implicit button comes first, then each visible edit button. A width of 0 means
    // the default width.
    if (HasDefaultButton(column)) paintButton(defaultWidth, DefaultButtonKind(column));
    TEditButtonsEh* buttons = column->EditButtons();
    for (int i = 0; i < buttons->Count(); ++i) {
        const TEditButtonEh* button = buttons->Items(i);
        if (!button->Visible()) continue;
        paintButton(button->Width() > 0 ? button->Width() : defaultWidth, EditButtonDrawKind(button->Style()),
                    button->Style() == ebsGlyphEh ? button : nullptr);
    }
    // The strip below buttons shorter than the cell is filled with the cell's background.
    if (height < inner.Height()) {
        canvas->Brush()->SetColor(background);
        canvas->FillRect(TRect{left, inner.Top + height, inner.Right, inner.Bottom});
    }
}

// Returns the 1-based position of the active record in the dataset's view. It returns 0 without a
// dataset or when the sum list is not sequenced, and DataCellLook then skips the odd/even colours.
int TCustomDBGridEh::ActiveRecNo() {
    TDataSet* ds = DataSet();
    if (!ds || !SumList()->IsSequenced()) return 0;
    return ds->ActiveViewPosition() + 1;
}

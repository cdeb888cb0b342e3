// Tips over the data grid's cells whose text does not fit: the tip window in the cell's font, the
// tip cell under the mouse and the hint messages.
#include "DBGridEh.h"

#include <algorithm>

// ---- TToolTipsWindow -----------------------------------------------------------------------------

TToolTipsWindow::TToolTipsWindow() = default;
TToolTipsWindow::~TToolTipsWindow() = default;

void TToolTipsWindow::SetCellFont(const TCustomFont* font) { cellFont_ = font; }

TRect TToolTipsWindow::CalcHintRect(const String& text) {
    // The cell's font in the window text colour, before the box is measured.
    if (cellFont_) {
        if (!font_) font_ = std::make_unique<TFont>();
        font_->Assign(const_cast<TCustomFont*>(cellFont_));
        font_->SetColor(clWindowText);
        SetTextFont(font_->Handle(), static_cast<COLORREF>(ColorToRGB(clWindowText)));
    } else {
        SetTextFont(nullptr, CLR_INVALID);
    }
    return THintWindow::CalcHintRect(text);
}

// ---- Tool tips ------------------------------------------------------------------------------------------------------

void TCustomDBGridEh::HideCellHint() {
    if (cellHint_) cellHint_->ReleaseHandle();
    hintCell_ = TGridCoord{-1, -1};
}

void TCustomDBGridEh::CMMouseLeave(TMessage& m) {
    HideCellHint();
    TCustomGrid::CMMouseLeave(m);
}

// Over a title with a Hint of its own the hint is its short part. The hint is asked for again when
// the mouse leaves that title cell, or (elsewhere) enters the title row.
void TCustomDBGridEh::CMHintShow(TMessage& m) {
    auto* info = reinterpret_cast<THintInfo*>(m.LParam);
    if (!HandleAllocated() || shapeTitleRows_ == 0) return;
    const TGridCoord cell = MouseCoord(info->CursorPos.X, info->CursorPos.Y);
    TCellTypeEh type;
    if (cell.X >= 0 && cell.Y >= 0 && TryGetCellType(cell.X, cell.Y, type) && type.RowKind == rkTitleEh) {
        info->CursorRect = CellRect(cell.X, cell.Y);
        if (type.CellKind == ckDataColEh && type.DataCol >= 0 && type.DataCol < Columns()->Count()) {
            const String& hint = Columns()->ColumnAt(type.DataCol)->Title()->Hint();
            if (!hint.empty()) info->HintStr = hint.substr(0, hint.find('|'));
        }
        return;
    }
    const int titleBottom = RowHeights(0) + GridLineWidth();
    if (info->CursorPos.Y >= titleBottom)
        info->CursorRect = TRect{0, titleBottom, ClientWidth(), ClientHeight()};
}

bool TCustomDBGridEh::TipCellAt(int x, int y, TTipCellEh& tip) {
    tip = TTipCellEh{};
    tip.Cell = MouseCoord(x, y);
    TCellTypeEh type;
    if (!HandleAllocated() || tip.Cell.X < 0 || tip.Cell.Y < 0 || !TryGetCellType(tip.Cell.X, tip.Cell.Y, type) ||
        type.CellKind != ckDataColEh || type.DataCol < 0 || type.DataCol >= Columns()->Count())
        return false;
    TColumnEh* column = Columns()->ColumnAt(type.DataCol);
    TGridDataLinkEh* link = DataLink();
    switch (type.RowKind) {
    case rkTitleEh:
        if (!column->Title()->ToolTips() || !IsTitleLeafPoint(tip.Cell.X, y)) return false;
        if (THeadTreeNode* leaf = LeafOf(type.DataCol))
            tip.Text = leaf->Text;
        else
            tip.Text = column->Title()->Caption();
        tip.Font = column->Title()->Font();
        tip.OwnHint = !column->Title()->Hint().empty();
        return true;
    case rkDataEh: {
        if (!column->ToolTips() || !link->Active() || type.DataRow >= link->RecordCount()) return false;
        TActiveRecordScopeEh row(link, type.DataRow);
        TStrings* picks = column->HasPickList() ? column->PickList() : nullptr;
        const TColumnEhValueType kind = column->GetColumnType();
        if (kind == ctKeyImageList || kind == ctCheckboxes) {
            // What the image or the check box stands for: its entry of the pick list.
            int index = -1;
            if (kind == ctKeyImageList) {
                TField* field = column->Field();
                if (field && column->HasKeyList()) {
                    try {
                        index = column->KeyList()->IndexOf(field->Text());
                    } catch (const Exception&) {
                    }
                }
            } else {
                index = static_cast<int>(column->CheckboxState());
            }
            if (picks && index >= 0 && index < picks->Count()) tip.Text = picks->Strings(index);
        } else {
            tip.Text = column->DisplayText();
        }
        tip.Font = column->Font();
        return true;
    }
    case rkFooterEh: {
        const int footerIndex = type.DataRow - 1;
        TColumnFooterEh* footer = column->FooterForRow(footerIndex);
        if (!footer || !footer->ToolTips()) return false;
        tip.Text = GetFooterValueText(footerIndex, column);
        tip.Font = footer->Font();
        return true;
    }
    default: return false;
    }
}

void TCustomDBGridEh::CMHintShowPause(TMessage& m) {
    // lParam: the pause in milliseconds, the application's when it comes; over a cell that shows
    // tips the tip comes at once.
    auto* pause = reinterpret_cast<int*>(m.LParam);
    if (!pause || !HandleAllocated()) return;
    POINT mouse{};
    GetCursorPos(&mouse);
    const TPoint at = ScreenToClient(TPoint{mouse.x, mouse.y});
    TTipCellEh tip;
    if (TipCellAt(at.X, at.Y, tip) && !tip.OwnHint) *pause = 0;
}

// Over a title, data or footer cell whose tool tips are on and whose text does not fit, the whole
// text shows in a tip laid exactly over the cell's text, in the cell's font.
void TCustomDBGridEh::UpdateCellHint(int x, int y) {
    TTipCellEh tip;
    bool wanted = GetKeyState(VK_CONTROL) >= 0 && !MouseCapture() && TipCellAt(x, y, tip) && !tip.Text.empty();
    if (wanted) {
        const TGridCoord cell = tip.Cell;
        const TRect r = CellRect(cell.X, cell.Y);
        TBitmap measure;
        measure.SetSize(1, 1);
        measure.Canvas()->Font()->Assign(const_cast<TCustomFont*>(tip.Font));
        int needWidth = 0, needHeight = 0;
        wanted = TextNeedsHint(measure.Canvas(), r, 2, 2, tip.Text, false, DT_SINGLELINE, needWidth, needHeight);
        if (wanted) {
            if (cell == hintCell_ && cellHint_ && cellHint_->Showing() && cellHint_->Caption() == tip.Text) return;
            if (!cellHint_) cellHint_ = std::make_unique<TToolTipsWindow>();
            cellHint_->SetCellFont(tip.Font);
            const TRect box = cellHint_->CalcHintRect(tip.Text);
            // The tip's text lands where the cell's text starts.
            const TPoint origin = ClientToScreen(Point(r.Left + 2 - THintWindow::kMargin - 1, r.Top));
            const TRect screen{origin.X, origin.Y, origin.X + std::max(box.Width(), r.Width()),
                               origin.Y + std::max(box.Height(), r.Height())};
            cellHint_->ActivateHint(screen, tip.Text);
            hintCell_ = cell;
            return;
        }
    }
    HideCellHint();
}

// The data grid unit: the grid control on the platform grid, its style, scroll-bar settings, the
// cell text and image drawing routines, and the grid library's start-up with its program-wide
// objects. Its members live by concern: the object, its properties and hooks in DBGridEh.cpp;
// layout in DBGridEhLayout.cpp; painting in DBGridEhPaint.cpp; messages, focus, scrolling, selection
// and edit actions in DBGridEhInput.cpp; keys in DBGridEhKeys.cpp; the mouse in DBGridEhMouse.cpp;
// width fitting in DBGridEhWidthFit.cpp; cell tips in DBGridEhTips.cpp; the incremental search in
// DBGridEhSearch.cpp; record moving in DBGridEhRecordMoving.cpp; the filter row in
// DBGridEhFilterRow.cpp. The image list, the drawing routines, the style, the settings objects, the
// start-up and the registration have a file each (DBGridEhImages, DBGridEhDrawing, DBGridEhStyle,
// DBGridEhSettings, DBGridEhStartup, DBGridEhRegistration). The cell editor and the filter row's
// editor are declared in DBGridEhInplaceEdit.h and DBGridEhFilterEdit.h, included here.
//
// The image lists, drawing routines and tip window are declared in DBGridEhDrawing.h, the style in
// DBGridEhStyle.h, the scroll-bar and filter-row settings and the event types in DBGridEhSettings.h;
// all are included here.
//
// Classes in this file:
//   TCustomDBGridEh          the grid: a TCustomGrid that owns its TDBGridEhCore and answers its
//                            hooks (IDBGridEhHost)
//   TDBGridEh                the grid placed on forms (properties registered for descriptions)
//
// Not yet (slots that do nothing or little): tree data sets (no data set has one), font scaling,
// keyboard layouts chosen by IME name (the name is kept and handed on, not looked up), the cell
// editor's own rectangle for single-line text (margins instead: a single-line edit keeps its
// rectangle).
// By design: no themed look, because the program draws classically without visual styles, as the
// skin engine expects (the buffered paint path is reached only by a descendant that asks for it); no
// right-to-left painting, because no window of the program reads right to left.
#pragma once

#include "Controls.h"
#include "DBGridEhCore.h"
#include "DBGridEhDrawing.h"
#include "DBGridEhFilterEdit.h"
#include "DBGridEhImpExp.h"
#include "DBGridEhInplaceEdit.h"
#include "DBGridEhLayoutCore.h"
#include "DBGridEhSettings.h"
#include "DBGridEhStyle.h"
#include "Grids.h"
#include "HintWindow.h"
#include "ImgList.h"
#include "StdActns.h"
#include "StdCtrls.h"
#include "DBCtrlsEhControls.h"
#include "ToolCtrlsEhControls.h"

#include <commctrl.h>

#include <memory>
#include <vector>

#ifndef VESTREL_EOUTOFRESOURCES_DEFINED
#define VESTREL_EOUTOFRESOURCES_DEFINED
VESTREL_EXCEPTION(EOutOfResources, Exception);
#endif

class TCustomDBGridEh;

// ---- The grid -------------------------------------------------------------------------------------

class TCustomDBGridEh : public TCustomGrid, private IDBGridEhHost, public TActionTarget, public IInplaceEditHolderEh {
    VESTREL_CLASS(TCustomDBGridEh, TCustomGrid)
public:
    explicit TCustomDBGridEh(TComponent* owner);
    ~TCustomDBGridEh() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // The Windows-free model: columns, data link, selected rows, options, layout locks.
    TDBGridEhCore* Core() const { return core_.get(); }

    // ---- The core's properties and operations, as the grid's ----
    TDBGridColumnsEh* Columns() const { return core_->Columns(); }
    TColumnDefValuesEh* ColumnDefValues() const { return core_->ColumnDefValues(); }
    TColumnsEhList* SortMarkedColumnList() const { return core_->SortMarkedColumnList(); }
    TGridDataLinkEh* DataLink() const { return core_->DataLink(); }
    TBookmarkListEh* SelectedRowBookmarks() const { return core_->SelectedRowBookmarks(); }
    TDataSource* DataSource() const { return core_->DataSource(); }
    void SetDataSource(TDataSource* value) { core_->SetDataSource(value); }
    TDBGridOptions Options() const { return core_->Options(); }
    void SetOptions(TDBGridOptions value) { core_->SetOptions(value); }
    TDBGridEhOptions OptionsEh() const { return core_->OptionsEh(); }
    void SetOptionsEh(TDBGridEhOptions value) { core_->SetOptionsEh(value); }
    bool ReadOnly() const { return core_->ReadOnly(); }
    void SetReadOnly(bool value);
    bool DrawMemoText() const { return core_->DrawMemoText(); }
    void SetDrawMemoText(bool value) { core_->SetDrawMemoText(value); }
    bool AutoFitColWidths() const { return core_->AutoFitColWidths(); }
    void SetAutoFitColWidths(bool value) { core_->SetAutoFitColWidths(value); }
    bool UseMultiTitle() const { return core_->UseMultiTitle(); }
    void SetUseMultiTitle(bool value) { core_->SetUseMultiTitle(value); }
    bool Flat() const { return core_->Flat(); }
    void SetFlat(bool value);
    int FooterRowCount() const { return core_->FooterRowCount(); }
    void SetFooterRowCount(int value) { core_->SetFooterRowCount(value); }
    TColor FooterColor() const { return core_->FooterColor(); }
    void SetFooterColor(TColor value);
    TCustomFont* TitleFont() const { return core_->TitleFont(); }
    TCustomFont* FooterFont() const { return core_->FooterFont(); }
    TDBGridEhSumList* SumList() const { return core_->SumList(); }
    String GetFooterValueText(int footerIndex, TColumnEh* column) { return core_->GetFooterValueText(footerIndex, column); }
    void BeginLayout() { core_->BeginLayout(); }
    void EndLayout() { core_->EndLayout(); }
    bool TryBeginLayout() { return core_->TryBeginLayout(); }
    int LayoutLock() const { return core_->LayoutLock(); }
    void RelayoutColumns() { core_->RelayoutColumns(); }
    void DefaultApplySorting() { core_->DefaultApplySorting(); }
    void DefaultApplyFilter() { core_->DefaultApplyFilter(); }
    // Applies the column filters: OnApplyFilter when assigned, else the data service. The editor's
    // text is stored first; afterwards (also after an error) the left column, the editor, the sums
    // and the painting follow.
    void ApplyFilter();

    // ---- The filter row ----
    // Puts the filter editor over data column `dataCol`'s filter cell (a column with a visible
    // filter, while the row is shown).
    void StartFilterEditing(int dataCol);
    void StopFilterEditing();
    // Keeps the editor over its cell (or ends filter editing when the cell went).
    void UpdateFilterEditor(bool reposition);
    bool FilterEditing() const { return filterEditing_; }
    // The data column whose filter is edited (-1: none).
    int FilterCol() const { return filterCol_; }
    TInplaceFilterEditEh* FilterEditor() const { return filterEdit_; }
    // The text a filter cell shows: the column filter's expression text.
    String FilterCellText(int dataCol) const;
    // The filter row's colour: FixedColor lightened by 8.
    TColor FilterRowColor() const;
    // The editor's keys (see the filter row's table) and Enter, which applies.
    void InplaceEditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) override;
    void FilterEditKeyPress(TObject* Sender, wchar_t& Key);
    // The editor's list: filled on request with the column's values and the fixed items; a chosen
    // fixed item does its work in place of the normal acceptance; an accepted choice may apply.
    void FilterEditDropDown(TObject* Sender);
    void FilterEditListChoice(TObject* Sender, bool& Accept);
    void FilterEditCloseUp(TObject* Sender, bool Accept);

    // ---- Hosting the filter editor in place ----
    bool InplaceEditCanModify(TObject* Sender) override;
    bool InplaceEditWantsTab(TObject* Sender) override;
    bool InplaceEditMouseDownInfo(TPoint& screenPos, LONG& messageTime) override;

    // ---- Properties ----
    TDBGridEhAllowedOperations AllowedOperations() const { return allowedOperations_; }
    void SetAllowedOperations(TDBGridEhAllowedOperations value) { allowedOperations_ = value; }
    TDBGridEhAllowedSelections AllowedSelections() const { return allowedSelections_; }
    void SetAllowedSelections(TDBGridEhAllowedSelections value);
    // The grid's own default drawing of cell contents (the platform grid's filling stays off).
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool value) { defaultDrawing_ = value; }
    TDBGridEhEditActions EditActions() const { return editActions_; }
    void SetEditActions(TDBGridEhEditActions value) { editActions_ = value; }
    // Data-set actions go to the data link first. Then the standard edit actions (cut, copy, paste,
    // select all, delete) while the grid has the focus: executing runs what the keys run; updating
    // enables the action when that is possible now.
    bool ExecuteAction(TBasicAction* action) override;
    bool UpdateAction(TBasicAction* action) override;
    // The grid's Color until written.
    TColor EvenRowColor() const { return evenRowColorSet_ ? evenRowColor_ : Color(); }
    void SetEvenRowColor(TColor value);
    bool EvenRowColorStored() const { return evenRowColorSet_; }
    TColor OddRowColor() const { return oddRowColorSet_ ? oddRowColor_ : Color(); }
    void SetOddRowColor(TColor value);
    bool OddRowColorStored() const { return oddRowColorSet_; }
    int FrozenCols() const { return frozenCols_; }
    void SetFrozenCols(int value);
    int MinAutoFitWidth() const { return minAutoFitWidth_; }
    void SetMinAutoFitWidth(int value);
    int RowHeight() const { return rowHeight_; }
    void SetRowHeight(int value);
    int RowLines() const { return rowLines_; }
    void SetRowLines(int value);
    bool RowSizingAllowed() const { return rowSizingAllowed_; }
    void SetRowSizingAllowed(bool value);
    bool SortLocal() const { return sortLocal_; }
    void SetSortLocal(bool value) { sortLocal_ = value; }
    TSTDBGridEhFilter* STFilter() const { return stFilter_.get(); }
    void SetSTFilter(TSTDBGridEhFilter* value) { stFilter_->Assign(value); }
    int TitleHeight() const { return titleHeight_; }
    void SetTitleHeight(int value);
    TCustomImageList* TitleImages() const { return titleImages_; }
    void SetTitleImages(TCustomImageList* value);
    int TitleLines() const { return titleLines_; }
    void SetTitleLines(int value);
    int VTitleMargin() const { return vTitleMargin_; }
    void SetVTitleMargin(int value);
    // The IME the grid asks for while it has the focus; a column entered brings its own (which
    // follows these until set). Saved when the window is made.
    TImeMode ImeMode() const { return imeMode_; }
    void SetImeMode(TImeMode value) { imeMode_ = value; }
    TImeName ImeName() const { return imeName_; }
    void SetImeName(const TImeName& value) { imeName_ = value; }
    // The IME mode and name applied now (the entered column's).
    TImeMode AppliedImeMode() const { return appliedImeMode_; }
    const TImeName& AppliedImeName() const { return appliedImeName_; }
    // The one-pixel border a Flat grid paints itself: 1 with Ctl3D and a single border, else 0.
    int NonClientBorder() const;
    TDBGridEhStyle* Style() const { return style_; }
    // Another style, or nullptr for the default one; the grid relayouts.
    void SetStyle(TDBGridEhStyle* value);
    TDBGridEhScrollBar* HorzScrollBar() const { return horzScrollBar_.get(); }
    TVertDBGridEhScrollBar* VertScrollBar() const { return vertScrollBar_.get(); }
    TColCellParamsEh* CellParams() const { return cellParams_.get(); }
    int EditButtonWidth() const { return editButtonWidth_; }
    int EditButtonHeight() const { return editButtonHeight_; }
    int TitleTextMargin() const { return titleTextMargin_; }
    THeadTreeNode* HeadTreeRoot() const { return headTree_.get(); }
    // The head tree's leaf of a column (nullptr without multi-titles).
    THeadTreeNode* LeafOf(int dataCol) const;

    // ---- Coordinates ----
    int IndicatorOffset() const override { return indicatorOffset_; }
    int TitleOffset() const override { return titleOffset_; }
    int DataColToGridCol(int dataCol) const { return dataCol + indicatorOffset_; }
    int GridColToDataCol(int gridCol) const { return gridCol - indicatorOffset_; }
    // The kind of a grid cell; raises "Algorithm error in TCustomDBGridEh.GetCellType" for a row
    // that the grid's counts do not explain.
    TCellTypeEh GetCellType(int aCol, int aRow);
    bool TryGetCellType(int aCol, int aRow, TCellTypeEh& type);
    // Data rows fully shown (the footer rows and the filler not counted), at least 1.
    int VisibleDataRowCount();
    // The grid row of buffer record `dataRow`.
    int DataRowToGridRow(int dataRow) const { return dataRow + titleOffset_; }
    int GridRowToDataRow(int gridRow) const { return gridRow - titleOffset_; }
    // The field of the current column (nullptr without one).
    TField* SelectedField() const;
    // The current column as a data column index (-1 without columns).
    int SelectedIndex() const;
    void SetSelectedIndex(int value);

    // ---- Layout ----
    // Posts the deferred layout (WM_USER+100, at most one queued) and lets go of one layout and
    // one update lock when held.
    void DeferLayout();
    bool LayoutInProgress() const { return layoutInProgress_; }

    // ---- Selection ----
    // What the user selected (rows, rectangle, columns, all): the interface of copy and export code.
    TDBGridEhSelection* Selection() const { return core_->Selection(); }
    TDBGridEhSelectionType SelectionType() const;
    // What an export walks besides the core: this grid's cell and footer handlers.
    TDBGridEhExportHooks ExportHooks();
    // Clears the selected rows (with dgMultiSelect and dghClearSelection) and the rest of the
    // selection (with dghClearSelection).
    void ClearGridSelection();
    void SelectAllRows();
    // Whether the edit action `kind` can run now (as the keys test it), and running it.
    bool CanRunEditAction(TDBGridEhEditAction kind);
    void RunEditAction(TDBGridEhEditAction kind);
    void SelectionChanged() override;
    void RefreshEditor() override;
    void ShowEditorIfAlwaysShown() override;

    // ---- Moving ----
    // Fits the widths of `column` (and of the other selected columns when the selection is columns
    // or all) to their titles, cells and footers.
    void OptimizeColWidth(TColumnEh* column);
    void OptimizeColWidths(const std::vector<TColumnEh*>& columns);

    // Makes grid column `gridCol` current (Direction: +1/-1 skips columns without width that way).
    void SelectDataColumn(int gridCol, int direction, bool extendRect = false);
    // Moves `distance` records (to the end with `toEnd`), giving passed rows `select` with multi-select.
    void MoveRowsSelecting(bool select, int distance, bool noRect, bool toEnd);

    // ---- Incremental search ----
    // Adds `text` to the search text and finds the first record whose current cell begins with it
    // (`direction` 0: from the first record, 1: the next match, 2: the prior one); `timeout` in ms
    // ends the search (-1: never).
    void StartIncSearch(const String& text, int timeout, int direction);
    void StopIncSearch();
    bool IncSearchActive() const { return incSearchActive_; }
    const String& IncSearchText() const { return incSearchText_; }
    // Ctrl+': the current column's value of the record above, written into the current record.
    void CopyFromPriorRecord();
    // 0 none, 1 selecting rows, 2 selecting columns, 3 selecting a rectangle, 6 sizing a frozen
    // column, 7 dragging records.
    int MouseState() const { return mouseState_; }
    // The tip over a cell whose text does not fit (nullptr until one was needed).
    THintWindow* CellHint() const { return cellHint_.get(); }
    // The timer of the incremental search's time-out, and of selecting and dragging by mouse.
    static constexpr UINT_PTR kAutoScrollTimer = 1;
    static constexpr UINT_PTR kIncSearchTimer = 2;

    bool EditorShown() const override;
    // The width of `sortIndex`'s digits in the sort-index font.
    int SortIndexDigitsWidth(int sortIndex) const;

    void Notification(TComponent* component, TOperation operation) override;
    void DefineProperties(TFiler* filer) override;
    void Loaded() override;
    void DefaultHandler(TMessage& message) override;

    // Detaches the style without relayout (the style is going).
    void StyleDestroyed() { style_ = nullptr; }

    // ---- Events ----
    TDBGridEhClickEvent OnCellClick;
    TNotifyEvent OnColEnter;
    TNotifyEvent OnColExit;
    TMovedEvent OnColumnMoved;
    TNotifyEvent OnColWidthsChanged;
    TDrawColumnEhCellEvent OnDrawColumnCell;
    TDrawDataCellEvent OnDrawDataCell;
    TNotifyEvent OnEditButtonClick;
    TGetCellEhParamsEvent OnGetCellParams;
    TGetFooterParamsEvent OnGetFooterParams;
    TNotifyEvent OnSelectionChanged;
    TNotifyEvent OnSumListAfterRecalcAll;
    TNotifyEvent OnSumListRecalcAll;
    TDBGridEhClickEvent OnTitleClick;
    TCheckTitleEhBtnEvent OnCheckButton;
    TDrawFooterCellEvent OnDrawFooterCell;
    TGetBtnEhParamsEvent OnGetBtnParams;
    TGridMoveRecordsEventEh OnMoveRecords;
    TTitleEhClickEvent OnTitleBtnClick;
    TNotifyEvent OnApplyFilter;
    TNotifyEvent OnSortMarkingChanged;

    // ---- Operations that answer the data link and the columns (slots, in their order) ----
    virtual bool AcquireFocus();
    // In row select, whether the rows are painted with the focused look (the grid or its editor
    // has the focus).
    virtual bool IsRowSelectFocused();
    virtual bool IsAlwaysShowEditor();
    virtual bool IsCellDrawn3D(const TCellTypeEh& type, TGridDrawState state, int aCol);
    virtual bool IsCellSelected(int aCol, int dataRow);
    virtual int IsFilterRowVisible() const;
    virtual TInplaceFilterEditEh* MakeFilterEditor();
    virtual bool IsFilterEditorAllowed();
    virtual void ApplyFilterEditorText(int dataCol);
    virtual void FillFilterEditorList(int dataCol);
    virtual int HasTitleRow() const;
    virtual void GetFixedCellColors(const TCellTypeEh& type, TColor& background, TColor& fontColor);
    virtual bool GetDataCellSelectionParams(int aCol, int dataRow, TGridDrawState state, TColor& background,
                                            TColor& fontColor);
    virtual bool SelectionIsActive();
    // Whether WM_PAINT paints through a memory bitmap copied to the window at once (with a themed
    // look only, which this grid never has).
    virtual bool UseBufferedPaint();
    void UpdateDataView() override;
    // After a size change: a new layout with AutoFitColWidths, else the row count, the vertical
    // bar and the filter editor follow.
    virtual void UpdateColumnWidthsLayout();
    // The one-pixel sunken border a Flat grid with a single border draws itself (WM_NCPAINT).
    virtual void PaintFlatBorder();
    virtual void DrawTitleFooterFilterCell(int aCol, int aRow, const TRect& rect, TGridDrawState state,
                                           const TCellTypeEh& type);
    void LinkActiveChanged(bool active) override;
    void ScrollData(int distance) override;
    // The band of the client area the records scroll in (between the fixed rows and the footers).
    TRect ScrolledRowsArea();
    virtual void InvalidateSelection();
    virtual void UpdateTabStopsAndColWidths();
    // Shows the cell editor over the current cell (when the cell can be edited now).
    virtual void ShowCellEditor();
    virtual void SyncActiveRecord();
    virtual void UpdateHorzScrollBar();
    virtual void UpdateRowCount();
    virtual void UpdateVertScrollBar();
    // Record moving by mouse (dghRecordMoving): a press on the indicator of a data row starts a
    // drag (only on a selected row without Shift, Ctrl or Alt when rows can be selected); with
    // `queryOnly` it only answers whether it would.
    virtual bool StartRecordDrag(int x, int y, bool queryOnly);
    // Ends the drag; `dropped` (the mouse went up) moves the records to the target.
    virtual void EndRecordDrag(int x, int y, bool dropped);
    virtual bool AllowRecordMoving(int& fromRow, int& toRow, TPoint point);
    // The tree level of the target (-1: the data sets have no tree).
    virtual int CalcRecordMovingTarget();
    // The drag's step on mouse moves and timer ticks: the target follows the mouse, the data scroll
    // by one record beyond the data rows.
    virtual void AutoScrollWhileDragging();
    // Moves the selected rows (or the dragged one when none are selected) to grid row `toRow`'s record.
    virtual bool MoveSelectedRecords(int toRow, bool checkOnly);
    // OnMoveRecords when assigned, else DefaultMoveRecords; whether they were (or could be) moved.
    virtual bool DoMoveRecords(const std::vector<TBookmark>& bookmarks, int toRecNo, int treeLevel, bool checkOnly);
    // The data service's move; the record position is kept unless only checking.
    virtual bool DefaultMoveRecords(const std::vector<TBookmark>& bookmarks, int toRecNo, int treeLevel,
                                    bool checkOnly);
    // The grid row where a record drag started and the accepted target row (-1 without a drag).
    int RecordDragStartRow() const { return mouseState_ == 7 ? dragStartRow_ : -1; }
    int RecordDragTargetRow() const { return mouseState_ == 7 ? dragTargetRow_ : -1; }

    // A notification of an external scroll bar (ExtScrollBar of HorzScrollBar or VertScrollBar):
    // scrolls as the grid's own bar would; `pos` is the bar's thumb position.
    void ExternalScrollBarScroll(TScrollBarKindEh kind, int code, int pos);

    // Whether the find dialog opens modally: when the grid's form runs modally.
    virtual bool GetFindDialogFlag();
    // Opens the find dialog (when its unit set the routine).
    void OpenFindDialog();

protected:
    // ---- Dynamic operations: each raises its event ----
    virtual TDBGridEhScrollBar* CreateScrollBar(TScrollBarKindEh kind);
    virtual void CellClick(TColumnEh* column);
    virtual void CheckTitleButton(int index, bool& enabled);
    virtual void ColEnter();
    virtual void ColExit();
    void SortMarkingChanged() override;
    virtual void TitleBtnClick(int dataCol, TColumnEh* column);
    virtual void DrawColumnCell(const TRect& rect, int dataCol, TColumnEh* column, TGridDrawState state);
    virtual void DrawDataCell(const TRect& rect, TField* field, TGridDrawState state);
    virtual void GetCellParams(TColumnEh* column, TCustomFont* font, TColor& background, TGridDrawState state);
    virtual void GetFooterParams(int dataCol, int row, TColumnEh* column, TFont* font, TColor& background,
                                 TAlignment& alignment, TGridDrawState state, String& text);
    virtual void TitleClick(TColumnEh* column);

    // ---- The platform grid's operations ----
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void Paint() override;
    void DrawCell(int aCol, int aRow, const TRect& aRect, TGridDrawState aState) override;
    void CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                         TGridDrawInfo& info) override;
    TInplaceEdit* CreateEditor() override;
    bool CanEditShow() override;
    bool CanEditModify() override;
    bool CanEditAcceptKey(wchar_t key) override;
    int GetEditLimit() override;
    String GetEditMask(int aCol, int aRow) override;
    String GetEditText(int aCol, int aRow) override;
    void SetEditText(int aCol, int aRow, const String& value) override;
    void ColumnMoved(int fromIndex, int toIndex) override;
    void ColWidthsChanged() override;
    void RowHeightsChanged() override;
    void TopLeftChanged() override;
    void TimedScroll(TGridScrollDirection direction) override;
    void UpdateScrollBar(int bar) override;
    void ModifyScrollBar(int bar, int scrollCode, int pos) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(wchar_t& key) override;
    void KeyUp(WORD& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
    bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
    void DoExit() override;
    void DblClick() override;
    void DoEndDrag(TObject* target, int x, int y) override;
    void CMMouseLeave(TMessage& m) override;
    void CMHintShow(TMessage& m) override;
    void CMFontChanged(TMessage& m) override;
    void CMParentFontChanged(TMessage& m) override;
    void CMParentColorChanged(TMessage& m) override;
    void OptionsChanged(TDBGridOptions oldValue) override;
    void InternalLayout() override;

    // ---- Named message handlers ----
    void WMSize(TMessage& m);
    void WMSetFocus(TMessage& m);
    void WMKillFocus(TMessage& m);
    void WMPaintGrid(TMessage& m);
    void WMNCCalcSize(TMessage& m);
    void WMNCPaint(TMessage& m);
    void WMCommand(TMessage& m);
    void CMHintShowPause(TMessage& m);
    void WMGetDlgCode(TMessage& m);
    void CMWantSpecialKey(TMessage& m);
    void WMCancelMode(TMessage& m);
    void CMSysColorChange(TMessage& m);
    void WMDeferredLayout(TMessage& m);
    void WMTimer(TMessage& m);
    void WMSetCursor(TMessage& m);
    void WMDeferredScrollBar(TMessage& m);

    // The private messages of the deferred layout and of the closed data set's scroll bar.
    static constexpr UINT kDeferredLayoutMessage = WM_USER + 100;
    static constexpr UINT kDeferredScrollBarMessage = WM_USER + 101;
    static constexpr int kIndicatorWidth = 11;

public:
    // What one paint pass knows (painting's own state).
    struct TPaintPass;

private:
    friend class TSTDBGridEhFilter;
    friend class TDBGridInplaceEdit;

    // ---- The core's hooks that only the core calls ----
    TComponent* GridComponent() override { return this; }
    TImeMode GridImeMode() const override { return savedImeMode_; }
    TImeName GridImeName() const override { return savedImeName_; }
    // Asks the window's input context for `mode` (imDontCare leaves it as it is).
    void ApplyIme(TImeMode mode, const TImeName& name);
    // The column entered (or the grid itself without columns) brings its IME.
    void ApplyColumnIme();
    TColor GridColor() const override { return Color(); }
    TCustomFont* GridFont() const override { return Font(); }
    TColor GridFixedColor() const override { return FixedColor(); }
    int GridColCount() const override { return ColCount(); }
    int GridDefaultColWidth() const override { return DefaultColWidth(); }
    int GridColWidth(int gridCol) const override;
    void SetGridColWidth(int gridCol, int width) override;
    bool HasWindow() const override { return HandleAllocated(); }
    TGridFontMetricsEh FontMetrics(const TCustomFont* font) const override;
    void InvalidateGrid() override;
    void InvalidateGridColumn(int gridCol) override;
    void InvalidateGridRow(int gridRow) override;
    void InvalidateGridRect(const TRect& cells) override;
    int GridRowCount() const override { return RowCount(); }
    bool CanEditNow() const override;
    String EditorText() const override;
    void UpdateDataFromEditor() override;
    void DataSourceChanging() override { ClearGridSelection(); }
    void LinkActiveChanging(bool active) override;
    void DataLinkRecordChanged(TField* field) override;
    // The edit text of the current record's field in grid column `aCol`, as GetEditText gives it
    // (but without taking it as the current edit text).
    String FieldEditText(int aCol);
    // An open editor whose field now reads other than the editor's last text shows the field again
    // (true when it did).
    bool RefreshEditorIfFieldChanged();
    void DataLinkEditingChanged() override;
    void FocusField(TField*& field) override;
    void ColumnsUpdated() override;
    void TitleOrFooterFontChanged() override;
    void SumListValuesChanged() override;
    void OptimizeColumnWidth(TColumnEh* column) override;
    bool GridAllowsAppend() const override { return allowedOperations_.Contains(alopAppendEh); }
    int GridCurrentColumn() const override { return SelectedIndex(); }
    void SetGridCurrentColumn(int index) override { SetSelectedIndex(index); }
    void FillExportHooks(TDBGridEhExportHooks& hooks) override;
    void FillImportHooks(TDBGridEhImportHooks& hooks) override;
    TDataSet* DataSet() const { return core_->DataSet(); }
    bool IsGridLoading() const { return core_->IsGridLoading(); }
    bool IsGridDesigning() const { return core_->IsGridDesigning(); }

    void SumListRecalcAll(TObject* sender);
    void SumListAfterRecalcAll(TObject* sender);
    void TitleImagesChanged(TObject* sender);
    // Layout pieces.
    void ApplyPlatformOptions();
    void CalcTitleHeight();
    // Pieces of InternalLayout.
    void LayoutColumnCount(TDBGridOptions options);
    void LayoutRowHeight(TDBGridOptions options);
    int TitleLinesRowHeight(TDBGridOptions options);
    void ApplyVertScrollInfo(const TVertScrollInfoEh& info, TScrollBarVisibleModeEh mode, bool ownShows,
                             TWinControl* external);
    void BuildHeadTree();
    void AutoFitColumns();
    void SetLayoutScrollBars();
    // Painting pieces.
    void DrawIndicatorCell(TPaintPass& pass, int aRow, TRect rect, const TCellTypeEh& type);
    void DrawTitleCell(TPaintPass& pass, int aCol, int aRow, TRect rect, TGridDrawState state, const TCellTypeEh& type);
    void DrawGroupCells(TPaintPass& pass, int aCol, const TRect& cellRect);
    void DrawFilterCell(TPaintPass& pass, int aCol, TRect rect, const TCellTypeEh& type);
    void DrawFooterCell(TPaintPass& pass, int aCol, int aRow, TRect rect, TGridDrawState state,
                        const TCellTypeEh& type);
    void DrawDataCellContents(TPaintPass& pass, int aCol, int aRow, TRect rect, TGridDrawState state,
                              const TCellTypeEh& type);
    struct TDataCellLook;
    TDataCellLook DataCellLook(TColumnEh* column, int aCol, int aRow, TGridDrawState state, int dataRow);
    void DrawDataCellValue(TCanvas* canvas, TColumnEh* column, const TRect& textRect, const TDataCellLook& look);
    void DrawIncSearchPrefix(TCanvas* canvas, const TRect& textRect, const String& text);
    void DrawCellEditButtons(TCanvas* canvas, TColumnEh* column, const TRect& inner, int left, TColor background);
    void DrawEdgeFrame(TCanvas* canvas, const TRect& rect, bool pressed);
    // A face in `face` framed as DrawEdgeFrame frames it (not pressed), in fewer fills.
    void FillEdgeFramedFace(TCanvas* canvas, const TRect& rect, TColor face);
    void PaintGridLines(const TGridDrawInfo& info, const TRect& area, int firstCol, int firstRow, TColor vertColor,
                        TColor horzColor, bool vertLines, bool horzLines);
    TRect GroupRect(THeadTreeNode* node, const TRect& cellRect, int aCol);
    bool IsColumnHeadSelected(int dataCol);
    // Record moving pieces.
    int DragTargetRowAt(int y, int& scroll);
    void ShowDragLine();
    void HideDragLine();
    void InvertDragLine();
    // Inverts `band` of the client area through a 50% dot pattern (drawn twice it is gone).
    void InvertDottedBand(const TRect& band);
    // Frozen-column sizing (mouse state 6): the spot in the title rows on a frozen column's right
    // border (or on the right client edge when the columns exactly fill the client width) gives the
    // grid column and its border; the dotted line shown while sizing without tracing.
    bool FrozenSizingSpot(int x, int y, int& col, int& border);
    // A mouse state lives only while the grid holds the mouse. One whose capture went elsewhere
    // without a cancel mode (another window took it, or a modal loop ate the release) ends as cancel
    // mode ends it; true when it did.
    bool EndMouseStateWithoutCapture();
    void MoveFrozenSizingLine(int x);
    void TraceColSizing(int x);
    // A mouse press: where, how, and the cell under it (Known: the cell has a type).
    struct TMousePress {
        TMouseButton Button;
        TShiftState Shift;
        TPoint At;
        bool DoubleClick;
        TDBGridOptions Options;
        TGridCoord Cell;
        TCellTypeEh Type{};
        bool Known = false;
    };
    // A press on a data row: where the grid was before it, and how the record moves.
    struct TRecordPress {
        int OldCol = 0;
        int OldDataRow = 0;
        TBookmark OldBookmark;
        bool OnDataCol = false;
        bool ShiftExtend = false;  // Shift in a multi-select grid
        bool MoveNow = true;       // the record moves to the pressed row at once
    };
    // The steps of MouseDown; those given the guard stop when the grid went away.
    void BeginMousePress(TMouseButton button, int x, int y);
    bool PressSizesFrozenColumn(int x, int y);
    bool PressSizesColumn(TShiftState shift, int x, int y, const TBusyGuard& guard);
    bool PressEditsFilter(const TMousePress& press, const TBusyGuard& guard);
    void StartColumnSelecting(int dataCol, TShiftState shift);
    bool PressTitle(const TMousePress& press, const TBusyGuard& guard);
    bool PressOnIndicatorTitle(const TMousePress& press);
    void SelectAllOrNothingByIndicator();
    // A select-all about to be toggled row by row becomes the list of every row's bookmark, so that
    // the rows not toggled stay selected as they are shown.
    void SelectAllAsRows();
    // The rows shown between a Shift extension's anchor and the current record take the extension's
    // state (the walk from the old row alone misses them after a reorder or a move by the wheel).
    void SelectAnchorRange();
    bool PressDragsRecord(const TMousePress& press, const TBusyGuard& guard);
    bool PressDataRow(const TMousePress& press, const TBusyGuard& guard);
    void SelectByPress(const TMousePress& press, const TRecordPress& record);
    void StartRectSelecting(const TMousePress& press, const TRecordPress& record);
    void SelectRowsByPress(const TMousePress& press, const TRecordPress& record);
    void PressDataCell(const TMousePress& press, const TRecordPress& record, const TBusyGuard& guard);
    // The steps of MouseUp.
    void EndFrozenSizing(TMouseButton button, TShiftState shift, int x, int y, const TBusyGuard& guard);
    void EndTraceSizing(TMouseButton button, TShiftState shift, int x, int y, const TBusyGuard& guard);
    void ClickArmedSelection(TShiftState shift);
    bool ReleaseTitle(TMouseButton button, TShiftState shift, int x, int y, const TBusyGuard& guard);
    TMouseButton ReleaseRightButton(TMouseButton button);
    void ClickReleasedCell(TShiftState shift, int x, int y, int checkCol, int checkRow, const TBusyGuard& guard);
    // Input pieces.
    void SetPressedTitle(int aCol, bool shownDown);
    bool IsTitleLeafPoint(int aCol, int y);
    int ActiveRecNo();
    // The keys KeyDown handles, with Ctrl and without.
    void CtrlKeyDown(WORD key, bool extend);
    void PlainKeyDown(WORD key, TShiftState shift, bool extend);
    void EscapeKeyDown();
    void UpKeyDown(bool extend);
    void DownKeyDown(bool extend);
    // Down's record rule: on to the next record (by key: with Down's selection work), or past the
    // last one an appended record in an editable grid; an untouched new record gets no second one.
    void NextRecordOrAppend(bool byKey, bool extend);
    void InsertKeyDown();
    // Moves `distance` records, or extends the row selection by them.
    void MoveByKey(int distance, bool extend);
    void MoveToEdgeByKey(bool toEnd, bool extend);
    void TabToNextColumn(bool forward);
    void DeleteRecordsByKey();
    // The shortcut and incremental-search keys; true when the key was taken.
    bool SearchKeyDown(WORD& key, TShiftState shift);
    // Whether a typed character goes to the incremental search.
    bool TypingSearches();
    void SearchTypedText(const String& text);
    // One UTF-16 unit of a typed character: a pair of surrogates searches as one character.
    void SearchTypedUnit(wchar_t unit);
    // Extends the rectangle selection to the current cell (anchored at it when there is none).
    void ExtendRectToCurrent(bool anchorOnly);
    bool RectSelectionApplies() const;
    void ClearFieldByKey();
    void ToggleCheckCell(TColumnEh* column, bool back);
    // Mouse selection: the auto-scroll step and the timer.
    void AutoScrollMouseSelection();
    void StartAutoScroll(UINT interval);
    void StopAutoScroll();
    void FollowMouseSelecting(TShiftState shift, int x, int y);
    void DataRowsExtent(int& top, int& bottom, int& left, int& right);
    void ForwardEditButtonClick(int x, int y);
    void MoveToScalePosition(int pos);
    // Tool tips over cells whose text does not fit. A tip cell: a title, data or footer cell whose
    // tool tips are on, with the text and font a tip shows (OwnHint: a title with its own Hint).
    struct TTipCellEh {
        TGridCoord Cell{-1, -1};
        String Text;
        const TCustomFont* Font = nullptr;
        bool OwnHint = false;
    };
    bool TipCellAt(int x, int y, TTipCellEh& tip);
    void UpdateCellHint(int x, int y);
    void HideCellHint();
    bool IsColumnSelectSpot(int x, int y);
    bool IsRowSelectSpot(int x, int y);
    // Filter row pieces.
    bool FilterCellEditable(int dataCol);
    void HideFilterEditor();
    // Sends a mouse press at grid point `at` to the part of the editor under it, or posts a
    // character (at nullptr) to its edit.
    void ForwardToFilterEditor(UINT msg, WPARAM wParam, LPARAM lParam, const TPoint* at);
    void MoveToFilterCell(int direction, bool fromEdge);
    void RunFilterItem(TInplaceFilterEditEh::TItemCode code);

    std::unique_ptr<TDBGridEhCore> core_;
    TDBGridEhStyle* style_ = nullptr;
    std::unique_ptr<TDBGridEhScrollBar> horzScrollBar_;
    std::unique_ptr<TVertDBGridEhScrollBar> vertScrollBar_;
    std::unique_ptr<TColCellParamsEh> cellParams_;
    std::unique_ptr<TSTDBGridEhFilter> stFilter_;
    std::unique_ptr<THeadTreeNode> headTree_;
    std::vector<THeadTreeNode*> leaves_;
    std::unique_ptr<TChangeLink> titleImagesLink_;
    TCustomImageList* titleImages_ = nullptr;
    TDBGridEhAllowedOperations allowedOperations_ = kAllAllowedOperations;
    TDBGridEhAllowedSelections allowedSelections_ = kAllAllowedSelections;
    TDBGridEhEditActions editActions_;
    TColor evenRowColor_ = clWindow;
    TColor oddRowColor_ = clWindow;
    int editButtonWidth_ = 0;
    int editButtonHeight_ = 0;
    int frozenCols_ = 0;
    int minAutoFitWidth_ = 0;
    int rowHeight_ = 0;
    int rowLines_ = 0;
    int titleHeight_ = 0;
    int titleLines_ = 0;
    int vTitleMargin_ = 10;
    int titleTextMargin_ = 4;
    int titleRowHeight_ = 0;
    int indicatorOffset_ = 1;
    int titleOffset_ = 1;
    int shapeTitleRows_ = 1;
    int shapeFilterRows_ = 0;
    int shapeFooterRows_ = 0;
    TPaintPass* pass_ = nullptr;
    TInplaceFilterEditEh* filterEdit_ = nullptr;
    std::unique_ptr<TDatasetFieldValueListEh> filterValues_;
    int filterCol_ = -1;
    bool filterEditing_ = false;
    bool hidingFilterEditor_ = false;  // the focus goes back to the grid on purpose
    TPoint lastPressPos_;             // the last left-button press (screen) and its message time
    LONG lastPressTime_ = 0;
    bool pressed_ = false;
    int pressedTitleCol_ = -1;
    int mouseState_ = 0;
    TPoint mouseDownPoint_;
    TBookmark selectionAnchor_;
    std::uint64_t anchorOrder_ = 0;  // the data set's order when the anchor was set or its range filled
    int dragStartRow_ = -1;
    int dragTargetRow_ = -1;
    int dragLineY_ = -1;  // where the target line is drawn (-1: not drawn)
    int frozenSizingCol_ = -1;    // the grid column sized in mouse state 6
    int frozenSizingLeft_ = 0;    // its left edge
    int frozenSizingLineX_ = -1;  // where its dotted line is drawn (-1: not drawn)
    int dragStartRecNo_ = 0;
    int traceSizingCol_ = -1;  // the grid column sized live (dghTraceColSizing), -1: none
    int traceSizingOfs_ = 0;   // mouse - border at the press
    int traceSizingLeft_ = 0;  // the column's left edge
    TBookmark dragStartBookmark_;
    String incSearchText_;
    int incSearchTimeout_ = -1;
    bool incSearchActive_ = false;
    bool incSearchMoving_ = false;
    char16_t incSearchHighSurrogate_ = 0;  // the first half of a typed character outside the basic plane
    bool autoScrollOn_ = false;
    bool rightCaptured_ = false;
    bool cellDragSelect_ = false;  // the current column follows the mouse
    bool rightMovesColumns_ = false;
    bool dragSelectionAllowed_ = false;  // a press may arm a drag of the selection
    bool selectionDragArmed_ = false;    // a press on the selection waits for the mouse to move
    bool widthOptimised_ = false;
    int trackedPosition_ = -1;
    std::unique_ptr<TToolTipsWindow> cellHint_;
    TGridCoord hintCell_{-1, -1};
    TPoint lastMousePoint_;
    TPoint dblClickPoint_;
    int checkClickCol_ = -1;
    int checkClickRow_ = -1;
    String editText_;
    Variant editValue_ = Null();  // a lookup column's key for the editor's text
    bool defaultDrawing_ = true;
    bool evenRowColorSet_ = false;
    bool oddRowColorSet_ = false;
    bool rowSizingAllowed_ = false;
    bool sortLocal_ = false;
    bool layoutInProgress_ = false;
    bool batchingRowHeights_ = false;    // UpdateRowCount sets the rows' heights; one notice follows
    bool deferredLayoutQueued_ = false;  // a deferred layout message may be in the queue
    bool multiLineFits_ = false;
    bool sharedBitmapHeld_ = false;
    bool titleShownDown_ = false;
    bool titlePressPending_ = false;
    bool atLeftEdge_ = true;
    bool skipThumbPosition_ = false;
    bool lastSelectionActive_ = false;
    bool inUpdateDataView_ = false;
    bool inColExit_ = false;
    bool changingOwnFonts_ = false;
    bool extending_ = false;        // a Shift-selection runs from selectionAnchor_
    bool selectSet_ = true;         // what the rows passed while extending get
    bool toggleSelection_ = false;  // Ctrl held, or dghClearSelection off
    bool titleButtonPressed_ = false;
    bool updatingVertScrollBar_ = false;
    bool vertInfoApplied_ = false;
    bool lastOwnShows_ = false;
    bool applyClosedScrollBar_ = false;  // the deferred update for a closed data set is running
    TVertScrollInfoEh lastVertInfo_;
    TImeMode imeMode_ = imDontCare;
    TImeName imeName_;
    TImeMode savedImeMode_ = imDontCare;  // the grid's own, saved when the window is made
    TImeName savedImeName_;
    TImeMode appliedImeMode_ = imDontCare;
    TImeName appliedImeName_;
    TScrollBarVisibleModeEh lastVisibleMode_ = sbAutoShowEh;
};

class TDBGridEh : public TCustomDBGridEh {
    VESTREL_CLASS(TDBGridEh, TCustomDBGridEh)
public:
    using TCustomDBGridEh::TCustomDBGridEh;
};

// ---- Program-wide objects of the grid unit ---------------------------------------------------------

// Cursors registered with Screen (when there is one) under these numbers.
constexpr TCursor crDBGridEhColumnSelect = 101;  // "DOWNCUREH"
constexpr TCursor crDBGridEhRowSelect = 102;     // "RIGHTCUREH"
constexpr TCursor crDBGridEhRowSelectRtl = 103;  // "LEFTCUREH"

struct TDBGridEhSettings {
    TShortCut IncSearchShortCut = static_cast<TShortCut>(scCtrl | 'F');
    TShortCut FindDialogShortCut = static_cast<TShortCut>(scCtrl | 'F');
    TShortCut IncSearchNextShortCut = static_cast<TShortCut>(scCtrl | VK_RETURN);
    TShortCut IncSearchPriorShortCut = static_cast<TShortCut>(scCtrl | scShift | VK_RETURN);
    TShortCut CopyFromPriorShortCut = static_cast<TShortCut>(scCtrl | VK_OEM_7);
    unsigned IncSearchDelay = 1500;
    TColor IncSearchBackground = clYellow;
    TColor IncSearchText = clBlack;
};

TDBGridEhStyle* DBGridEhDefaultStyle();
TColCellParamsEh* DBGridEhColCellParams();
TFont* DBGridEhSortIndexFont();
TGridImagesEh* DBGridEhIndicators();
TGridImagesEh* DBGridEhSortMarkers();
HCURSOR DBGridEhCursor(TCursor which);
TDBGridEhSettings& DBGridEhSettings();
// The routine through which the grid opens its find dialog with a text, modally or not (set by the
// find dialog's unit).
using TFindDialogRoutineEh = void (*)(TCustomDBGridEh* grid, const String& text, bool modal);
TFindDialogRoutineEh& DBGridEhFindDialogRoutine();

// The grid unit's start-up and shut-down (only the first and the last call act). The start-up
// raises EOutOfResources "Cannot load cursor resource" or EResNotFound for a missing bitmap.
void DBGridEhInitialization();
void DBGridEhFinalization();
// The whole grid library in unit order (the program's initialisation list calls these).
void GridLibraryInitialization();
void GridLibraryFinalization();

// Registers the grid's classes and properties with the registries (idempotent).
void RegisterDBGridEhClasses();

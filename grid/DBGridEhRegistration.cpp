// The grid library's classes and properties registered for form descriptions.
#include "DBGridEh.h"
#include "DBLookupGridsEh.h"

#include "DBGridEhFindDlgsForm.h"

#include "PropFilerEhForm.h"
#include "TypeRegistry.h"

// ---- Registration ---------------------------------------------------------------------------------

void RegisterDBGridEhClasses() {
    // The flag is set before any registration call, so the function registers everything once, and
    // a repeated or re-entrant call returns at once.
    static bool done = false;
    if (done) return;
    done = true;
    // The controls, sum-list and grid-column registrations run before the grid's own class and
    // properties are registered below.
    RegisterControlsClasses();
    RegisterDBSumListClasses();
    RegisterGridColumnClasses();
    // Only the component class is registered for TDBGridEh; the property table below is registered
    // on TCustomDBGridEh.
    RegisterComponentClass<TDBGridEh>();
    // Colours are written as the class layer's colour names.
    const std::span<const TIdentMapEntry> colors = ColorIdents();
    // Each chained call adds one named property. Int, Bool, Enum and Component entries take a
    // getter and a setter. Object entries take only a getter. Event entries name a handler member.
    // Set entries take a lambda that reads the option set as a 32-bit mask, a lambda that writes a
    // mask back, and the member names. Each .Idents(colors) follows directly after the colour Int
    // it belongs to.
    RegisterProperties<TCustomDBGridEh>()
        .Set("AllowedOperations", [](TCustomDBGridEh& g) { return g.AllowedOperations().Bits(); },
             [](TCustomDBGridEh& g, std::uint32_t bits) {
                 // FromBits rebuilds the typed option set from the same kind of mask that the
                 // getter produced with Bits(), so a value read and then written back is
                 // unchanged.
                 g.SetAllowedOperations(TDBGridEhAllowedOperations::FromBits(bits));
             },
             {"alopInsertEh", "alopUpdateEh", "alopDeleteEh", "alopAppendEh"})
        .Set("AllowedSelections", [](TCustomDBGridEh& g) { return g.AllowedSelections().Bits(); },
             [](TCustomDBGridEh& g, std::uint32_t bits) {
                 // These are the same selection kinds that TDBGridEhSelection keeps as its current
                 // type.
                 g.SetAllowedSelections(TDBGridEhAllowedSelections::FromBits(bits));
             },
             {"gstNon", "gstRecordBookmarks", "gstRectangle", "gstColumns", "gstAll"})
        .Bool("AutoFitColWidths", &TCustomDBGridEh::AutoFitColWidths, &TCustomDBGridEh::SetAutoFitColWidths)
        .Object("ColumnDefValues", &TCustomDBGridEh::ColumnDefValues)
        .Component("DataSource", &TCustomDBGridEh::DataSource, &TCustomDBGridEh::SetDataSource)
        .Bool("DefaultDrawing", &TCustomDBGridEh::DefaultDrawing, &TCustomDBGridEh::SetDefaultDrawing)
        .Bool("DrawMemoText", &TCustomDBGridEh::DrawMemoText, &TCustomDBGridEh::SetDrawMemoText)
        .Set("EditActions", [](TCustomDBGridEh& g) { return g.EditActions().Bits(); },
             [](TCustomDBGridEh& g, std::uint32_t bits) { g.SetEditActions(TDBGridEhEditActions::FromBits(bits)); },
             {"geaCutEh", "geaCopyEh", "geaPasteEh", "geaDeleteEh", "geaSelectAllEh"})
        .Int("EvenRowColor", &TCustomDBGridEh::EvenRowColor, &TCustomDBGridEh::SetEvenRowColor)
        .Idents(colors)
        .Int("FixedColor", &TCustomDBGridEh::FixedColor, &TCustomDBGridEh::SetFixedColor)
        .Idents(colors)
        .Bool("Flat", &TCustomDBGridEh::Flat, &TCustomDBGridEh::SetFlat)
        .Int("FooterColor", &TCustomDBGridEh::FooterColor, &TCustomDBGridEh::SetFooterColor)
        .Idents(colors)
        .Object("FooterFont", &TCustomDBGridEh::FooterFont)
        .Int("FooterRowCount", &TCustomDBGridEh::FooterRowCount, &TCustomDBGridEh::SetFooterRowCount)
        .Int("FrozenCols", &TCustomDBGridEh::FrozenCols, &TCustomDBGridEh::SetFrozenCols)
        .Object("HorzScrollBar", &TCustomDBGridEh::HorzScrollBar)
        .Int("MinAutoFitWidth", &TCustomDBGridEh::MinAutoFitWidth, &TCustomDBGridEh::SetMinAutoFitWidth)
        .Int("OddRowColor", &TCustomDBGridEh::OddRowColor, &TCustomDBGridEh::SetOddRowColor)
        .Idents(colors)
        .Set("Options", [](TCustomDBGridEh& g) { return g.Options().Bits(); },
             [](TCustomDBGridEh& g, std::uint32_t bits) { g.SetOptions(TDBGridOptions::FromBits(bits)); },
             {"dgEditing", "dgAlwaysShowEditor", "dgTitles", "dgIndicator", "dgColumnResize", "dgColLines",
              "dgRowLines", "dgTabs", "dgRowSelect", "dgAlwaysShowSelection", "dgConfirmDelete", "dgCancelOnExit",
              "dgMultiSelect"})
        .Set("OptionsEh", [](TCustomDBGridEh& g) { return g.OptionsEh().Bits(); },
             [](TCustomDBGridEh& g, std::uint32_t bits) { g.SetOptionsEh(TDBGridEhOptions::FromBits(bits)); },
             {"dghFixed3D", "dghFrozen3D", "dghFooter3D", "dghData3D", "dghResizeWholeRightPart",
              "dghHighlightFocus", "dghClearSelection", "dghFitRowHeightToText", "dghAutoSortMarking",
              "dghMultiSortMarking", "dghEnterAsTab", "dghTraceColSizing", "dghIncSearch", "dghPreferIncSearch",
              "dghRowHighlight", "dghDblClickOptimizeColWidth", "dghDialogFind", "dghRecordMoving"})
        .Bool("ReadOnly", &TCustomDBGridEh::ReadOnly, &TCustomDBGridEh::SetReadOnly)
        .Int("RowHeight", &TCustomDBGridEh::RowHeight, &TCustomDBGridEh::SetRowHeight)
        .Int("RowLines", &TCustomDBGridEh::RowLines, &TCustomDBGridEh::SetRowLines)
        .Bool("RowSizingAllowed", &TCustomDBGridEh::RowSizingAllowed, &TCustomDBGridEh::SetRowSizingAllowed)
        .Bool("SortLocal", &TCustomDBGridEh::SortLocal, &TCustomDBGridEh::SetSortLocal)
        .Object("STFilter", &TCustomDBGridEh::STFilter)
        .Object("SumList", &TCustomDBGridEh::SumList)
        .Object("TitleFont", &TCustomDBGridEh::TitleFont)
        .Int("TitleHeight", &TCustomDBGridEh::TitleHeight, &TCustomDBGridEh::SetTitleHeight)
        .Component("TitleImages", &TCustomDBGridEh::TitleImages, &TCustomDBGridEh::SetTitleImages)
        .Int("TitleLines", &TCustomDBGridEh::TitleLines, &TCustomDBGridEh::SetTitleLines)
        .Bool("UseMultiTitle", &TCustomDBGridEh::UseMultiTitle, &TCustomDBGridEh::SetUseMultiTitle)
        .Object("VertScrollBar", &TCustomDBGridEh::VertScrollBar)
        .Int("VTitleMargin", &TCustomDBGridEh::VTitleMargin, &TCustomDBGridEh::SetVTitleMargin)
        .Event("OnApplyFilter", &TCustomDBGridEh::OnApplyFilter)
        .Event("OnCellClick", &TCustomDBGridEh::OnCellClick)
        .Event("OnCheckButton", &TCustomDBGridEh::OnCheckButton)
        .Event("OnColEnter", &TCustomDBGridEh::OnColEnter)
        .Event("OnColExit", &TCustomDBGridEh::OnColExit)
        .Event("OnColumnMoved", &TCustomDBGridEh::OnColumnMoved)
        .Event("OnColWidthsChanged", &TCustomDBGridEh::OnColWidthsChanged)
        .Event("OnDrawColumnCell", &TCustomDBGridEh::OnDrawColumnCell)
        .Event("OnDrawDataCell", &TCustomDBGridEh::OnDrawDataCell)
        .Event("OnDrawFooterCell", &TCustomDBGridEh::OnDrawFooterCell)
        .Event("OnEditButtonClick", &TCustomDBGridEh::OnEditButtonClick)
        .Event("OnGetBtnParams", &TCustomDBGridEh::OnGetBtnParams)
        .Event("OnGetCellParams", &TCustomDBGridEh::OnGetCellParams)
        .Event("OnGetFooterParams", &TCustomDBGridEh::OnGetFooterParams)
        .Event("OnMoveRecords", &TCustomDBGridEh::OnMoveRecords)
        .Event("OnSelectionChanged", &TCustomDBGridEh::OnSelectionChanged)
        .Event("OnSortMarkingChanged", &TCustomDBGridEh::OnSortMarkingChanged)
        .Event("OnSumListAfterRecalcAll", &TCustomDBGridEh::OnSumListAfterRecalcAll)
        .Event("OnSumListRecalcAll", &TCustomDBGridEh::OnSumListRecalcAll)
        .Event("OnTitleBtnClick", &TCustomDBGridEh::OnTitleBtnClick)
        .Event("OnTitleClick", &TCustomDBGridEh::OnTitleClick);
    // The sum list has three flags and three handler members; SumListChanged is registered under
    // that name, without an On prefix.
    RegisterProperties<TDBGridEhSumList>()
        .Bool("Active", &TDBGridEhSumList::Active, &TDBGridEhSumList::SetActive)
        .Bool("ExternalRecalc", &TDBGridEhSumList::ExternalRecalc, &TDBGridEhSumList::SetExternalRecalc)
        .Bool("VirtualRecords", &TDBGridEhSumList::VirtualRecords, &TDBGridEhSumList::SetVirtualRecords)
        .Event("OnAfterRecalcAll", &TDBGridEhSumList::OnAfterRecalcAll)
        .Event("OnRecalcAll", &TDBGridEhSumList::OnRecalcAll)
        .Event("SumListChanged", &TDBGridEhSumList::SumListChanged);
    // The object returned by the grid's STFilter getter is described by these two flags.
    RegisterProperties<TSTDBGridEhFilter>()
        .Bool("Local", &TSTDBGridEhFilter::Local, &TSTDBGridEhFilter::SetLocal)
        .Bool("Visible", &TSTDBGridEhFilter::Visible, &TSTDBGridEhFilter::SetVisible);
    // Tracking and Visible are registered here; TVertDBGridEhScrollBar gets a separate
    // registration that adds only VisibleMode.
    RegisterProperties<TDBGridEhScrollBar>()
        .Bool("Tracking", &TDBGridEhScrollBar::Tracking, &TDBGridEhScrollBar::SetTracking)
        .Bool("Visible", &TDBGridEhScrollBar::Visible, &TDBGridEhScrollBar::SetVisible);
    // The three names are the values offered for VisibleMode.
    RegisterProperties<TVertDBGridEhScrollBar>().Enum(
        "VisibleMode", &TVertDBGridEhScrollBar::VisibleMode, &TVertDBGridEhScrollBar::SetVisibleMode,
        {"sbAlwaysShowEh", "sbNeverShowEh", "sbAutoShowEh"});
}

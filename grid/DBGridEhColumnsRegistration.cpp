// The column family's classes and published properties registered for form descriptions.
#include "DBGridEhColumns.h"

#include "DBGridEhCore.h"
#include "Encoding.h"
#include "FormReader.h"
#include "FormWriter.h"
#include "FormatSettings.h"
#include "TypeRegistry.h"

#include <algorithm>
#include <cmath>

// ---- Registration ---------------------------------------------------------------------------------

namespace {

// Copies the lines in order; a null list gives an empty vector, which is how the KeyList and
// PickList getters report a column that has no such list.
std::vector<String> StringsOf(TStrings* list) {
    std::vector<String> lines;
    if (list)
        for (int i = 0; i < list->Count(); ++i) lines.push_back(list->Get(i));
    return lines;
}

// Replaces the whole content inside one BeginUpdate/EndUpdate pair, so the list goes through one
// update pass instead of one per added line. The list must not be null; only the registration
// setters below call this, each with a local TStringList.
void AssignLines(TStrings* list, const std::vector<String>& lines) {
    list->BeginUpdate();
    list->Clear();
    for (const String& line : lines) list->Add(line);
    list->EndUpdate();
}

}  // namespace

// Runs once per process: the static flag is set before any registration, so later calls return at
// once. Each RegisterProperties chain lists the published properties of one class with its getter
// and setter, and properties registered with only a getter are nested objects or events.
void RegisterGridColumnClasses() {
    static bool done = false;
    if (done) return;
    done = true;

    // Font properties are registered first because many classes below publish a Font object.
    RegisterFontProperties();

    // The alignment and layout name lists are positional and are shared by the Enum properties of
    // several classes below, so their order must match the enumerations they name.
    const std::initializer_list<const char*> alignments{"taLeftJustify", "taRightJustify", "taCenter"};
    const std::initializer_list<const char*> layouts{"tlTop", "tlCenter", "tlBottom"};

    // An edit button publishes Glyph as a read-write object, and its two events are registered
    // with a getter only; IsEditButtonStored decides which of these are written.
    RegisterProperties<TEditButtonEh>()
        .Object("Glyph", &TEditButtonEh::Glyph, &TEditButtonEh::SetGlyph)
        .Str("Hint", &TEditButtonEh::Hint, &TEditButtonEh::SetHint)
        .Int("NumGlyphs", &TEditButtonEh::NumGlyphs, &TEditButtonEh::SetNumGlyphs)
        .Int("ShortCut", &TEditButtonEh::ShortCut, &TEditButtonEh::SetShortCut)
        .Enum("Style", &TEditButtonEh::Style, &TEditButtonEh::SetStyle,
              {"ebsDropDownEh", "ebsEllipsisEh", "ebsGlyphEh", "ebsUpDownEh", "ebsPlusEh", "ebsMinusEh"})
        .Bool("Visible", &TEditButtonEh::Visible, &TEditButtonEh::SetVisible)
        .Int("Width", &TEditButtonEh::Width, &TEditButtonEh::SetWidth)
        .Event("OnClick", &TEditButtonEh::OnClick)
        .Event("OnDown", &TEditButtonEh::OnDown);

    // Font is exposed through a getter-only lambda, so the font is written and read through its
    // own properties rather than replaced; Color is plain Int.
    RegisterProperties<TSpecRowEh>()
        .Str("CellsText", &TSpecRowEh::CellsText, &TSpecRowEh::SetCellsText)
        .Int("Color", &TSpecRowEh::Color, &TSpecRowEh::SetColor)
        .Object("Font", [](TSpecRowEh& r) { return r.Font(); })
        .Int("ShortCut", &TSpecRowEh::ShortCut, &TSpecRowEh::SetShortCut)
        .Bool("ShowIfNotInKeyList", &TSpecRowEh::ShowIfNotInKeyList, &TSpecRowEh::SetShowIfNotInKeyList)
        .Bool("Visible", &TSpecRowEh::Visible, &TSpecRowEh::SetVisible);

    // Items is turned into plain lines for writing; on reading, the lines are rebuilt into a
    // TStringList that exists only for the SetItems call.
    RegisterProperties<TMRUListEh>()
        .Bool("AutoAdd", &TMRUListEh::AutoAdd, &TMRUListEh::SetAutoAdd)
        .Bool("Active", &TMRUListEh::Active, &TMRUListEh::SetActive)
        .Bool("CaseSensitive", &TMRUListEh::CaseSensitive, &TMRUListEh::SetCaseSensitive)
        .Strings("Items", [](TMRUListEh& m) { return StringsOf(m.Items()); },
                 [](TMRUListEh& m, const std::vector<String>& lines) {
                     // The list is destroyed when the lambda returns, so SetItems must copy its
                     // contents and not keep the pointer.
                     TStringList list;
                     AssignLines(&list, lines);
                     m.SetItems(&list);
                 })
        .Int("Limit", &TMRUListEh::Limit, &TMRUListEh::SetLimit)
        .Int("Rows", &TMRUListEh::Rows, &TMRUListEh::SetRows);

    // Title defaults publish exactly the names that IsTitleDefValueStored handles, and Alignment
    // and Orientation use name lists.
    RegisterProperties<TColumnTitleDefValuesEh>()
        .Enum("Alignment", &TColumnTitleDefValuesEh::Alignment, &TColumnTitleDefValuesEh::SetAlignment, alignments)
        .Int("Color", &TColumnTitleDefValuesEh::Color, &TColumnTitleDefValuesEh::SetColor)
        .Bool("EndEllipsis", &TColumnTitleDefValuesEh::EndEllipsis, &TColumnTitleDefValuesEh::SetEndEllipsis)
        .Enum("Orientation", &TColumnTitleDefValuesEh::Orientation, &TColumnTitleDefValuesEh::SetOrientation,
              {"tohHorizontal", "tohVertical"})
        .Bool("TitleButton", &TColumnTitleDefValuesEh::TitleButton, &TColumnTitleDefValuesEh::SetTitleButton)
        .Bool("ToolTips", &TColumnTitleDefValuesEh::ToolTips, &TColumnTitleDefValuesEh::SetToolTips);
    // Footer defaults publish ToolTips alone, matching the filter, which looks only at that
    // property.
    RegisterProperties<TColumnFooterDefValuesEh>().Bool("ToolTips", &TColumnFooterDefValuesEh::ToolTips,
                                                        &TColumnFooterDefValuesEh::SetToolTips);
    // Title and Footer are getter-only nested objects; IsDefValueStored always writes them, and
    // their own filters decide their contents.
    RegisterProperties<TColumnDefValuesEh>()
        .Bool("AlwaysShowEditButton", &TColumnDefValuesEh::AlwaysShowEditButton,
              &TColumnDefValuesEh::SetAlwaysShowEditButton)
        .Bool("AutoDropDown", &TColumnDefValuesEh::AutoDropDown, &TColumnDefValuesEh::SetAutoDropDown)
        .Bool("DblClickNextVal", &TColumnDefValuesEh::DblClickNextVal, &TColumnDefValuesEh::SetDblClickNextVal)
        .Bool("DropDownShowTitles", &TColumnDefValuesEh::DropDownShowTitles,
              &TColumnDefValuesEh::SetDropDownShowTitles)
        .Bool("DropDownSizing", &TColumnDefValuesEh::DropDownSizing, &TColumnDefValuesEh::SetDropDownSizing)
        .Bool("EndEllipsis", &TColumnDefValuesEh::EndEllipsis, &TColumnDefValuesEh::SetEndEllipsis)
        .Bool("HighlightRequired", &TColumnDefValuesEh::HighlightRequired, &TColumnDefValuesEh::SetHighlightRequired)
        .Enum("Layout", &TColumnDefValuesEh::Layout, &TColumnDefValuesEh::SetLayout, layouts)
        .Object("Title", &TColumnDefValuesEh::Title)
        .Object("Footer", &TColumnDefValuesEh::Footer)
        .Bool("ToolTips", &TColumnDefValuesEh::ToolTips, &TColumnDefValuesEh::SetToolTips);

    // Options travel as a bit mask through Bits and FromBits, with the five names in bit order.
    // ListSource is a component reference, and Columns and ColumnDefValues are nested objects.
    RegisterProperties<TColumnDropDownBoxEh>()
        .Bool("AutoFitColWidths", &TColumnDropDownBoxEh::AutoFitColWidths, &TColumnDropDownBoxEh::SetAutoFitColWidths)
        .Object("ColumnDefValues", &TColumnDropDownBoxEh::ColumnDefValues)
        .Object("Columns", &TColumnDropDownBoxEh::Columns)
        .Component("ListSource", &TColumnDropDownBoxEh::ListSource, &TColumnDropDownBoxEh::SetListSource)
        .Set("Options", [](TColumnDropDownBoxEh& b) { return b.Options().Bits(); },
             [](TColumnDropDownBoxEh& b, std::uint32_t bits) { b.SetOptions(TDBLookupGridEhOptions::FromBits(bits)); },
             {"dlgColumnResizeEh", "dlgColLinesEh", "dlgRowLinesEh", "dlgAutoSortMarkingEh", "dlgMultiSortMarkingEh"})
        .Bool("UseMultiTitle", &TColumnDropDownBoxEh::UseMultiTitle, &TColumnDropDownBoxEh::SetUseMultiTitle);

    // Title properties registered here are filtered by IsTitleStored, which mostly consults the
    // owning column's assigned-value flags.
    RegisterProperties<TColumnTitleEh>()
        .Enum("Alignment", &TColumnTitleEh::Alignment, &TColumnTitleEh::SetAlignment, alignments)
        .Str("Caption", &TColumnTitleEh::Caption, &TColumnTitleEh::SetCaption)
        .Int("Color", &TColumnTitleEh::Color, &TColumnTitleEh::SetColor)
        .Bool("EndEllipsis", &TColumnTitleEh::EndEllipsis, &TColumnTitleEh::SetEndEllipsis)
        .Object("Font", &TColumnTitleEh::Font)
        .Str("Hint", &TColumnTitleEh::Hint, &TColumnTitleEh::SetHint)
        .Int("ImageIndex", &TColumnTitleEh::ImageIndex, &TColumnTitleEh::SetImageIndex)
        .Enum("Orientation", &TColumnTitleEh::Orientation, &TColumnTitleEh::SetOrientation,
              {"tohHorizontal", "tohVertical"})
        .Int("SortIndex", &TColumnTitleEh::SortIndex, &TColumnTitleEh::SetSortIndex)
        .Enum("SortMarker", &TColumnTitleEh::SortMarker, &TColumnTitleEh::SetSortMarker,
              {"smNoneEh", "smDownEh", "smUpEh"})
        .Bool("TitleButton", &TColumnTitleEh::TitleButton, &TColumnTitleEh::SetTitleButton)
        .Bool("ToolTips", &TColumnTitleEh::ToolTips, &TColumnTitleEh::SetToolTips);

    // Each footer property has a getter and a setter except Font, which is a nested object;
    // IsFooterStored filters them.
    RegisterProperties<TColumnFooterEh>()
        .Enum("Alignment", &TColumnFooterEh::Alignment, &TColumnFooterEh::SetAlignment, alignments)
        .Int("Color", &TColumnFooterEh::Color, &TColumnFooterEh::SetColor)
        .Str("DisplayFormat", &TColumnFooterEh::DisplayFormat, &TColumnFooterEh::SetDisplayFormat)
        .Bool("EndEllipsis", &TColumnFooterEh::EndEllipsis, &TColumnFooterEh::SetEndEllipsis)
        .Str("FieldName", &TColumnFooterEh::FieldName, &TColumnFooterEh::SetFieldName)
        .Object("Font", &TColumnFooterEh::Font)
        .Bool("ToolTips", &TColumnFooterEh::ToolTips, &TColumnFooterEh::SetToolTips)
        .Str("Value", &TColumnFooterEh::Value, &TColumnFooterEh::SetValue)
        .Enum("ValueType", &TColumnFooterEh::ValueType, &TColumnFooterEh::SetValueType,
              {"fvtNon", "fvtSum", "fvtAvg", "fvtCount", "fvtFieldValue", "fvtStaticText"})
        .Bool("WordWrap", &TColumnFooterEh::WordWrap, &TColumnFooterEh::SetWordWrap);

    // Registered for TDBGridColumnEh while the accessors are TColumnEh members, so the inherited
    // members serve the grid's column class.
    RegisterProperties<TDBGridColumnEh>()
        .Enum("Alignment", &TColumnEh::Alignment, &TColumnEh::SetAlignment, alignments)
        .Bool("AlwaysShowEditButton", &TColumnEh::AlwaysShowEditButton, &TColumnEh::SetAlwaysShowEditButton)
        .Bool("AutoDropDown", &TColumnEh::AutoDropDown, &TColumnEh::SetAutoDropDown)
        .Bool("AutoFitColWidth", &TColumnEh::AutoFitColWidth, &TColumnEh::SetAutoFitColWidth)
        .Enum("BiDiMode", &TColumnEh::BiDiMode, &TColumnEh::SetBiDiMode,
              {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"})
        .Enum("ButtonStyle", &TColumnEh::ButtonStyle, &TColumnEh::SetButtonStyle,
              {"cbsAuto", "cbsEllipsis", "cbsNone", "cbsUpDown", "cbsDropDown"})
        .Bool("Checkboxes", &TColumnEh::Checkboxes, &TColumnEh::SetCheckboxes)
        .Int("Color", &TColumnEh::Color, &TColumnEh::SetColor)
        .Bool("DblClickNextVal", &TColumnEh::DblClickNextVal, &TColumnEh::SetDblClickNextVal)
        .Str("DisplayFormat", &TColumnEh::DisplayFormat, &TColumnEh::SetDisplayFormat)
        .Object("DropDownBox", &TColumnEh::DropDownBox)
        .Int("DropDownRows", &TColumnEh::DropDownRows, &TColumnEh::SetDropDownRows)
        .Bool("DropDownShowTitles", &TColumnEh::DropDownShowTitles, &TColumnEh::SetDropDownShowTitles)
        .Bool("DropDownSizing", &TColumnEh::DropDownSizing, &TColumnEh::SetDropDownSizing)
        .Object("DropDownSpecRow", &TColumnEh::DropDownSpecRow)
        .Int("DropDownWidth", &TColumnEh::DropDownWidth, &TColumnEh::SetDropDownWidth)
        .Object("EditButtons", &TColumnEh::EditButtons)
        .Str("EditMask", &TColumnEh::EditMask, &TColumnEh::SetEditMask)
        .Bool("EndEllipsis", &TColumnEh::EndEllipsis, &TColumnEh::SetEndEllipsis)
        .Str("FieldName", &TColumnEh::FieldName, &TColumnEh::SetFieldName)
        .Object("Font", &TColumnEh::Font)
        .Object("Footer", &TColumnEh::Footer)
        .Object("Footers", &TColumnEh::Footers)
        .Bool("HideDuplicates", &TColumnEh::HideDuplicates, &TColumnEh::SetHideDuplicates)
        .Bool("HighlightRequired", &TColumnEh::HighlightRequired, &TColumnEh::SetHighlightRequired)
        .Enum("ImeMode", &TColumnEh::ImeMode, &TColumnEh::SetImeMode,
              {"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha", "imHira", "imSKata", "imKata",
               "imChinese", "imSHanguel", "imHanguel"})
        .Str("ImeName", &TColumnEh::ImeName, &TColumnEh::SetImeName)
        .Float("Increment", &TColumnEh::Increment, &TColumnEh::SetIncrement)
        .Strings("KeyList", [](TColumnEh& c) { return StringsOf(c.HasKeyList() ? c.KeyList() : nullptr); },
                 [](TColumnEh& c, const std::vector<String>& lines) {
                     // A temporary list carries the lines to SetKeyList and is destroyed right
                     // after, so the column must copy from it.
                     TStringList list;
                     AssignLines(&list, lines);
                     c.SetKeyList(&list);
                 })
        .Enum("Layout", &TColumnEh::Layout, &TColumnEh::SetLayout, layouts)
        .Str("LookupDisplayFields", &TColumnEh::LookupDisplayFields, &TColumnEh::SetLookupDisplayFields)
        .Int("MaxWidth", &TColumnEh::MaxWidth, &TColumnEh::SetMaxWidth)
        .Int("MinWidth", &TColumnEh::MinWidth, &TColumnEh::SetMinWidth)
        .Object("MRUList", &TColumnEh::MRUList)
        .Int("NotInKeyListIndex", &TColumnEh::NotInKeyListIndex, &TColumnEh::SetNotInKeyListIndex)
        .Strings("PickList", [](TColumnEh& c) { return StringsOf(c.HasPickList() ? c.PickList() : nullptr); },
                 [](TColumnEh& c, const std::vector<String>& lines) {
                     // The same temporary-list pattern feeds SetPickList, which must copy the
                     // lines before the list goes out of scope.
                     TStringList list;
                     AssignLines(&list, lines);
                     c.SetPickList(&list);
                 })
        .Bool("ReadOnly", &TColumnEh::ReadOnly, &TColumnEh::SetReadOnly)
        .Bool("ShowImageAndText", &TColumnEh::ShowImageAndText, &TColumnEh::SetShowImageAndText)
        .Int("Tag", &TColumnEh::Tag, &TColumnEh::SetTag)
        .Object("Title", &TColumnEh::Title)
        .Bool("ToolTips", &TColumnEh::ToolTips, &TColumnEh::SetToolTips)
        .Bool("Visible", &TColumnEh::Visible, &TColumnEh::SetVisible)
        .Int("Width", &TColumnEh::Width, &TColumnEh::SetWidth)
        .Bool("WordWrap", &TColumnEh::WordWrap, &TColumnEh::SetWordWrap)
        .Event("OnCheckDrawRequiredState", &TColumnEh::OnCheckDrawRequiredState)
        .Event("OnEditButtonClick", &TColumnEh::OnEditButtonClick)
        .Event("OnEditButtonDown", &TColumnEh::OnEditButtonDown)
        .Event("OnGetCellParams", &TColumnEh::OnGetCellParams, &TColumnEh::SetOnGetCellParams)
        .Event("OnNotInList", &TColumnEh::OnNotInList)
        .Event("OnUpdateData", &TColumnEh::OnUpdateData);

    // The interceptor's Width reports the base width when the column's grid auto-fits and the
    // column's own width otherwise, while its setter passes the value to the column.
    RegisterProperties<TColumnEhPropertyInterceptor>().Int("Width", &TColumnEhPropertyInterceptor::Width,
                                                           &TColumnEhPropertyInterceptor::SetWidth);
    // ColumnsIndex publishes the column order as one quoted, comma-separated string of field
    // names; reading it back reorders the columns by field name.
    RegisterProperties<TColumnsEhPropertyInterceptor>().Str(
        "ColumnsIndex", &TColumnsEhPropertyInterceptor::ColumnsIndex, &TColumnsEhPropertyInterceptor::SetColumnsIndex);
}

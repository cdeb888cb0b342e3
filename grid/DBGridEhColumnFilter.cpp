/*
 * Keeps one column's filter state: the names it resolves, the list it looks typed text up in, and
 * the expression parsed from that text. Each name resolver prefers the explicitly set field, then
 * a lookup field's own settings, then the column's field. InternalSetExpressionText parses the
 * text into a copy and, for a key-based filter, turns the typed label into key values before
 * committing. SetExpressionText adds a grid repaint, while Visible and ListSource changes notify
 * the column instead.
 */
#include "DBGridEhColumnFilter.h"

#include "DBGridEhColumns.h"
#include "DBGridEhCore.h"
#include "Encoding.h"

TSTColumnFilterEh::TSTColumnFilterEh(TColumnEh* column) : column_(column), listLink_(std::make_unique<TDataLink>()) {}

TSTColumnFilterEh::~TSTColumnFilterEh() = default;

// Visible and ListSource go through their setters, so the column is told only when a value
// actually differs.
void TSTColumnFilterEh::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TSTColumnFilterEh*>(source);
    if (!other) return inherited::Assign(source);
    DataField = other->DataField;
    SetVisible(other->visible_);
    KeyField = other->KeyField;
    ListField = other->ListField;
    SetListSource(other->ListSource());
}

TDataSource* TSTColumnFilterEh::ListSource() const { return listLink_->DataSource(); }

void TSTColumnFilterEh::SetListSource(TDataSource* value) {
    if (value == ListSource()) return;
    listLink_->SetDataSource(value);
    column_->ColumnChanged(false);
}

void TSTColumnFilterEh::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    column_->ColumnChanged(false);
}

// For a lookup column this filters on the main data set's key field. For example, a lookup showing
// a name through KeyFields "CustID" filters on CustID.
String TSTColumnFilterEh::FilterFieldName() const {
    if (!DataField.empty()) return DataField;
    TField* field = column_->Field();
    if (field && field->Lookup()) return field->KeyFields;
    return column_->FieldName();
}

bool TSTColumnFilterEh::KeyBased() const {
    if (!KeyField.empty()) return true;
    TField* field = column_->Field();
    return field && field->Lookup();
}

String TSTColumnFilterEh::KeyFieldName() const {
    if (!KeyField.empty()) return KeyField;
    TField* field = column_->Field();
    return field && field->Lookup() ? field->LookupKeyFields : String();
}

String TSTColumnFilterEh::ListFieldName() const {
    if (!ListField.empty()) return ListField;
    TField* field = column_->Field();
    return field && field->Lookup() ? field->LookupResultField : String();
}

TDataSet* TSTColumnFilterEh::ListDataSet() const {
    if (TDataSet* dataSet = listLink_->DataSet()) return dataSet;
    TField* field = column_->Field();
    return field && field->Lookup() ? field->LookupDataSet : nullptr;
}

// Only the ListSource's data set is used here, not a lookup field's list. The field name falls
// back to the column's field name rather than LookupResultField. The method returns nullptr when
// the grid's link is inactive, the list is missing or inactive, or it lacks the field.
std::unique_ptr<TDatasetFieldValueListEh> TSTColumnFilterEh::ListValues() const {
    TDBGridEhCore* grid = column_->Grid();
    TDataSet* list = listLink_->DataSet();
    if (!grid || !grid->DataLink()->Active() || !list || !list->Active()) return nullptr;
    const String name = ListField.empty() ? column_->FieldName() : ListField;
    if (!list->FindField(name)) return nullptr;
    auto values = std::make_unique<TDatasetFieldValueListEh>();
    values->SetDataSet(list);
    values->SetFieldName(name);
    return values;
}

void TSTColumnFilterEh::InternalSetExpressionText(const String& text) {
    // The work is done on a copy, so a parse that raises leaves expression_, expressionText_ and
    // keyValues_ untouched.
    TSTFilterExpressionEh read = expression_;
    const bool keyBased = KeyBased();
    if (keyBased)
        read.ExpressionType = botString;  // the text is a label of the list, whatever the column's type
    else if (TField* field = column_->Field())
        read.ExpressionType = STFilterExpressionTypeOf(field->DataType());
    else if (read.ExpressionType == botNon)
        read.ExpressionType = botString;
    ParseFilterText(text, read);
    if (keyBased) {
        Variant keys = Null();
        // A Null or NotNull filter keeps its parsed form and sets the keys to Null.
        if (read.Operator1 != foNullEh && read.Operator1 != foNotNullEh) {
            const String typed = Trim(text);
            TDataSet* list = ListDataSet();
            const String keyField = KeyFieldName();
            const String listField = ListFieldName();
            // The typed label is looked up in the list to find its key. For example, "Smith" in
            // listField "Name" returning key 7 gives foInEh with operand "Smith" and keyValues_ 7.
            // A label that is not found gives foNullEh, and an empty text leaves the cleared
            // expression.
            if (!typed.empty() && list && list->Active() && !keyField.empty() && !listField.empty())
                keys = list->Lookup(listField, Variant(typed), keyField);
            ClearFilterExpression(read);
            read.ExpressionType = botString;
            if (!VarIsNull(keys)) {
                read.Operator1 = foInEh;
                read.Operand1 = Variant(typed);
            } else if (!typed.empty()) {
                read.Operator1 = foNullEh;
            }
        }
        keyValues_ = keys;
    }
    // The expression and the text are committed together, only after every step above has
    // succeeded.
    expression_ = read;
    expressionText_ = text;
}

// Without a list source, or with no filter, the text is rebuilt from the expression. Otherwise the
// operand itself is shown, and an array is joined as quoted items, for example ['a','b'] becomes
// 'a','b'.
String TSTColumnFilterEh::NormalisedText() const {
    if (!ListSource() || expression_.ExpressionType == botNon || expression_.Operator1 == foNonFilterEh)
        return FilterExpressionText(expression_);
    const Variant& operand = expression_.Operand1;
    if (!operand.IsArray()) return VarToStr(operand);
    String text;
    for (const Variant& element : operand.AsArray()) {
        if (!text.empty()) text += ",";
        text += "'" + VarToStr(element) + "'";
    }
    return text;
}

void TSTColumnFilterEh::SetExpressionText(const String& text) {
    InternalSetExpressionText(text);
    if (TDBGridEhCore* grid = column_->Grid()) grid->Host().InvalidateGrid();
}

void TSTColumnFilterEh::Clear() {
    // The keys are reset here because InternalSetExpressionText writes keyValues_ only for
    // key-based filters. This stops stale keys from surviving on a filter that is no longer
    // key-based.
    keyValues_ = Null();
    SetExpressionText(String());
}

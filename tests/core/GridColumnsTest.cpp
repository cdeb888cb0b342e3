// The grid's columns: followed values and assigned flags, widths, field binding, display texts,
// check boxes, stepping values, Assign, and storing and restoring through a form description.
#include "GridTestSupport.h"

#include "ADODB.h"
#include "Lists.h"

using namespace gridtest;

namespace {

// Exercises the grid columns through GridDb, a grid bound to an open query whose fields include
// code, name, flag, note, status, price and born; GoTo selects a record by id. A column's readers
// follow its field, its grid and the grid's column defaults until a value is set on the column,
// which records it in AssignedValues. The tests cover that rule, width bounds, display texts
// through key and pick lists, check box states, NextValue stepping, Assign, storing columns as
// text and reading them back through a form description, and clearing references to freed
// components. Lines builds the key and pick lists, which the caller owns.
std::unique_ptr<TStringList> Lines(std::initializer_list<const char*> lines) {
    auto list = std::make_unique<TStringList>();
    for (const char* line : lines) list->Add(line);
    return list;
}

TEST(GridColumns, ColumnWithoutGridReadsItsOwnDefaults) {
    // A collection built with no grid gives its columns their own defaults, such as width 64 and
    // window colour, and reports itself as customized.
    auto columns = std::make_unique<TDBGridColumnsEh>(nullptr, TCollectionItemClass::Of<TDBGridColumnEh>());
    TColumnEh* column = columns->Add();
    EXPECT_EQ(column->Width(), 64);
    EXPECT_EQ(column->Color(), clWindow);
    EXPECT_EQ(column->Title()->Color(), clBtnFace);
    EXPECT_EQ(column->Alignment(), taLeftJustify);
    EXPECT_FALSE(column->WordWrap());
    EXPECT_FALSE(column->AlwaysShowEditButton());
    EXPECT_EQ(column->Layout(), tlTop);
    EXPECT_TRUE(column->Stored());
    EXPECT_TRUE(columns->Customized());
}

TEST(GridColumns, ReadersFollowTheFieldTheGridAndTheDefaultsUntilAssigned) {
    GridDb db;
    TTestGridEh* grid = db.grid;
    struct Row {
        const char* field;
        TAlignment alignment;
        bool wordWrap;
        bool checkboxes;
        int width;  // (8 * DisplayWidth) + 4 with the fixture's metrics
    };
    // Alignment, word wrap, check boxes, width and caption all come from the bound field. Binding
    // assigns nothing, which keeps AssignedValues empty.
    const Row rows[] = {
        {"code", taRightJustify, false, false, 8 * 11 + 4},
        {"name", taLeftJustify, true, false, 8 * 20 + 4},
        {"flag", taLeftJustify, false, true, 8 * 5 + 4},
        {"note", taLeftJustify, true, false, 8 * 10 + 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        TColumnEh* column = grid->Core()->Columns()->Add();
        column->SetFieldName(row.field);
        ASSERT_NE(column->Field(), nullptr);
        EXPECT_EQ(column->Alignment(), row.alignment);
        EXPECT_EQ(column->WordWrap(), row.wordWrap);
        EXPECT_EQ(column->Checkboxes(), row.checkboxes);
        EXPECT_EQ(column->Width(), row.width);
        EXPECT_EQ(column->Title()->Caption(), row.field);
        EXPECT_TRUE(column->AssignedValues().Empty());
    }

    TColumnEh* column = grid->Core()->Columns()->ColumnAt(0);
    // The grid's colour and the defaults are followed while not assigned...
    grid->color = clYellow;
    grid->fixedColor = clGray;
    grid->Core()->ColumnDefValues()->SetAlwaysShowEditButton(true);
    grid->Core()->ColumnDefValues()->SetLayout(tlCenter);
    EXPECT_EQ(column->Color(), clYellow);
    EXPECT_EQ(column->Title()->Color(), clGray);
    EXPECT_TRUE(column->AlwaysShowEditButton());
    EXPECT_EQ(column->Layout(), tlCenter);
    grid->Core()->SetReadOnly(true);
    EXPECT_TRUE(column->ReadOnly());
    // ...and no longer once assigned.
    column->SetColor(clRed);
    column->SetAlwaysShowEditButton(false);
    column->SetReadOnly(false);
    grid->color = clAqua;
    grid->Core()->ColumnDefValues()->SetAlwaysShowEditButton(true);
    EXPECT_EQ(column->Color(), clRed);
    EXPECT_FALSE(column->AlwaysShowEditButton());
    EXPECT_FALSE(column->ReadOnly());
    EXPECT_TRUE(column->AssignedValues().Contains(cvColor));
    EXPECT_FALSE(column->AssignedValues().Contains(cvLayout));

    // A caption follows a DisplayLabel set after the field name.
    column->Field()->SetDisplayLabel("编号");
    EXPECT_EQ(column->Title()->Caption(), "编号");

    // ResetToDefaults clears every flag, so the colour follows the grid again, which is now
    // clAqua.
    column->ResetToDefaults();
    EXPECT_TRUE(column->AssignedValues().Empty());
    EXPECT_EQ(column->Color(), clAqua);
}

TEST(GridColumns, FontFollowsTheGridUntilChanged) {
    GridDb db;
    TColumnEh* column = db.grid->Core()->Columns()->Add();
    db.grid->GridFont()->SetName("Arial");
    EXPECT_EQ(column->Font()->Name(), "Arial");
    // Reading Font only returns the grid's font; it is changing a property of the returned font
    // that assigns cvFont and stops the column following the grid's name.
    EXPECT_FALSE(column->AssignedValues().Contains(cvFont));  // reading does not assign
    column->Font()->SetHeight(-20);
    EXPECT_TRUE(column->AssignedValues().Contains(cvFont));
    db.grid->GridFont()->SetName("Tahoma");
    EXPECT_EQ(column->Font()->Name(), "Arial");
    // The title font follows the grid's title font, not the column's.
    db.grid->Core()->TitleFont()->SetName("Verdana");
    EXPECT_EQ(column->Title()->Font()->Name(), "Verdana");
}

TEST(GridColumns, WidthIsBoundedAndMinusOneOnlyNotifies) {
    GridDb db;
    TColumnEh* column = db.grid->Core()->Columns()->Add();
    struct Row {
        const char* name;
        int maxWidth, minWidth, width, expected;
    };
    const Row rows[] = {
        {"above max", 200, 0, 300, 200},
        {"below min", 0, 50, 10, 50},
        {"no upper bound", 0, 0, 5000, 5000},
        {"inside", 200, 50, 120, 120},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The bounds and width are reset before each row, so the previous row's limits cannot
        // clamp it. A MaxWidth of 0 means no upper bound.
        column->SetMaxWidth(0);
        column->SetMinWidth(0);
        column->SetWidth(100);
        column->SetMaxWidth(row.maxWidth);
        column->SetMinWidth(row.minWidth);
        column->SetWidth(row.width);
        EXPECT_EQ(column->Width(), row.expected);
        // The grid's own width array is shifted by IndicatorOffset, so the column's entry sits at
        // Index plus that offset.
        EXPECT_EQ(db.grid->colWidths[column->Index() + db.grid->IndicatorOffset()], row.expected);
    }
    const int before = db.grid->columnUpdates;
    // -1 keeps the current width (120 from the last row) and only asks the grid for one column
    // update.
    column->SetWidth(-1);
    EXPECT_EQ(column->Width(), 120);
    EXPECT_EQ(db.grid->columnUpdates, before + 1);

    // Lowering MaxWidth below the width narrows the column.
    column->SetMaxWidth(90);
    EXPECT_EQ(column->Width(), 90);
    EXPECT_EQ(column->BoundedWidth(500), 90);
}

TEST(GridColumns, DefaultColumnKeepsDefaultWidthDuringLinkLayoutButMovesTheFieldWidth) {
    GridDb db;
    db.grid->hasWindow = true;
    db.grid->Core()->RebuildColumns();
    ASSERT_FALSE(db.grid->Core()->Columns()->Customized());
    TColumnEh* name = nullptr;
    for (int i = 0; i < db.grid->Core()->Columns()->Count(); ++i)
        if (db.grid->Core()->Columns()->ColumnAt(i)->FieldName() == "name") name = db.grid->Core()->Columns()->ColumnAt(i);
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->Stored());

    bool inLinkLayout = false;
    // Changing the DisplayLabel makes the data link lay out the grid again, which calls onLayout.
    // Inside that link-driven layout, SetWidth on a default column goes to the field's
    // DisplayWidth instead of assigning cvWidth.
    db.grid->onLayout = [&] {
        inLinkLayout = db.grid->Core()->LayoutFromDataLink();
        if (inLinkLayout) name->SetWidth(100);
    };
    db.query->FieldByName("name")->SetDisplayLabel("Name");  // the link relayouts the grid
    db.grid->onLayout = nullptr;
    ASSERT_TRUE(inLinkLayout);
    EXPECT_FALSE(name->AssignedValues().Contains(cvWidth));
    // Traced with integer division: 7 / 2 is 3, so (100 + 3 - 0 - 3) / 8 = 12. The default width
    // is then 8 * 12 + 4 = 100, the width that was set.
    EXPECT_EQ(db.query->FieldByName("name")->DisplayWidth(), (100 + 7 / 2 - 0 - 3) / 8);
    EXPECT_EQ(name->Width(), 8 * 12 + 4);  // the default width, from the field's new width
}

TEST(GridColumns, DisplayTextFollowsListsFormatsAndMemoSetting) {
    GridDb db;
    TColumnEh* status = db.grid->Core()->Columns()->Add();
    status->SetFieldName("status");
    auto keys = Lines({"1", "2", "3"});
    auto picks = Lines({"one", "two", "three", "other"});
    status->SetKeyList(keys.get());
    status->SetPickList(picks.get());
    TColumnEh* price = db.grid->Core()->Columns()->Add();
    price->SetFieldName("price");
    price->SetDisplayFormat("0.00");
    TColumnEh* born = db.grid->Core()->Columns()->Add();
    born->SetFieldName("born");
    born->SetDisplayFormat("dd.mm.yyyy");
    TColumnEh* note = db.grid->Core()->Columns()->Add();
    note->SetFieldName("note");

    struct Row {
        int id;
        int notInKeyListIndex;
        const char* status;
        const char* price;
        const char* born;
    };
    // A stored value found in the key list shows the pick list entry at the same index. A value
    // missing from it shows the entry at NotInKeyListIndex, or nothing when that index is outside
    // the pick list. A Null value shows empty.
    const Row rows[] = {
        {1, -1, "one", "10.50", "03.02.2001"},
        {2, -1, "two", "", ""},
        {3, -1, "three", "3.00", "31.12.1999"},
        {4, -1, "", "20.00", ""},       // not in the key list
        {4, 3, "other", "20.00", ""},   // ... shown through NotInKeyListIndex
        {4, 9, "", "20.00", ""},        // ... which must lie inside the pick list
        {9, -1, "", "abc", ""},         // a price that is no number shows as it is stored
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        db.GoTo(row.id);
        status->SetNotInKeyListIndex(row.notInKeyListIndex);
        EXPECT_EQ(status->DisplayText(), row.status);
        EXPECT_EQ(price->DisplayText(), row.price);
        EXPECT_EQ(born->DisplayText(), row.born);
        EXPECT_EQ(status->GetColumnType(), ctKeyPickList);
    }
    // Without a format of its own, and through a key list, the stored text shows too.
    db.GoTo(9);
    TColumnEh* plainPrice = db.grid->Core()->Columns()->Add();
    plainPrice->SetFieldName("price");
    EXPECT_EQ(plainPrice->DisplayText(), "abc");
    auto priceKeys = Lines({"abc", "3"});
    auto pricePicks = Lines({"letters", "three"});
    plainPrice->SetKeyList(priceKeys.get());
    plainPrice->SetPickList(pricePicks.get());
    EXPECT_EQ(plainPrice->DisplayText(), "letters");
    db.GoTo(1);
    // By default a memo column shows the field's DisplayText. With DrawMemoText the grid shows the
    // memo's content itself.
    EXPECT_EQ(note->DisplayText(), db.query->FieldByName("note")->DisplayText());
    db.grid->Core()->SetDrawMemoText(true);
    EXPECT_EQ(note->DisplayText(), "first\nline");
}

TEST(GridColumns, ImageIndexComesFromTheListsOrTheInteger) {
    GridDb db;
    TColumnEh* code = db.grid->Core()->Columns()->Add();
    code->SetFieldName("code");
    TColumnEh* status = db.grid->Core()->Columns()->Add();
    status->SetFieldName("status");
    auto keys = Lines({"1", "2"});
    status->SetKeyList(keys.get());
    status->SetNotInKeyListIndex(5);
    db.GoTo(2);
    // An integer field gives its own value. A field with a key list gives the index of the
    // matching key, so record 2 gives 1, and record 3's unmatched value gives NotInKeyListIndex,
    // 5.
    EXPECT_EQ(code->GetImageIndex(), 2);
    EXPECT_EQ(status->GetImageIndex(), 1);
    db.GoTo(3);
    EXPECT_EQ(status->GetImageIndex(), 5);
}

TEST(GridColumns, CheckboxStateReadsKeyLinesAndBooleans) {
    GridDb db;
    TColumnEh* status = db.grid->Core()->Columns()->Add();
    status->SetFieldName("status");
    status->SetCheckboxes(true);
    // Each key line lists alternative texts separated by ';'. The first line counts as checked and
    // the second as unchecked; the status rows show grayed for values that match neither.
    auto keys = Lines({"Y;y;1", "N;n;0"});
    status->SetKeyList(keys.get());
    TColumnEh* flag = db.grid->Core()->Columns()->Add();
    flag->SetFieldName("flag");
    flag->SetKeyList(keys.get());  // ignored for a Boolean field

    struct Row {
        int id;
        TCheckBoxState status;
        TCheckBoxState flag;
    };
    const Row rows[] = {
        {1, cbChecked, cbChecked},    {2, cbGrayed, cbUnchecked}, {3, cbGrayed, cbGrayed},
        {4, cbChecked, cbChecked},    {5, cbChecked, cbUnchecked}, {6, cbUnchecked, cbChecked},
        {7, cbGrayed, cbUnchecked},   {8, cbGrayed, cbChecked},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        db.GoTo(row.id);
        EXPECT_EQ(status->CheckboxState(), row.status);
        EXPECT_EQ(flag->CheckboxState(), row.flag);
    }
    EXPECT_EQ(status->GetColumnType(), ctCheckboxes);
}

TEST(GridColumns, NextValueWrapsListsAndStepsNumbers) {
    GridDb db;
    TColumnEh* name = db.grid->Core()->Columns()->Add();
    name->SetFieldName("name");
    auto picks = Lines({"alpha", "bravo", "zulu"});
    name->SetPickList(picks.get());
    TColumnEh* price = db.grid->Core()->Columns()->Add();
    price->SetFieldName("price");
    TColumnEh* flag = db.grid->Core()->Columns()->Add();
    flag->SetFieldName("flag");

    db.GoTo(1);
    // A pick list steps through its entries and wraps at both ends, and a Boolean field toggles.
    // Post keeps the edit before the next record is visited.
    name->NextValue(1);
    EXPECT_EQ(db.query->FieldByName("name")->AsString(), "bravo");
    name->NextValue(-1);
    name->NextValue(-1);  // back from the first wraps to the last
    EXPECT_EQ(db.query->FieldByName("name")->AsString(), "zulu");
    name->NextValue(1);  // forward from the last wraps to the first
    EXPECT_EQ(db.query->FieldByName("name")->AsString(), "alpha");
    flag->NextValue(1);
    EXPECT_FALSE(db.query->FieldByName("flag")->AsBoolean());
    db.query->Post();

    db.GoTo(2);  // price is Null
    // A numeric field adds the step to its value and treats Null, or text that is no number, as
    // zero. Cancel discards the edit on record 9.
    price->NextValue(2.5);
    EXPECT_DOUBLE_EQ(db.query->FieldByName("price")->AsFloat(), 2.5);
    db.query->Post();
    db.GoTo(9);  // price holds text: counted as Null
    price->NextValue(1);
    EXPECT_DOUBLE_EQ(db.query->FieldByName("price")->AsFloat(), 1.0);
    db.query->Cancel();

    // A read-only grid changes nothing.
    db.grid->Core()->SetReadOnly(true);
    db.GoTo(1);
    name->NextValue(1);
    EXPECT_EQ(db.query->FieldByName("name")->AsString(), "alpha");
    // Browse state shows that a read-only grid never even put the data set into edit mode.
    EXPECT_EQ(db.query->State(), dsBrowse);
}

TEST(GridColumns, AssignCopiesOnlyAssignedValues) {
    GridDb db;
    TColumnEh* source = db.grid->Core()->Columns()->Add();
    source->SetFieldName("name");
    source->SetWidth(77);
    source->Title()->SetCaption("Name");
    source->SetButtonStyle(cbsEllipsis);
    TColumnEh* target = db.grid->Core()->Columns()->Add();
    // Only assigned values are copied, so the target's colour keeps following its own grid, as the
    // clLime check shows.
    target->Assign(source);
    EXPECT_EQ(target->FieldName(), "name");
    EXPECT_EQ(target->Width(), 77);
    EXPECT_EQ(target->Title()->Caption(), "Name");
    EXPECT_EQ(target->ButtonStyle(), cbsEllipsis);
    EXPECT_FALSE(target->AssignedValues().Contains(cvColor));
    db.grid->color = clLime;
    EXPECT_EQ(target->Color(), clLime);
}

TEST(GridColumns, ColumnsAreStoredWithDifferingValuesOnlyAndReadBack) {
    RegisterTestGridClasses();
    auto source = std::unique_ptr<TTestGridEh>(New<TTestGridEh>(nullptr));
    TColumnEh* a = source->Core()->Columns()->Add();
    a->SetFieldName("name");
    a->SetWidth(120);
    // This colour is assigned but equals the value it follows, so the written text must leave
    // Color out.
    a->SetColor(clWindow);  // assigned, but equal to what it follows
    a->Title()->SetCaption("姓名 'A'");
    a->Title()->SetTitleButton(true);
    a->Footer()->SetValueType(fvtSum);
    a->SetAlwaysShowEditButton(true);
    a->SetButtonStyle(cbsEllipsis);
    auto picks = Lines({"x", "y"});
    a->SetPickList(picks.get());
    a->EditButtons()->Add()->SetStyle(ebsPlusEh);
    TColumnEh* b = source->Core()->Columns()->Add();
    b->SetFieldName("code");
    b->SetVisible(false);
    b->Title()->SetSortMarker(smUpEh);

    const String text = source->Core()->Columns()->WriteColumnsText();
    EXPECT_EQ(text.find("Color"), String::npos) << text;
    EXPECT_EQ(text.find("Alignment"), String::npos) << text;
    EXPECT_NE(text.find("Width = 120"), String::npos) << text;
    EXPECT_NE(text.find("Visible = False"), String::npos) << text;

    // The column text is placed under the form and grid objects, and ReadForm builds them from the
    // classes registered above. The caption with CJK and apostrophes checks the quoting both ways.
    const String form = "object F: TTestGridFormEh\n  object G: TTestGridEh\n    Columns = " + text + "\n  end\nend\n";
    auto root = std::unique_ptr<TTestGridFormEh>(New<TTestGridFormEh>(nullptr));
    ReadForm(root.get(), form, "columns");
    auto* grid = dynamic_cast<TTestGridEh*>(root->FindComponent("G"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Core()->Columns()->Count(), 2);
    TColumnEh* ra = grid->Core()->Columns()->ColumnAt(0);
    TColumnEh* rb = grid->Core()->Columns()->ColumnAt(1);
    EXPECT_EQ(ra->FieldName(), "name");
    EXPECT_EQ(ra->Width(), 120);
    EXPECT_FALSE(ra->AssignedValues().Contains(cvColor));
    EXPECT_EQ(ra->Title()->Caption(), "姓名 'A'");
    EXPECT_TRUE(ra->Title()->TitleButton());
    EXPECT_EQ(ra->Footer()->ValueType(), fvtSum);
    EXPECT_TRUE(ra->AlwaysShowEditButton());
    EXPECT_EQ(ra->ButtonStyle(), cbsEllipsis);
    ASSERT_EQ(ra->PickList()->Count(), 2);
    EXPECT_EQ(ra->PickList()->Get(1), "y");
    ASSERT_EQ(ra->EditButtons()->Count(), 1);
    EXPECT_EQ(ra->EditButtons()->Items(0)->Style(), ebsPlusEh);
    EXPECT_TRUE(ra->EditButtons()->Items(0)->Visible());
    EXPECT_FALSE(rb->Visible());
    EXPECT_EQ(rb->Title()->SortMarker(), smUpEh);
    // Columns read from a description count as stored, unlike default columns built from the
    // fields.
    EXPECT_TRUE(rb->Stored());
    // Loading rebuilt the sort list from the stored SortIndex.
    ASSERT_EQ(grid->Core()->SortMarkedColumnList()->Count(), 1);
    EXPECT_EQ(grid->Core()->SortMarkedColumnList()->ColumnAt(0), rb);
    // Writing again gives the same text.
    EXPECT_EQ(grid->Core()->Columns()->WriteColumnsText(), text);
}

TEST(GridColumns, ColumnsIndexReordersByFieldNameAndSkipsUnknownNames) {
    GridDb db;
    for (const char* name : {"code", "name", "price"}) db.grid->Core()->Columns()->Add()->SetFieldName(name);
    RegisterTestGridClasses();
    auto interceptor = std::unique_ptr<TStoragePropertyInterceptor>(
        TStoragePropertyInterceptorClass::Of<TColumnsEhPropertyInterceptor>().Create(db.grid->Core()->Columns()));
    // ColumnsIndex lists the bound field names, quoted and comma-separated, in column order.
    // Setting it moves each named column to its position in the list; an unknown name moves
    // nothing. Traced: price moves to 0 (price, code, name), nosuch is skipped, and code moves to
    // 2, giving price, name, code.
    EXPECT_EQ(GetStrProp(interceptor.get(), "ColumnsIndex"), "\"code\",\"name\",\"price\"");
    SetStrProp(interceptor.get(), "ColumnsIndex", "\"price\",\"nosuch\",\"code\"");
    EXPECT_EQ(db.grid->Core()->Columns()->ColumnsIndex(), "\"price\",\"name\",\"code\"");
}

TEST(GridColumns, WidthInterceptorReadsTheBaseWidthUnderAutoFit) {
    GridDb db;
    TColumnEh* column = db.grid->Core()->Columns()->Add();
    column->SetWidth(90);
    TColumnEhPropertyInterceptor interceptor(column);
    // With AutoFitColWidths on, the interceptor reports AutoFitBaseWidth rather than the shown
    // width.
    EXPECT_EQ(interceptor.Width(), 90);
    db.grid->Core()->SetAutoFitColWidths(true);
    column->SetAutoFitBaseWidth(40);
    EXPECT_EQ(interceptor.Width(), 40);
}

TEST(GridColumns, FootersGoWithTheirAggregateItems) {
    GridDb db;
    TColumnEh* column = db.grid->Core()->Columns()->Add();
    column->Footers()->Add();
    column->Footers()->Add();
    // Footer is the column's own footer and is not among Footers. FooterForRow returns the list
    // item for a row inside the list and the own footer beyond it. Clearing the columns destroys
    // all three.
    TColumnFooterEh* own = column->Footer();
    TColumnFooterEh* first = column->Footers()->Items(0);
    EXPECT_EQ(column->FooterForRow(1), column->Footers()->Items(1));
    EXPECT_EQ(column->FooterForRow(5), own);
    db.grid->Core()->Columns()->Clear();
    ASSERT_EQ(db.grid->destroyedFooters.size(), 3u);
    EXPECT_NE(std::find(db.grid->destroyedFooters.begin(), db.grid->destroyedFooters.end(), own),
              db.grid->destroyedFooters.end());
    EXPECT_NE(std::find(db.grid->destroyedFooters.begin(), db.grid->destroyedFooters.end(), first),
              db.grid->destroyedFooters.end());
}

TEST(GridColumns, AutoFitWidthChangeScalesBaseWidthsAndSurvivesAZeroGridWidth) {
    GridDb db;
    db.grid->Core()->SetAutoFitColWidths(true);
    TColumnEh* left = db.grid->Core()->Columns()->Add();
    TColumnEh* right = db.grid->Core()->Columns()->Add();
    left->SetAutoFitBaseWidth(100);
    right->SetAutoFitBaseWidth(100);
    // With a grid column of width 0 there is no ratio to scale by, so SetWidth leaves the base
    // width at 100.
    db.grid->colWidths[1] = 0;  // a grid column of width 0: nothing to scale from
    left->SetWidth(50);
    EXPECT_EQ(left->AutoFitBaseWidth(), 100);
    db.grid->colWidths[1] = 200;
    // 100 of 200 shown is half, so the base becomes 50 of 100; the 50 freed from the total base of
    // 200 go to the right column, giving 150.
    left->SetWidth(100);  // half the shown width: half the base, the rest to the right
    EXPECT_EQ(left->AutoFitBaseWidth(), 50);
    EXPECT_EQ(right->AutoFitBaseWidth(), 150);
}

TEST(GridColumns, ClosingTheDataSetUnbindsFieldsThatAreFreed) {
    GridDb db;
    TColumnEh* column = db.grid->Core()->Columns()->Add();
    column->SetFieldName("name");
    ASSERT_NE(column->Field(), nullptr);
    // Closing frees the default field objects. The column drops its pointer but keeps FieldName,
    // and rebinds to the new field object when the query reopens.
    db.query->Close();  // default fields are freed
    EXPECT_EQ(column->Field(), nullptr);
    EXPECT_EQ(column->FieldName(), "name");
    db.query->Open();
    ASSERT_NE(column->Field(), nullptr);
    EXPECT_EQ(column->Field(), db.query->FieldByName("name"));
    // An unknown name leaves the column unbound, without an error.
    column->SetFieldName("nosuch");
    EXPECT_EQ(column->Field(), nullptr);
    EXPECT_EQ(column->DisplayText(), "");
}

TEST(GridColumns, DefaultColumnsFollowTheVisibleFields) {
    GridDb db;
    // Default columns follow the visible fields only, and the data link maps the same fields.
    db.query->FieldByName("note")->SetVisible(false);
    db.grid->Core()->RebuildColumns();
    EXPECT_FALSE(db.grid->Core()->Columns()->Customized());
    ASSERT_EQ(db.grid->Core()->Columns()->Count(), db.query->FieldCount() - 1);
    EXPECT_EQ(db.grid->Core()->DataLink()->FieldCount(), db.query->FieldCount() - 1);
    // A stored column replaces them on the next rebuild.
    db.grid->Core()->Columns()->Clear();
    db.grid->Core()->Columns()->Add()->SetFieldName("name");
    db.grid->Core()->RebuildColumns();
    ASSERT_EQ(db.grid->Core()->Columns()->Count(), 1);
    EXPECT_TRUE(db.grid->Core()->Columns()->Customized());
    EXPECT_EQ(db.grid->Core()->DataLink()->MappedField(0), db.query->FieldByName("name"));
}

TEST(GridColumns, DropDownBoxOfAColumnWithoutALookupGridHasNothingToForward) {
    auto columns = std::make_unique<TDBGridColumnsEh>(nullptr, TCollectionItemClass::Of<TDBGridColumnEh>());
    TColumnEh* column = columns->Add();
    TColumnDropDownBoxEh* box = column->DropDownBox();
    // With no lookup grid factory, the box's forwarding properties read as empty or null and their
    // setters do nothing. Its own settings, such as Rows 7 and AutoFitColWidths true, still work.
    ASSERT_EQ(ColumnLookupGridFactory(), nullptr);  // the controls' unit is not started here
    EXPECT_EQ(column->LookupGrid(), nullptr);
    EXPECT_EQ(box->GetOwner(), column);
    EXPECT_EQ(box->Columns(), nullptr);
    EXPECT_EQ(box->ColumnDefValues(), nullptr);
    EXPECT_TRUE(box->Options().Empty());
    EXPECT_FALSE(box->ColumnsStored());
    box->SetOptions(TDBLookupGridEhOptions{dlgRowLinesEh});  // ignored
    EXPECT_TRUE(box->Options().Empty());
    box->SetColumns(nullptr);
    EXPECT_TRUE(box->AutoFitColWidths());
    EXPECT_EQ(box->Rows(), 7);

    // Assign copies the plain settings; a column's Assign brings its box along.
    TColumnEh* other = columns->Add();
    other->DropDownBox()->SetRows(3);
    other->DropDownBox()->SetWidth(250);
    other->DropDownBox()->SetAutoFitColWidths(false);
    other->DropDownBox()->SetUseMultiTitle(true);
    // Assign copies the box's own settings. A column's Assign copies its box too, as Sizable
    // shows.
    box->Assign(other->DropDownBox());
    EXPECT_EQ(box->Rows(), 3);
    EXPECT_EQ(box->Width(), 250);
    EXPECT_FALSE(box->AutoFitColWidths());
    EXPECT_TRUE(box->UseMultiTitle());
    other->DropDownBox()->SetSizable(true);
    column->Assign(other);
    EXPECT_TRUE(column->DropDownBox()->Sizable());
}

TEST(GridColumns, DropDownBoxSettingsAreStoredWithTheColumnOnlyWhenChangedAndReadBack) {
    RegisterTestGridClasses();
    RegisterDataClasses();
    auto form = std::unique_ptr<TTestGridFormEh>(New<TTestGridFormEh>(nullptr));
    form->SetName("F");
    TDataSource* list = New<TDataSource>(form.get());
    list->SetName("DS");
    TTestGridEh* source = New<TTestGridEh>(form.get());
    TColumnEh* a = source->Core()->Columns()->Add();
    a->SetFieldName("name");
    a->DropDownBox()->SetAutoFitColWidths(false);
    a->DropDownBox()->SetUseMultiTitle(true);
    a->DropDownBox()->SetListSource(list);
    TColumnEh* b = source->Core()->Columns()->Add();
    b->SetFieldName("code");

    // Only box settings that differ from a new box are written, each prefixed "DropDownBox.". The
    // list source is written by its component name and resolved against the form when read back.
    const String text = source->Core()->Columns()->WriteColumnsText();
    EXPECT_NE(text.find("DropDownBox.AutoFitColWidths = False"), String::npos) << text;
    EXPECT_NE(text.find("DropDownBox.UseMultiTitle = True"), String::npos) << text;
    EXPECT_NE(text.find("DropDownBox.ListSource = DS"), String::npos) << text;
    // A new box writes nothing; without a lookup grid there are no options, values or columns.
    EXPECT_EQ(text.find("DropDownBox", text.find("FieldName = 'code'")), String::npos) << text;
    EXPECT_EQ(text.find("DropDownBox.Options"), String::npos) << text;

    const String description = "object F: TTestGridFormEh\n  object DS: TDataSource\n  end\n"
                               "  object G: TTestGridEh\n    Columns = " + text + "\n  end\nend\n";
    auto root = std::unique_ptr<TTestGridFormEh>(New<TTestGridFormEh>(nullptr));
    ReadForm(root.get(), description, "columns");
    auto* grid = dynamic_cast<TTestGridEh*>(root->FindComponent("G"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Core()->Columns()->Count(), 2);
    TColumnDropDownBoxEh* ra = grid->Core()->Columns()->ColumnAt(0)->DropDownBox();
    TColumnDropDownBoxEh* rb = grid->Core()->Columns()->ColumnAt(1)->DropDownBox();
    EXPECT_FALSE(ra->AutoFitColWidths());
    EXPECT_TRUE(ra->UseMultiTitle());
    EXPECT_EQ(ra->ListSource(), root->FindComponent("DS"));
    EXPECT_TRUE(rb->AutoFitColWidths());
    EXPECT_FALSE(rb->UseMultiTitle());
    EXPECT_EQ(rb->ListSource(), nullptr);
    EXPECT_EQ(grid->Core()->Columns()->WriteColumnsText(), text);
}

// What a column only refers to is forgotten when it is freed; the box's list source was the one a
// later Assign or drop-down reached after it was gone.
TEST(GridColumns, AColumnForgetsFreedComponentsItRefersTo) {
    GridDb db;
    TColumnEh* column = db.grid->Core()->Columns()->Add();
    column->SetFieldName("name");
    struct Case {
        const char* name;
        std::function<void(TComponent*)> set;
        std::function<TComponent*()> get;
    } cases[] = {
        {"list source", [&](TComponent* c) { column->DropDownBox()->SetListSource(dynamic_cast<TDataSource*>(c)); },
         [&]() -> TComponent* { return column->DropDownBox()->ListSource(); }},
        {"pop-up menu", [&](TComponent* c) { column->SetPopupMenu(c); }, [&] { return column->PopupMenu(); }},
        {"image list", [&](TComponent* c) { column->SetImageList(c); }, [&] { return column->ImageList(); }},
    };
    // Each component is created with no owner and freed inside its row. Afterwards the column must
    // return null, not the freed pointer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDataSource* component = New<TDataSource>(nullptr);
        component->SetDataSet(db.query);
        c.set(component);
        ASSERT_EQ(c.get(), component);
        component->Free();
        EXPECT_EQ(c.get(), nullptr);
    }
    // Nothing reaches the freed source any more.
    TColumnEh* other = db.grid->Core()->Columns()->Add();
    // Assign after the free copies the cleared reference, so nothing can reach the freed source.
    other->Assign(column);
    EXPECT_EQ(other->DropDownBox()->ListSource(), nullptr);
    EXPECT_EQ(column->LookupListDataSet(), nullptr);  // the field is no lookup field
}

TEST(GridColumns, TheLookupListIsTheDropDownBoxSourcesDataSetWhenItHasOne) {
    GridDb db;
    TColumnEh* column = db.grid->Core()->Columns()->Add();
    column->SetFieldName("name");
    EXPECT_EQ(column->LookupListDataSet(), nullptr);
    TDataSource* list = New<TDataSource>(nullptr);
    column->DropDownBox()->SetListSource(list);
    // The lookup list is the data set of the box's list source, so it appears only once the source
    // has one. The source has no owner, so it is freed here.
    EXPECT_EQ(column->LookupListDataSet(), nullptr);  // a source without a data set gives none
    list->SetDataSet(db.query);
    EXPECT_EQ(column->LookupListDataSet(), db.query);
    list->Free();
}

// A lookup column is modifiable through its key fields; key names that are only separators name no
// field, so there is nothing to edit (before, the empty list was read anyway).
TEST(GridColumns, ALookupColumnWithoutKeyFieldsCannotBeModified) {
    GridDb db;
    TADOQuery* pets = db.session->NewQuery();
    pets->SetSQLLines({"select * from items"});
    TIntegerField* id = New<TIntegerField>(pets);
    id->SetFieldName("id");
    id->SetDataSet(pets);
    TIntegerField* code = New<TIntegerField>(pets);
    code->SetFieldName("code");
    code->SetDataSet(pets);
    TStringField* owner = New<TStringField>(pets);
    owner->SetFieldName("owner");
    owner->SetSize(20);
    owner->SetFieldKind(fkLookup);
    owner->KeyFields = "code";
    owner->LookupDataSet = db.query;
    owner->LookupKeyFields = "code";
    owner->LookupResultField = "name";
    owner->SetDataSet(pets);
    pets->Open();
    TDataSource* source = New<TDataSource>(nullptr);
    source->SetDataSet(pets);
    TTestGridEh* grid = New<TTestGridEh>(nullptr);
    grid->Core()->SetDataSource(source);
    TColumnEh* column = grid->Core()->Columns()->Add();
    column->SetFieldName("owner");
    const struct {
        const char* keys;
        bool modifiable;
    } cases[] = {{"code", true}, {";", false}, {" ; ;", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        owner->KeyFields = c.keys;
        EXPECT_EQ(column->CanModify(false), c.modifiable);
        EXPECT_EQ(pets->State(), dsBrowse);
    }
    // The grid and its source were created without an owner, so they are freed here.
    grid->Free();
    source->Free();
}

}  // namespace

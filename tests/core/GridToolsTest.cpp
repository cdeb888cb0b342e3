// The window-free tools of the edit controls and the grid library's helpers: drop-down placement,
// edit buttons, special row, recently-used list, field value list, list-box arithmetic, typed
// search, variants, field lists, the coarse memory stream and the interceptor registry.
#include "BmpTestData.h"
#include "GridTestSupport.h"

#include "PropFilerEh.h"

using namespace gridtest;

namespace {

TEST(GridTools, DropDownPlacementAgainstTheWorkArea) {
    const TRect work{0, 0, 1000, 700};
    struct Row {
        const char* name;
        TRect edit;
        int width, height;
        TDropDownAlign align;
        TDropDownPlacementEh expected;
    };
    // Work area 1000 x 700. In "no room below", 620 + 150 passes 700, so the list opens above at
    // 600 - 150 = 450. In "too tall, more room below", the 380 pixels below beat the 300 above, so
    // the height is cut to 380. "right aligned" gives 300 - 250 = 50 and "centred" gives 200 - 125
    // = 75. "past the right edge" is shifted from 900 to 1000 - 200 = 800.
    const Row rows[] = {
        {"room below", {100, 300, 300, 320}, 200, 150, daLeft, {{100, 320}, 200, 150, 3, 1}},
        {"no room below", {100, 600, 300, 620}, 200, 150, daLeft, {{100, 450}, 200, 150, 2, 1}},
        {"too tall, more room below", {100, 300, 300, 320}, 200, 800, daLeft, {{100, 320}, 200, 380, 3, 1}},
        {"too tall, more room above", {100, 400, 300, 420}, 200, 800, daLeft, {{100, 0}, 200, 400, 2, 1}},
        {"right aligned", {100, 300, 300, 320}, 250, 150, daRight, {{50, 320}, 250, 150, 3, 0}},
        {"centred", {100, 300, 300, 320}, 250, 150, daCenter, {{75, 320}, 250, 150, 3, 1}},
        {"past the right edge", {900, 300, 980, 320}, 200, 150, daLeft, {{800, 320}, 200, 150, 3, 0}},
        {"past the left edge", {0, 300, 50, 320}, 200, 150, daRight, {{0, 320}, 200, 150, 3, 1}},
        {"wider than the work area", {100, 300, 300, 320}, 1200, 150, daLeft, {{0, 320}, 1000, 150, 3, 0}},
        {"edit taller than the work area", {100, -50, 300, 800}, 200, 150, daLeft, {{100, -67}, 200, 17, 2, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The last argument, 17, becomes the height when neither side has room, as the last row
        // shows: the list opens above the edit at -50 - 17 = -67.
        const TDropDownPlacementEh p = CalcDropDownPlacement(row.edit, work, row.width, row.height, row.align, 17);
        EXPECT_EQ(p.Pos, row.expected.Pos);
        EXPECT_EQ(p.Width, row.expected.Width);
        EXPECT_EQ(p.Height, row.expected.Height);
        EXPECT_EQ(p.SideRequest, row.expected.SideRequest);
        EXPECT_EQ(p.GripRequest, row.expected.GripRequest);
    }
    // A second monitor to the right: the same rule in its coordinates.
    const TDropDownPlacementEh p =
        CalcDropDownPlacement({1900, 300, 1990, 320}, {1000, 0, 2000, 700}, 200, 150, daLeft, 17);
    // On the second monitor, 1900 + 200 passes that monitor's right edge of 2000, so the list is
    // shifted to 2000 - 200 = 1800.
    EXPECT_EQ(p.Pos, (TPoint{1800, 320}));
}

TEST(GridTools, EditButtonsClampGlyphsAndNotify) {
    struct Row {
        int set, expected;
    };
    TEditButtonEh button(nullptr, false);
    // The glyph count is kept within 1 to 4: 0 and -5 become 1, 7 becomes 4, and 3 stays.
    for (const Row row : {Row{0, 1}, Row{7, 4}, Row{3, 3}, Row{-5, 1}}) {
        button.SetNumGlyphs(row.set);
        EXPECT_EQ(button.NumGlyphs(), row.expected) << row.set;
    }

    TEditButtonsEh buttons(nullptr, TCollectionItemClass::Of<TVisibleEditButtonEh>());
    struct Listener {
        std::vector<TEditButtonEh*> items;
        TEditButtonsEh* buttons;
        // Each notification records the collection's ChangedItem at that moment, so the test sees
        // which button changed.
        void Changed(TObject*) { items.push_back(buttons->ChangedItem()); }
    } listener{{}, &buttons};
    buttons.OnItemChanged = Event<&Listener::Changed>(&listener);
    TEditButtonEh* added = buttons.Add();
    EXPECT_TRUE(added->Visible());
    EXPECT_EQ(added->ShortCut(), kShortCutAltDown);
    // Cleared so that any notifications raised by Add itself are not counted.
    listener.items.clear();
    added->SetStyle(ebsEllipsisEh);
    ASSERT_EQ(listener.items.size(), 1u);
    EXPECT_EQ(listener.items[0], added);
    added->SetStyle(ebsEllipsisEh);  // unchanged: no notification
    EXPECT_EQ(listener.items.size(), 1u);

    // A button outside any collection, used as the target of Assign.
    TEditButtonEh copy(nullptr, false);
    copy.Assign(added);
    EXPECT_EQ(copy.Style(), ebsEllipsisEh);
    EXPECT_TRUE(copy.Visible());
    EXPECT_EQ(EditButtonDrawKind(ebsPlusEh), bdkPlus);
    EXPECT_EQ(EditButtonDrawKind(ebsUpDownEh), bdkUpDown);
}

TEST(GridTools, EditButtonGlyphIsOwnedCopiedAndNotifies) {
    TEditButtonsEh buttons(nullptr, TCollectionItemClass::Of<TEditButtonEh>());
    struct Listener {
        std::vector<TEditButtonEh*> items;
        TEditButtonsEh* buttons;
        void Changed(TObject*) { items.push_back(buttons->ChangedItem()); }
    } listener{{}, &buttons};
    buttons.OnItemChanged = Event<&Listener::Changed>(&listener);
    TEditButtonEh* button = buttons.Add();
    // Cleared so that only the changes made below are counted.
    listener.items.clear();
    ASSERT_NE(button->Glyph(), nullptr);
    EXPECT_TRUE(button->Glyph()->Empty());
    EXPECT_TRUE(button->Glyph()->Transparent());

    // A change of the picture itself notifies like a setter.
    button->Glyph()->LoadFromData(bmptest::BmpFile(32, 16, 0x0000FFu));
    ASSERT_EQ(listener.items.size(), 1u);
    EXPECT_EQ(listener.items[0], button);
    // Changing a plain property notifies too, giving the second entry.
    button->SetNumGlyphs(2);
    EXPECT_EQ(listener.items.size(), 2u);

    // Assign copies the picture (one notification for the whole copy); the copy is its own.
    struct Counter {
        int count = 0;
        void Changed(TObject*) { ++count; }
    } counter;
    TEditButtonEh copy(nullptr, false);
    copy.OnChange = Event<&Counter::Changed>(&counter);
    // Copying picture, count and the other properties raises a single OnChange, not one per
    // property.
    copy.Assign(button);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(copy.Glyph()->Width(), 32);
    EXPECT_EQ(copy.Glyph()->Height(), 16);
    EXPECT_EQ(copy.Glyph()->SaveToData(), button->Glyph()->SaveToData());
    EXPECT_EQ(copy.NumGlyphs(), 2);
    // The copy owns a separate picture object, so loading into it (the next step) leaves the
    // source button's 32-pixel picture untouched.
    EXPECT_NE(copy.Glyph(), button->Glyph());
    copy.Glyph()->LoadFromData(bmptest::BmpFile(8, 8, 0xFFFFFFu));
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(button->Glyph()->Width(), 32);

    // Setting a glyph copies it; setting none empties it.
    copy.SetGlyph(button->Glyph());
    EXPECT_EQ(copy.Glyph()->Width(), 32);
    EXPECT_EQ(counter.count, 3);
    copy.SetGlyph(nullptr);
    EXPECT_TRUE(copy.Glyph()->Empty());
    EXPECT_EQ(counter.count, 4);

    // Read by name, as form descriptions and the skin engine reach it.
    RegisterGridColumnClasses();
    // Read by name, the property yields the button's own picture object, not a copy.
    EXPECT_EQ(GetPropValue(button, "Glyph").AsObject(), button->Glyph());
}

TEST(GridTools, SpecialRowCellsAreParsed) {
    struct Row {
        const char* name;
        const char* text;
        std::vector<String> cells;
    };
    // Cells are split at ";", and a quoted cell may hold ";" with a quote written twice. A line
    // break splits like the separator but, as the control-characters row shows, adds no empty cell
    // of its own. Spaces are kept, an empty text gives no cells, and an empty cell between two
    // separators is kept.
    const Row rows[] = {
        {"empty", "", {}},
        {"one", "one", {"one"}},
        {"two", "one;two", {"one", "two"}},
        {"quoted separator", "\"a;b\";c", {"a;b", "c"}},
        {"doubled quotes", "\"say \"\"hi\"\"\";x", {"say \"hi\"", "x"}},
        {"control characters", "\r\n a;\r\nb", {" a", "b"}},
        {"empty cell", "a;;b", {"a", "", "b"}},
        {"line break ends a cell", "a\r\nb", {"a", "b"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ParseSpecRowCells(row.text), row.cells);
    }
}

// Joined cells parse back to the same cells, whatever they hold.
TEST(GridTools, SpecialRowCellsJoinIntoTextThatParsesBack) {
    struct Row {
        const char* name;
        std::vector<String> cells;
        const char* text;
    };
    // A cell is quoted only when it holds the separator, a quote or a line break, with inner
    // quotes written twice. A leading blank alone is written as it stands.
    const Row rows[] = {
        {"plain", {"one", "two"}, "one;two"},
        {"separator inside", {"a;b", "c"}, "\"a;b\";c"},
        {"quotes inside", {"say \"hi\"", "x"}, "\"say \"\"hi\"\"\";x"},
        {"line break inside", {"a\r\nb", "c"}, "\"a\r\nb\";c"},
        {"empty middle cell", {"a", "", "b"}, "a;;b"},
        {"leading blank kept", {" a", "b"}, " a;b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(JoinSpecRowCells(row.cells), row.text);
        // The round trip must give back exactly the cells it started from.
        EXPECT_EQ(ParseSpecRowCells(JoinSpecRowCells(row.cells)), row.cells);
    }
}

TEST(GridTools, SpecialRowFollowsItsOwnerAndReportsOncePerUpdate) {
    GridDb db;
    TColumnEh* column = db.grid->Core()->Columns()->Add();
    // The column's own drop-down special row, which takes its color and font from the column until
    // given its own.
    TSpecRowEh* row = column->DropDownSpecRow();
    column->SetColor(clYellow);
    EXPECT_EQ(row->Color(), clYellow);
    column->Font()->SetName("Courier New");
    EXPECT_EQ(row->Font()->Name(), "Courier New");
    // The font follows the column's font without counting as assigned.
    EXPECT_FALSE(row->FontAssigned());
    // Once set, the row's own color replaces the column's.
    row->SetColor(clRed);
    EXPECT_EQ(row->Color(), clRed);

    int changes = 0;
    struct Counter {
        int* n;
        void Changed(TObject*) { ++*n; }
    } counter{&changes};
    TSpecRowEh own(nullptr);
    own.OnChanged = Event<&Counter::Changed>(&counter);
    // Changes made between BeginUpdate and EndUpdate raise no OnChanged until EndUpdate, which
    // raises exactly one.
    own.BeginUpdate();
    own.SetCellsText("(none);-");
    own.SetVisible(true);
    own.SetValue(Variant(5));
    EXPECT_EQ(changes, 0);
    own.EndUpdate();
    EXPECT_EQ(changes, 1);
    // Cells are counted from 0 in "(none);-": cell 1 is "-", and cell 2, past the end, reads as
    // "".
    EXPECT_EQ(own.ReadCellText(1), "-");
    EXPECT_EQ(own.ReadCellText(2), "");
    EXPECT_EQ(own.ShortCut(), kShortCutAltDel);
    EXPECT_TRUE(own.ShowIfNotInKeyList());
}

TEST(GridTools, RecentlyUsedListMovesLimitsAndFilters) {
    TMRUListEh mru(nullptr);
    mru.SetLimit(3);
    for (const char* text : {"Alpha", "Beta", "Gamma"}) mru.Add(text);
    mru.Add("   ");  // blank: ignored
    // The existing entry keeps its own spelling "Alpha" and is only moved to the end.
    mru.Add("alpha");  // case-insensitive: moved to the end
    EXPECT_EQ(mru.Items()->Text(), "Beta\r\nGamma\r\nAlpha\r\n");
    mru.SetCaseSensitive(true);
    // With case counted, "beta" is a new entry. Four entries pass the limit of 3, so "Beta", the
    // oldest, is dropped.
    mru.Add("beta");  // a second entry; the oldest goes
    EXPECT_EQ(mru.Items()->Text(), "Gamma\r\nAlpha\r\nbeta\r\n");
    // Lowering the limit drops from the oldest end, here "Gamma".
    mru.SetLimit(2);
    EXPECT_EQ(mru.Items()->Text(), "Alpha\r\nbeta\r\n");

    TStringList found;
    mru.SetCaseSensitive(false);
    EXPECT_TRUE(mru.CopyMatchingItems(&found, "AL"));
    EXPECT_EQ(found.Text(), "Alpha\r\n");

    // Every 100 items a waiting key press stops the copy.
    mru.SetLimit(1000);
    for (int i = 0; i < 250; ++i) mru.Add("item" + std::to_string(i));
    int asked = 0;
    // KeyPending answers true only on its second call, so the copy stops at the second check.
    mru.KeyPending = [&] { return ++asked == 2; };
    EXPECT_FALSE(mru.CopyMatchingItems(&found, "item"));
    EXPECT_EQ(found.Count(), 198);  // items 0..199 seen, "Alpha" and "beta" do not match
    // A count of 250 rather than 198 + 250 shows that each call fills the target list afresh.
    mru.SetCancelIfKeyInQueue(false);
    EXPECT_TRUE(mru.CopyMatchingItems(&found, "item"));
    EXPECT_EQ(found.Count(), 250);
}

TEST(GridTools, FieldValueListIsSortedDistinctAndKeepsTheCurrentRow) {
    GridDb db;
    TDatasetFieldValueListEh values;
    values.SetDataSet(db.query);
    values.SetFieldName("flag");
    db.GoTo(5);
    // The distinct flag values come sorted, with the empty one (the null of id 3) first.
    EXPECT_EQ(values.Values()->Text(), "\r\nFalse\r\nTrue\r\n");
    // Reading the values leaves the data set on the row it was on.
    EXPECT_EQ(db.query->FieldByName("id")->AsInteger(), 5);
    EXPECT_FALSE(values.DataObsolete());
    db.query->Edit();
    db.query->FieldByName("flag")->Clear();
    db.query->Post();
    // A posted edit to the data set marks the list as out of date.
    EXPECT_TRUE(values.DataObsolete());
    values.SetFieldName("status");
    EXPECT_EQ(values.GetValues()->Count(), 7);  // "", 1, 2, 3, 9, N, y/Y (case-insensitive)
}

TEST(GridTools, ListBoxRowsAndTypedSearch) {
    // Rows that fit: (50 - 4) / 16 = 2, rounded down. Two rows need 2 * 16 + 4 = 36. A height of
    // 10 still gives 1 row, and 0 rows are sized as 1 (16 + 4 = 20).
    EXPECT_EQ(ListBoxRowsForHeight(50, 4, 16), 2);
    EXPECT_EQ(ListBoxHeightForRows(ListBoxRowsForHeight(50, 4, 16), 4, 16), 36);
    EXPECT_EQ(ListBoxRowsForHeight(10, 4, 16), 1);
    EXPECT_EQ(ListBoxHeightForRows(0, 4, 16), 20);

    TStringList items;
    for (const char* item : {"apple", "Banana", "bandana", "cherry"}) items.Add(item);
    TIncrementalSearchEh search;
    struct Step {
        char32_t ch;
        std::uint32_t tick;
        const char* text;
        int found;
    };
    // Matching ignores case, so "b" finds "Banana" at index 1, and "band" moves on to "bandana" at
    // 2. The gap 2100 to 4200 ms is over 2 s, so "c" starts a new text. An empty text, or one no
    // item starts with, gives -1.
    const Step steps[] = {
        {'b', 1000, "b", 1}, {'a', 1500, "ba", 1}, {'n', 1900, "ban", 1}, {'d', 2100, "band", 2},
        {'c', 4200, "c", 3},  // more than 2 s later: a new search
        {8, 4300, "", -1},    // Backspace clears
        {U'苹', 4400, "苹", -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        search.KeyTyped(step.ch, step.tick);
        EXPECT_EQ(search.Text(), step.text);
        EXPECT_EQ(FindItemStartingWith(&items, search.Text()), step.found);
    }
    search.Clear();
    // Forty keys 1 ms apart all join one text, yet it stops at 32 characters.
    for (int i = 0; i < 40; ++i) search.KeyTyped('x', 5000 + static_cast<std::uint32_t>(i));
    EXPECT_EQ(search.Text().size(), 32u);
}

TEST(GridTools, CheckBoxIsPlacedInItsCell) {
    const TSize check{13, 13};
    struct Row {
        const char* name;
        TRect cell;
        TAlignment alignment;
        TTextLayout layout;
        TRect expected;
    };
    // The leftover space is placed by the alignment; centring rounds the half up: 10 + (50 - 13 +
    // 1) / 2 = 29 across and 10 + 4 = 14 down. A box larger than its cell is cut to the cell.
    const Row rows[] = {
        {"left top", {0, 0, 50, 20}, taLeftJustify, tlTop, {0, 0, 13, 13}},
        {"right bottom", {0, 0, 50, 20}, taRightJustify, tlBottom, {37, 7, 50, 20}},
        {"centre", {10, 10, 60, 30}, taCenter, tlCenter, {29, 14, 42, 27}},
        {"cell smaller than the box", {0, 0, 10, 8}, taCenter, tlCenter, {0, 0, 10, 8}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FitCheckBoxInCell(row.cell, check, row.alignment, row.layout), row.expected);
    }
    // The base height is raised by half, and .5 results round to even: 15 gives 22.5 and so 22,
    // and 17 gives 25.5 and so 26. With false the height stays as given.
    EXPECT_EQ(StandardEditButtonHeight(15, true), 22);  // 22.5, half to even
    EXPECT_EQ(StandardEditButtonHeight(17, true), 26);
    EXPECT_EQ(StandardEditButtonHeight(17, false), 17);
}

TEST(GridTools, VariantsEqualNeverRaises) {
    struct Row {
        const char* name;
        Variant a, b;
        bool equal;
    };
    const Row rows[] = {
        {"equal numbers", Variant(1), Variant(1.0), true},
        {"different numbers", Variant(1), Variant(2), false},
        {"both empty", Variant(), Variant(), true},
        {"null and null", Null(), Null(), true},
        {"null and empty", Null(), Variant(), false},
        {"null and value", Null(), Variant(0), false},
        {"text against a number that raises", Variant("abc"), Variant(1), false},
        {"text that reads as the number", Variant("1"), Variant(1), true},
        {"equal arrays", VarArrayOf({Variant(1), Variant("x")}), VarArrayOf({Variant(1), Variant("x")}), true},
        {"different arrays", VarArrayOf({Variant(1), Variant(2)}), VarArrayOf({Variant(1), Variant(3)}), false},
        {"array and scalar", VarArrayOf({Variant(1)}), Variant(1), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(VariantsEqual(row.a, row.b), row.equal);
        // Each pair is checked in both orders, so the result must not depend on which side is
        // which.
        EXPECT_EQ(VariantsEqual(row.b, row.a), row.equal);
    }
}

TEST(GridTools, FieldListsNameTheMissingFieldAndTakeValues) {
    GridDb db;
    db.query->SetName("Qry_Items");
    try {
        // The list names one existing and one unknown field; the error must name the unknown one.
        GetFieldsProperty(db.query, db.query, "code;nosuch");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_NE(String(e.what()).find("Field 'nosuch' not found"), String::npos) << e.what();
    }
    // The blank after ";" is ignored when the names are split.
    const auto fields = GetFieldsProperty(db.query, db.query, "code; name");
    ASSERT_EQ(fields.size(), 2u);
    db.GoTo(1);
    // The values come as an array in the order the fields were named.
    EXPECT_TRUE(VariantsEqual(GetFieldsValue(fields), VarArrayOf({Variant(1), Variant("alpha")})));
    db.query->Edit();
    SetFieldsValue(fields, VarArrayOf({Variant(11), Variant("ALPHA")}));
    EXPECT_EQ(db.query->FieldByName("name")->AsString(), "ALPHA");
    // A null value clears every field of the list.
    SetFieldsValue(fields, Null());
    EXPECT_TRUE(db.query->FieldByName("code")->IsNull());
    EXPECT_TRUE(db.query->FieldByName("name")->IsNull());
    // A key of another shape is refused before any field is written.
    SetFieldsValue(fields, VarArrayOf({Variant(11), Variant("ALPHA")}));
    // Neither a one-element array for two fields nor a scalar is accepted; each raises
    // EVariantError and leaves both fields as they were.
    for (const Variant& wrong : {VarArrayOf({Variant(12)}), Variant(12)}) {
        EXPECT_THROW(SetFieldsValue(fields, wrong), EVariantError);
        EXPECT_EQ(db.query->FieldByName("code")->AsInteger(), 11);
        EXPECT_EQ(db.query->FieldByName("name")->AsString(), "ALPHA");
    }
    // Cancelling drops the edit, so the row in the database keeps its first values.
    db.query->Cancel();
}

// Two classes with no behaviour of their own, so that the registry can be seen telling them apart.
class TInterceptorA : public TStoragePropertyInterceptor {
    VESTREL_CLASS(TInterceptorA, TStoragePropertyInterceptor)
public:
    using TStoragePropertyInterceptor::TStoragePropertyInterceptor;
};
class TInterceptorB : public TStoragePropertyInterceptor {
    VESTREL_CLASS(TInterceptorB, TStoragePropertyInterceptor)
public:
    using TStoragePropertyInterceptor::TStoragePropertyInterceptor;
};

TEST(GridHelpers, InterceptorRegistryReplacesAndRemoves) {
    PropFilerEhInitialization();
    const TClass target = TDataSource::StaticClass();
    AddReadPropertyInterceptor(target, TStoragePropertyInterceptorClass::Of<TInterceptorA>());
    // A second class for the same target replaces the first; the loop below finds one pair, not
    // two.
    AddReadPropertyInterceptor(target, TStoragePropertyInterceptorClass::Of<TInterceptorB>());
    EXPECT_EQ(FindReadPropertyInterceptor(target).Class, TInterceptorB::StaticClass());
    int pairs = 0;
    for (const auto& pair : ReadPropertyInterceptors())
        if (pair.first == target) ++pairs;
    EXPECT_EQ(pairs, 1);
    // Removing a class that is not the one registered leaves the registration in place.
    RemoveReadPropertyInterceptor(target, TStoragePropertyInterceptorClass::Of<TInterceptorA>());  // no match
    EXPECT_EQ(FindReadPropertyInterceptor(target).Class, TInterceptorB::StaticClass());
    RemoveReadPropertyInterceptor(target, TStoragePropertyInterceptorClass::Of<TInterceptorB>());
    EXPECT_EQ(FindReadPropertyInterceptor(target).Class, nullptr);

    auto made = std::unique_ptr<TStoragePropertyInterceptor>(
        TStoragePropertyInterceptorClass::Of<TInterceptorA>().Create(nullptr));
    // A plainly derived interceptor wants to intercept by default.
    EXPECT_TRUE(made->WantsIntercept());
    PropFilerEhFinalization();
}

TEST(GridHelpers, BookmarksCompareInTheDataSetsCurrentOrder) {
    GridDb db;
    db.GoTo(2);
    const TBookmark second = db.query->Bookmark();
    db.GoTo(5);
    const TBookmark fifth = db.query->Bookmark();
    EXPECT_LT(CompareBookmarksOf(db.query, second, fifth), 0);
    EXPECT_GT(CompareBookmarksOf(db.query, fifth, second), 0);
    // A bookmark compared with one of the same row gives 0.
    EXPECT_EQ(CompareBookmarksOf(db.query, fifth, db.query->Bookmark()), 0);
    // After the sort, the same two bookmarks compare with the opposite sign.
    db.query->SetSort("id DESC");  // the same rows, the other way round
    EXPECT_GT(CompareBookmarksOf(db.query, second, fifth), 0);
    EXPECT_LT(CompareBookmarksOf(db.query, fifth, second), 0);
}

// A deleter for unique_ptr that releases components with Free rather than delete.
struct FreeObject {
    void operator()(TComponent* component) const { component->Free(); }
};

// Detail data sets naming their master in several ways.
class TDetailBySource : public TADOQuery {
    VESTREL_CLASS(TDetailBySource, TADOQuery)
public:
    using TADOQuery::TADOQuery;
    TComponent* MasterSource() const { return master_; }
    void SetMasterSource(TComponent* value) { master_ = value; }

private:
    TComponent* master_ = nullptr;
};
class TDetailByName : public TADOQuery {
    VESTREL_CLASS(TDetailByName, TADOQuery)
public:
    using TADOQuery::TADOQuery;
    // MasterSource here is a text property, not a component reference.
    String MasterSource() const { return "Src_Master"; }
};
class TDetailThatRaises : public TADOQuery {
    VESTREL_CLASS(TDetailThatRaises, TADOQuery)
public:
    using TADOQuery::TADOQuery;
    // Reading the property raises an error instead of returning a value.
    TComponent* MasterSource() const { throw EDatabaseError("The master is not ready"); }
};

TEST(GridHelpers, TheMasterOfADataSetIsTheDataSetOfItsMasterSource) {
    // The static initialiser registers the three property sets only once, however many times the
    // test runs in one process.
    static const bool registered = [] {
        RegisterProperties<TDetailBySource>().Component("MasterSource", &TDetailBySource::MasterSource,
                                                        &TDetailBySource::SetMasterSource);
        RegisterProperties<TDetailByName>().Str("MasterSource", &TDetailByName::MasterSource);
        RegisterProperties<TDetailThatRaises>().Component("MasterSource", &TDetailThatRaises::MasterSource);
        return true;
    }();
    ASSERT_TRUE(registered);
    GridDb db;  // db.source shows db.query
    std::unique_ptr<TADOQuery, FreeObject> plain(New<TADOQuery>(nullptr));
    std::unique_ptr<TDetailBySource, FreeObject> detail(New<TDetailBySource>(nullptr));
    std::unique_ptr<TDetailByName, FreeObject> byName(New<TDetailByName>(nullptr));
    std::unique_ptr<TDetailThatRaises, FreeObject> raising(New<TDetailThatRaises>(nullptr));
    std::unique_ptr<TDataSource, FreeObject> empty(New<TDataSource>(nullptr));

    // A master is found only through a MasterSource property that refers to a data source with a
    // data set. A null data set, a missing property, a text property, an error while reading, or a
    // source without a data set each give null.
    EXPECT_EQ(MasterDataSetOf(nullptr), nullptr);
    EXPECT_EQ(MasterDataSetOf(plain.get()), nullptr) << "no such property";
    EXPECT_EQ(MasterDataSetOf(detail.get()), nullptr) << "nothing assigned";
    detail->SetMasterSource(db.source);
    EXPECT_EQ(MasterDataSetOf(detail.get()), db.query);
    detail->SetMasterSource(empty.get());
    EXPECT_EQ(MasterDataSetOf(detail.get()), nullptr) << "a source without a data set";
    detail->SetMasterSource(plain.get());
    EXPECT_EQ(MasterDataSetOf(detail.get()), nullptr) << "a component that is no data source";
    EXPECT_EQ(MasterDataSetOf(byName.get()), nullptr) << "a property that is no reference";
    EXPECT_EQ(MasterDataSetOf(raising.get()), nullptr) << "an error while reading";
}

}  // namespace

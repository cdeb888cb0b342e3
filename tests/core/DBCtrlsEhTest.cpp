// The data side of the data-aware controls against a real data set: the field link (bound and
// data-independent) and the check box's and keyed combo box's value rules.
#include "DBCtrlsEh.h"

#include "DbTestSupport.h"
#include "Lists.h"

using namespace dbtest;

namespace {

// Row 1 holds a true flag and "y", row 2 false and "no", row 3 only NULLs, and row 4 values that
// match no check box list, which the check box cases use.
const char* kScript = R"(
CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT(30), sex VARCHAR(1), active BOOLEAN, answer VARCHAR(5),
                     note LONGTEXT);
INSERT INTO people VALUES (1, 'Ann', 'F', 1, 'y', 'one'), (2, 'Bob', 'M', 0, 'no', NULL),
    (3, 'Cy', NULL, NULL, NULL, NULL), (4, 'Di', 'X', 1, 'maybe', NULL);
)";

// Each test gets a new database file in a temporary folder and an open query ordered by id, so row
// order is 1 to 4. The link is not attached to the source here; tests attach it when they need a
// bound link. The three link events append words to trace, so tests can check which events fired
// and in what order.
class DBCtrlsData : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = folder_.File("people.mdb");
        BuildDatabase(path_, {{"people.sql", kScript}});
        session_ = std::make_unique<Session>(path_);
        q = session_->query;
        OpenQuery(q, "select * from people order by id");
        source = New<TDataSource>(nullptr);
        source->SetDataSet(q);
        link.OnDataChange = Event<&DBCtrlsData::DataChange>(this);
        link.OnUpdateData = Event<&DBCtrlsData::UpdateData>(this);
        link.OnEditingChange = Event<&DBCtrlsData::EditingChange>(this);
    }
    void TearDown() override {
        // The link is detached before the source is freed, since the link member lives on until
        // the fixture itself is destroyed.
        link.SetLinkDataSource(nullptr);
        source->Free();
    }
    void DataChange(TObject*) { trace += "data "; }
    // Stands in for a control handing back its edited text: when pending is set, it goes into the
    // link during the update.
    void UpdateData(TObject*) {
        trace += "update ";
        if (!pending.empty()) link.SetText(pending);
    }
    void EditingChange(TObject*) { trace += "editing "; }
    // Reads the table through a separate query, so checks see what was written rather than q's own
    // field buffers.
    int Count(const String& where) {
        TADOQuery* check = session_->NewQuery();
        OpenQuery(check, "select count(*) as n from people where " + where);
        return check->FieldByName("n")->AsInteger();
    }

    // Declared first so it is destroyed last, after session_ has closed the database file inside
    // it.
    TempFolder folder_;
    String path_;
    std::unique_ptr<Session> session_;
    TADOQuery* q = nullptr;
    TDataSource* source = nullptr;
    TFieldDataLinkEh link;
    String trace;
    String pending;
};

// With no source and no field the link keeps its own value and counts as active. Setting its text
// fires DataChange once.
TEST_F(DBCtrlsData, ALinkWithoutSourceAndFieldKeepsItsOwnValue) {
    EXPECT_TRUE(link.DataIndependent());
    EXPECT_TRUE(link.LinkActive());
    EXPECT_TRUE(VarIsNull(link.DataIndependentValue()));
    link.SetText("typed");
    EXPECT_EQ(VarToStr(link.DataIndependentValue()), "typed");
    EXPECT_EQ(trace, "data ");
    // Editing, modified and posting: the update runs only when modified and ends the edit.
    trace.clear();
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(trace, "editing ");
    // Not modified, so no update runs, yet the edit still ends, and ending it fires no
    // EditingChange.
    link.UpdateDataNow();
    EXPECT_EQ(trace, "editing ");
    EXPECT_FALSE(link.Editing());  // an update ends the edit
    link.Edit();
    link.SetModified();
    link.UpdateDataNow();
    EXPECT_EQ(trace, "editing editing update ");
    EXPECT_FALSE(link.Editing());
    EXPECT_FALSE(link.Modified());
    // A read-only link does not start editing.
    link.SetReadOnly(true);
    EXPECT_FALSE(link.Edit());
    link.SetReadOnly(false);
    // Naming a field binds it: the own value goes back to Null, and comes back Null when unbound.
    link.SetValue(Variant(5));
    link.SetFieldName("name");
    EXPECT_FALSE(link.DataIndependent());
    EXPECT_FALSE(link.LinkActive());  // no source yet
    link.SetFieldName("");
    EXPECT_TRUE(link.DataIndependent());
    EXPECT_TRUE(VarIsNull(link.DataIndependentValue()));
}

// After Next the query is on row 2 (Bob). Post asks the link for its data, and UpdateData writes
// "Robert" into name next to the sex change.
TEST_F(DBCtrlsData, ABoundLinkFollowsTheRowAndWritesTheTextBack) {
    link.SetFieldName("name");
    link.SetLinkDataSource(source);
    ASSERT_EQ(link.Field(), q->FieldByName("name"));
    EXPECT_TRUE(link.LinkActive());
    trace.clear();
    q->Next();
    EXPECT_EQ(trace, "data ");  // the control shows the new row
    EXPECT_FALSE(link.Editing());
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(q->State(), dsEdit);
    // A change of another field of the row is not ours.
    trace.clear();
    // Only changes to the link's own field raise DataChange.
    q->FieldByName("sex")->SetAsString("F");
    EXPECT_EQ(trace, "");
    link.SetModified();
    pending = "Robert";
    q->Post();  // the record update asks the control for its data first
    EXPECT_NE(trace.find("update "), String::npos);
    EXPECT_EQ(Count("id = 2 and name = 'Robert' and sex = 'F'"), 1);
    // A memo takes its text as it is; a read-only data set cannot be edited.
    link.SetFieldName("note");
    q->Edit();
    link.SetText("line");
    q->Post();
    EXPECT_EQ(Count("id = 2 and note = 'line'"), 1);
    link.SetReadOnly(true);
    EXPECT_FALSE(link.CanModify());
    EXPECT_FALSE(link.Edit());
}

// "name;sex" binds two fields. A value array must have one element per field: a scalar or three
// elements throws and changes nothing. Null clears every field.
TEST_F(DBCtrlsData, SeveralFieldsTakeOneValueEachAndAWrongShapeChangesNothing) {
    link.SetMultiFields(true);
    link.SetFieldName("name;sex");
    link.SetLinkDataSource(source);
    ASSERT_EQ(link.Fields().size(), 2u);
    q->Edit();
    link.SetValue(VarArrayOf({Variant("Zed"), Variant("M")}));
    EXPECT_EQ(q->FieldByName("name")->AsString(), "Zed");
    EXPECT_EQ(q->FieldByName("sex")->AsString(), "M");
    EXPECT_THROW(link.SetValue(Variant("lone")), EDatabaseError);
    EXPECT_THROW(link.SetValue(VarArrayOf({Variant("a"), Variant("b"), Variant("c")})), EDatabaseError);
    EXPECT_EQ(q->FieldByName("name")->AsString(), "Zed");
    link.SetValue(Variant());
    EXPECT_TRUE(q->FieldByName("name")->IsNull());
    EXPECT_TRUE(q->FieldByName("sex")->IsNull());
    q->Cancel();
}

// A Boolean field gives its state from the flag. A text field is matched against ";"-separated
// lists regardless of case, so "y" matches "Yes;Y" and "no" matches "No;N". Null, or text in
// neither list such as "maybe", gives grayed.
TEST_F(DBCtrlsData, CheckBoxStateFromTheDataAndWhatItPosts) {
    struct Case {
        int id;
        const char* field;
        const char* checked;
        const char* unchecked;
        TCheckBoxState state;
    } cases[] = {
        {1, "active", "True", "False", cbChecked},  {2, "active", "True", "False", cbUnchecked},
        {3, "active", "True", "False", cbGrayed},   {1, "answer", "Yes;Y", "No;N", cbChecked},
        {2, "answer", "Yes;Y", "No;N", cbUnchecked}, {4, "answer", "Yes;Y", "No;N", cbGrayed},
        {1, "answer", "y", "n", cbChecked},         {3, "answer", "Yes;Y", "No;N", cbGrayed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + c.field);
        ASSERT_TRUE(q->Locate("id", Variant(c.id), 0));
        EXPECT_EQ(CheckBoxStateOfField(q->FieldByName(c.field), c.checked, c.unchecked), c.state);
    }
    // Posting: the first entry of the list; grayed clears; a Boolean takes the flag.
    q->Locate("id", Variant(4), 0);
    q->Edit();
    PostCheckBoxState(q->FieldByName("answer"), cbChecked, "Yes;Y", "No;N");
    PostCheckBoxState(q->FieldByName("active"), cbUnchecked, "True", "False");
    q->Post();
    EXPECT_EQ(Count("id = 4 and answer = 'Yes' and active = 0"), 1);
    q->Edit();
    PostCheckBoxState(q->FieldByName("answer"), cbGrayed, "Yes;Y", "No;N");
    q->Post();
    EXPECT_EQ(Count("id = 4 and answer is null"), 1);

    EXPECT_EQ(CheckBoxStateOfValue(Variant(true)), cbChecked);
    EXPECT_EQ(CheckBoxStateOfValue(Variant(false)), cbUnchecked);
    EXPECT_EQ(CheckBoxStateOfValue(Variant()), cbGrayed);
    // Only a Boolean variant gives checked or unchecked; the text "True" gives grayed.
    EXPECT_EQ(CheckBoxStateOfValue(Variant("True")), cbGrayed);
    EXPECT_TRUE(VarIsNull(CheckBoxStateValue(cbGrayed)));
    EXPECT_TRUE(CheckBoxStateValue(cbChecked).AsBoolean());

    // The click cycle with and without the grayed state.
    EXPECT_EQ(NextCheckBoxState(cbUnchecked, false), cbChecked);
    EXPECT_EQ(NextCheckBoxState(cbUnchecked, true), cbGrayed);
    EXPECT_EQ(NextCheckBoxState(cbGrayed, true), cbChecked);
    EXPECT_EQ(NextCheckBoxState(cbChecked, true), cbUnchecked);
}

// The box is centred in the client height: (17-13)/2 gives 2, so box rows 2 to 15. The caption
// starts 5 pixels past the box (13+5=18), or at the right ends at 84-5=79. With 20 rows and a
// 13-high box the 7 spare split 3 above and 4 below. A client lower than the box gives (9-13)/2,
// which is -2.
TEST(DBCheckBoxLayout, BoxAtOneSideCaptionFivePixelsAwayBothCentred) {
    struct Row {
        const char* name;
        TSize client, box, caption;
        bool boxAtRight;
        TRect expectedBox, expectedCaption;
    };
    const Row rows[] = {
        {"box at the left", {97, 17}, {13, 13}, {40, 13}, false, {0, 2, 13, 15}, {18, 2, 58, 15}},
        {"box at the right", {97, 17}, {13, 13}, {40, 13}, true, {84, 2, 97, 15}, {39, 2, 79, 15}},
        {"odd room: the spare pixel below", {50, 20}, {13, 13}, {10, 14}, false, {0, 3, 13, 16}, {18, 3, 28, 17}},
        {"no caption", {20, 13}, {13, 13}, {0, 0}, false, {0, 0, 13, 13}, {18, 6, 18, 6}},
        {"lower than the box", {60, 9}, {13, 13}, {20, 13}, true, {47, -2, 60, 11}, {22, -2, 42, 11}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TCheckBoxLayoutEh layout = LayoutCheckBox(row.client, row.box, row.caption, row.boxAtRight);
        EXPECT_EQ(layout.Box, row.expectedBox);
        EXPECT_EQ(layout.Caption, row.expectedCaption);
    }
}

// Two keys for three items allow only two usable items, and without keys all three count. Unknown
// and Null keys give -1.
TEST(DBComboValues, KeyedItemsMapValuesToTextsAndStepAndComplete) {
    TStringList items, keys;
    for (const char* s : {"Male", "Female", "Other"}) items.Add(s);
    for (const char* s : {"M", "F"}) keys.Add(s);
    EXPECT_EQ(ComboUsableCount(&items, &keys), 2);  // the shorter list decides
    EXPECT_EQ(ComboUsableCount(&items, nullptr), 3);
    EXPECT_EQ(ComboIndexOfKey(&items, &keys, Variant("F")), 1);
    EXPECT_EQ(ComboIndexOfKey(&items, &keys, Variant("X")), -1);
    EXPECT_EQ(ComboIndexOfKey(&items, &keys, Variant()), -1);

    // true matches a prefix, false the whole text, and case is ignored either way. The search
    // covers only the first count items, so "Other" at index 2 is out of reach with count 2.
    EXPECT_EQ(ComboLocate(&items, 3, "fem", true), 1);
    EXPECT_EQ(ComboLocate(&items, 3, "fem", false), -1);
    EXPECT_EQ(ComboLocate(&items, 3, "FEMALE", false), 1);
    EXPECT_EQ(ComboLocate(&items, 2, "oth", true), -1);  // beyond the usable items

    // The third argument chooses Down. With nothing chosen Up goes to the last item and Down to
    // the first, steps stop at either end, and an empty list gives -1.
    EXPECT_EQ(ComboStep(-1, 3, false), 2);  // Up with nothing chosen: the last
    EXPECT_EQ(ComboStep(2, 3, true), 2);    // Down on the last: unchanged
    EXPECT_EQ(ComboStep(0, 3, false), 0);
    EXPECT_EQ(ComboStep(-1, 3, true), 0);
    EXPECT_EQ(ComboStep(-1, 0, true), -1);

    // With -1 the width comes from the text but is never less than the edit's 50. A positive
    // request below 50, or 0, gives 50 even with 200 of text.
    EXPECT_EQ(ComboDropDownWidth(-1, 50, 80, 0), 85);
    EXPECT_EQ(ComboDropDownWidth(-1, 50, 80, 16), 105);
    EXPECT_EQ(ComboDropDownWidth(-1, 100, 20, 0), 100);
    EXPECT_EQ(ComboDropDownWidth(70, 50, 0, 0), 70);
    EXPECT_EQ(ComboDropDownWidth(30, 50, 0, 0), 50);
    EXPECT_EQ(ComboDropDownWidth(0, 50, 200, 0), 50);
}

// With no flat separators the buttons are placed from the right: 100-12=88, 88-10=78, 78-17=61,
// total 39. A hidden button gets no width and sits where the next one starts. In the flat case
// each visible button has a one-pixel separator on its inner side: 100-30=70 with the separator at
// 69, then 69-11=58 with the separator at 57, total 30+11+2=43.
TEST(DBEditButtonLayout, ButtonsGoFromTheRightEdgeInwardsWithTheMainOneInnermost) {
    struct Case {
        const char* name;
        std::vector<TEditButtonSlotEh> buttons;  // the main button first
        int clientWidth, clientHeight;
        bool flat, rightToLeft;
        int total;
        std::vector<TEditButtonPlaceEh> places;  // left, width, height
    };
    // Default widths: 11 for a flat edit, 17 (the scroll bar) otherwise.
    const Case cases[] = {
        {"the main button alone, at the right edge, as high as the client", {{true, 0}}, 100, 17, false, false, 17,
         {{83, 17, 17}}},
        {"a hidden main button takes no room", {{false, 0}, {true, 20}}, 100, 17, false, false, 20,
         {{80, 0, 0}, {80, 20, 17}}},
        {"the last button outermost, the main one innermost", {{true, 0}, {true, 10}, {true, 12}}, 100, 30, false,
         false, 39, {{61, 17, 10}, {78, 10, 10}, {88, 12, 10}}},
        {"every button takes the smallest height of the visible ones", {{true, 0}, {true, 30}}, 100, 40, true, false,
         43, {{58, 11, 16, 57}, {70, 30, 16, 69}}},
        {"flat: a separator on each visible button's inner side", {{true, 0}, {false, 0}, {true, 10}}, 100, 17, true,
         false, 23, {{78, 11, 15, 77}, {89, 0, 0}, {90, 10, 15, 89}}},
        {"flat right-to-left: separators on the right of the buttons", {{true, 0}, {true, 10}}, 100, 17, true, true,
         23, {{11, 11, 15, 22}, {0, 10, 15, 10}}},
        {"right-to-left from the left edge", {{true, 0}, {true, 10}}, 100, 17, false, true, 27,
         {{10, 17, 10}, {0, 10, 10}}},
        {"no visible button: no room", {{false, 0}}, 100, 17, true, false, 0, {{100, 0, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<TEditButtonPlaceEh> places;
        const int total = LayoutEditButtons(c.buttons, c.clientWidth, c.clientHeight, c.flat, c.rightToLeft, 11, 17,
                                            places);
        // Each check names the case and the button, since one case holds several buttons.
        EXPECT_EQ(total, c.total) << c.name;
        ASSERT_EQ(places.size(), c.places.size()) << c.name;
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_EQ(places[i].Left, c.places[i].Left) << c.name << " button " << i;
            EXPECT_EQ(places[i].Width, c.places[i].Width) << c.name << " button " << i;
            EXPECT_EQ(places[i].Height, c.places[i].Height) << c.name << " button " << i;
            EXPECT_EQ(places[i].SeparatorLeft, c.places[i].SeparatorLeft) << c.name << " button " << i;
        }
    }
}

// Height is text plus border times eight for 3-D (13+8=21), six for 3-D with flat or for neither,
// and four for flat alone. An image counts only with useImage and only when taller: 20+8=28, while
// with a 10-high image and border 2 it is 13+16=29.
TEST(DBEditButtonLayout, AutoSizedHeightFollowsTextBorderAndImage) {
    struct Case {
        int text, image;
        bool useImage;
        int border;
        bool ctl3D, flat;
        int height;
    };
    const Case cases[] = {
        {13, 0, false, 1, true, false, 21},   // 3-D: eight borders
        {13, 0, false, 1, true, true, 19},    // 3-D and flat: six
        {13, 0, false, 1, false, false, 19},  // neither: six
        {13, 0, false, 1, false, true, 17},   // flat only: four
        {13, 20, true, 1, true, false, 28},   // a taller image counts with UseImageHeight
        {13, 20, false, 1, true, false, 21},  // ... and not without it
        {13, 10, true, 2, true, false, 29},   // a smaller image never counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(DBEditAutoHeight(c.text, c.image, c.useImage, c.border, c.ctl3D, c.flat), c.height)
            << c.text << "/" << c.image << "/" << c.border << "/" << c.ctl3D << c.flat;
}

}  // namespace

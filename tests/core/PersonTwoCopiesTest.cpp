// The person dialog's save and the person delete on a database two copies of the program share:
// a save or delete made from a person the other copy changed or deleted since its list was read
// writes nothing, not even the linked rows, and names the person and what happened. A save that
// changes a person's number carries the person's contacts, activities, bills and bill lines along,
// or, when the old number is shared and its rows cannot be told apart, writes nothing.
#include "DbTestSupport.h"

#include "../DatabaseFingerprint.h"
#include "Encoding.h"
#include "U_AddCustLogic.h"
#include "U_MainLogic.h"
#include "U_MainTexts.h"

#include <optional>

using namespace dbtest;

namespace {

// The shipped persons, 刘洋 (4) with his contacts, activity, bills and lines as shipped, plus an
// activity whose number was stored with a trailing blank; 李娜 (3) gets a contact, an activity and
// a bill with a line; two persons share number 81 and two others number 82 (81 has a contact).
const char* kExtra = R"(
INSERT INTO T_Schedule (CustCode, Subject) VALUES ('4 ', '回访');
INSERT INTO contact (CustCode, ContactName) VALUES (3, '李娜的联系人'), (81, '八十一号的联系人');
INSERT INTO T_Schedule (CustCode, Subject) VALUES ('3', '李娜的活动');
INSERT INTO T_Bill (BillCode, CustCode) VALUES ('L3-1', 3);
INSERT INTO T_BillDetail (BillCode, GoodsCode) VALUES ('L3-1', 'G0001');
INSERT INTO custom (CustCode, Company) VALUES (81, '甲81'), (81, '乙81'), (82, '甲82'), (82, '乙82');
)";

// "person contacts activities bills lines" of number `code`, the lines found through its bills.
String Linked(const String& path, int code) {
    const String c = std::to_string(code);
    return SqliteScalar(path, "select (select count(*) from custom where CustCode=" + c + ") || ' ' || "
                              "(select count(*) from contact where CustCode=" + c + ") || ' ' || "
                              "(select count(*) from T_Schedule where trim(CustCode)='" + c + "') || ' ' || "
                              "(select count(*) from T_Bill where CustCode=" + c + ") || ' ' || "
                              "(select count(*) from T_BillDetail where BillCode in "
                              "(select BillCode from T_Bill where CustCode=" + c + "))");
}

// One copy of the program: its connection, its person list (read at the start) and its scratch query.
struct Copy {
    explicit Copy(const String& path) : session(path) {
        persons = session.query;
        temp = session.NewQuery();
        OpenQuery(persons, "select * from custom order by CustID");
    }
    void Select(const char* name) { ASSERT_TRUE(persons->Locate("Company", Variant(String(name)), {})) << name; }
    // The dialog's save of the current person with a new address (and number).
    TPersonSaveOutcome Save(const String& address, std::optional<int> code = std::nullopt) {
        const int number = code ? *code : persons->FieldByName("CustCode")->AsInteger();
        return SaveEditedPerson(session.connection, persons, temp, number,
                                {{"company", Trim(persons->FieldByName("Company")->AsString())}, {"address", address}});
    }
    std::vector<TFailedPersonDelete> Delete() { return DeletePersons(session.connection, persons, temp, {}); }
    Session session;
    TADOQuery* persons;
    TADOQuery* temp;
};

class PersonTwoCopiesTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void Reset() {
        a_.reset();
        b_.reset();
        path_ = folder_.File("Custom.mdb");
        BuildDatabase(path_, {{"schema.sql", ReadTextFile(SourceRoot() / "db" / "schema.sql")},
                              {"seed.sql", ReadTextFile(SourceRoot() / "db" / "seed.sql")},
                              {"extra.sql", kExtra}});
        a_ = std::make_unique<Copy>(path_);
        b_ = std::make_unique<Copy>(path_);
    }
    TempFolder folder_;
    String path_;
    std::unique_ptr<Copy> a_, b_;
};

TEST_F(PersonTwoCopiesTest, AStaleSaveOrDeleteWritesNothingAndNamesThePerson) {
    enum class Step { Save, Renumber, Delete };
    const struct Case {
        const char* name;
        Step byA;
        Step byB;  // from B's list, read before A's step
        const char* message;
    } cases[] = {
        {"save after the other's save", Step::Save, Step::Save,
         "个人“李娜 (3)”已被其他操作员修改，您的修改没有保存。\n列表和对话框已刷新为数据库中现在的内容，请核对后重新修改。"},
        {"save after the other's delete", Step::Delete, Step::Save,
         "个人“李娜 (3)”已被其他操作员删除，您的修改没有保存。\n列表已刷新。"},
        {"renumbering after the other's save", Step::Save, Step::Renumber,
         "个人“李娜 (3)”已被其他操作员修改，您的修改没有保存。\n列表和对话框已刷新为数据库中现在的内容，请核对后重新修改。"},
        {"save after the other's renumbering", Step::Renumber, Step::Save,
         "个人“李娜 (3)”已被其他操作员修改，您的修改没有保存。\n列表和对话框已刷新为数据库中现在的内容，请核对后重新修改。"},
        {"delete after the other's save", Step::Save, Step::Delete, MainTexts::PersonChangedByOther},
        {"delete after the other's renumbering", Step::Renumber, Step::Delete, MainTexts::PersonChangedByOther},
        {"delete after the other's delete", Step::Delete, Step::Delete, MainTexts::PersonGoneByOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        a_->Select("李娜");
        b_->Select("李娜");
        switch (c.byA) {
        case Step::Save: ASSERT_EQ(a_->Save("A改"), TPersonSaveOutcome::Saved); break;
        case Step::Renumber: ASSERT_EQ(a_->Save("A改", 300), TPersonSaveOutcome::Saved); break;
        case Step::Delete: ASSERT_TRUE(a_->Delete().empty()); break;
        }
        const std::string afterA = DatabaseFingerprint(path_);
        String said;
        if (c.byB == Step::Delete) {
            const std::vector<TFailedPersonDelete> failed = b_->Delete();
            ASSERT_EQ(failed.size(), 1u);
            EXPECT_EQ(failed[0].Person, "李娜 (3)");
            EXPECT_TRUE(failed[0].Conflict);
            EXPECT_FALSE(failed[0].FileFault);
            said = failed[0].Reason;
        } else {
            const String person = PersonLabel(b_->persons);
            try {
                b_->Save("B改", c.byB == Step::Renumber ? std::optional<int>(400) : std::nullopt);
                ADD_FAILURE() << "B's stale save went through";
            } catch (const ERowConflictError& e) {
                said = PersonSaveConflictMessage(person, e.Kind);
            }
            EXPECT_EQ(b_->persons->State(), dsBrowse);
        }
        EXPECT_EQ(said, c.message);
        EXPECT_EQ(DatabaseFingerprint(path_), afterA) << "B's stale step changed the file";
        EXPECT_FALSE(b_->session.connection->InTransaction());
        // What A left is whole: 李娜's linked rows are with her, under whichever number she has.
        if (c.byA == Step::Delete) {
            EXPECT_EQ(Linked(path_, 3), "0 0 0 0 0");
        } else {
            EXPECT_EQ(Linked(path_, c.byA == Step::Renumber ? 300 : 3), "1 1 1 1 1");
        }
    }
}

TEST_F(PersonTwoCopiesTest, ARenumberedPersonTakesEveryLinkedRowAlong) {
    const String others = Linked(path_, 1) + "|" + Linked(path_, 3);
    EXPECT_EQ(Linked(path_, 4), "1 2 2 2 3");
    a_->Select("刘洋");
    ASSERT_EQ(a_->Save("新地址", 400), TPersonSaveOutcome::Saved);
    EXPECT_EQ(Linked(path_, 4), "0 0 0 0 0");
    EXPECT_EQ(Linked(path_, 400), "1 2 2 2 3");
    EXPECT_EQ(SqliteScalar(path_, "select group_concat(CustCode, ',') from T_Schedule where Subject in ('洽谈订单', '回访')"),
              "400,400");
    EXPECT_EQ(Linked(path_, 1) + "|" + Linked(path_, 3), others) << "another person's rows moved";
    EXPECT_FALSE(a_->session.connection->InTransaction());
    // Deleted later, he takes them all with him; a new person 4 finds nothing of his.
    ASSERT_TRUE(a_->Delete().empty());
    EXPECT_EQ(Linked(path_, 400), "0 0 0 0 0");
    PostPersonRow(a_->persons, true, 4, {{"company", "新人丙"}}, "Admin");
    EXPECT_EQ(Linked(path_, 4), "1 0 0 0 0");
    EXPECT_EQ(Linked(path_, 1) + "|" + Linked(path_, 3), others);
}

TEST_F(PersonTwoCopiesTest, AnUnchangedOrSharedNumberMovesNothing) {
    const struct Case {
        const char* person;
        int number;
        TPersonSaveOutcome outcome;
        const char* linkedBefore;  // of the old number
        const char* linkedAfter;   // of the old number, then of the new one
    } cases[] = {
        // The same number: the rows stay where they are, the address is saved.
        {"刘洋", 4, TPersonSaveOutcome::Saved, "1 2 2 2 3", "1 2 2 2 3|1 2 2 2 3"},
        // Number 81 is shared and has a contact: whose it is cannot be told, nothing is written.
        {"乙81", 810, TPersonSaveOutcome::NumberShared, "2 1 0 0 0", "2 1 0 0 0|0 0 0 0 0"},
        // Number 82 is shared but nothing refers to it: the person is renumbered.
        {"乙82", 820, TPersonSaveOutcome::Saved, "2 0 0 0 0", "1 0 0 0 0|1 0 0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.person);
        Reset();
        const int old = c.person == String("刘洋") ? 4 : c.number / 10;
        EXPECT_EQ(Linked(path_, old), c.linkedBefore);
        const std::string before = DatabaseFingerprint(path_);
        a_->Select(c.person);
        EXPECT_EQ(a_->Save("新地址", c.number), c.outcome);
        EXPECT_EQ(Linked(path_, old) + "|" + Linked(path_, c.number), c.linkedAfter);
        EXPECT_FALSE(a_->session.connection->InTransaction());
        EXPECT_EQ(a_->persons->State(), dsBrowse);
        if (c.outcome == TPersonSaveOutcome::NumberShared) {
            EXPECT_EQ(DatabaseFingerprint(path_), before);
            EXPECT_EQ(a_->persons->FieldByName("CustCode")->AsInteger(), old);
        } else {
            EXPECT_EQ(SqliteScalar(path_, String("select address from custom where Company='") + c.person + "'"), "新地址");
        }
    }
    EXPECT_EQ(PersonSaveConflictMessage("李娜 (3)", TRowConflict::Changed, false),
              "个人“李娜 (3)”已被其他操作员修改，您的修改没有保存。\n列表已刷新。");
    EXPECT_EQ(NumberSharedMessage("9"),
              "还有其他个人的编号也是9，这个编号下的联系人、联系活动和账单分不清属于谁，所以不能修改个人编号。个人信息没有保存。");
}

}  // namespace

// Two copies of the program on one database, the other copy played by a connection of the test's
// own: the person dialog's save and the person delete from a list read before the other copy's
// change write nothing, name the person and what happened in Chinese, and leave the list (and the
// dialog) showing what the database holds; the dialog's next save keeps the other's change.
#include "../DatabaseFingerprint.h"
#include "AppTestSupport.h"
#include "Streams.h"
#include "TestControls.h"
#include "U_AddCust.h"
#include "U_Custom.h"
#include "U_Data.h"
#include "U_DataLogic.h"
#include "U_Main.h"
#include "U_login.h"
#include "U_tree.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class TwoCopiesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        StartWindowTests();
        RegisterDataModuleClasses();
        RegisterMainClasses();
        RegisterLoginClasses();
        RegisterDBGridEhClasses();
        RegisterTreeClasses();
        RegisterCustomClasses();
        RegisterAddCustClasses();
    }

    TwoCopiesTest() { CreateProgramForms(); }
    ~TwoCopiesTest() override {
        if (other_) other_->Free();
        FreeProgramForms();
    }

    // Logs Admin in, shows every person and makes 李娜 (3) the current one; the other copy connects.
    void Start() {
        LogInAndShowMain(0, "");
        app_.Boxes.clear();
        ASSERT_NE(Frm_Custom, nullptr);
        OpenQuery(Persons(), "select * from custom order by CustID");
        ASSERT_TRUE(Persons()->Locate("CustCode", Variant(3), {}));
        other_ = New<TADOConnection>(nullptr);
        other_->SetConnectionString(Frm_Data->ADOConnection1->ConnectionString());
        other_->Open();
    }
    static TADOQuery* Persons() { return Frm_Data->Qry_Cust; }
    static String One(const String& sql) { return ProgramValue(sql); }
    static String Status() { return Frm_Main->StatusBar1->Panels()->Items(1)->Text(); }
    bool Listed(int code) {
        for (Persons()->First(); !Persons()->Eof(); Persons()->Next())
            if (Persons()->FieldByName("CustCode")->AsInteger() == code) return true;
        return false;
    }

    TScopedApplication app_;
    TScratchProgramFolder folder_{"twocopies"};
    TADOConnection* other_ = nullptr;
};

TEST_F(TwoCopiesTest, ASaveAfterTheOthersChangeKeepsItAndShowsIt) {
    Start();
    const String address = One("select address from custom where CustCode=3");
    TModalAnswer<TFrm_AddCust> answer([&](TFrm_AddCust* d) {
        ASSERT_EQ(d->Edit_CustName->Text(), "李娜");
        // The other copy renames her while this dialog is open.
        other_->Execute("update custom set Company='李娜A改' where CustCode=3");
        d->Edit_Address->SetText(address + "B改");
        d->Btn_OKClick(d->Btn_OK);
        EXPECT_EQ(app_.TakeTexts(), std::vector<String>{
                                        "个人“李娜 (3)”已被其他操作员修改，您的修改没有保存。\n"
                                        "列表和对话框已刷新为数据库中现在的内容，请核对后重新修改。"});
        EXPECT_EQ(One("select Company || '|' || address from custom where CustCode=3"), "李娜A改|" + address);
        // The list and the dialog show her as stored; the dialog stays open on her.
        EXPECT_EQ(Persons()->FieldByName("Company")->AsString(), "李娜A改");
        EXPECT_EQ(d->Edit_CustName->Text(), "李娜A改");
        EXPECT_EQ(d->Edit_Address->Text(), address);
        EXPECT_EQ(d->ModalResult(), mrNone);
        // Typed again, the change is saved beside the other's.
        d->Edit_Address->SetText(address + "B改");
        d->Btn_OKClick(d->Btn_OK);
        EXPECT_TRUE(app_.TakeTexts().empty());
    });
    Frm_Main->EditCustExecute(nullptr);
    EXPECT_TRUE(answer.Seen());
    EXPECT_EQ(One("select Company || '|' || address from custom where CustCode=3"), "李娜A改|" + address + "B改");
}

TEST_F(TwoCopiesTest, ASaveOfAPersonTheOtherDeletedClosesTheDialog) {
    Start();
    const int all = ProgramCount("select count(*) from custom");
    bool closed = false;
    TModalAnswer<TFrm_AddCust> answer([&](TFrm_AddCust* d) {
        other_->Execute("delete from custom where CustCode=3");
        d->Edit_tel->SetText("0571-11112222");
        d->Btn_OKClick(d->Btn_OK);
        EXPECT_EQ(app_.TakeTexts(), std::vector<String>{"个人“李娜 (3)”已被其他操作员删除，您的修改没有保存。\n列表已刷新。"});
        closed = d->ModalResult() != mrNone;
    });
    Frm_Main->EditCustExecute(nullptr);
    EXPECT_TRUE(answer.Seen());
    EXPECT_TRUE(closed);
    EXPECT_EQ(ProgramCount("select count(*) from custom"), all - 1);
    EXPECT_EQ(Persons()->RecordCount(), all - 1);
    EXPECT_FALSE(Listed(3));
    EXPECT_EQ(Status(), "当前共有 " + std::to_string(all - 1) + " 条个人记录");
}

// The other copy moves 李娜 out of the category the list shows: nothing is written, and with her
// gone from the list the dialog closes.
TEST_F(TwoCopiesTest, ASaveOfAPersonTheOtherMovedOutOfTheListClosesTheDialog) {
    Start();
    OpenQuery(Persons(), "select * from custom where Category like '02%' order by CustID");
    ASSERT_TRUE(Persons()->Locate("CustCode", Variant(3), {}));
    const String before = One("select Category || '|' || tel from custom where CustCode=3");
    bool closed = false;
    TModalAnswer<TFrm_AddCust> answer([&](TFrm_AddCust* d) {
        other_->Execute("update custom set Category='01' where CustCode=3");
        d->Edit_tel->SetText("0571-11112222");
        d->Btn_OKClick(d->Btn_OK);
        EXPECT_EQ(app_.TakeTexts(), std::vector<String>{"个人“李娜 (3)”已被其他操作员修改，您的修改没有保存。\n列表已刷新。"});
        closed = d->ModalResult() != mrNone;
    });
    Frm_Main->EditCustExecute(nullptr);
    EXPECT_TRUE(answer.Seen());
    EXPECT_TRUE(closed);
    EXPECT_EQ(One("select Category || '|' || tel from custom where CustCode=3"), "01|" + before.substr(before.find('|') + 1));
    EXPECT_FALSE(Listed(3));
}

TEST_F(TwoCopiesTest, ADeleteAfterTheOthersStepSaysWhyAndReadsTheListAgain) {
    Start();
    const struct Case {
        const char* name;
        const char* otherStep;
        const char* reason;
        bool stays;
    } cases[] = {
        {"changed", "update custom set tel='0512-11112222' where CustCode=4",
         "这个人已被其他操作员修改，没有删除。列表已刷新，请核对后再删除。", true},
        {"deleted", "delete from custom where CustCode=4", "这个人已被其他操作员删除。列表已刷新。", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 刘洋 (4), with his contacts, activity, bills and lines, as this copy read him.
        ASSERT_TRUE(Persons()->Locate("CustCode", Variant(4), {}));
        other_->Execute(c.otherStep);
        const std::string afterOther = DatabaseFingerprint(PathToUtf8(folder_.Path() / "DataBase" / "Custom.mdb"));
        const int all = ProgramCount("select count(*) from custom");
        app_.SetAnswer(IDYES);
        Frm_Main->DelCustExecute(nullptr);
        const std::vector<String> said = app_.TakeTexts();
        ASSERT_EQ(said.size(), 2u);
        EXPECT_EQ(said[1], String("删除记录失败!\n刘洋 (4)\n") + c.reason);
        EXPECT_EQ(DatabaseFingerprint(PathToUtf8(folder_.Path() / "DataBase" / "Custom.mdb")), afterOther);
        // The list shows what the database holds, and counts it.
        EXPECT_EQ(Persons()->RecordCount(), all);
        EXPECT_EQ(Listed(4), c.stays);
        EXPECT_EQ(Status(), "当前共有 " + std::to_string(all) + " 条个人记录");
        if (c.stays) {
            ASSERT_TRUE(Persons()->Locate("CustCode", Variant(4), {}));
            EXPECT_EQ(Persons()->FieldByName("tel")->AsString(), "0512-11112222");
        }
    }
}

}  // namespace

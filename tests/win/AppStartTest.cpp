// The program's start: the data module over a scratch copy of the shipped database (and its failure
// box), the login dialog read from its description with the message box answered by the test
// (every message of the check in order, the operator, permit and rights in the main window,
// Config.ini's remembered operator), and the main window's show handler.
#include "../TestDataPaths.h"
#include "AppTestSupport.h"
#include "U_DataLogic.h"
#include "IniFiles.h"
#include "StdCtrls.h"
#include "Streams.h"
#include "TestControls.h"
#include "U_Custom.h"
#include "U_Data.h"
#include "U_DataTexts.h"
#include "U_Main.h"
#include "U_login.h"
#include "U_loginTexts.h"
#include "U_splash.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A path of the build host as the Windows program sees it (the host's root is drive Z:).
const fs::path& ShippedDatabase() {
    // The function-local static is built on the first call only, so later calls reuse the same
    // translated path.
    static const fs::path path = HostPath(TestAppDatabase());
    return path;
}

// Each test gets a fresh scratch folder with its own database copy and an application that answers
// every message box with Yes. Tests may therefore drop or alter tables freely.
class AppStartTest : public ::testing::Test {
protected:
    // Runs once for the suite, so every form class is registered before any test creates the
    // forms.
    static void SetUpTestSuite() {
        StartWindowTests();
        RegisterDataModuleClasses();
        RegisterSplashClasses();
        RegisterMainClasses();
        RegisterLoginClasses();
        RegisterCustomClasses();
    }

    AppStartTest() {
        // The pictures sit beside the database's parent folder. A database at
        // .../X/DataBase/Custom.mdb gives .../X/IMG. A picture absent from that tree is simply not
        // copied.
        fs::create_directories(folder_.Path() / "IMG");
        const fs::path pictures = ShippedDatabase().parent_path().parent_path() / "IMG";
        for (const char* name : {"Login.jpg", "Splash.bmp"})
            if (fs::exists(pictures / name))
                fs::copy_file(pictures / name, folder_.Path() / "IMG" / name);
    }

    // The destructor body runs before folder_ and app_ are destroyed. The forms are therefore
    // freed while the scratch folder and the answering application still exist.
    ~AppStartTest() override { FreeProgramForms(); }

    // Folder already ends with a path delimiter, so file names are appended directly.
    String Folder() const { return folder_.Folder(); }
    String IniName() const { return Folder() + "Config.ini"; }
    // A new object is made on each call, so a read after a click goes through a fresh instance
    // rather than one made before the program wrote.
    TIniFile Ini() const { return TIniFile(IniName()); }

    // Shows the login dialog (not modally), as the start-up does before its loop.
    void ShowLogin() {
        Frm_Login->Show();
        DrainMessages();
    }
    // The person's click on the login button.
    void ClickOk() {
        // BM_CLICK is sent to the button's own window, so the click runs through the button's
        // message handling rather than calling the handler directly.
        SendMessageW(Frm_Login->Btn_ok->Handle(), BM_CLICK, 0, 0);
        DrainMessages();
    }
    // Runs `sql` on the scratch database.
    void Execute(const String& sql) {
        TADOConnection* connection = New<TADOConnection>(nullptr);
        // Once the data module exists, its connection string is reused, so the change reaches the
        // same file the program has open. Before the forms exist, the default string for the
        // scratch folder is built instead.
        connection->SetConnectionString(Frm_Data ? Frm_Data->ConnectionString
                                                 : BuildConnectionString(Folder(), String()));
        connection->Execute(sql);
        connection->Free();
    }

    // The Yes answer applies to every box shown while app_ lives. Each box is also recorded in
    // Boxes for the checks.
    TScopedApplication app_{IDYES};
    TScratchProgramFolder folder_{"app"};
};

TEST_F(AppStartTest, DataModuleOpensTheDatabaseInTheProgramsFolder) {
    CreateProgramForms();
    ASSERT_TRUE(Frm_Data->Connected);
    EXPECT_TRUE(app_.Boxes.empty());
    // With no DBConn entry in Config.ini, DbPath stays empty and the connection string is the
    // default one for the program folder.
    EXPECT_EQ(Frm_Data->DbPath, "");
    EXPECT_EQ(Frm_Data->ConnectionString, BuildConnectionString(Folder(), ""));
    EXPECT_EQ(Frm_Data->ADOConnection1->ConnectionString(), Frm_Data->ConnectionString);
    EXPECT_EQ(Frm_Data->IniFile->FileName(), IniName());
    EXPECT_TRUE(Frm_Data->Qry_Custom->Active());
    EXPECT_EQ(Frm_Data->Qry_Custom->FieldByName("Regname")->AsString(), "VESTREL");
    EXPECT_FALSE(Application->Terminated());
    // Queries of the description share the connection; the contacts follow the person list.
    EXPECT_EQ(Frm_Data->Qry_Contact->Connection(), Frm_Data->ADOConnection1);
    EXPECT_EQ(Frm_Data->Qry_Contact->DataSource(), Frm_Data->DS_Cust);
    // The report data set is bound to the contacts and has not moved them.
    EXPECT_EQ(Frm_Data->frDS_Contact->DataSet(), Frm_Data->Qry_Contact);
    EXPECT_EQ(Frm_Data->frDS_Contact->DataSource(), nullptr);
    EXPECT_EQ(Frm_Data->frDS_Contact->RangeBegin(), rbFirst);
    EXPECT_EQ(Frm_Data->frDS_Contact->RangeEnd(), reLast);
    // A query of the description that nothing uses.
    auto* unused = dynamic_cast<TADOQuery*>(Frm_Data->FindComponent("Custom"));
    // dynamic_cast gives null both for a missing component and for one of another type, so this
    // assertion checks both.
    ASSERT_NE(unused, nullptr);
    EXPECT_EQ(unused->Connection(), Frm_Data->ADOConnection1);
    EXPECT_FALSE(unused->Active());
}

// A database without the user's unit (`info`) or without the program's own row (`T_SoftInfo`): the
// data-access error is shown and the program goes on.
TEST_F(AppStartTest, AMissingInfoOrSoftInfoTableIsShownAndTheProgramGoesOn) {
    {
        SCOPED_TRACE("no info");
        // Before the forms exist, Execute builds its own connection string for the scratch
        // database.
        Execute("drop table info");
        CreateProgramForms();
        // Exactly one box is shown, and it names the missing table. The program keeps its
        // connection and its forms.
        ASSERT_EQ(app_.Boxes.size(), 1u);
        EXPECT_NE(app_.Boxes[0].Text.find("info"), String::npos) << app_.Boxes[0].Text;
        EXPECT_TRUE(Frm_Data->Connected);
        EXPECT_FALSE(Frm_Data->Qry_Custom->Active());
        EXPECT_FALSE(Application->Terminated());
        EXPECT_NE(Frm_Login, nullptr);
        // The dropped info table is not restored, so the second block runs on a database that
        // lacks both tables.
        FreeProgramForms();
    }
    {
        SCOPED_TRACE("no T_SoftInfo");
        app_.Boxes.clear();
        Execute("drop table T_SoftInfo");
        CreateProgramForms();
        // Creating the forms again reports the missing info table. Clearing here leaves only what
        // the main window's show reports.
        app_.Boxes.clear();
        Frm_Main->Show();
        DrainMessages();
        ASSERT_EQ(app_.Boxes.size(), 1u);
        EXPECT_NE(app_.Boxes[0].Text.find("T_SoftInfo"), String::npos) << app_.Boxes[0].Text;
        EXPECT_TRUE(Frm_Main->Visible());
        EXPECT_FALSE(Application->Terminated());
        // The frame still works: its command shows the person window.
        Frm_Main->ShowPersonWindow();
        DrainMessages();
        EXPECT_NE(Frm_Custom, nullptr);
    }
}

TEST_F(AppStartTest, FailedConnectionAsksAndYesEmptiesDBConn) {
    std::ofstream(folder_.Path() / "not-ours.mdb") << "this is not a database";
    // Each case gives a DBConn value, the answer to the box and the DBConn expected afterwards.
    // Yes empties the entry; No leaves it as it was.
    const struct {
        const char* name;
        String dbConn;
        int answer;
        String afterwards;
    } cases[] = {
        {"missing file, Yes", "C:\\nowhere\\Custom.mdb", IDYES, ""},
        {"missing file, No", "C:\\nowhere\\Custom.mdb", IDNO, "C:\\nowhere\\Custom.mdb"},
        {"not a database, Yes", Folder() + "not-ours.mdb", IDYES, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the first pass nothing exists yet, and null pointers are skipped.
        FreeProgramForms();
        Ini().WriteString("Config", "DBConn", c.dbConn);
        // A local application with this case's answer is used. The boxes of this pass are checked
        // on app, not on app_.
        TScopedApplication app(c.answer);
        CreateProgramForms();
        EXPECT_FALSE(Frm_Data->Connected);
        EXPECT_EQ(Frm_Data->DbPath, c.dbConn);
        ASSERT_EQ(app.Boxes.size(), 1u);
        EXPECT_EQ(app.Boxes[0].Text, DataTexts::ConnectFailed);
        EXPECT_EQ(app.Boxes[0].Text, "连接数据库失败,您要连接本机数据库吗! ");
        EXPECT_EQ(app.Boxes[0].Caption, "vidaze");
        EXPECT_EQ(app.Boxes[0].Flags, static_cast<UINT>(MB_YESNO | MB_ICONINFORMATION));
        Application->ProcessMessages();  // the loop sees the end the data module asked for
        EXPECT_TRUE(Application->Terminated());
        // The "unset" default tells a removed key from one written empty. After Yes the entry
        // reads "" rather than "unset".
        EXPECT_EQ(Ini().ReadString("Config", "DBConn", "unset"), c.afterwards);
        FreeProgramForms();
    }
}

TEST_F(AppStartTest, LoginShowsTheOperatorsTheRememberedOneAndItsPicture) {
    // An index of -1 means the combo has no selection.
    const struct {
        const char* name;
        const char* ini;  // nullptr: no Config.ini
        int index;
    } cases[] = {
        {"no Config.ini", nullptr, -1},
        {"second operator", "[login]\r\nusername=1\r\n", 1},
        {"outside the list", "[login]\r\nusername=7\r\n", -1},
        {"not a number", "[login]\r\nusername=abc\r\n", -1},
        {"damaged file", "\x01\x02[login\r\n==\r\n", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreeProgramForms();
        // fs::remove does not fail when the file is absent, so the "no Config.ini" case starts
        // without one even on the first pass.
        fs::remove(folder_.Path() / "Config.ini");
        if (c.ini)
            std::ofstream(folder_.Path() / "Config.ini", std::ios::binary) << c.ini;
        CreateProgramForms();
        ShowLogin();
        EXPECT_EQ(Frm_Login->Caption(), LoginTexts::Caption);
        EXPECT_EQ(Frm_Login->ClientWidth(), 336);
        EXPECT_EQ(Frm_Login->ClientHeight(), 201);
        EXPECT_EQ(Frm_Login->Combo_User->Style(), csDropDownList);
        ASSERT_EQ(Frm_Login->Combo_User->Items()->Count(), 2);
        EXPECT_EQ(Frm_Login->Combo_User->Items()->Get(0), "Admin");
        EXPECT_EQ(Frm_Login->Combo_User->Items()->Get(1), "李明");
        // username=1 selects the second operator. 7 lies past the two items and "abc" is not a
        // number, so both leave the combo without a selection, as does a missing or damaged file.
        EXPECT_EQ(Frm_Login->Combo_User->ItemIndex(), c.index);
        EXPECT_EQ(Frm_Login->Edit_Pass->PasswordChar(), L'*');
        EXPECT_EQ(Frm_Login->Edit_Pass->Text(), "");
        EXPECT_EQ(Frm_Login->ActiveControl(), Frm_Login->Edit_Pass);
        EXPECT_TRUE(Frm_Login->Btn_ok->Default());
        EXPECT_EQ(Frm_Login->Btn_Exit->ModalResult(), mrCancel);
        // The copied Login.jpg is loaded, and its width matches the dialog's client width.
        EXPECT_EQ(Frm_Login->Image1->Picture()->Width(), 336);
        EXPECT_TRUE(app_.Boxes.empty());
    }
}

TEST_F(AppStartTest, MissingOrCorruptLoginPictureIsIgnored) {
    // nullptr stands for a missing picture; the other value is a short file that cannot be loaded
    // as a picture.
    for (const char* content : {static_cast<const char*>(nullptr), "\xFF\xD8\xFF\xE0 truncated"}) {
        SCOPED_TRACE(content ? "corrupt" : "missing");
        FreeProgramForms();
        fs::remove(folder_.Path() / "IMG" / "Login.jpg");
        if (content)
            std::ofstream(folder_.Path() / "IMG" / "Login.jpg", std::ios::binary) << content;
        CreateProgramForms();
        ShowLogin();
        // Neither case keeps a graphic or shows a box, and the operator list is still filled.
        EXPECT_EQ(Frm_Login->Image1->Picture()->Graphic(), nullptr);
        EXPECT_EQ(Frm_Login->Combo_User->Items()->Count(), 2);
        EXPECT_TRUE(app_.Boxes.empty());
    }
}

// All steps run on one dialog. Each click starts from the state the previous one left, ending with
// the one successful login.
TEST_F(AppStartTest, EveryMessageOfTheCheckInOrderAndThePositionWrittenAfterEachClick) {
    CreateProgramForms();
    ShowLogin();
    const struct {
        const char* name;
        int index;
        const char* typed;
        String box;  // empty: none
        const char* passwordAfter;
        bool focusOnPassword;
    } steps[] = {
        {"nobody chosen", -1, "", "请选择一个用户名！", "", false},
        {"no password typed", 1, "", "请输入密码！", "", true},
        {"wrong password", 1, "12", "密码错误，请重新输入密码！", "", false},
        {"case counts", 1, "1234 ", "密码错误，请重新输入密码！", "", false},
        {"password for none", 0, "x", "Admin密码为空，您可以直接点击确定按钮登录！", "", false},
        {"logged in", 0, "", "", "", false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        app_.Boxes.clear();
        // An index of -1 clears the selection, as in the first step.
        Frm_Login->Combo_User->SetItemIndex(s.index);
        Frm_Login->Edit_Pass->SetText(s.typed);
        Frm_Login->Btn_ok->SetFocus();  // the person clicks the button
        ClickOk();
        if (s.box.empty()) {
            EXPECT_TRUE(app_.Boxes.empty());
        } else {
            ASSERT_EQ(app_.Boxes.size(), 1u);
            EXPECT_EQ(app_.Boxes[0].Text, s.box);
            EXPECT_EQ(app_.Boxes[0].Caption, "警告");
            EXPECT_EQ(app_.Boxes[0].Flags, static_cast<UINT>(MB_ICONERROR | MB_OK));
            // The box is owned by the login dialog, not by the main window.
            EXPECT_EQ(app_.Boxes[0].Owner, Frm_Login->Handle());
            EXPECT_FALSE(Frm_Login->LoginOk);
            EXPECT_EQ(Frm_Main->OperatorName, "");
        }
        // The password field is emptied after every click, whether it failed or succeeded.
        EXPECT_EQ(Frm_Login->Edit_Pass->Text(), s.passwordAfter);
        if (s.focusOnPassword) {
            EXPECT_EQ(Frm_Login->ActiveControl(), Frm_Login->Edit_Pass);
        }
        // The chosen position is written on every click, even a refused one and even -1. The -99
        // default would show that nothing had been written.
        EXPECT_EQ(Ini().ReadInteger("login", "username", -99), s.index);
    }
    EXPECT_TRUE(Frm_Login->LoginOk);
    EXPECT_EQ(Frm_Login->StoredPassword, "");
    EXPECT_EQ(Frm_Main->OperatorName, "Admin");
    // After the last step Admin is logged in with permit 0. Rights 1, 35 and 40 are set and 41 is
    // not, and the timer starts.
    EXPECT_EQ(Frm_Main->Permit, 0);
    EXPECT_TRUE(Frm_Main->Rights[1]);
    EXPECT_TRUE(Frm_Main->Rights[35]);
    EXPECT_TRUE(Frm_Main->Rights[40]);
    EXPECT_FALSE(Frm_Main->Rights[41]);
    EXPECT_TRUE(Frm_Main->Timer1->Enabled());
    EXPECT_EQ(Frm_Main->StatusBar1->Panels()->Items(0)->Text(), " 当前操作员: Admin");
    // A successful check closes the dialog.
    EXPECT_FALSE(Frm_Login->Visible());  // closed
}

TEST_F(AppStartTest, RestrictedOperatorAndAFailedReloginThatKeepsThem) {
    CreateProgramForms();
    ShowLogin();
    Frm_Login->Combo_User->SetItemIndex(1);
    Frm_Login->Edit_Pass->SetText("1234");
    ClickOk();
    ASSERT_TRUE(Frm_Login->LoginOk);
    EXPECT_EQ(Frm_Login->StoredPassword, "1234");
    EXPECT_EQ(Frm_Main->OperatorName, "李明");
    EXPECT_EQ(Frm_Main->Permit, 1);
    EXPECT_TRUE(Frm_Main->Rights[4]);
    EXPECT_FALSE(Frm_Main->Rights[8]);
    EXPECT_FALSE(Frm_Main->Rights[35]);

    // A second dialog, as the relogin makes one; Admin with a password fails.
    TFrm_Login* relogin = New<TFrm_Login>(Frm_Main);
    relogin->Show();
    DrainMessages();
    // Index 1 comes from the Config.ini that the first login wrote.
    EXPECT_EQ(relogin->Combo_User->ItemIndex(), 1);  // the remembered operator
    relogin->Combo_User->SetItemIndex(0);
    relogin->Edit_Pass->SetText("guess");
    SendMessageW(relogin->Btn_ok->Handle(), BM_CLICK, 0, 0);
    DrainMessages();
    EXPECT_FALSE(relogin->LoginOk);
    EXPECT_EQ(Frm_Main->OperatorName, "李明");
    EXPECT_EQ(Frm_Main->Permit, 1);
    EXPECT_FALSE(Frm_Main->Rights[35]);
    EXPECT_EQ(Frm_Main->StatusBar1->Panels()->Items(0)->Text(), " 当前操作员: 李明");
    // The refused relogin still writes its position, 0, while the main window keeps 李明.
    EXPECT_EQ(Ini().ReadInteger("login", "username", -99), 0);
    relogin->Free();

    // The person window reads the operator's session: 李明 has no right 35, so only his own.
    EXPECT_EQ(OperatorSession().PersonScope().AllPersons, false);
    EXPECT_EQ(OperatorSession().PersonScope().OperatorName, "李明");

    // A new run (a new main window) starts with nobody logged in and no right.
    FreeProgramForms();
    CreateProgramForms();
    EXPECT_EQ(Frm_Main->OperatorName, "");
    EXPECT_EQ(Frm_Main->Permit, 0);
    EXPECT_FALSE(Frm_Main->Rights[4]);
    EXPECT_EQ(OperatorSession().OperatorName, "");
}

// A relogin whose rights cannot be read (their table is gone) switches nothing: the operator,
// their level, rights and status text stay; the failure is reported; the position is written.
TEST_F(AppStartTest, AReloginWhoseRightsCannotBeReadLeavesThePreviousOperator) {
    CreateProgramForms();
    ShowLogin();
    Frm_Login->Combo_User->SetItemIndex(1);
    Frm_Login->Edit_Pass->SetText("1234");
    ClickOk();
    ASSERT_TRUE(Frm_Login->LoginOk);
    // The table is renamed after the first login, so that login still succeeds and only the
    // relogin cannot read the rights.
    Execute("alter table T_UserAuthority rename to T_UserAuthorityGone");

    TFrm_Login* relogin = New<TFrm_Login>(Frm_Main);
    relogin->Show();
    DrainMessages();
    relogin->Combo_User->SetItemIndex(0);
    relogin->Edit_Pass->SetText("");
    // Texts gathered so far are taken and discarded, so the check below sees only what the relogin
    // shows.
    app_.TakeTexts();
    SendMessageW(relogin->Btn_ok->Handle(), BM_CLICK, 0, 0);
    DrainMessages();
    EXPECT_FALSE(relogin->LoginOk);
    EXPECT_FALSE(app_.TakeTexts().empty()) << "the failure is shown";
    EXPECT_EQ(Frm_Main->OperatorName, "李明");
    EXPECT_EQ(Frm_Main->Permit, 1);
    EXPECT_TRUE(Frm_Main->Rights[4]);
    EXPECT_FALSE(Frm_Main->Rights[35]);
    EXPECT_EQ(Frm_Main->StatusBar1->Panels()->Items(0)->Text(), " 当前操作员: 李明");
    EXPECT_EQ(Ini().ReadInteger("login", "username", -99), 0);
    relogin->Free();
    Execute("alter table T_UserAuthorityGone rename to T_UserAuthority");
}

TEST_F(AppStartTest, LongNamesAreCutAndNamesWithoutARowAreRefused) {
    // 25 bytes in GBK, the 20th byte inside a character: 19 bytes are kept.
    const String longName = "Operator1维斯特尔维斯ABCD";
    const String cut = "Operator1维斯特尔维";
    // The new operator has permit 2 and an empty password. The rights rows below are keyed only by
    // the cut name.
    Execute("insert into admin (username, password, permit, IsUser) values ('" + longName + "', '', 2, 1)");
    // These rows can match only if the login looks up the operator by the shortened name.
    Execute("insert into T_UserAuthority (UserName, Authority) values ('" + cut + "', 0)");
    Execute("insert into T_UserAuthority (UserName, Authority) values ('" + cut + "', 1)");
    CreateProgramForms();
    ShowLogin();
    // The two operators from the shipped database come first, and the long name is third at index
    // 2.
    ASSERT_EQ(Frm_Login->Combo_User->Items()->Count(), 3);

    // The row of 李明 disappears after the list was filled: no row means no login.
    Execute("delete from admin where username='李明'");
    // The combo still offers the deleted name. With its row gone, even an empty password gets the
    // wrong-password box.
    Frm_Login->Combo_User->SetItemIndex(1);
    Frm_Login->Edit_Pass->SetText("");
    ClickOk();
    ASSERT_EQ(app_.Boxes.size(), 1u);
    EXPECT_EQ(app_.Boxes[0].Text, "密码错误，请重新输入密码！");
    EXPECT_FALSE(Frm_Login->LoginOk);

    Frm_Login->Combo_User->SetItemIndex(2);
    ClickOk();
    ASSERT_TRUE(Frm_Login->LoginOk);
    // The operator shown is the cut name. The rights found under it set only Rights[2] among the
    // first three.
    EXPECT_EQ(Frm_Main->OperatorName, cut);
    EXPECT_EQ(Frm_Main->Permit, 2);
    EXPECT_FALSE(Frm_Main->Rights[1]);
    EXPECT_TRUE(Frm_Main->Rights[2]);
    EXPECT_FALSE(Frm_Main->Rights[3]);
}

TEST_F(AppStartTest, MainWindowShowMakesExportSetsTheCaptionAndThePath) {
    // Category is written before the forms exist and is checked after the show.
    Ini().WriteString("Config", "Category", "0101");
    CreateProgramForms();
    EXPECT_EQ(Frm_Main->FormStyle(), fsMDIForm);
    EXPECT_EQ(Frm_Main->WindowState(), wsMaximized);
    // The timer stays off until the show.
    EXPECT_FALSE(Frm_Main->Timer1->Enabled());
    // The idle sum list: active, no data set.
    ASSERT_NE(Frm_Main->DBSumList1, nullptr);
    EXPECT_TRUE(Frm_Main->DBSumList1->Active());
    EXPECT_EQ(Frm_Main->DBSumList1->DataSet(), nullptr);
    Frm_Main->Show();
    DrainMessages();
    // The show creates the Export folder inside the program folder.
    EXPECT_TRUE(DirectoryExists(Folder() + "Export"));
    // The maximised person window's caption follows the frame's in brackets.
    EXPECT_EQ(Frm_Main->Caption(), "Vestrel个人名片管理 V1.0 - [个人信息]");
    EXPECT_EQ(Frm_Main->Category, "0101");
    EXPECT_EQ(Frm_Main->StatusBar1->Panels()->Items(2)->Text(), Application->ExeName());
    // PanelTextShown checks the text drawn in panel 2, not only the panel's stored text.
    EXPECT_EQ(Frm_Main->StatusBar1->PanelTextShown(2), Application->ExeName());
    EXPECT_TRUE(Frm_Main->Timer1->Enabled());
    EXPECT_TRUE(app_.Boxes.empty());
}

TEST_F(AppStartTest, WhatACrashedRunLeftBehindGoesAtTheNextStart) {
    // Leftovers are written: a partial export, a finished export, and a temporary copy with its
    // journal in the DataBase folder.
    fs::create_directories(folder_.Path() / "Export");
    for (const fs::path& file : {folder_.Path() / "Export" / "big.xls.part", folder_.Path() / "Export" / "big.xls",
                                 folder_.Path() / "DataBase" / "~CP0F5AD95F.tmp",
                                 folder_.Path() / "DataBase" / "~CP0F5AD95F.tmp-journal"})
        std::ofstream(file) << "left";
    CreateProgramForms();
    Frm_Main->Show();
    DrainMessages();
    // The show removes the partial export, the temporary copy and its journal, but keeps the
    // finished export and the database.
    EXPECT_FALSE(fs::exists(folder_.Path() / "Export" / "big.xls.part"));
    EXPECT_TRUE(fs::exists(folder_.Path() / "Export" / "big.xls")) << "a finished export stays";
    EXPECT_FALSE(fs::exists(folder_.Path() / "DataBase" / "~CP0F5AD95F.tmp"));
    EXPECT_FALSE(fs::exists(folder_.Path() / "DataBase" / "~CP0F5AD95F.tmp-journal"));
    EXPECT_TRUE(fs::exists(folder_.Path() / "DataBase" / "Custom.mdb"));
    EXPECT_TRUE(app_.Boxes.empty());
}

TEST_F(AppStartTest, ExportFolderThatCannotBeMadeIsReportedAndTheShowGoesOn) {
    // A plain file named Export stops the folder from being made there.
    std::ofstream(folder_.Path() / "Export") << "a file where the folder belongs";
    CreateProgramForms();
    Frm_Main->Show();
    DrainMessages();
    // A single box names Export, and the show still sets the caption and starts the timer.
    ASSERT_EQ(app_.Boxes.size(), 1u);
    EXPECT_NE(app_.Boxes[0].Text.find("Export"), String::npos) << app_.Boxes[0].Text;
    // The maximised person window's caption follows the frame's in brackets.
    EXPECT_EQ(Frm_Main->Caption(), "Vestrel个人名片管理 V1.0 - [个人信息]");
    EXPECT_TRUE(Frm_Main->Timer1->Enabled());
}

TEST_F(AppStartTest, SplashShowsItsPictureAndClosesOnClick) {
    // The splash gets its size and picture when it is created; the Splash.bmp copied by the
    // fixture is 461 by 278.
    TFrm_Splash* splash = New<TFrm_Splash>(Application);
    EXPECT_EQ(splash->BorderStyle(), bsNone);
    EXPECT_EQ(splash->ClientWidth(), 461);
    EXPECT_EQ(splash->ClientHeight(), 278);
    EXPECT_EQ(splash->Image1->Picture()->Width(), 461);
    EXPECT_EQ(splash->Image1->Picture()->Height(), 278);
    splash->Show();
    DrainMessages();
    EXPECT_TRUE(splash->Visible());
    // The visibility is read right after the click, with no message drained, so hiding happens
    // within the click handler.
    splash->Image1->Click();
    EXPECT_FALSE(splash->Visible());
    splash->Free();

    // With the picture removed, a new splash has no graphic and creating it still succeeds.
    fs::remove(folder_.Path() / "IMG" / "Splash.bmp");
    splash = New<TFrm_Splash>(Application);
    EXPECT_EQ(splash->Image1->Picture()->Graphic(), nullptr);
    splash->Free();
}

}  // namespace

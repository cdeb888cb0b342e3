// The person list's exports from the main window over a scratch copy of the shipped database: the
// workbook (save dialog, file name rule, the open question, the shell) read back by the program's
// own workbook reader, and the e-mail dialog's file, progress and counter.
#include "AppTestSupport.h"
#include "Encoding.h"
#include "FileDialogs.h"
#include "ShellSeam.h"
#include "Streams.h"
#include "TestControls.h"
#include "TypeRegistry.h"
#include "U_Custom.h"
#include "U_Data.h"
#include "U_Field.h"
#include "U_DataLogic.h"
#include "U_Main.h"
#include "U_email.h"
#include "U_login.h"
#include "WorkbookReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Runs `act` on the first modal form of class T once the modal loop idles.
template <class T>
class TModalAnswer {
public:
    // Takes over Application->OnIdle, so only one TModalAnswer can be live at a time. The
    // destructor clears OnIdle rather than restoring an earlier handler.
    explicit TModalAnswer(std::function<void(T*)> act) : act_(std::move(act)) {
        Application->OnIdle = Event<&TModalAnswer::Idle>(this);
    }
    ~TModalAnswer() { Application->OnIdle = nullptr; }
    bool Seen() const { return seen_; }

private:
    // Idle scans the screen's forms for the first modal T. seen_ makes it act only once. If `act`
    // neither set a modal result nor hid the form, the form is closed so that the modal call
    // returns.
    void Idle(TObject*, bool&) {
        for (int i = 0; i < Screen->FormCount(); ++i) {
            auto* form = dynamic_cast<T*>(Screen->Forms(i));
            if (!form || !form->FormState().Contains(fsModal) || seen_)
                continue;
            seen_ = true;
            act_(form);
            if (form->ModalResult() == mrNone && form->Visible())
                form->Close();
            return;
        }
    }
    std::function<void(T*)> act_;
    bool seen_ = false;
};

// The shell's requests while it lives, answered as a success.
class TShellRecorder {
public:
    // A return above 32 means success under ShellExecute's convention, so 42 makes every request
    // look as if it opened.
    TShellRecorder() {
        previous_ = SetShellExecuteFunction([this](const TShellExecuteRequest& r) {
            requests.push_back(r);
            return std::intptr_t(42);
        });
    }
    // The shell function in place before this recorder is restored.
    ~TShellRecorder() { SetShellExecuteFunction(std::move(previous_)); }
    std::vector<TShellExecuteRequest> requests;

private:
    TShellExecuteFunction previous_;
};

class ExportCommandsTest : public ::testing::Test {
protected:
    // Class registration and window setup are done once per suite. The program's forms are made
    // and freed for each test.
    static void SetUpTestSuite() {
        StartWindowTests();
        RegisterDataModuleClasses();
        RegisterMainClasses();
        RegisterLoginClasses();
        RegisterDBGridEhClasses();
        RegisterCustomClasses();
        RegisterEmailClasses();
    }

    ExportCommandsTest() { CreateProgramForms(); }
    ~ExportCommandsTest() override { FreeProgramForms(); }

    void LogIn() {
        LogInAndShowMain(0, "");
        // Boxes shown while logging in are dropped, so each test counts only the boxes its own
        // commands raise.
        app_.Boxes.clear();
    }

    TScopedApplication app_;
    // folder_ is built after app_ and destroyed before it.
    TScratchProgramFolder folder_{"exports"};
};

TEST_F(ExportCommandsTest, WorkbookHoldsTheListedPersonsAsTheGridShowsThemAndOpensOnOk) {
    LogIn();
    auto* persons = dynamic_cast<TFrm_Custom*>(Frm_Main->ShowPersonWindow());
    ASSERT_NE(persons, nullptr);
    TDBGridEh* grid = persons->Grid_Cust;
    TADOQuery* list = Frm_Data->Qry_Cust;
    ASSERT_GT(list->RecordCount(), 0);
    // Moves to the second row and keeps its bookmark, to check that exporting walks the list and
    // then returns to that row.
    list->First();
    list->Next();
    const TBookmark current = list->Bookmark();

    const fs::path chosen = folder_.Path() / "名单.XLS";  // upper case: ".xls" is still added
    // The spaces around the path are expected to be trimmed. "…/名单.XLS" becomes "…/名单.XLS.xls",
    // because the extension check is case-sensitive.
    TChosenFile dialog(" " + chosen.string() + " ");
    TShellRecorder shell;
    Frm_Main->ExportCustCSVExecute(nullptr);

    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(dialog.requests[0].Filter, "EXCEL文件(*.xls)|*.xls");
    EXPECT_EQ(dialog.requests[0].FileName, "");
    const String name = chosen.string() + ".xls";
    ASSERT_TRUE(FileExists(name));
    ASSERT_EQ(app_.Boxes.size(), 1u);
    EXPECT_EQ(app_.Boxes[0].Text, "文件" + name + "已建立，是否打开文件？");
    // The low byte holds the icon and button flags of the box.
    EXPECT_EQ(app_.Boxes[0].Flags & 0xFF, UINT(MB_ICONINFORMATION | MB_OKCANCEL));
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(shell.requests[0].Verb, "open");
    EXPECT_EQ(shell.requests[0].File, name);
    EXPECT_EQ(list->Bookmark(), current);  // the grid's row stays

    // Every visible column's title and every row's text, Chinese included.
    const TWorkbook book = ReadWorkbookFile(name);
    ASSERT_EQ(book.Sheets.size(), 1u);
    const TWorkbookSheet& sheet = book.Sheets[0];
    std::vector<TColumnEh*> visible;
    for (int i = 0; i < grid->Columns()->Count(); ++i)
        if (grid->Columns()->ColumnAt(i)->Visible()) visible.push_back(grid->Columns()->ColumnAt(i));
    ASSERT_FALSE(visible.empty());
    // Row 0 holds the visible columns' titles, in grid order.
    for (std::size_t c = 0; c < visible.size(); ++c) EXPECT_EQ(sheet.Text(0, c), visible[c]->Title()->Caption());
    std::uint32_t row = 1;
    // Data starts at row 1. Only integer and text fields are compared, and null and unbound cells
    // are skipped.
    for (list->First(); !list->Eof(); list->Next(), ++row)
        for (std::size_t c = 0; c < visible.size(); ++c) {
            TField* field = visible[c]->Field();
            if (!field || field->IsNull()) continue;
            const TFieldType type = field->DataType();
            if (type == ftInteger || type == ftAutoInc || type == ftSmallint)
                EXPECT_EQ(sheet.Text(row, c), field->AsString()) << row << "," << c;
            else if (type == ftWideString || type == ftString || type == ftMemo)
                EXPECT_EQ(sheet.Text(row, c), visible[c]->DisplayText()) << row << "," << c;
        }
}

TEST_F(ExportCommandsTest, WorkbookIsNotWrittenOnCancelAndNotOpenedOnCancelOfTheQuestion) {
    LogIn();
    TShellRecorder shell;
    {
        // An empty choice stands for a cancelled save dialog: nothing is written and no box is
        // shown.
        TChosenFile cancelled("");
        Frm_Main->ExportCustCSVExecute(nullptr);
    }
    EXPECT_TRUE(app_.Boxes.empty());
    const fs::path chosen = folder_.Path() / "a.xls.bak";  // holds ".xls": kept as it is
    TChosenFile dialog(chosen.string());
    // Cancel answers the "open the file?" question. The file is written, the question is asked
    // once, and the shell is never called.
    app_.SetAnswer(IDCANCEL);
    Frm_Main->ExportCustCSVExecute(nullptr);
    EXPECT_TRUE(fs::exists(chosen));
    EXPECT_EQ(app_.Boxes.size(), 1u);
    EXPECT_TRUE(shell.requests.empty());
}

// A system with no program for workbooks: the shell's failure to open the file leaves the written
// workbook in place and the program running, and the person is told why nothing opened (before,
// nothing was said). The e-mail file says the same when the shell cannot open it.
TEST_F(ExportCommandsTest, WorkbookStaysWrittenAndTheFailureToOpenItIsSaid) {
    LogIn();
    const struct {
        std::intptr_t answer;
        const char* why;
    } cases[] = {
        {31, "已建立，但没有打开：系统中没有打开这类文件的程序。"},  // SE_ERR_NOASSOC
        {2, "已建立，但系统没能打开它（错误 2）。"},                  // the file is gone meanwhile
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        app_.Boxes.clear();
        std::vector<TShellExecuteRequest> requests;
        // ShellExecute's convention treats a return of 32 or less as failure, so every open
        // request in this case fails with `c.answer`.
        TShellExecuteFunction previous = SetShellExecuteFunction([&](const TShellExecuteRequest& r) {
            requests.push_back(r);
            return c.answer;
        });
        const fs::path chosen = folder_.Path() / "persons.xls";
        {
            TChosenFile dialog(chosen.string());
            EXPECT_NO_THROW(Frm_Main->ExportCustCSVExecute(nullptr));
        }
        // Drives the e-mail dialog: it names the file "list", starts the export, then leaves the
        // dialog.
        TModalAnswer<TFrm_Email> answer([&](TFrm_Email* dialog) {
            dialog->Edit1->SetText("list");
            dialog->Btn_startClick(dialog->Btn_start);
            dialog->btn_exitClick(dialog->btn_exit);
        });
        Frm_Main->ExportEmailExecute(nullptr);
        SetShellExecuteFunction(std::move(previous));
        ASSERT_TRUE(answer.Seen());
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].File, chosen.string());
        const String email = folder_.Folder() + "Export\\list.txt";
        EXPECT_EQ(requests[1].File, email);
        // The three boxes are the workbook question, the workbook's failure and the e-mail file's
        // failure. The e-mail file is opened without a question.
        ASSERT_EQ(app_.Boxes.size(), 3u);
        EXPECT_EQ(app_.Boxes[0].Text, "文件" + chosen.string() + "已建立，是否打开文件？");
        EXPECT_EQ(app_.Boxes[1].Text, "文件" + chosen.string() + c.why);
        // The high nibble of the low byte holds the icon.
        EXPECT_EQ(app_.Boxes[1].Flags & 0xF0, UINT(MB_ICONWARNING));
        EXPECT_EQ(app_.Boxes[2].Text, "文件" + email + c.why);
        ASSERT_TRUE(fs::exists(chosen));
        EXPECT_EQ(ReadWorkbookFile(chosen.string()).Sheets.size(), 1u);
        EXPECT_TRUE(fs::exists(folder_.Path() / "Export" / "list.txt"));
        EXPECT_EQ(Frm_Main->Visible(), true);
    }
}

TEST_F(ExportCommandsTest, AClosedOrEmptyListIsRefusedWithItsMessageAndASilentAbort) {
    LogIn();
    auto* persons = dynamic_cast<TFrm_Custom*>(Frm_Main->ShowPersonWindow());
    TChosenFile dialog(String((folder_.Path() / "x.xls").string()));
    // First an open but empty list, then a closed one. Each gets its own message and a silent
    // EAbort, and the save dialog is never asked.
    OpenQuery(Frm_Data->Qry_Cust, "select * from Custom where 1=0");
    EXPECT_THROW(Frm_Main->ExportGridToExcel(Frm_Data->Qry_Cust, persons->Grid_Cust), EAbort);
    Frm_Data->Qry_Cust->Close();
    EXPECT_THROW(Frm_Main->ExportGridToExcel(Frm_Data->Qry_Cust, persons->Grid_Cust), EAbort);
    ASSERT_EQ(app_.Boxes.size(), 2u);
    EXPECT_EQ(app_.Boxes[0].Text, "没有数据,不能导出成Excel文件!");
    EXPECT_EQ(app_.Boxes[1].Text, "数据没有显示不能导出成Excel文件!");
    EXPECT_TRUE(dialog.requests.empty());
}

TEST_F(ExportCommandsTest, EmailDialogWritesTheAddressesCountsEveryRowAndOpensTheFile) {
    LogIn();
    TADOQuery* list = Frm_Data->Qry_Cust;
    String expected;
    int rows = 0;
    // The expected file has each trimmed, non-empty address in GBK followed by CRLF. `rows` counts
    // every row, empty addresses included.
    for (list->First(); !list->Eof(); list->Next(), ++rows) {
        const String address = Trim(list->FieldByName("email")->AsString());
        if (!address.empty()) expected += Utf8ToGbk(address) + "\r\n";
    }
    ASSERT_GT(rows, 0);
    TShellRecorder shell;
    String caption;
    int progressAfter = -1;
    TModalAnswer<TFrm_Email> answer([&](TFrm_Email* dialog) {
        EXPECT_EQ(Frm_Email, dialog);
        EXPECT_EQ(dialog->Caption(), "导出客户电子信箱");
        EXPECT_EQ(dialog->Edit1->Text(), FormatDateTime("yyyy-mm-dd", Date()));
        // A blank name is rejected, then a name leaving the Export folder, then a reserved device
        // name. Only " list ", trimmed to list.txt, is written.
        dialog->Edit1->SetText("  ");
        dialog->Btn_startClick(dialog->Btn_start);
        // A name that leaves the Export folder, or that the system keeps for a device.
        dialog->Edit1->SetText("..\\escape");
        dialog->Btn_startClick(dialog->Btn_start);
        dialog->Edit1->SetText("nul");
        dialog->Btn_startClick(dialog->Btn_start);
        dialog->Edit1->SetText(" list ");
        dialog->Btn_startClick(dialog->Btn_start);
        caption = dialog->Caption();
        progressAfter = dialog->ProgressBar1->Position();
        EXPECT_EQ(dialog->ProgressBar1->Max(), rows);
        dialog->btn_exitClick(dialog->btn_exit);
    });
    Frm_Main->ExportEmailExecute(nullptr);
    ASSERT_TRUE(answer.Seen());
    EXPECT_EQ(Frm_Email, nullptr);  // cleared with the dialog
    ASSERT_EQ(app_.Boxes.size(), 3u);
    EXPECT_EQ(app_.Boxes[0].Text, "文件名不能为空!");
    EXPECT_EQ(app_.Boxes[0].Caption, "警告");
    // rfind with position 0 checks only that the text starts with this prefix.
    EXPECT_EQ(app_.Boxes[1].Text.rfind("文件名只能是一个文件的名字", 0), 0u) << app_.Boxes[1].Text;
    EXPECT_EQ(app_.Boxes[2].Text, "“nul”是系统保留给设备的名称，不能用作文件名。");
    EXPECT_FALSE(fs::exists(folder_.Path() / "escape.txt"));
    const fs::path file = folder_.Path() / "Export" / "list.txt";
    EXPECT_EQ(FileBytes(file), expected);
    // The caption ends with the number of rows written, and the progress bar is back at 0
    // afterwards.
    EXPECT_EQ(caption, "导出客户电子信箱( " + std::to_string(rows) + " )");
    EXPECT_EQ(progressAfter, 0);
    ASSERT_EQ(shell.requests.size(), 1u);
    // The e-mail file is opened with an empty verb, while the workbook uses "open".
    EXPECT_EQ(shell.requests[0].Verb, "");
    EXPECT_EQ(shell.requests[0].File, folder_.Folder() + "Export\\list.txt");
}

// A list longer than a workbook holds is refused before the save dialog, in Chinese, saying to
// narrow the list; a text longer than a cell holds is cut, and the export says so, as it says how
// many cells held characters the workbook cannot (they become "?").
TEST_F(ExportCommandsTest, AListTooLongIsRefusedAndACutTextIsToldOf) {
    LogIn();
    auto* persons = dynamic_cast<TFrm_Custom*>(Frm_Main->ShowPersonWindow());
    ASSERT_NE(persons, nullptr);
    // Adds 65600 rows with codes 100001 to 165600, more than one sheet can take.
    Frm_Data->ADOConnection1->Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65600) "
        "INSERT INTO custom (CustCode, Company) SELECT 100000 + i, 'p' || i FROM n");
    RefillQuery(Frm_Data->Qry_Cust, "select * from custom");
    SetupGridColumns(persons->Grid_Cust, Frm_Data->Qry_Cust, "Custom");
    const int listed = Frm_Data->Qry_Cust->RecordCount();
    // 65536 rows per sheet in this workbook format, less the title row and the grid's footer rows.
    // With no footer rows, that gives 65535.
    const int most = 65536 - 1 - persons->Grid_Cust->FooterRowCount();
    ASSERT_GT(listed, most);
    {
        TChosenFile dialog((folder_.Path() / "big.xls").string());
        Frm_Main->ExportCustCSVExecute(nullptr);
        // The refusal comes before the save dialog, so nothing is asked and no file is made.
        EXPECT_TRUE(dialog.requests.empty());
    }
    ASSERT_EQ(app_.Boxes.size(), 1u);
    EXPECT_EQ(app_.Boxes[0].Text, "列表中有 " + std::to_string(listed) + " 条个人记录，一个Excel文件最多只能存放 " +
                                      std::to_string(most) + " 条。请先用查询或个人分类缩小列表，再导出。");
    EXPECT_FALSE(fs::exists(folder_.Path() / "big.xls"));
    app_.Boxes.clear();

    String intro;
    for (int i = 0; i < 40000; ++i) intro += "长";
    // One cell of 40000 characters, longer than a workbook cell holds.
    Frm_Data->ADOConnection1->Execute("update custom set introduce = '" + intro + "' where CustCode = 100001");
    // Hangul and an emoji: characters the workbook's 8-bit text cannot hold, in two cells.
    Frm_Data->ADOConnection1->Execute("update custom set Company = '김민수 金敏洙', address = '表情😀' where CustCode = 100002");
    // Only three rows, well under the row limit, so this export goes ahead.
    RefillQuery(Frm_Data->Qry_Cust, "select * from custom where CustCode between 100001 and 100003");
    SetupGridColumns(persons->Grid_Cust, Frm_Data->Qry_Cust, "Custom");
    TShellRecorder shell;
    // Cancel answers the open question, so the boxes are the warning followed by that question.
    app_.SetAnswer(IDCANCEL);
    TChosenFile dialog((folder_.Path() / "cut.xls").string());
    Frm_Main->ExportCustCSVExecute(nullptr);
    EXPECT_TRUE(fs::exists(folder_.Path() / "cut.xls"));
    ASSERT_EQ(app_.Boxes.size(), 2u);
    EXPECT_EQ(app_.Boxes[0].Text, "有 1 个单元格的文字超过了Excel单元格能存放的长度，只导出了前面的部分。\n"
                                  "有 2 个单元格含有GBK编码以外的字符（例如韩文或表情符号），Excel文件存不下这些字符，"
                                  "它们导出成了“?”。");
    EXPECT_EQ(app_.Boxes[0].Flags & 0xF0, UINT(MB_ICONWARNING));
}

// 退出 while the addresses are written cancels at once: no file is left and the dialog closes.
TEST_F(ExportCommandsTest, EmailExportCancelledLeavesNoFileAndCloses) {
    LogIn();
    TShellRecorder shell;
    bool closed = false;
    TModalAnswer<TFrm_Email> answer([&](TFrm_Email* dialog) {
        dialog->Edit1->SetText("cancelled");
        // The Exit click is posted before the export starts. It waits in the queue and can only be
        // handled while Btn_startClick is writing, and the test expects it to stop the write
        // there.
        PostMessageW(dialog->btn_exit->Handle(), BM_CLICK, 0, 0);
        dialog->Btn_startClick(dialog->Btn_start);
        closed = dialog->ModalResult() != mrNone;
    });
    const TBookmark current = Frm_Data->Qry_Cust->Bookmark();
    Frm_Main->ExportEmailExecute(nullptr);
    ASSERT_TRUE(answer.Seen());
    EXPECT_TRUE(closed);
    EXPECT_FALSE(fs::exists(folder_.Path() / "Export" / "cancelled.txt"));
    // Neither the finished file nor a partly written ".part" file may remain.
    EXPECT_FALSE(fs::exists(folder_.Path() / "Export" / "cancelled.txt.part"));
    EXPECT_TRUE(shell.requests.empty());
    EXPECT_TRUE(app_.Boxes.empty());
    // The list stays on the row it was on before the dialog.
    EXPECT_EQ(Frm_Data->Qry_Cust->Bookmark(), current);
}

}  // namespace

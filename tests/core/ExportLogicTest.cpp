// The application's exports without windows: the workbook's file name rule and the e-mail file.
#include "DbTestSupport.h"
#include "Encoding.h"
#include "Streams.h"
#include "U_MainLogic.h"
#include "U_emailLogic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(ExcelExportFileName, AddsXlsUnlessTheNameHoldsItInExactCase) {
    const struct {
        const char* chosen;
        const char* expected;
    } cases[] = {
        {"list", "list.xls"},
        {"  list  ", "list.xls"},
        {"list.xls", "list.xls"},
        {"list.XLS", "list.XLS.xls"},     // the test is case-sensitive
        {"a.xls.bak", "a.xls.bak"},       // ".xls" in the middle stays
        {"名单", "名单.xls"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExcelExportFileName(c.chosen), c.expected) << c.chosen;
}

class EmailFile : public ::testing::Test {
protected:
    void Open(const String& sql) {
        path_ = folder_.File("people.mdb");
        dbtest::BuildDatabase(path_, {{"people.sql", R"(
CREATE TABLE Custom (CustCode INTEGER PRIMARY KEY, CustName TEXT(20), email TEXT(50));
INSERT INTO Custom VALUES (1, 'a', '  first@example.com '), (2, 'b', '   '), (3, 'c', '张三@例子.中国'), (4, 'd', NULL);
)"}});
        session_ = std::make_unique<dbtest::Session>(path_);
        OpenQuery(session_->query, sql);
    }
    String FileBytes(const String& file) { return dbtest::ReadTextFile(Utf8ToPath(file)); }

    dbtest::TempFolder folder_;
    String path_;
    std::unique_ptr<dbtest::Session> session_;
};

TEST_F(EmailFile, WritesTrimmedGbkLinesWithCrLfSkippingBlanksAndCountsEveryRow) {
    Open("select * from Custom order by CustCode");
    const String file = folder_.File("Export") + PathDelim + "list.txt";
    fs::create_directory(folder_.File("Export"));
    EXPECT_EQ(EmailFilePath(folder_.Path().string() + PathDelim, "list"), file);
    std::vector<int> walked;
    session_->query->Next();  // the person selected in the list
    int events = 0;
    session_->query->AddListener(TDataSetEventKind::AfterScroll, this, [&](TDataSet*) { ++events; });
    WriteEmailAddresses(session_->query, file, [&](int n) { walked.push_back(n); });
    session_->query->RemoveListeners(this);
    EXPECT_EQ(FileBytes(file), "first@example.com\r\n" + Utf8ToGbk("张三@例子.中国") + "\r\n");
    EXPECT_EQ(walked, (std::vector<int>{4}));  // one block of rows
    // The rows are read where they are: the list stays on its person and nothing scrolls.
    EXPECT_EQ(session_->query->FieldByName("CustCode")->AsInteger(), 2);
    EXPECT_EQ(events, 0);
}

// Many rows: the count is reported after every block and after the last; a cancel raised from the
// report stops the walk and leaves no file, and an earlier file stays as it was.
TEST_F(EmailFile, ACancelLeavesNoFileAndKeepsAnEarlierOne) {
    path_ = folder_.File("many.mdb");
    dbtest::BuildDatabase(path_, {{"many.sql", R"(
CREATE TABLE Custom (CustCode INTEGER PRIMARY KEY, email TEXT(50));
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1300)
INSERT INTO Custom SELECT i, 'p' || i || '@example.cn' FROM n;
)"}});
    session_ = std::make_unique<dbtest::Session>(path_);
    OpenQuery(session_->query, "select * from Custom order by CustCode desc");
    const String file = folder_.File("list.txt");
    std::vector<int> walked;
    WriteEmailAddresses(session_->query, file, [&](int n) { walked.push_back(n); });
    EXPECT_EQ(walked, (std::vector<int>{kEmailRowsPerReport, 2 * kEmailRowsPerReport, 1300}));
    const String whole = FileBytes(file);
    EXPECT_EQ(whole.substr(0, 19), "p1300@example.cn\r\np");
    walked.clear();
    EXPECT_THROW(WriteEmailAddresses(session_->query, file,
                                     [&](int n) {
                                         walked.push_back(n);
                                         throw EAbort("");
                                     }),
                 EAbort);
    EXPECT_EQ(walked, std::vector<int>{kEmailRowsPerReport});
    EXPECT_EQ(FileBytes(file), whole);
    EXPECT_FALSE(FileExists(file + ".part"));
}

// A file that cannot be written says which file and why, in the user's words, and leaves nothing.
TEST(WriteFileWhole, SaysWhyAFileCannotBeWritten) {
    dbtest::TempFolder folder;
    fs::create_directory(folder.Path() / "taken.txt.part");  // the temporary name is a folder
    const struct {
        const char* name;
        String file;
        const char* cause;
    } cases[] = {
#ifdef _WIN32
        {"a name no file can have", folder.File("a*b.txt"), "文件名中有文件名不能使用的字符"},
#endif
        {"a missing folder", folder.File("none") + PathDelim + "x.txt", "不存在"},
        {"nothing can be made there", folder.File("taken.txt"), "文件所在的文件夹不能写入"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            WriteFileWhole(c.file, [](TStream& out) { out.WriteBuffer("x", 1); });
            ADD_FAILURE() << "no failure";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message.rfind("文件“" + c.file + "”没有写入：", 0), 0u) << e.Message;
            EXPECT_NE(e.Message.find(c.cause), String::npos) << e.Message;
            EXPECT_NE(e.Message.find("原有的文件没有改变。"), String::npos) << e.Message;
        }
        EXPECT_FALSE(FileExists(c.file));
    }
}

TEST_F(EmailFile, KeepsTheListsOrderAndReplacesAnEarlierFile) {
    Open("select * from Custom order by CustCode desc");
    const String file = folder_.File("list.txt");
    { std::ofstream(Utf8ToPath(file)) << "old contents that are longer than the new ones, much longer"; }
    WriteEmailAddresses(session_->query, file, nullptr);
    EXPECT_EQ(FileBytes(file), Utf8ToGbk("张三@例子.中国") + "\r\nfirst@example.com\r\n");
}

TEST_F(EmailFile, AMissingFolderRaisesAndLeavesNothing) {
    Open("select * from Custom");
    const String file = folder_.File("Export") + PathDelim + "list.txt";  // no Export folder
    EXPECT_THROW(WriteEmailAddresses(session_->query, file, nullptr), EFCreateError);
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(FileExists(file + ".part"));
}

TEST_F(EmailFile, AFailureWhileWalkingLeavesNoFileUnderTheName) {
    Open("select CustCode from Custom");  // no email field: the walk fails on the first row
    const String file = folder_.File("list.txt");
    session_->query->SetRecNo(3);
    EXPECT_THROW(WriteEmailAddresses(session_->query, file, nullptr), Exception);
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(FileExists(file + ".part"));
    EXPECT_EQ(session_->query->RecNo(), 3);
    EXPECT_FALSE(session_->query->ControlsDisabled());
}

}  // namespace

// Only a plain file name of the Export folder is taken; every other name says why in Chinese.
TEST(EmailFileName, OnlyAPlainFileNameIsTaken) {
    String chars80, chars81;
    for (int i = 0; i < 80; ++i) chars80 += "长";
    chars81 = chars80 + "长";
    String emoji63;
    for (int i = 0; i < 63; ++i) emoji63 += "😀";
    const String reserved = "文件名只能是一个文件的名字，不能包含下列字符：\\ / : * ? \" < > |，也不能包含制表符等控制字符。";
    const struct Case {
        String name;
        String fault;  // empty: taken
    } cases[] = {
        {"2026-12-13", ""},
        {"名单 导出", ""},
        {"a..b", ""},
        {".名单", ""},
        {"console", ""},
        {"com10", ""},
        {"lpt0", ""},
        {"nul_list", ""},
        {chars80, ""},
        {"", "文件名不能为空!"},
        {"..\\..\\escape", reserved},
        {"../escape", reserved},
        {"子目录\\名单", reserved},
        {"名单:1", reserved},
        {"C:名单", reserved},
        {"a*b", reserved},
        {"a?b", reserved},
        {"<>|", reserved},
        {"a\"b", reserved},
        {"a\tb", reserved},
        {String("a\x7f" "b"), reserved},
        {"..", "文件名不能只由点号组成。"},
        {".", "文件名不能只由点号组成。"},
        {"名单.", "文件名不能以点号结尾。"},
        {"con", "“con”是系统保留给设备的名称，不能用作文件名。"},
        {"NUL", "“NUL”是系统保留给设备的名称，不能用作文件名。"},
        {"nul.list", "“nul.list”是系统保留给设备的名称，不能用作文件名。"},
        {"Prn", "“Prn”是系统保留给设备的名称，不能用作文件名。"},
        {"aux .txt", "“aux .txt”是系统保留给设备的名称，不能用作文件名。"},
        {"com1", "“com1”是系统保留给设备的名称，不能用作文件名。"},
        {"LPT9.old", "“LPT9.old”是系统保留给设备的名称，不能用作文件名。"},
        {chars81, "文件名太长，最多80个字符。"},
        {String(300, 'a'), "文件名太长，最多80个字符。"},
        {emoji63, "文件名太长，最多80个字符。"},  // 252 bytes: with ".txt" more than a file system holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EmailFileNameFault(c.name), c.fault);
    }
}

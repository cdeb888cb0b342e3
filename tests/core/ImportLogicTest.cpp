// The workbook import's statements and steps over a scratch copy of the shipped database: the
// headers into T_Temp, the mapping's first proposal, the mapped columns, and the import of rows
// (numbers, owners, the left-out "Name", refusals before writing, a failing row).
#include "../TestDataPaths.h"
#include "DbTestSupport.h"

#include "Lists.h"
#include "Streams.h"

#include "ExcelAutomation.h"
#include "U_ImportLogic.h"

using namespace dbtest;

namespace {

using Grid = std::vector<std::vector<String>>;

// The sheet counts rows from 1, and the first row sets the column count. A row or column below 1
// raises EOleException. A cell past the grid, such as column 5 of a four-cell row, reads as empty.
TImportSheet SheetOf(const Grid& cells) {
    TImportSheet sheet;
    sheet.Rows = int(cells.size());
    sheet.Columns = cells.empty() ? 0 : int(cells[0].size());
    // The cells are captured by copy, so the sheet stays usable after its argument is gone.
    sheet.Text = [cells](int row, int column) -> String {
        if (row < 1 || column < 1) throw EOleException("bad cell");
        if (std::size_t(row) > cells.size() || std::size_t(column) > cells[row - 1].size()) return String();
        return cells[std::size_t(row) - 1][std::size_t(column) - 1];
    };
    return sheet;
}

struct ImportFixture {
    // Each fixture builds its own copy of the shipped database in a fresh temporary folder.
    ImportFixture() : file(folder.File("Custom.mdb")) {
        BuildShippedDatabase(file);
        session = std::make_unique<Session>(file);
    }
    // Maps each (target, header) of `table`, every other mapping row unmapped.
    void Map(const std::vector<std::pair<const char*, const char*>>& pairs) {
        // A single space means "unmapped": the mapping statement keeps only rows whose F_Field is
        // not ' '.
        session->connection->Execute("update T_Import set F_Field=' '");
        for (const auto& [target, header] : pairs)
            session->connection->Execute("update T_Import set F_Field=" + QuotedSql(header) + " where S_Field=" +
                                         QuotedSql(target));
    }
    String Scalar(const String& sql) {
        TADOQuery* q = session->NewQuery();
        q->SQL()->Add(sql);
        q->Open();
        return q->Fields()->Fields(0)->AsString();
    }
    // The headers go into T_Temp first, because the columns read next take their sheet column
    // numbers from T_Temp. The person and contact targets are then opened and the rows imported,
    // and the call returns the number imported.
    int Import(const Grid& cells) {
        const TImportSheet sheet = SheetOf(cells);
        RecordHeaders(session->connection, session->NewQuery(), sheet);
        const auto persons = ReadImportColumns(session->NewQuery(), session->NewQuery(), "custom");
        const auto contacts = ReadImportColumns(session->NewQuery(), session->NewQuery(), "contact");
        TImportTargets targets;
        targets.Connection = session->connection;
        targets.Persons = session->NewQuery();
        OpenQuery(targets.Persons, "Select * from custom");
        targets.Contacts = session->NewQuery();
        OpenQuery(targets.Contacts, "Select * from Contact");
        targets.Work = session->NewQuery();
        // The operator's name is written into F_User of each new row.
        targets.OperatorName = "李明";
        return ImportSheetRows(targets, persons, contacts, sheet);
    }
    TempFolder folder;
    String file;
    std::unique_ptr<Session> session;
};

TEST(ImportLogic, Statements) {
    EXPECT_EQ(ImportMappingSql("custom"), "select * from T_Import where F_Field<>' ' and tablename='custom'");
    EXPECT_EQ(ImportMappingSql("contact"), "select * from T_Import where F_Field<>' ' and tablename='contact'");
    EXPECT_EQ(ImportCellIdSql("电话"), "select * from T_Temp where S_Field='电话'");
    // A quote inside the header is doubled in the SQL literal.
    EXPECT_EQ(ImportCellIdSql("O'Neil"), "select * from T_Temp where S_Field='O''Neil'");
}

TEST(ImportLogic, HeadersReplaceTTempAndTheNthMappingRowGetsTheNthHeader) {
    ImportFixture f;
    // The stale row must vanish: after RecordHeaders, T_Temp holds exactly the new headers.
    f.session->connection->Execute("insert into T_Temp (S_Field, CellID) values ('旧表头', 9)");
    TADOQuery* temp = f.session->NewQuery();
    RecordHeaders(f.session->connection, temp, SheetOf({{"姓名", "", "电话"}}));
    // The empty second header still gets its row, with CellID 2.
    EXPECT_EQ(f.Scalar("select group_concat(S_Field || ':' || CellID, '|') from T_Temp"), "姓名:1|:2|电话:3");

    TADOQuery* mapping = f.session->NewQuery();
    OpenQuery(mapping, kImportMappingSql);
    // The n-th mapping row receives the n-th header. Of the 27 rows, only the first three receive
    // one, and the empty header leaves row 2 unmapped.
    PrefillMapping(mapping, temp);
    const std::vector<String> mapped = ColumnTexts(mapping, "F_Field");
    ASSERT_EQ(mapped.size(), 27u);
    EXPECT_EQ(mapped[0], "姓名");
    EXPECT_EQ(mapped[1], "");
    EXPECT_EQ(mapped[2], "电话");
    for (std::size_t i = 3; i < mapped.size(); ++i) EXPECT_EQ(mapped[i], "") << i;
    // The empty ones map nothing: only two pairs are read, each with its sheet column.
    const auto columns = ReadImportColumns(f.session->NewQuery(), f.session->NewQuery(), "custom");
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].Target, "Company");
    EXPECT_EQ(columns[0].Column, 1);
    EXPECT_EQ(columns[1].Target, "CustType");
    EXPECT_EQ(columns[1].Column, 3);
}

TEST(ImportLogic, RowsBecomePersonsWithContactsNumberedOnOwnedByTheOperator) {
    ImportFixture f;
    // A person target "Name" (custom has no such column) is left out, not refused.
    f.session->connection->Execute(
        "insert into T_Import (tablename, S_Field, FieldName, F_Field) values ('custom', 'Name', '名称', ' ')");
    f.Map({{"Company", "姓名"}, {"Name", "姓名"}, {"tel", "电话"}, {"ContactName", "联系人"}, {"Mobile", "手机"}});
    // New customer codes continue from the highest code already in custom.
    const String highest = f.Scalar("select max(CustCode) from custom");
    const int imported = f.Import({{"姓名", "电话", "联系人", "手机"},
                                   {"王伟", "0571-1", "王小伟", "1390001"},
                                   {"O'Neil", "", "李雷", "1390002"}});
    EXPECT_EQ(imported, 2);
    const int first = std::stoi(highest) + 1;
    EXPECT_EQ(f.Scalar("select group_concat(CustCode || ':' || Company || ':' || ifnull(tel,'') || ':' || F_User, '|') "
                       "from custom where CustCode >= " + std::to_string(first)),
              std::to_string(first) + ":王伟:0571-1:李明|" + std::to_string(first + 1) + ":O'Neil::李明");
    // Mobile is mapped for both tables by the same target name: the person's and the contact's.
    EXPECT_EQ(f.Scalar("select group_concat(CustCode || ':' || ContactName || ':' || Mobile || ':' || F_User, '|') "
                       "from contact where CustCode >= " + std::to_string(first)),
              std::to_string(first) + ":王小伟:1390001:李明|" + std::to_string(first + 1) + ":李雷:1390002:李明");
}

TEST(ImportLogic, AHeaderOnlySheetImportsNothing) {
    ImportFixture f;
    f.Map({{"Company", "姓名"}});
    const String persons = f.Scalar("select count(*) from custom");
    // A sheet with only its header row imports 0 rows and adds none.
    EXPECT_EQ(f.Import({{"姓名"}}), 0);
    EXPECT_EQ(f.Scalar("select count(*) from custom"), persons);
}

TEST(ImportLogic, RefusalsBeforeAnythingIsWritten) {
    struct TRow {
        const char* name;
        std::vector<std::pair<const char*, const char*>> map;
        Grid cells;
        const char* message;
    } const rows[] = {
        {"a mapped header the sheet does not have", {{"Company", "名称"}}, {{"姓名"}, {"王伟"}}, "没有名为“名称”的列"},
        {"a text longer than its column (postcode holds 10)",
         {{"Company", "姓名"}, {"postcode", "邮编"}},
         {{"姓名", "邮编"}, {"王伟", "310000"}, {"李雷", "310000-123456"}},
         "第 3 行“邮编”列的内容有 13 个字符"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        ImportFixture f;
        f.Map(row.map);
        const String persons = f.Scalar("select count(*) from custom");
        try {
            f.Import(row.cells);
            ADD_FAILURE() << "imported";
        } catch (const EImportError& e) {
            EXPECT_NE(e.Message.find(row.message), String::npos) << e.Message;
        }
        // A refused import adds no rows and leaves no transaction open.
        EXPECT_EQ(f.Scalar("select count(*) from custom"), persons);
        EXPECT_FALSE(f.session->connection->InTransaction());
    }
}

TEST(ImportLogic, AFailingRowLeavesNothingOfItselfAndKeepsTheRowsBefore) {
    ImportFixture f;
    f.session->connection->Execute(
        "insert into T_Import (tablename, S_Field, FieldName, F_Field) values ('contact', 'Birthday', '生日', ' ')");
    f.Map({{"Company", "姓名"}, {"Birthday", "生日"}});
    const String persons = f.Scalar("select count(*) from custom");
    const String contacts = f.Scalar("select count(*) from contact");
    try {
        // Sheet row 3 holds a birthday that is not a date. Row 2 is kept, row 3 leaves no person
        // or contact behind, and row 4 is never reached.
        f.Import({{"姓名", "生日"}, {"王伟", "1990-04-12"}, {"李雷", "不是日期"}, {"韩梅梅", "1991-01-01"}});
        ADD_FAILURE() << "imported";
    } catch (const EImportError& e) {
        EXPECT_NE(e.Message.find("导入Excel第 3 行时出错"), String::npos) << e.Message;
        EXPECT_NE(e.Message.find("此前的 1 条记录已经导入"), String::npos) << e.Message;
    }
    EXPECT_EQ(std::stoi(f.Scalar("select count(*) from custom")), std::stoi(persons) + 1);
    EXPECT_EQ(std::stoi(f.Scalar("select count(*) from contact")), std::stoi(contacts) + 1);
    EXPECT_EQ(f.Scalar("select count(*) from custom where Company='李雷'"), "0");
    EXPECT_FALSE(f.session->connection->InTransaction());
}

// A final commit the database refuses (here: a deferred reference the new rows leave broken) takes
// every row of the import back and says so; the connection is left with no transaction open, so
// what the program writes afterwards is kept.
TEST(ImportLogic, AFailingFinalCommitTakesEveryRowBackAndLeavesNoTransactionOpen) {
    ImportFixture f;
    TADOConnection* connection = f.session->connection;
    // Foreign keys are on, so the deferred reference is checked at commit. The trigger adds a row
    // pointing at a guard id that does not exist for each new contact, and the commit of the whole
    // import is refused.
    connection->Execute("PRAGMA foreign_keys=ON");
    connection->Execute("create table import_guard (id integer primary key)");
    connection->Execute(
        "create table import_check (guard integer references import_guard(id) deferrable initially deferred)");
    connection->Execute(
        "create trigger import_checked after insert on contact begin insert into import_check values (-1); end");
    f.Map({{"Company", "姓名"}});
    const String persons = f.Scalar("select count(*) from custom");
    const String contacts = f.Scalar("select count(*) from contact");
    try {
        f.Import({{"姓名"}, {"王伟"}, {"李雷"}});
        ADD_FAILURE() << "imported";
    } catch (const EImportError& e) {
        EXPECT_EQ(e.Message.rfind("导入数据失败：", 0), 0u) << e.Message;
        EXPECT_NE(e.Message.find("\n没有导入任何记录。"), String::npos) << e.Message;
    }
    // After the refused commit, no transaction is left open and both tables are back to their
    // earlier counts.
    EXPECT_FALSE(connection->InTransaction());
    EXPECT_EQ(f.Scalar("select count(*) from custom"), persons);
    EXPECT_EQ(f.Scalar("select count(*) from contact"), contacts);
    connection->Execute("drop trigger import_checked");
    connection->Execute("insert into custom (CustCode, Company) values (99001, '之后')");
    // A second session sees the row written after the failure, so that write was committed and not
    // held in a leftover transaction.
    Session other(f.file);
    OpenQuery(other.query, "select count(*) as n from custom where Company='之后'");
    EXPECT_EQ(other.query->FieldByName("n")->AsInteger(), 1);
}

TEST(ImportLogic, AWorkbookWrittenBySsconvertImportsThroughTheAutomationObjects) {
    ImportFixture f;
    f.Map({{"Company", "个人名称"}, {"OtherInfo", "性别"}, {"address", "通讯地址"}, {"ContactName", "联系人姓名"}});
    auto app = CreateExcelApplication("Excel.Application");
    app->WorkBooks().open((fs::path(TestDataFolder()) / "core" / "workbooks" / "persons-20.xls").string());
    TImportSheet sheet;
    sheet.Rows = app->ActiveSheet().UsedRange().rows().Count();
    sheet.Columns = app->ActiveSheet().UsedRange().columns().Count();
    // Cells are read as their displayed text through the automation objects. The lambda holds app
    // by reference, so the sheet must not be used after app is gone.
    sheet.Text = [&](int r, int c) { return app->ActiveSheet().cells().item(r, c).Text(); };
    RecordHeaders(f.session->connection, f.session->NewQuery(), sheet);
    TImportTargets targets;
    targets.Connection = f.session->connection;
    targets.Persons = f.session->NewQuery();
    OpenQuery(targets.Persons, "Select * from custom");
    targets.Contacts = f.session->NewQuery();
    OpenQuery(targets.Contacts, "Select * from Contact");
    targets.Work = f.session->NewQuery();
    targets.OperatorName = "Admin";
    // The workbook's data rows all import: 20 persons, each with a contact.
    EXPECT_EQ(ImportSheetRows(targets, ReadImportColumns(f.session->NewQuery(), f.session->NewQuery(), "custom"),
                              ReadImportColumns(f.session->NewQuery(), f.session->NewQuery(), "contact"), sheet),
              20);
    EXPECT_EQ(f.Scalar("select OtherInfo || ' ' || address from custom where Company='王伟'"), "男 杭州市西湖区文一路 1 号");
    EXPECT_EQ(f.Scalar("select count(*) from contact where ContactName like '%家属'"), "20");
}

}  // namespace

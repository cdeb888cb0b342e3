// The workbook reader against workbooks a spreadsheet program wrote (ssconvert, BIFF8 and BIFF5:
// tests/core/workbooks/make-workbooks.sh) and against the grid export's bare BIFF stream: every
// kind of cell as the sheet displays it; then the files it must refuse, with their messages, and
// the number formats on their own.
#include "../TestDataPaths.h"
#include "ExcelAutomation.h"
#include "WorkbookReader.h"

#include "Encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

fs::path Workbooks() { return fs::path(TestDataFolder()) / "core" / "workbooks"; }

// Reads the whole file in binary into a byte vector. A file that cannot be opened yields no bytes,
// so a wrong name shows up later as a refusal or a failed count, not as a crash here.
std::vector<std::uint8_t> Bytes(const char* name) {
    std::ifstream in(Workbooks() / name, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The value column of the cell-kinds sheet by the kind named in its first column.
std::map<String, String> KindTexts(const TWorkbookSheet& sheet) {
    std::map<String, String> texts;
    // Row 0 holds the column headings ("种类"), so the loop starts at 1. A kind that appears twice
    // keeps the text of its last row.
    for (std::uint32_t r = 1; r < sheet.RowCount; ++r) texts[sheet.Text(r, 0)] = sheet.Text(r, 1);
    return texts;
}

TEST(WorkbookReader, EveryCellKindAsTheSheetShowsIt) {
    struct TRow {
        const char* kind;
        const char* text;
    } const rows[] = {
        {"中文", "张伟 杭州市"},
        {"整数", "13905710101"},
        {"百分比", "12.50%"},
        {"日期", "2024-03-05"},
        {"中文日期", "2024年3月5日"},
        {"时间", "18:00:00"},
        {"千分位", "1,234,567.89"},
        {"小数", "-2.5"},
        {"逻辑", "TRUE"},
        {"公式", "27811420202"},
        {"文本公式", "中文人"},
        {"错误", "#DIV/0!"},
    };
    // Both files hold the same sheet, one in BIFF8 and one in BIFF5, so one table of expectations
    // checks both formats.
    for (const char* file : {"cell-kinds.xls", "cell-kinds-biff5.xls"}) {
        SCOPED_TRACE(file);
        const TWorkbook book = ReadWorkbook(Bytes(file));
        ASSERT_EQ(book.Sheets.size(), 1u);
        const TWorkbookSheet& sheet = book.Sheets[0];
        EXPECT_EQ(sheet.Name, "人员");
        // 13 rows are the heading row plus the 12 kinds listed in rows.
        EXPECT_EQ(sheet.RowCount, 13u);
        EXPECT_EQ(sheet.ColumnCount, 2u);
        EXPECT_EQ(sheet.Text(0, 0), "种类");
        const std::map<String, String> texts = KindTexts(sheet);
        for (const TRow& row : rows) {
            SCOPED_TRACE(row.kind);
            // ASSERT stops the case when a kind is missing, before texts.at would throw out of the
            // test.
            ASSERT_TRUE(texts.count(row.kind));
            EXPECT_EQ(texts.at(row.kind), row.text);
        }
    }
}

TEST(WorkbookReader, SharedStringsAcrossContinueRecordsKeepTheirOrder) {
    const TWorkbook book = ReadWorkbook(Bytes("many-strings.xls"));
    const TWorkbookSheet& sheet = book.Sheets[0];
    // 501 rows are one heading row plus 500 data rows. The strings are long enough to cross
    // CONTINUE records, so a mistake in splitting them would shift every later row.
    ASSERT_EQ(sheet.RowCount, 501u);
    ASSERT_EQ(sheet.ColumnCount, 2u);
    for (std::uint32_t i = 0; i < 500; ++i) {
        char code[16];
        // Gives codes N0000 through N0499, matching sheet rows 1 through 500.
        std::snprintf(code, sizeof code, "N%04u", i);
        ASSERT_EQ(sheet.Text(i + 1, 0), code) << i;
        ASSERT_EQ(sheet.Text(i + 1, 1), "第" + std::to_string(i) + "号联系人名称甲乙丙丁") << i;
    }
}

// ---- The grid export's bare worksheet stream ------------------------------------------------------

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    // Writes little-endian: 0x0809 becomes the bytes 0x09, 0x08.
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
// Writes the record's type, then its data length as 16 bits, then the data. A body over 65535
// bytes would have its length cut to the low 16 bits.
void Record(std::vector<std::uint8_t>& out, unsigned type, const std::vector<std::uint8_t>& data) {
    Put16(out, type);
    Put16(out, unsigned(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}
// The common start of every cell record: row, column and format index, each stored as 16 bits.
std::vector<std::uint8_t> Cell(unsigned row, unsigned col, unsigned format) {
    std::vector<std::uint8_t> d;
    Put16(d, row);
    Put16(d, col);
    Put16(d, format);
    return d;
}
// The length is a count of GBK bytes, not of characters: "张伟" is 2 characters but a length of 4.
std::vector<std::uint8_t> Label(unsigned row, unsigned col, const String& text) {
    std::vector<std::uint8_t> d = Cell(row, col, 0);
    const AnsiString gbk = Utf8ToGbk(text);
    Put16(d, unsigned(gbk.size()));
    d.insert(d.end(), gbk.begin(), gbk.end());
    return d;
}
std::vector<std::uint8_t> Number(unsigned row, unsigned col, double value) {
    std::vector<std::uint8_t> d = Cell(row, col, 0);
    std::uint8_t raw[8];
    // Copies the double's 8 bytes in the order the host stores them.
    std::memcpy(raw, &value, 8);
    d.insert(d.end(), raw, raw + 8);
    return d;
}
std::vector<std::uint8_t> Rk(unsigned row, unsigned col, std::int32_t integer) {
    std::vector<std::uint8_t> d = Cell(row, col, 0);
    // Stores the integer above the two low bits and sets bit 1 to mark it as an integer. For
    // example, 5 becomes 22 (0x16), and -1 becomes 0xFFFFFFFE.
    const std::uint32_t rk = std::uint32_t(integer) * 4u + 2u;
    for (int i = 0; i < 4; ++i) d.push_back(std::uint8_t(rk >> (8 * i)));
    return d;
}

// A bare worksheet stream with no compound file around it. It holds a BOF record (0x0809), labels
// (0x0204), RK integers (0x027E), a NUMBER (0x0203), a blank (0x0201) and an EOF record (0x000A)
// with no data.
std::vector<std::uint8_t> ExportStream() {
    std::vector<std::uint8_t> s;
    Record(s, 0x0809, {0, 0, 0x10, 0, 0, 0, 0, 0});
    Record(s, 0x0204, Label(0, 0, "个人名称"));
    Record(s, 0x0204, Label(0, 1, "年龄"));
    // An empty heading in column 2. It still makes the sheet three columns wide.
    Record(s, 0x0204, Label(0, 2, ""));
    Record(s, 0x0204, Label(1, 0, "张伟"));
    Record(s, 0x027E, Rk(1, 1, 5));
    Record(s, 0x0203, Number(1, 2, 3.25));
    // A blank cell with format 0x17 and no value. It must read as empty text.
    Record(s, 0x0201, Cell(2, 0, 0x17));
    Record(s, 0x027E, Rk(2, 1, -1));
    Record(s, 0x000A, {});
    return s;
}

TEST(WorkbookReader, TheGridExportsBareStreamReadsAsOneSheet) {
    const TWorkbook book = ReadWorkbook(ExportStream());
    ASSERT_EQ(book.Sheets.size(), 1u);
    const TWorkbookSheet& sheet = book.Sheets[0];
    // Both counts come from the highest row and column indices written (2 and 2), plus one.
    EXPECT_EQ(sheet.RowCount, 3u);
    EXPECT_EQ(sheet.ColumnCount, 3u);
    EXPECT_EQ(sheet.Text(0, 0), "个人名称");
    EXPECT_EQ(sheet.Text(0, 1), "年龄");
    EXPECT_EQ(sheet.Text(1, 0), "张伟");
    EXPECT_EQ(sheet.Text(1, 1), "5");
    EXPECT_EQ(sheet.Text(1, 2), "3.25");
    EXPECT_EQ(sheet.Text(2, 0), "");  // a blank
    EXPECT_EQ(sheet.Text(2, 1), "-1");
}

// ---- Files it refuses -----------------------------------------------------------------------------

TEST(WorkbookReader, RefusesWhatIsNotAReadableWorkbookWithAMessage) {
    std::vector<std::uint8_t> encrypted = Bytes("cell-kinds.xls");
    {
        // The record after the globals' BOF becomes a FILEPASS record (same length).
        const std::uint8_t bof[] = {0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0x05, 0x00};
        // Finds the header of the globals' BOF record, followed by the first bytes of its data.
        auto at = std::search(encrypted.begin(), encrypted.end(), std::begin(bof), std::end(bof));
        ASSERT_NE(at, encrypted.end());
        // Skips the 4-byte header and the 16-byte body to reach the next record's type field. It
        // writes 0x002F there and leaves that record's length unchanged.
        at += 4 + 16;
        at[0] = 0x2F;
        at[1] = 0x00;
    }
    std::vector<std::uint8_t> text = {'n', 'a', 'm', 'e', ',', 'q', 'q', '\n'};
    std::vector<std::uint8_t> zip = {'P', 'K', 3, 4, 20, 0, 6, 0, 8, 0};
    const std::vector<std::uint8_t> whole = Bytes("cell-kinds.xls");
    // 300 bytes end inside the compound file's 512-byte header.
    const std::vector<std::uint8_t> header(whole.begin(), whole.begin() + 300);
    std::vector<std::uint8_t> exportWithoutEnd = ExportStream();
    // Drops exactly the 4-byte EOF record that ExportStream ends with.
    exportWithoutEnd.resize(exportWithoutEnd.size() - 4);
    struct TRow {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    } const rows[] = {
        {"empty file", {}, "这不是Excel工作簿文件（.xls）。"},
        {"a text file", text, "这不是Excel工作簿文件（.xls）。"},
        {"a newer workbook (zip)", zip, "请在Excel中另存为"},
        {"password-protected", encrypted, "受密码保护"},
        {"the export cut before its end", exportWithoutEnd, "不完整"},
        {"a compound file cut in its header", header, "不完整"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            ReadWorkbook(row.bytes);
            ADD_FAILURE() << "read";
        } catch (const EWorkbookError& e) {
            // Checks only that the key phrase appears in the message, so the wording around it can
            // change.
            EXPECT_NE(e.Message.find(row.message), String::npos) << e.Message;
        }
    }
}

TEST(WorkbookReader, EveryCutOfAWorkbookIsRefusedNeverMisread) {
    const std::vector<std::uint8_t> whole = Bytes("cell-kinds.xls");
    // Tries lengths 0, 61, 122 and so on, stopping before the full size, so the empty file and
    // many partial files are covered without trying every byte.
    for (std::size_t length = 0; length < whole.size(); length += 61) {
        SCOPED_TRACE(length);
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
        // A cut file must be refused. Returning a workbook with only some of its cells counts as a
        // failure.
        EXPECT_THROW(ReadWorkbook(cut), EWorkbookError);
    }
}

// ---- Number formats -------------------------------------------------------------------------------

TEST(WorkbookReader, NumberFormats) {
    struct TRow {
        double value;
        const char* format;
        const char* text;
    } const rows[] = {
        {42, "", "42"},
        {0.1 + 0.2, "General", "0.3"},
        {-7, "0", "-7"},
        {3.14159, "0.00", "3.14"},
        {1234.5, "#,##0", "1,235"},
        {-1234.5, "#,##0.00;(#,##0.00)", "(1,234.50)"},
        {0, "0.00;-0.00;\"零\"", "零"},
        {0.5, "0%", "50%"},
        {45356, "yyyy/m/d", "2024/3/5"},
        {45356.5, "yyyy-mm-dd hh:mm", "2024-03-05 12:00"},
        {45356, "m\"月\"d\"日\"", "3月5日"},
        {0.5625, "h:mm AM/PM", "1:30 PM"},
        {45356, "[$-804]yyyy\"年\"m\"月\"", "2024年3月"},
        {12.5, "[$¥-804]#,##0.00", "¥12.50"},
        {1.25, "[h]:mm:ss", "30:00:00"},
        {0.0006944444444, "mm:ss", "01:00"},
        {5, "@", "5"},
    };
    // 45356 is the 1900-system serial number of 2024-03-05. 0.5625 of a day is 13:30, shown as
    // 1:30 PM. 1.25 days under [h] is 30 hours. 0.000694 of a day is about 60 seconds, shown as
    // 01:00. For the 1904 check below: 45356 − 1462 = 43894.
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(FormatWorkbookNumber(row.value, row.format), row.text);
    }
    // The 1904 date system starts four years later.
    EXPECT_EQ(FormatWorkbookNumber(43894, "yyyy-mm-dd", true), "2024-03-05");
}

// ---- The automation objects ---------------------------------------------------------------------------

TEST(ExcelAutomation, OpensAWorkbookAndAnswersTheImportsCalls) {
    auto app = CreateExcelApplication("Excel.Application");
    auto sheetObject = CreateExcelSheet("Excel.Sheet");
    // A freshly added workbook reports one used row on its active sheet.
    TExcelWorkbook* added = app->WorkBooks().add();
    EXPECT_EQ(app->ActiveSheet().UsedRange().rows().Count(), 1);
    app->WorkBooks().open((Workbooks() / "persons-20.xls").string());
    app->SetVisible(false);
    // Opening persons-20.xls makes its sheet the active one: 11 columns, and 21 rows, which are a
    // heading row plus 20 people.
    EXPECT_EQ(app->ActiveSheet().UsedRange().columns().Count(), 11);
    EXPECT_EQ(app->ActiveSheet().UsedRange().rows().Count(), 21);
    // Cell indices start at 1, so item(1, 1) is the top-left heading.
    EXPECT_EQ(app->ActiveSheet().cells().item(1, 1).Text(), "个人名称");
    EXPECT_EQ(app->ActiveSheet().cells().item(2, 1).value().AsString(), "王伟");
    // A cell outside the used range reads as an empty value rather than raising.
    EXPECT_TRUE(app->ActiveSheet().cells().item(30, 30).value().IsEmpty());
    // Column 0 is no cell.
    EXPECT_THROW(app->ActiveSheet().cells().item(2, 0), EOleException);
    added->close();
    app->quit();
    // After quit the application has no active sheet and raises EOleException.
    EXPECT_THROW(app->ActiveSheet(), EOleException);
    // Only the program ID "Excel.Application" is accepted; another ID raises EOleException.
    EXPECT_THROW(CreateExcelApplication("Word.Application"), EOleException);
    EXPECT_THROW(app->WorkBooks().open("/no/such/file.xls"), EOleException);
}

}  // namespace

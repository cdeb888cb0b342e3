// The person dialog's decisions: the proposed number, the checks of a save in their order with
// their messages, the statements (numbers as integers, names quoted), the values written, and the
// numbering setting.
#include "U_AddCustLogic.h"

#include <gtest/gtest.h>

#include <algorithm>

// The next number is the largest plus one, read as an integer after leading blanks, and empty text
// starts at 1. A result past 2147483647, the 32-bit maximum, or an input too large to read gives
// empty text.
TEST(AddCustLogicTest, NextNumberAfterTheLargest) {
    struct Row {
        const char* largest;
        const char* expected;
    } rows[] = {{"", "1"}, {"0", "1"}, {"41", "42"}, {"  9", "10"}, {"2147483647", ""}, {"2147483646", "2147483647"}, {"-3", "-2"},
                 {"9999999999", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.largest);
        EXPECT_EQ(NextCustCodeText(row.largest), row.expected);
    }
}

// Checks run in a fixed order: empty number, then empty name, then the number's format. A blank
// name is therefore reported before a bad number.
TEST(AddCustLogicTest, EntryChecksInOrderWithTheirMessages) {
    const String bad = "' is not a valid integer value";
    struct Row {
        const char* name;
        const char* code;
        const char* person;
        TPersonEntryFault fault;
        int value;
        String message;
    } rows[] = {
        {"both empty: the number first", "", "", TPersonEntryFault::EmptyCode, 0, "个人编号不能为空!"},
        {"blank number", "   ", "张三", TPersonEntryFault::EmptyCode, 0, "个人编号不能为空!"},
        {"empty name", "12", "", TPersonEntryFault::EmptyName, 0, "个人名称不能为空!"},
        {"blank name before a bad number", "x", " \t", TPersonEntryFault::EmptyName, 0, "个人名称不能为空!"},
        {"a number", "12", "张三", TPersonEntryFault::None, 12, ""},
        {"leading blanks convert", "  12", "张三", TPersonEntryFault::None, 12, ""},
        {"trailing blanks do not", "12 ", "张三", TPersonEntryFault::BadNumber, 0, "'12 " + bad},
        {"inner blank", "1 2", "张三", TPersonEntryFault::BadNumber, 0, "'1 2" + bad},
        {"letters", "12a", "张三", TPersonEntryFault::BadNumber, 0, "'12a" + bad},
        {"twenty digits", "12345678901234567890", "张三", TPersonEntryFault::BadNumber, 0,
         "'12345678901234567890" + bad},
        {"a statement", "1 or 1=1", "张三", TPersonEntryFault::BadNumber, 0, "'1 or 1=1" + bad},
        {"negative", "-5", "张三", TPersonEntryFault::None, -5, ""},
    };
    // Only a valid entry carries a parsed Code, so Code is compared only then. Leading blanks are
    // accepted, trailing and inner ones are not, and a 20-digit value is rejected.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TPersonEntryCheck check = CheckPersonEntry(row.code, row.person);
        EXPECT_EQ(check.Fault, row.fault);
        EXPECT_EQ(check.Message, row.message);
        if (row.fault == TPersonEntryFault::None) {
            EXPECT_EQ(check.Code, row.value);
        }
    }
}

// Numbers enter the statement as integers, while names and codes are quoted with their single
// quotes doubled. The optional id excludes the row being edited.
TEST(AddCustLogicTest, StatementsCarryTheNumberAsAnIntegerAndQuoteNames) {
    EXPECT_EQ(CustCodeTakenSql(12), "select * from Custom where CustCode=12");
    EXPECT_EQ(CustCodeTakenSql(12, 7), "select * from Custom where CustCode=12 and CustID<>7");
    EXPECT_EQ(CompanyTakenSql("张三"), "select * from Custom where Company='张三'");
    EXPECT_EQ(CompanyTakenSql("O'Brien", 3), "select * from Custom where Company='O''Brien' and CustID<>3");
    EXPECT_EQ(CategoryOfCodeSql("0301"), "Select * from Cust_Category where Code='0301'");
    EXPECT_EQ(CategoryOfCodeSql("x' or '1'='1"), "Select * from Cust_Category where Code='x'' or ''1''=''1'");
}

// Every value is trimmed at both ends except the introduction and QQ values, which are kept
// exactly as typed.
TEST(AddCustLogicTest, ValuesAreTrimmedExceptIntroductionAndQq) {
    TPersonInputs in;
    in.Name = "  张三 ";
    in.CustType = "金牛座 ";
    in.CategoryCode = "0301";
    in.Zip = " 200000 ";
    in.Sex = "女";
    in.Introduce = "  第一行\r\n第二行  ";
    in.Qq = " 12345 ";
    in.Xueli = "硕士";
    const std::vector<TPersonColumnValue> values = PersonColumnValues(in);
    // Looks up a column's value. A missing column fails the test and returns empty text, so the
    // remaining checks still run.
    auto value = [&](const char* column) {
        auto it = std::find_if(values.begin(), values.end(),
                               [column](const TPersonColumnValue& v) { return String(v.Column) == column; });
        EXPECT_NE(it, values.end()) << column;
        return it == values.end() ? String() : it->Value;
    };
    EXPECT_EQ(value("company"), "张三");
    EXPECT_EQ(value("CustType"), "金牛座");
    EXPECT_EQ(value("Category"), "0301");
    EXPECT_EQ(value("postcode"), "200000");
    EXPECT_EQ(value("OtherInfo"), "女");
    EXPECT_EQ(value("introduce"), "  第一行\r\n第二行  ");
    EXPECT_EQ(value("qq"), " 12345 ");
    EXPECT_EQ(value("xueli"), "硕士");
    // Every text column of a person but the owner, the sex column and the number.
    EXPECT_EQ(values.size(), 17u);
}

// -1 stands for a missing setting: it resets like 1 and 2, but like 0 it is not checked. Only 1 is
// checked.
TEST(AddCustLogicTest, NumberingSettingMissingResetsButIsNotChecked) {
    struct Row {
        int setting;
        bool resets, checked;
    } rows[] = {{-1, true, false}, {0, false, false}, {1, true, true}, {2, true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setting);
        EXPECT_EQ(AutoCodeResets(row.setting), row.resets);
        EXPECT_EQ(AutoCodeChecked(row.setting), row.checked);
    }
}

// Length is counted in characters. With limit 6 nothing is too long. With limit 4, the
// five-character education value, the fax and the QQ number are too long. With limit 2, the
// three-character name joins them.
TEST(AddCustLogicTest, EveryValueLongerThanItsColumnInTheFormsOrderCountingCharacters) {
    TPersonInputs in;
    in.Name = "张三丰";
    in.Xueli = "博士后研究";
    in.Fax = "12345";
    in.Qq = "123456";
    in.Introduce = String(5000, 'x');
    const std::vector<TPersonColumnValue> values = PersonColumnValues(in);
    // The limit function returns 0 for introduce, meaning no limit, and the given limit for every
    // other column.
    auto sizes = [](int limit) {
        return [=](const char* column) { return String(column) == "introduce" ? 0 : limit; };  // introduce: no limit
    };
    // Three Chinese characters are three characters (nine bytes).
    EXPECT_TRUE(AllTooLong(values, sizes(6)).empty());
    std::vector<String> columns;
    for (const TPersonColumnValue& v : AllTooLong(values, sizes(4))) columns.push_back(v.Column);
    EXPECT_EQ(columns, (std::vector<String>{"xueli", "fax", "qq"}));
    columns.clear();
    for (const TPersonColumnValue& v : AllTooLong(values, sizes(2))) columns.push_back(v.Column);
    // The name comes before education, as the dialog shows them (the save writes education first).
    EXPECT_EQ(columns, (std::vector<String>{"company", "xueli", "fax", "qq"}));
    // Builds one column's message, then the list message that puts several under a heading, one
    // per line.
    EXPECT_EQ(TooLongMessage("个人名称", 50), "个人名称不能超过50个字符!");
    EXPECT_EQ(TooLongListMessage({{"个人名称", 2}, {"QQ号", 2}}),
              "下列内容超过了允许的长度，个人信息没有保存：\n个人名称不能超过2个字符!\nQQ号不能超过2个字符!");
}

// The combined search's statement: the text of each condition, their order and joining, the
// owner condition, quotes and the typed wildcard characters; and what the statements list on a
// copy of the shipped database with persons of awkward names added.
#include "DbTestSupport.h"
#include "U_S_CustLogic.h"

using namespace dbtest;

namespace {

// A scope whose first field is true adds no owner condition. The second scope restricts rows to
// the owner it names, appended last as an F_User equality.
const TPersonScope kAll{true, "Admin"};
const TPersonScope kOwn{false, "李明"};

// Sets only the listed inputs. Every other input keeps its default empty text and so adds no
// condition.
TSearchInputs With(std::initializer_list<std::pair<TSearchInput, const char*>> filled) {
    TSearchInputs inputs;
    for (const auto& [input, text] : filled) inputs[input] = text;
    return inputs;
}

// Each filled input adds one condition in parentheses. Conditions are joined by AND without blanks
// and placed in the input's fixed order rather than the order given, so age comes before qq. Texts
// are used untrimmed, and a lone blank counts as filled. Quotes are doubled, while % and _ pass
// through as wildcards. With nothing filled the result is empty, even with an owner.
TEST(CombinedSearchSqlTest, BuildsTheStatementOfTheFilledInputs) {
    const struct {
        const char* name;
        TSearchInputs inputs;
        TPersonScope scope;
        const char* expected;
    } cases[] = {
        {"category only: no AND", With({{siCategory, "01"}}), kAll,
         "select * from [custom] where (category like'01%')  ORDER BY CustID"},
        {"age before qq", With({{siQQ, "123"}, {siAge, "3"}}), kAll,
         "select * from [custom] where (MainContact like'%3%')AND(qq like'%123%')  ORDER BY CustID"},
        {"the zodiac keeps its blank", With({{siCustType, "金牛座 "}}), kAll,
         "select * from [custom] where (custtype ='金牛座 ')  ORDER BY CustID"},
        {"texts are not trimmed", With({{siCustName, " 张 "}}), kAll,
         "select * from [custom] where (company like'% 张 %')  ORDER BY CustID"},
        {"a blank counts as filled", With({{siTel, " "}}), kAll,
         "select * from [custom] where (tel like'% %')  ORDER BY CustID"},
        {"sex in either column", With({{siSex, "男"}}), kAll,
         "select * from [custom] where (sex like'%男%' or OtherInfo like'%男%')  ORDER BY CustID"},
        {"own persons only", With({{siCustName, "张"}}), kOwn,
         "select * from [custom] where (company like'%张%')AND(F_User='李明')  ORDER BY CustID"},
        {"quoted owner", With({{siCustName, "张"}}), {false, "O'Neil"},
         "select * from [custom] where (company like'%张%')AND(F_User='O''Neil')  ORDER BY CustID"},
        {"quotes doubled", With({{siCustName, "O'Brien"}, {siCustType, "'"}}), kAll,
         "select * from [custom] where (company like'%O''Brien%')AND(custtype ='''')  ORDER BY CustID"},
        {"an injection attempt stays a value", With({{siAddress, "x') or 1=1 --"}}), kAll,
         "select * from [custom] where (address like'%x'') or 1=1 --%')  ORDER BY CustID"},
        {"% stays a wildcard", With({{siIncome, "50%"}}), kAll,
         "select * from [custom] where (income like'%50%%')  ORDER BY CustID"},
        {"_ stays a wildcard, a backslash is plain", With({{siEmail, "a_b\\c"}}), kAll,
         "select * from [custom] where (email like'%a_b\\c%')  ORDER BY CustID"},
        {"a category with a wildcard", With({{siCategory, "0_"}}), kAll,
         "select * from [custom] where (category like'0_%')  ORDER BY CustID"},
        {"nothing filled", TSearchInputs{}, kAll, ""},
        {"nothing filled, own", TSearchInputs{}, kOwn, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CombinedSearchSql(c.inputs, c.scope), c.expected);
    }
}

// Filling every input shows the full order. Category matches as a prefix and custtype by equality,
// the rest match anywhere in the column, and sex matches in either sex or OtherInfo.
TEST(CombinedSearchSqlTest, AllSixteenConditionsInTheirOrder) {
    TSearchInputs inputs;
    for (String& text : inputs) text = "v";
    EXPECT_EQ(CombinedSearchSql(inputs, kAll),
              "select * from [custom] where (category like'v%')AND(company like'%v%')AND(address like'%v%')"
              "AND(postcode like'%v%')AND(custtype ='v')AND(xueli like'%v%')"
              "AND(sex like'%v%' or OtherInfo like'%v%')AND(CustLevel like'%v%')AND(introduce like'%v%')"
              "AND(tel like'%v%')AND(fax like'%v%')AND(url like'%v%')AND(email like'%v%')"
              "AND(MainContact like'%v%')AND(qq like'%v%')AND(income like'%v%')  ORDER BY CustID");
}

// The shipped persons, and five of our own (CustCode 901..905) whose names and incomes hold quotes
// and wildcard characters; 904 has its sex only in OtherInfo, as the person dialog writes it.
class CombinedSearchDatabaseTest : public ::testing::Test {
protected:
    // One database serves the whole suite: it is built once here and removed in TearDownTestSuite,
    // so the tests only read from it.
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        BuildShippedDatabase(Path());
        Session session(Path());
        session.connection->Execute(
            "insert into custom (CustCode, Company, Category, income, email, sex, OtherInfo, F_User) values "
            "(901, 'O''Brien', '0101', '50%', 'a_b@example.cn', '男', '男', 'Admin'),"
            "(902, 'OxBrien', '0101', '500', 'axb@example.cn', '男', '男', 'Admin'),"
            "(903, '百分之百', '0102', '5%0', 'a\\b@example.cn', '女', '女', '李明'),"
            "(904, '欧阳娜', '0102', '', '', '', '女', '李明'),"
            "(905, '张_三', '05', '', '', '男', '男', 'Admin')");
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static String Path() { return folder_->File("Custom.mdb"); }
    static TempFolder* folder_;
};
TempFolder* CombinedSearchDatabaseTest::folder_ = nullptr;

// The expected counts come from hand-written statements over the same data, so the cases follow
// whatever the shipped rows hold. Only the quote, backslash and no-match cases name fixed numbers.
TEST_F(CombinedSearchDatabaseTest, ListsThePersonsMatchingEveryFilledInput) {
    Session session(Path());
    const auto count = [&](const char* where) {
        OpenQuery(session.query, String("select count(*) as n from custom where ") + where);
        return session.query->FieldByName("n")->AsInteger();
    };
    const struct {
        const char* name;
        TSearchInputs inputs;
        TPersonScope scope;
        int rows;
    } cases[] = {
        {"category 01 and its sub-categories", With({{siCategory, "01"}}), kAll, count("category like '01%'")},
        {"category 01 and a name", With({{siCategory, "01"}, {siCustName, "张"}}), kAll,
         count("category like '01%' and Company like '%张%'")},
        {"the same, own persons", With({{siCategory, "01"}, {siCustName, "张"}}), kOwn,
         count("category like '01%' and Company like '%张%' and F_User = '李明'")},
        {"category 0102, own persons", With({{siCategory, "0102"}}), kOwn,
         count("category like '0102%' and F_User = '李明'")},
        {"a quote is a character", With({{siCustName, "O'Brien"}}), kAll, 1},
        // Typed wildcards stay wildcards, as in the quick search.
        {"% widens the match", With({{siIncome, "50%"}}), kAll, count("income like '%50%'")},
        {"% alone: every income", With({{siIncome, "%"}}), kAll, count("income is not null")},
        {"_ stands for any one character", With({{siEmail, "a_b"}}), kAll, count("email like '%a_b%'")},
        {"_ in a name: every name", With({{siCustName, "_"}}), kAll, count("Company <> ''")},
        {"a backslash is a character", With({{siEmail, "a\\b"}}), kAll, 1},
        {"the zodiac's blank does not count", With({{siCustType, "金牛座 "}}), kAll, count("CustType = '金牛座'")},
        {"sex also from OtherInfo", With({{siSex, "女"}, {siCategory, "0102"}}), kAll,
         count("category like '0102%' and (sex = '女' or OtherInfo = '女')")},
        {"an injection attempt finds nothing", With({{siAddress, "x') or 1=1 --"}}), kAll, 0},
        {"Chinese text in two inputs", With({{siAddress, "杭州"}, {siXueli, "硕士"}}), kAll,
         count("address like '%杭州%' and xueli like '%硕士%'")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const String sql = CombinedSearchSql(c.inputs, c.scope);
        // Runs the built statement as is; on failure the statement is printed beside the count.
        OpenQuery(session.query, sql);
        EXPECT_EQ(session.query->RecordCount(), c.rows) << sql;
    }
    // The sample data makes the cases tell: each of these differs from its unrestricted count, and
    // the wildcards find more than the one person whose text holds the character itself.
    EXPECT_GE(count("income like '%50%'"), 2);
    // Incomes "50%" and "500" both contain 50. The emails of 901, 902 and 903 all match a_b, since
    // _ stands for the underscore, the x and the backslash alike.
    EXPECT_GE(count("email like '%a_b%'"), 3);
    EXPECT_GT(count("category like '01%'"), count("category like '01%' and Company like '%张%'"));
    EXPECT_GT(count("category like '01%' and Company like '%张%'"), 0);
    EXPECT_GT(count("category like '0102%'"), count("category like '0102%' and F_User = '李明'"));
    // Rows 903 and 904 are both in 0102 with the same owner, which makes this count at least two.
    EXPECT_GE(count("category like '0102%' and F_User = '李明'"), 2);
}

// Rows come back in strictly increasing CustID. At least three rows are needed for the order check
// to say anything.
TEST_F(CombinedSearchDatabaseTest, ListsInCustIdOrder) {
    Session session(Path());
    OpenQuery(session.query, CombinedSearchSql(With({{siSex, "男"}}), kAll));
    const std::vector<String> ids = ColumnTexts(session.query, "CustID");
    ASSERT_GT(ids.size(), 2u);
    for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_LT(StrToInt(ids[i - 1]), StrToInt(ids[i]));
}

}  // namespace

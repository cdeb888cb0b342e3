// Category trees: code levels and padding, the statements, the shape of a filled tree (orphans
// included), the code proposals and the save refusals against a real category table, deleting
// and picking.
#include "DbTestSupport.h"
#include "U_CustomLogic.h"
#include "U_treeTexts.h"

using namespace dbtest;

namespace {

// With the test's level pattern, a code has a level only when its length is a whole number of
// two-character levels, from 1 up to 9. Empty, odd-length and 20-character codes give -1. Only the
// length counts, so the letters "ab" are level 1.
TEST(CodeLevelTest, TwoDigitsPerLevelUpToNine) {
    const struct {
        const char* code;
        int level;
    } cases[] = {
        {"", -1},
        {"0", -1},
        {"01", 1},
        {"010", -1},
        {"0101", 2},
        {"010101", 3},
        {"0101010101", 5},
        {"01010101010", -1},
        {"010101010101010101", 9},
        {"01010101010101010101", -1},
        {"ab", 1},  // the level counts characters only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CodeLevel(kCodePattern, c.code), c.level);
    }
    // The pattern's digits give the width of each level in turn. With "12", the three-character
    // "012" ends level 2 (1+2); with "3", it ends level 1. An empty pattern has no level at all.
    EXPECT_EQ(CodeLevel("", "01"), -1);
    EXPECT_EQ(CodeLevel("3", "012"), 1);
    EXPECT_EQ(CodeLevel("12", "012"), 2);
}

// An odd-length text gets one '0' in front, so "103" becomes "0103" and "100" becomes "0100". An
// even-length one, the empty text included, is returned unchanged.
TEST(PadCodeTest, OddLengthsGetALeadingZero) {
    const struct {
        const char* text;
        const char* padded;
    } cases[] = {{"", ""}, {"1", "01"}, {"10", "10"}, {"103", "0103"}, {"0103", "0103"}, {"100", "0100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PadCode(c.text), c.padded);
    }
}

// Only the ASCII digits 0 to 9 pass. Signs, points, exponents, blanks on either side, a hex prefix
// and full-width digits are refused, while the empty text counts as a code.
TEST(CategoryCodeTextTest, IsAsciiDigitsOnly) {
    for (const char* good : {"", "0", "01", "0123456789"}) {
        EXPECT_TRUE(IsCategoryCode(good)) << good;
    }
    for (const char* bad : {"1.5", "-1", "1e3", " 01", "01 ", "0x1", "０１", "+1"}) {
        EXPECT_FALSE(IsCategoryCode(bad)) << bad;
    }
}

// Each statement builder is compared with its exact text. A single quote inside a code is doubled,
// so "0'1" becomes '0''1' and a lone quote becomes ''''.
TEST(CategoryStatementsTest, KeepTheirTextAndQuoteCodes) {
    const struct {
        const char* name;
        String built;
        const char* expected;
    } cases[] = {
        {"fill", CategoryTreeSql("Cust_Category"), "select * from Cust_Category order by code"},
        {"whole table", CategoryTableSql("Goods_Category"), "select * from Goods_Category"},
        {"one code", CategoryCodeSql("Cust_Category", "0101"), "select * from Cust_Category where code='0101'"},
        {"one code, quoted", CategoryCodeSql("Cust_Category", "0'1"), "select * from Cust_Category where code='0''1'"},
        {"delete", CategoryDeleteSql("Cust_Category", "0302"), "delete from Cust_Category where code='0302'"},
        {"delete, quoted", CategoryDeleteSql("Cust_Category", "'"), "delete from Cust_Category where code=''''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.built, c.expected);
    }
}

// "text@parent" per node, for comparing whole shapes at once.
String Shape(const std::vector<TCategoryNode>& nodes) {
    // Every node becomes "text@parent", where parent is an index into the same vector and -1 marks
    // the root, so one string comparison checks the whole tree.
    String s;
    for (const TCategoryNode& n : nodes) s += n.Text + "@" + std::to_string(n.Parent) + " ";
    return s;
}

// Nodes come out in row order after the root at index 0. Each parent is the index of the node
// whose code is one level shorter, so "0201" points to 5, the index of "02". The root has level 0
// and an empty code; every other node's text is its code, a dash and its name.
TEST(CategoryTreeShapeTest, NodesGoUnderTheirParentCodes) {
    const std::vector<TCategoryNode> nodes =
        BuildCategoryTree("个人分类", {{"01", "亲友"}, {"0101", "家人"}, {"010101", "父母"}, {"0102", "同学"},
                                       {"02", "同事"}, {"0201", "现同事"}});
    EXPECT_EQ(Shape(nodes), "个人分类@-1 01-亲友@0 0101-家人@1 010101-父母@2 0102-同学@1 02-同事@0 0201-现同事@5 ");
    EXPECT_EQ(nodes[3].Level, 3);
    EXPECT_EQ(nodes[3].Code, "010101");
    EXPECT_EQ(nodes[0].Level, 0);
    EXPECT_EQ(nodes[0].Code, "");
}

// A code whose parent is missing hangs under the longest existing prefix. "020101" lacks "0201",
// so it goes to "02" at index 3, not to "0101", the last node of the level above. With no prefix
// at all it goes to the root, and its own descendants then find it as usual. Codes without a level
// are dropped, and an empty table leaves only the root.
TEST(CategoryTreeShapeTest, OrphansGoUnderTheirNearestAncestorAndBadCodesAreLeftOut) {
    const struct {
        const char* name;
        std::vector<TCategoryRow> rows;
        const char* shape;
    } cases[] = {
        {"empty table", {}, "R@-1 "},
        {"orphan under the nearest ancestor, not the last node a level up",
         {{"01", "a"}, {"0101", "b"}, {"02", "c"}, {"020101", "d"}},
         "R@-1 01-a@0 0101-b@1 02-c@0 020101-d@3 "},
        {"orphan without any ancestor goes under the root", {{"0305", "x"}, {"04", "y"}}, "R@-1 0305-x@0 04-y@0 "},
        {"descendants of an orphan follow it", {{"0305", "x"}, {"030501", "z"}}, "R@-1 0305-x@0 030501-z@1 "},
        {"odd and overlong codes are left out",
         {{"0", "a"}, {"010", "b"}, {"01", "c"}, {"01010101010101010101", "d"}},
         "R@-1 01-c@0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shape(BuildCategoryTree("R", c.rows)), c.shape);
    }
}

// Runs against the shipped database. The tree has 20 nodes including the root. Each non-root node
// sits one level under its parent and starts with the parent's code, and the tree is three levels
// deep at most.
TEST(CategoryTreeShapeTest, ShippedCategoriesFillThreeLevels) {
    TempFolder folder;
    BuildShippedDatabase(folder.File("Custom.mdb"));
    Session session(folder.File("Custom.mdb"));
    OpenQuery(session.query, CategoryTreeSql("Cust_Category"));
    const std::vector<TCategoryNode> nodes = BuildCategoryTree("个人分类", ReadCategoryRows(session.query));
    ASSERT_EQ(nodes.size(), 20u);
    int deepest = 0;
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        SCOPED_TRACE(nodes[i].Text);
        // The loop starts at 1, so Parent is never the root's -1 here and the cast to an index
        // stays in range.
        const TCategoryNode& parent = nodes[static_cast<std::size_t>(nodes[i].Parent)];
        EXPECT_EQ(parent.Level, nodes[i].Level - 1);
        EXPECT_EQ(nodes[i].Code.substr(0, parent.Code.size()), parent.Code);
        deepest = std::max(deepest, nodes[i].Level);
    }
    EXPECT_EQ(deepest, 3);
    EXPECT_EQ(nodes[1].Text, "01-亲友");
}

// The text splits at its first dash only, so later dashes stay in the name. A text without a dash,
// like the root's, has an empty code.
TEST(SplitNodeTextTest, CodeBeforeTheFirstDashNameAfterIt) {
    const struct {
        const char* text;
        const char* code;
        const char* name;
    } cases[] = {
        {"0101-家人", "0101", "家人"},
        {"01-A-B", "01", "A-B"},
        {"01-", "01", ""},
        {"个人分类", "", "个人分类"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TNodeFields f = SplitNodeText(c.text);
        EXPECT_EQ(f.Code, c.code);
        EXPECT_EQ(f.Name, c.name);
    }
}

// A category table of the test's own rows, read through a real query as the dialog reads it.
class CategoryTableTest : public ::testing::Test {
protected:
    // Each test gets its own folder and an empty database built from the schema script, so rows of
    // one test never reach another.
    void SetUp() override {
        BuildDatabase(folder_.File("c.mdb"), {{"schema.sql", ReadTextFile(SourceRoot() / "db" / "schema.sql")}});
        session_ = std::make_unique<Session>(folder_.File("c.mdb"));
    }
    // Empties the category table before inserting, so each case of a loop sees only its own codes.
    // Every row gets the same name.
    void Rows(const std::vector<const char*>& codes) {
        ExecQuery(session_->query, "delete from Cust_Category");
        for (const char* code : codes)
            ExecQuery(session_->query, String("insert into Cust_Category (code, name) values ('") + code + "', 'n')");
    }
    // This is the reader the logic is given. It records each statement in statements_ before
    // running it and hands back only the codes of the rows. Tests can therefore check both the
    // proposal and the exact statements behind it.
    TCodeReader Reader() {
        return [this](const String& sql) {
            statements_.push_back(sql);
            OpenQuery(session_->query, sql);
            std::vector<String> codes;
            for (const TCategoryRow& row : ReadCategoryRows(session_->query)) codes.push_back(row.Code);
            return codes;
        };
    }
    TempFolder folder_;
    std::unique_ptr<Session> session_;
    std::vector<String> statements_;
};

// Each proposal is the last code of the target level plus one, padded to two digits: after 0101
// and 0102 comes 0103, and after 09 comes 10. After 99 or 0199 the level is full. A level with no
// code of its own starts at 01, and blanks as a base mean the top level. A child below the fifth
// level is refused with its own message.
TEST_F(CategoryTableTest, ProposalsFollowTheLastCodeOfTheLevel) {
    const struct {
        const char* name;
        std::vector<const char*> rows;
        const char* base;
        bool child;
        const char* code;  // nullptr: refused
        // The usual refusal, so only the case with another message names it.
        const char* refusal = TreeTexts::LevelFull;
    } cases[] = {
        {"empty table", {}, "", true, "01"},
        {"empty table, sibling", {}, "01", false, "01"},
        {"top level from the root", {"01", "0101", "02"}, "", true, "03"},
        {"top level from blanks", {"01"}, "  ", false, "02"},
        {"child of a node without children", {"01", "02"}, "01", true, "0101"},
        {"child after 0101 and 0102", {"01", "0101", "0102"}, "01", true, "0103"},
        {"child skips grandchildren", {"01", "0101", "010101", "010199"}, "01", true, "0102"},
        {"sibling of 0102 takes codes under 01 only", {"01", "0101", "0102", "02", "0201"}, "0102", false, "0103"},
        {"sibling of the only code of its level", {"01", "0101"}, "0101", false, "0102"},
        {"sibling on the top level", {"01", "02", "0201"}, "02", false, "03"},
        {"after 09 comes 10", {"01", "02", "03", "04", "05", "06", "07", "08", "09"}, "", true, "10"},
        {"child after 0109 is 0110", {"01", "0109"}, "01", true, "0110"},
        {"a level holding only orphans starts at 01", {"01", "010101"}, "01", true, "0101"},
        {"third level", {"01", "0101", "010101"}, "0101", true, "010102"},
        {"top level full after 99", {"01", "99"}, "", true, nullptr},
        {"child level full after 0199", {"01", "0199", "02"}, "01", true, nullptr},
        {"sibling level full after 0199", {"01", "0101", "0199", "02", "0201"}, "0101", false, nullptr},
        {"no level below the fifth", {"06", "0601", "060101", "06010101", "0601010101"}, "0601010101", true, nullptr,
         TreeTexts::NoDeeperLevel},
        {"a sibling on the fifth level", {"06", "0601", "060101", "06010101", "0601010101"}, "0601010101", false,
         "0601010102"},
        {"a child on the fifth level", {"06", "0601", "060101", "06010101", "0601010101"}, "06010101", true,
         "0601010102"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rows(c.rows);
        const TCodeProposal p = ProposeNextCode("Cust_Category", c.base, c.child, Reader());
        if (c.code) {
            EXPECT_FALSE(p.Refused);
            EXPECT_EQ(p.Code, c.code);
            // In these cases the name is cleared exactly when the table held rows.
            EXPECT_EQ(p.ClearName, !c.rows.empty());
            EXPECT_EQ(p.Message, "");
        } else {
            EXPECT_TRUE(p.Refused);
            EXPECT_EQ(p.Message, c.refusal);
            EXPECT_FALSE(p.ClearName);
        }
    }
}

// The whole table is read first, then the codes of the target level, and then that level again
// narrowed to the codes under the parent. The texts are compared exactly, including the spacing
// around like, which differs between the sibling and the child statements.
TEST_F(CategoryTableTest, ProposalsRunTheStatementsInTheirOrder) {
    Rows({"01", "0101", "0102", "02", "0201"});
    ProposeNextCode("Cust_Category", "0102", false, Reader());
    EXPECT_EQ(statements_, (std::vector<String>{
                               "select * from Cust_Category",
                               "select * from Cust_Category where len(code)=4 order by code",
                               "select * from Cust_Category where len(code)=4 and code like'01%' order by code",
                           }));
    statements_.clear();
    ProposeNextCode("Cust_Category", "01", true, Reader());
    EXPECT_EQ(statements_, (std::vector<String>{
                               "select * from Cust_Category",
                               "select * from Cust_Category where code like '01%' order by code",
                               "select * from Cust_Category where len(code)=4 and code like '01%' order by code",
                           }));
    statements_.clear();
    ProposeNextCode("Cust_Category", "", false, Reader());
    // On the top level there is no parent to narrow by, so only two statements run.
    EXPECT_EQ(statements_, (std::vector<String>{
                               "select * from Cust_Category",
                               "select * from Cust_Category where len(code)=2 order by code",
                           }));
    // A quote in the field is a character of the code, not of the statement.
    statements_.clear();
    // The base's quote is doubled inside the statement but kept as typed in the proposed code,
    // which is the base plus "01".
    const TCodeProposal p = ProposeNextCode("Cust_Category", "0'", true, Reader());
    EXPECT_EQ(statements_.at(1), "select * from Cust_Category where code like '0''%' order by code");
    EXPECT_EQ(p.Code, "0'01");
}

// A code on the level that is not a number stops the proposal with EConvertError. Its message
// names the offending code in double quotes.
TEST_F(CategoryTableTest, ProposalFromACodeThatIsNotANumberIsAClearError) {
    Rows({"01", "0A"});
    try {
        ProposeNextCode("Cust_Category", "", true, Reader());
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_NE(String(e.Message).find("\"0A\""), String::npos) << e.Message;
    }
}

// The checks run in a fixed order: digits, then length, then whether the code is taken, then
// whether its parent exists. So "abc" fails as not a number before its odd length counts, and
// "030101" is reported as taken although its parent "0301" is missing. Blanks are ignored by the
// digit check but counted by the length check: " 0102" has odd length, while "0102  " passes. A
// taken code leaves FocusCode false; the other refusals set it.
TEST_F(CategoryTableTest, SavingANewCodeIsRefusedInTheCheckOrder) {
    Rows({"01", "0101", "02", "030101"});
    const struct {
        const char* name;
        const char* text;
        const char* message;  // "" when accepted
        bool focus;
    } cases[] = {
        {"decimal point", "1.5", TreeTexts::CodeNotNumber, true},
        {"minus sign", "-1", TreeTexts::CodeNotNumber, true},
        {"exponent", "1e3", TreeTexts::CodeNotNumber, true},
        {"letters before the length", "abc", TreeTexts::CodeNotNumber, true},
        {"odd length", "010", TreeTexts::CodeRuleBroken, true},
        {"eleven characters", "01010101010", TreeTexts::CodeRuleBroken, true},
        {"twelve digits", "010101010101", TreeTexts::CodeRuleBroken, true},
        {"a leading blank makes the length odd", " 0102", TreeTexts::CodeRuleBroken, true},
        {"taken", "0101", TreeTexts::CodeTaken, false},
        {"taken on the top level", "01", TreeTexts::CodeTaken, false},
        {"taken although its parent is missing", "030101", TreeTexts::CodeTaken, false},
        {"parent missing", "0301", TreeTexts::ParentMissing, true},
        {"grandparent is not enough", "010201", TreeTexts::ParentMissing, true},
        {"empty", "", TreeTexts::ParentMissing, true},
        {"new child", "0102", "", false},
        {"new top level", "03", "", false},
        {"trailing blanks of even length", "0102  ", "", false},
        {"ten characters", "0101010101", TreeTexts::ParentMissing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TCategoryCheck check = CheckNewCategory("Cust_Category", c.text, Reader());
        EXPECT_EQ(check.Ok, String(c.message).empty());
        EXPECT_EQ(check.Message, c.message);
        EXPECT_EQ(check.FocusCode, c.focus);
    }
    // A new code is looked up first and its parent second, each through its own statement.
    statements_.clear();
    CheckNewCategory("Cust_Category", "0102", Reader());
    EXPECT_EQ(statements_, (std::vector<String>{"select * from Cust_Category where code='0102'",
                                                "select * from Cust_Category where code='01'"}));
}

// A blank text has no code, and a code without a row, quoted or not, is refused. Blanks around an
// existing code are ignored. None of these outcomes set FocusCode.
TEST_F(CategoryTableTest, RenameNeedsACodeAndItsRow) {
    Rows({"01", "0101"});
    const struct {
        const char* text;
        const char* message;
    } cases[] = {{"", TreeTexts::RenameNoCode}, {"  ", TreeTexts::RenameNoCode}, {"0909", TreeTexts::RenameNoRow},
                 {"0'1", TreeTexts::RenameNoRow}, {"0101", ""}, {" 01 ", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TCategoryCheck check = CheckRenameCategory("Cust_Category", c.text, Reader());
        EXPECT_EQ(check.Ok, String(c.message).empty());
        EXPECT_EQ(check.Message, c.message);
        EXPECT_FALSE(check.FocusCode);
    }
}

// The cases fix only these flag combinations. A false first flag, or a true second flag with a
// false third, gives Nothing. A true third flag gives RefuseChildren. True, false, false gives
// Ask.
TEST(CategoryDeleteTest, TheRootIsNeverDeletedParentsAreRefused) {
    using S = TCategoryDeleteStep;
    EXPECT_EQ(CategoryDeleteStepFor(false, false, false), S::Nothing);
    EXPECT_EQ(CategoryDeleteStepFor(true, true, false), S::Nothing);
    EXPECT_EQ(CategoryDeleteStepFor(true, true, true), S::RefuseChildren);
    EXPECT_EQ(CategoryDeleteStepFor(true, false, true), S::RefuseChildren);
    EXPECT_EQ(CategoryDeleteStepFor(true, false, false), S::Ask);
}

// The code is trimmed for Code, while IniCode keeps the blanks as typed. The name passes through
// unchanged.
TEST(CategoryPickTest, DialogGetsTheTrimmedCodeAndTheIniKeepsItAsTyped) {
    const TCategoryPick pick = CategoryPickOf(" 0101 ", "家人");
    EXPECT_EQ(pick.Code, "0101");
    EXPECT_EQ(pick.Name, "家人");
    EXPECT_EQ(pick.IniCode, " 0101 ");
}

}  // namespace

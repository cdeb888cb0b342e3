/*
 * Builds the SQL text and makes the form-free decisions for the person window, the grid columns
 * and the column chooser kept in T_FieldShow, and the category trees. Every statement that depends
 * on a person scope ends with OwnerCondition, so the operator filter is joined the same way on the
 * start list, the detail lists, the quick search and the category lists. The category functions
 * share one code scheme of two digits per level: CodeLevel and BuildCategoryTree read it, and
 * ProposeNextCode and CheckNewCategory produce and validate it. Those two query through a
 * caller-supplied TCodeReader rather than a connection.
 */
#include "U_CustomLogic.h"

#include "ADODB.h"
#include "DB.h"
#include "U_DataLogic.h"
#include "Encoding.h"
#include "FormatSettings.h"
#include "U_CustomTexts.h"
#include "U_treeTexts.h"

#include <map>

namespace {

// " and F_User='<name>'" for an operator without right 35 (`joiner` " and " or " where ").
String OwnerCondition(const TPersonScope& scope, const char* joiner) {
    // An empty String leaves each caller's statement at its base text, so a scope with AllPersons
    // set runs unfiltered.
    if (scope.AllPersons)
        return String();
    return String(joiner) + "F_User=" + QuotedSql(scope.OperatorName);
}

}  // namespace

// ---- Person window ------------------------------------------------------------------------------

String PersonStartSql(const TPersonScope& scope) {
    // The joiner is " where " because the base has no clause of its own; with AllPersons false and
    // OperatorName ann the result is "Select top 100 * from Custom where F_User='ann'".
    return "Select top 100 * from Custom" + OwnerCondition(scope, " where ");
}

String ContactDetailSql(const TPersonScope& scope) {
    // :CustCode stays a parameter for the detail data set to bind; the owner filter is joined with
    // " and " because a where clause is already present.
    return "Select * From Contact where CustCode=:CustCode" + OwnerCondition(scope, " and ");
}

String ScheduleDetailSql(const TPersonScope& scope) {
    return "Select * From T_Schedule where CustCode=:CustCode" + OwnerCondition(scope, " and ");
}

String SearchColumnSql(const String& caption) {
    return "select * from T_FieldShow where tablename='Custom' and Name=" + QuotedSql(caption);
}

// A blank name never matches because emptiness is tested inside the loop, and an empty `columns`
// skips the loop, so both cases reach the throw. The answer is the caller's trimmed spelling, not
// the column's: " company " against Company answers "company".
String CheckedSearchColumn(const String& field, const std::vector<String>& columns) {
    const String name = Trim(field);
    for (const String& column : columns) {
        if (!name.empty() && SameText(column, name))
            return name;
    }
    throw EDatabaseError("T_FieldShow names the search column \"" + field +
                         "\", which the person list does not have");
}

// Fields are read by position, so the names come in the data set's field order.
std::vector<String> ColumnNamesOf(const TDataSet* dataSet) {
    std::vector<String> names;
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        names.push_back((*dataSet->Fields())[i]->FieldName());
    return names;
}

std::vector<String> ColumnNamesOfTable(TADOConnection* connection, const String& table) {
    // The connection is checked before its database handle is used; Prepare only compiles the
    // statement to expose its result columns.
    connection->CheckConnected();
    return connection->Database().Prepare(CategoryTableSql(table)).ColumnNames();
}

// `field` goes into the text unquoted, hence the CheckedSearchColumn precondition; the key is
// wrapped in "%" on both sides before quoting, so key li gives like '%li%'.
String QuickSearchSql(const String& field, const String& key, const TPersonScope& scope) {
    return "Select * from custom where " + field + " like " + QuotedSql("%" + key + "%") +
           OwnerCondition(scope, " and ");
}

String NodeCategoryCode(const String& nodeText) {
    // The first dash ends the code, so a name holding dashes does not matter: "0102-North-East"
    // gives "0102".
    const std::size_t dash = nodeText.find('-');
    return dash == String::npos ? String() : nodeText.substr(0, dash);
}

String CategoryListSql(const String& code, const TPersonScope& scope) {
    // The trailing "%" takes in every descendant, because a child's code starts with its parent's
    // code: code 01 matches 01, 0102 and 010203.
    return "Select * from custom where category like " + QuotedSql(code + "%") + OwnerCondition(scope, " and ");
}

String CategoryRootSql(const TPersonScope& scope) {
    return "Select * from Custom" + OwnerCondition(scope, " where ");
}

String PersonStatusText(int count) {
    return CustomTexts::StatusHead + IntToStr(count) + CustomTexts::PersonTail;
}

String CategoryStatusText(int count) {
    return CustomTexts::StatusHead + IntToStr(count) + CustomTexts::CategoryTail;
}

// An index outside `items` is kept as given, and only the table is chosen from it. One heading
// moves the index one step only, so a heading directly after another stays selected. For example,
// a heading at 7 moves to 8, which then selects Contact.
TSearchEntryStep StepPastHeading(const std::vector<String>& items, int itemIndex) {
    TSearchEntryStep step;
    step.ItemIndex = itemIndex;
    const int count = static_cast<int>(items.size());
    if (itemIndex >= 0 && itemIndex < count) {
        const String& text = items[static_cast<std::size_t>(itemIndex)];
        if ((text == CustomTexts::PersonHeading || text == CustomTexts::ContactHeading) && itemIndex + 1 < count)
            step.ItemIndex = itemIndex + 1;
    }
    // The table follows the settled index, so stepping past a heading at position 7 switches the
    // query from Custom to Contact.
    step.QueryTable = step.ItemIndex > 7 ? "Contact" : "Custom";
    return step;
}

// ---- Grid columns -------------------------------------------------------------------------------

String GridColumnsSql(const String& table) {
    return "select * from T_FieldShow where show=1 and TableName=" + QuotedSql(table) + " order by ShowID";
}

// Each FieldByName lookup runs once; the same TField pointers then read every row as the cursor
// moves. First() rewinds, so rows already visited are read again.
std::vector<TGridColumnSetting> ReadGridColumnSettings(TDataSet* rows) {
    std::vector<TGridColumnSetting> settings;
    TField* field = rows->FieldByName("Field");
    TField* width = rows->FieldByName("Width");
    TField* name = rows->FieldByName("Name");
    TField* sum = rows->FieldByName("SumField");
    TField* button = rows->FieldByName("ShowButton");
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TGridColumnSetting s;
        s.Field = field->AsString();
        s.Width = width->AsInteger();
        s.Caption = name->AsString();
        // Only the value 1 sets a flag; any other value gives false.
        s.FooterSum = sum->AsInteger() == 1;
        s.EditButton = button->AsInteger() == 1;
        settings.push_back(std::move(s));
    }
    return settings;
}

String SaveGridColumnSql(int index, int width, const String& table, const String& field) {
    return "update T_FieldShow set showid=" + IntToStr(index) + ",width=" + IntToStr(width) +
           " where tablename=" + QuotedSql(table) + " and field=" + QuotedSql(field);
}

String SortTextOf(const std::vector<TSortMark>& marks) {
    String s;
    for (const TSortMark& mark : marks)
        s += mark.FieldName + (mark.Up ? " DESC , " : ", ");
    // Each entry ends in ", ", so dropping two characters removes the last separator. After a DESC
    // entry the blank before its comma remains, which is why a trailing descending column leaves
    // "DESC " with a blank.
    if (!s.empty())
        s = "  " + s.substr(0, s.size() - 2);
    return s;
}

// ---- Column chooser -----------------------------------------------------------------------------

String ChooserListSql(bool shown, const String& table) {
    return String("select * from T_FieldShow where show=") + (shown ? "1" : "0") + " and TableName=" +
           QuotedSql(table);
}

String ChooserUpdateSql(bool shown, const String& caption, const String& table) {
    // The caption is trimmed before quoting so that surrounding blanks do not stop the name match.
    return String("update T_FieldShow set show=") + (shown ? "1" : "0") + " where name=" + QuotedSql(Trim(caption)) +
           " and TableName=" + QuotedSql(table);
}

void MoveSelectedItems(std::vector<String>& from, std::vector<bool>& selected, std::vector<String>& to) {
    // `selected` is brought to the length of `from`: added entries are false, and a longer vector
    // is cut.
    selected.resize(from.size(), false);
    // Walking backwards keeps every index valid, because an erase shifts only items that were
    // already visited. With from [a,b,c] and a and c selected, c is appended first and then a.
    for (std::size_t i = from.size(); i-- > 0;) {
        if (!selected[i])
            continue;
        to.push_back(from[i]);
        from.erase(from.begin() + static_cast<std::ptrdiff_t>(i));
        selected.erase(selected.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void MoveAllItems(std::vector<String>& from, std::vector<String>& to) {
    to.insert(to.end(), from.begin(), from.end());
    from.clear();
}

TMoveButtons MoveButtonsFor(int sourceCount, int destinationCount) {
    TMoveButtons b;
    // Each pair is enabled together: moving one item and moving all items need the same thing, a
    // non-empty side.
    b.Right = b.AllRight = sourceCount > 0;
    b.Left = b.AllLeft = destinationCount > 0;
    return b;
}

// ---- Category trees -----------------------------------------------------------------------------

int CodeLevel(const String& pattern, const String& code) {
    // An empty pattern or code answers -1 before any summing.
    if (pattern.empty() || code.empty())
        return -1;
    std::size_t sum = 0;
    // Each pattern digit adds to a running length, and the level is the number of pattern
    // characters consumed when that length equals the code's. With 222222222 and code 0102 the
    // sums are 2 and then 4, giving 2. Code 012 never sums to 3, so the loop ends with -1.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c >= '0' && c <= '9')
            sum += static_cast<std::size_t>(c - '0');
        if (sum == code.size())
            return static_cast<int>(i + 1);
    }
    return -1;
}

String PadCode(const String& text) {
    // Numeric increments lose leading zeros, and this restores one: 5 becomes 05 and 102 becomes
    // 0102.
    return text.size() % 2 == 1 ? "0" + text : text;
}

bool IsCategoryCode(const String& text) {
    // An empty text runs no iteration and so answers true.
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

String CategoryTreeSql(const String& table) {
    // Text order puts a parent before its children because the parent's code is a prefix of
    // theirs; BuildCategoryTree depends on this order.
    return "select * from " + table + " order by code";
}

String CategoryTableSql(const String& table) {
    return "select * from " + table;
}

String CategoryCodeSql(const String& table, const String& code) {
    return "select * from " + table + " where code=" + QuotedSql(code);
}

String CategoryDeleteSql(const String& table, const String& code) {
    return "delete from " + table + " where code=" + QuotedSql(code);
}

std::vector<TCategoryRow> ReadCategoryRows(TDataSet* rows) {
    std::vector<TCategoryRow> result;
    TField* code = rows->FieldByName("code");
    TField* name = rows->FieldByName("name");
    // Code and name are trimmed so that stored trailing blanks reach neither node texts nor the
    // byCode lookup.
    for (rows->First(); !rows->Eof(); rows->Next())
        result.push_back({Trim(code->AsString()), Trim(name->AsString())});
    return result;
}

// The parent must already be in byCode when its child arrives; otherwise the child attaches to a
// shallower ancestor or to the root.
std::vector<TCategoryNode> BuildCategoryTree(const String& caption, const std::vector<TCategoryRow>& rows) {
    std::vector<TCategoryNode> nodes;
    nodes.push_back({caption, String(), 0, -1});
    std::map<String, int> byCode;
    for (const TCategoryRow& row : rows) {
        const int level = CodeLevel(kCodePattern, row.Code);
        if (level <= 0)
            continue;
        int parent = 0;
        // Two characters are stripped at a time, and the first prefix with a node wins, so the
        // nearest existing ancestor becomes the parent. For 010203 with only 01 present, 0102
        // misses and 01 hits. A two-character code never enters the loop and stays under the root.
        for (std::size_t length = row.Code.size(); length > 2;) {
            length -= 2;
            const auto found = byCode.find(row.Code.substr(0, length));
            if (found != byCode.end()) {
                parent = found->second;
                break;
            }
        }
        // A duplicate code overwrites the map entry: both nodes are kept, but later children
        // attach to the last one.
        byCode[row.Code] = static_cast<int>(nodes.size());
        nodes.push_back({row.Code + "-" + row.Name, row.Code, level, parent});
    }
    return nodes;
}

TNodeFields SplitNodeText(const String& text) {
    // Splitting at the first dash lets names contain dashes: 0102-A-B gives code 0102 and name
    // A-B.
    const std::size_t dash = text.find('-');
    if (dash == String::npos)
        return {String(), text};
    return {text.substr(0, dash), text.substr(dash + 1)};
}

namespace {

TCodeProposal Refusal(const char* message) {
    TCodeProposal p;
    p.Refused = true;
    p.ClearName = false;
    p.Message = message;
    return p;
}

// The next code of a level whose codes (in code order) are `codes`: the last one as a number plus
// one, padded; the first one ("<prefix>01") when the level has none. Refused when the result
// would not be a code of `length` characters under `prefix`.
TCodeProposal NextCodeOf(const std::vector<String>& codes, const String& prefix, std::size_t length) {
    TCodeProposal p;
    if (codes.empty()) {
        p.Code = prefix + "01";
        return p;
    }
    const String& last = codes.back();
    // At most 18 digits stays below the unsigned long long limit, so neither stoull nor the +1 can
    // overflow.
    if (last.empty() || !IsCategoryCode(last) || last.size() > 18)
        throw EConvertError("The category code \"" + last + "\" is not a number of at most 18 digits");
    const unsigned long long next = std::stoull(last) + 1;
    // After padding, the length and prefix test decides whether the level is full. With last code
    // 0199, prefix 01 and length 4, 200 pads to 0200, leaves prefix 01 and is refused. With last
    // code 99 and length 2, 100 pads to 0100, whose length is not 2.
    p.Code = PadCode(std::to_string(next));
    if (p.Code.size() != length || p.Code.compare(0, prefix.size(), prefix) != 0)
        return Refusal(TreeTexts::LevelFull);
    return p;
}

}  // namespace

TCodeProposal ProposeNextCode(const String& table, const String& editCode, bool asChild, const TCodeReader& read) {
    // A blank editCode becomes the one-character base "0", which routes to the top-level branch
    // below.
    String base = Trim(editCode);
    if (base.empty())
        base = "0";
    const std::size_t length = base.size();
    // An empty table answers 01 whatever editCode and asChild are.
    if (read(CategoryTableSql(table)).empty()) {
        TCodeProposal first;
        first.Code = "01";
        first.ClearName = false;
        return first;
    }
    // Length 1 means the root or no node, so the next code is taken from all two-character codes.
    if (length == 1)
        return NextCodeOf(read("select * from " + table + " where len(code)=2 order by code"), String(), 2);
    const String like = QuotedSql(base + "%");
    if (asChild) {
        // A node of the last level has no children: its code would outgrow the column.
        if (length + 2 > kMaxCodeLength) return Refusal(TreeTexts::NoDeeperLevel);
        const std::vector<String> family = read("select * from " + table + " where code like " + like + " order by code");
        // The like pattern also matches the node itself, so at most one row means no children yet
        // and the first child is base + "01".
        if (family.size() <= 1) {
            TCodeProposal p;
            p.Code = base + "01";
            return p;
        }
        return NextCodeOf(read("select * from " + table + " where len(code)=" + std::to_string(length + 2) +
                               " and code like " + like + " order by code"),
                          base, length + 2);
    }
    // A sibling shares the base minus its last two digits; for a two-digit base this prefix is
    // empty.
    const String parent = base.substr(0, length - 2);
    const std::vector<String> level =
        read("select * from " + table + " where len(code)=" + std::to_string(length) + " order by code");
    // When at most one code of this length exists anywhere, that list is used as it is; otherwise
    // the query is narrowed to codes under the same parent.
    if (level.size() <= 1)
        return NextCodeOf(level, parent, length);
    return NextCodeOf(read("select * from " + table + " where len(code)=" + std::to_string(length) +
                           " and code like" + QuotedSql(parent + "%") + " order by code"),
                      parent, length);
}

namespace {

TCategoryCheck Refused(const char* message, bool focusCode) {
    return {false, message, focusCode};
}

}  // namespace

TCategoryCheck CheckNewCategory(const String& table, const String& codeText, const TCodeReader& read) {
    const String code = Trim(codeText);
    if (!IsCategoryCode(code))
        return Refused(TreeTexts::CodeNotNumber, true);
    // For example, 123 (odd) or a 12-digit code is refused here with CodeRuleBroken.
    if (codeText.size() % 2 == 1 || code.size() > kMaxCodeLength)
        return Refused(TreeTexts::CodeRuleBroken, true);
    const bool taken = !read(CategoryCodeSql(table, code)).empty();
    // Dropping two digits gives the parent code (010203 gives 0102). For shorter codes '' is asked
    // for, and that answer is used only when the size is not 2.
    const bool parentFound = !read(CategoryCodeSql(table, code.substr(0, code.size() >= 2 ? code.size() - 2 : 0))).empty();
    // Taken is reported before a missing parent, even though both lookups have already been read.
    if (taken)
        return Refused(TreeTexts::CodeTaken, false);
    if (code.size() != 2 && !parentFound)
        return Refused(TreeTexts::ParentMissing, true);
    return {};
}

TCategoryCheck CheckRenameCategory(const String& table, const String& codeText, const TCodeReader& read) {
    const String code = Trim(codeText);
    // A blank code is refused before any query runs with it.
    if (code.empty())
        return Refused(TreeTexts::RenameNoCode, false);
    if (read(CategoryCodeSql(table, code)).empty())
        return Refused(TreeTexts::RenameNoRow, false);
    return {};
}

TCategoryDeleteStep CategoryDeleteStepFor(bool nodeSelected, bool isRoot, bool hasChildren) {
    if (!nodeSelected)
        return TCategoryDeleteStep::Nothing;
    if (hasChildren)
        return TCategoryDeleteStep::RefuseChildren;
    return isRoot ? TCategoryDeleteStep::Nothing : TCategoryDeleteStep::Ask;  // the root stays
}

TCategoryPick CategoryPickOf(const String& codeText, const String& nameText) {
    return {Trim(codeText), nameText, codeText};
}

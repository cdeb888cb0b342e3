// The form-description writer's string values: whatever text goes in, the reader gives back.
#include "FormReader.h"
#include "FormWriter.h"

#include <gtest/gtest.h>

namespace {

// Each row pairs the raw text with the exact literal the writer must produce.
struct TQuoteCase {
    const char* name;
    String text;
    String quoted;
};

TEST(FormWriterTest, QuotedStringsReadBackAsWritten) {
    // Printable runs sit in single quotes with inner quotes doubled, and control characters go
    // outside quotes as #code. A tab (9) before x gives #9'x', and text made only of controls
    // needs no quotes.
    const TQuoteCase cases[] = {
        {"empty", "", "''"},
        {"plain", "abc", "'abc'"},
        {"inner quote", "it's", "'it''s'"},
        {"only a quote", "'", "''''"},
        {"control first", "\tx", "#9'x'"},
        {"line break inside", "a\r\nb", "'a'#13#10'b'"},
        {"only controls", std::string("\x01\x1f"), "#1#31"},
        {"hash and plus are text", "#1+2", "'#1+2'"},
        {"Chinese", "个人编号", "'个人编号'"},
    };
    for (const TQuoteCase& row : cases) {
        SCOPED_TRACE(row.name);
        const String quoted = QuoteFormString(row.text);
        EXPECT_EQ(quoted, row.quoted);
        // Round trip: the literal becomes property S, and parsing must return the original text.
        const TFormObject form = ParseForm("object TX\n  S = " + quoted + "\nend\n");
        // This ends the test before Properties[0] is indexed on a wrong count.
        ASSERT_EQ(form.Properties.size(), 1u);
        EXPECT_EQ(form.Properties[0].Value.Kind, TFormValue::TKind::String);
        EXPECT_EQ(form.Properties[0].Value.Text, row.text);
    }
}

}  // namespace

/*
 * Turns an object's published properties, and those of the sub-objects and collections it reaches,
 * into description text. WriteObjectProperties drives the walk: it asks the caller's stored test
 * about each readable non-event property, writes named components as references, hands
 * class-valued properties to WriteSubObject (a collection becomes an <item ... end> block through
 * WriteCollection, any other object recurses with a dotted prefix), and formats settable values
 * through FormatValue. Every property is appended to one shared output string as a line starting
 * with "\n" plus the indent, and TFormWriteContext carries the root and stored test unchanged
 * through the recursion.
 */
#include "FormWriter.h"

#include "FormatSettings.h"
#include "SysUtils.h"

#include <cstdint>

namespace {

// The walk's fixed parts: the form that references are relative to and the caller's choice of
// properties.
struct TFormWriteContext {
    const TComponent* Root;
    const TFormStoredTest& IsStored;
};

void WriteObjectProperties(const TFormWriteContext& context, TObject* object, const String& prefix, String& out,
                           const String& indent);

// FloatToStr's text follows the decimal separator of its settings, so a ',' is swapped for the '.'
// the reader expects: 1,5 becomes 1.5.
String FormatFloatValue(double v) {
    String text = FloatToStr(v);
    for (char& c : text)
        if (c == ',') c = '.';
    return text;
}

// A reference as the reader resolves it: the name alone within `root`, else qualified by the owner.
String ReferenceName(const TComponent* component, const TComponent* root) {
    // A component with no owner, owned by the root, or whose owner has no name gets its bare name;
    // otherwise the owner qualifies it, e.g. "Frm_Data.DS_Cust".
    const TComponent* owner = component->Owner();
    if (!owner || owner == root || owner->Name().empty()) return component->Name();
    return owner->Name() + "." + component->Name();
}

// Bit i stands for info.Names[i] and bits past the last name are dropped: names fsBold, fsItalic,
// fsUnderline with bits 0b101 give "[fsBold, fsUnderline]", and no bits give "[]".
String FormatSetValue(const TPropInfo& info, std::uint64_t bits) {
    String text = "[";
    bool first = true;
    for (std::size_t i = 0; i < info.Names.size(); ++i)
        if (bits & (std::uint64_t{1} << i)) {
            if (!first) text += ", ";
            text += info.Names[i];
            first = false;
        }
    return text + "]";
}

String FormatStringsValue(const std::vector<String>& lines) {
    String text = "(";
    bool first = true;
    for (const String& line : lines) {
        if (!first) text += ' ';
        text += QuoteFormString(line);
        first = false;
    }
    return text + ")";
}

// The getter runs once. An integer with an ident table is written by ident when IntToIdent finds
// one, else in decimal; an enumeration ordinal outside Names, negative ones included since the
// cast makes them huge, is written as its number. Kinds not listed yield empty text.
String FormatValue(TObject* object, const TPropInfo& info) {
    const TPropValue value = info.Get(object);
    switch (info.Kind) {
    case TPropKind::Integer:
    case TPropKind::Int64: {
        String ident;
        if (!info.Idents.empty() && IntToIdent(info.Idents, value.AsInteger(), ident)) return ident;
        return std::to_string(value.AsInteger());
    }
    case TPropKind::Float: return FormatFloatValue(value.AsFloat());
    case TPropKind::String: return QuoteFormString(value.AsString());
    case TPropKind::Boolean: return value.AsBoolean() ? "True" : "False";
    case TPropKind::Enumeration: {
        const auto ord = static_cast<std::size_t>(value.AsInteger());
        return ord < info.Names.size() ? info.Names[ord] : std::to_string(value.AsInteger());
    }
    case TPropKind::Set: return FormatSetValue(info, static_cast<std::uint64_t>(value.AsInteger()));
    case TPropKind::Strings: return FormatStringsValue(value.AsStrings());
    default: return String();
    }
}

// Each item is written in index order as an "item" line, its properties four spaces deeper, then
// an "end" line; '>' follows the last "end" directly, and no items give "<>".
void WriteCollection(const TFormWriteContext& context, TCollection* collection, String& out, const String& indent) {
    out += "<";
    for (int i = 0; i < collection->Count(); ++i) {
        out += "\n" + indent + "  item";
        WriteObjectProperties(context, collection->Items(i), String(), out, indent + "    ");
        out += "\n" + indent + "  end";
    }
    out += ">";
}

// A class-valued property: a collection as its value, any other object property by property.
void WriteSubObject(const TFormWriteContext& context, TObject* sub, const String& path, String& out,
                    const String& indent) {
    if (auto* collection = dynamic_cast<TCollection*>(sub)) {
        if (collection->Count() == 0) return;
        out += "\n" + indent + path + " = ";
        WriteCollection(context, collection, out, indent);
    } else {
        // The sub-object gets no line of its own: its properties go out at the current indent
        // under the prefix, e.g. "Font.Style = [fsBold]".
        WriteObjectProperties(context, sub, path + ".", out, indent);
    }
}

void WriteObjectProperties(const TFormWriteContext& context, TObject* object, const String& prefix, String& out,
                           const String& indent) {
    for (const TPropInfo* info : GetPropList(object->ClassType())) {
        if (!info->Get || info->Kind == TPropKind::Event) continue;
        if (!context.IsStored(object, info->Name)) continue;
        const String path = prefix + info->Name;
        if (info->Kind == TPropKind::Component) {
            // Only a named component can be found again.
            auto* component = dynamic_cast<TComponent*>(info->Get(object).AsObject());
            if (component && !component->Name().empty())
                out += "\n" + indent + path + " = " + ReferenceName(component, context.Root);
            continue;
        }
        if (info->Kind == TPropKind::Class) {
            if (TObject* sub = info->Get(object).AsObject()) WriteSubObject(context, sub, path, out, indent);
            continue;
        }
        // A property without a setter is skipped, as the reader could not assign it.
        if (!info->Set) continue;
        out += "\n" + indent + path + " = " + FormatValue(object, *info);
    }
}

}  // namespace

// Printable bytes share one quoted piece and each byte below 0x20 becomes #n between pieces:
// "it's<tab>ok" gives 'it''s'#9'ok', and a lone line feed gives #10. Bytes from 0x80 up, as in
// UTF-8, are copied unchanged.
String QuoteFormString(const String& text) {
    String out;
    bool inQuote = false;
    for (unsigned char c : text) {
        if (c < 0x20) {
            if (inQuote) {
                out += '\'';
                inQuote = false;
            }
            out += '#' + std::to_string(c);
            continue;
        }
        if (!inQuote) {
            out += '\'';
            inQuote = true;
        }
        if (c == '\'') out += '\'';
        out += static_cast<char>(c);
    }
    if (inQuote) out += '\'';
    if (out.empty()) out = "''";
    return out;
}

String FormCollectionText(TCollection* collection, const TComponent* root, const TFormStoredTest& isStored,
                          const String& indent) {
    String out;
    WriteCollection(TFormWriteContext{root, isStored}, collection, out, indent);
    return out;
}

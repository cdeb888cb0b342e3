/*
 * Writes a grid's rows as a Rich Text Format table. ExportStream has ExportBody run the base
 * export walk into a block stream, and the Emit overrides turn each title, record and footer row
 * into RTF: RowStart writes the row definition with each cell's borders, shading and right edge,
 * then Cell writes each cell's paragraph. Colours and font names are collected in colors_ and
 * fonts_ as they are met, so the header holding the colour and font tables can only be built after
 * the body, and is then written ahead of it. All text passes through AppendEscapedText.
 */
#include "DBGridEhImpExpRTF.h"

#include "GridTypesEh.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// ---- RTF ----------------------------------------------------------------------------------------------------

namespace {

const char kHex[] = "0123456789abcdef";

// Writes one byte in RTF's \'hh form with two lowercase hex digits, so 0xB0 becomes \'b0.
void AppendByteEscape(std::string& out, unsigned char byte) {
    out += "\\'";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// Appends the decimal digits without a temporary string; 24 characters hold any long long with its
// sign.
void AppendNumber(std::string& out, long long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// A UTF-16 unit as RTF's signed \u number, with '?' as its own one-byte fallback.
void AppendUnit(std::string& out, char32_t unit) {
    out += "\\u";
    out += std::to_string(static_cast<std::int16_t>(static_cast<std::uint16_t>(unit)));
    AppendByteEscape(out, '?');
}

}  // namespace

void TDBGridEhExportAsRTF::AppendEscapedText(std::string& out, const String& text) {
    // Printable ASCII other than backslash and braces is copied a byte at a time; anything else is
    // decoded by NextUtf8Char, which moves i past the whole character.
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b < 0x80 && b != '\\' && b != '{' && b != '}') {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const char32_t c = NextUtf8Char(text, i);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\r') {
            // A CR LF pair gives one \line, as does a lone CR or a lone LF.
            if (i < text.size() && text[i] == '\n') ++i;
            out += "\\line ";
        } else if (c == '\n') {
            out += "\\line ";
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c == 0) {
            // A NUL character is written as '?'.
            out += '?';
        } else if (c < 0x80) {
            // Other control characters and 0x7F are copied as raw bytes.
            out += static_cast<char>(c);
        } else if (const unsigned code = GbkCodeOf(c); code != 0) {
            // The document's code page (936) carries it: its GBK bytes, escaped.
            if (code >= 0x100) AppendByteEscape(out, static_cast<unsigned char>(code >> 8));
            // A code below 0x100 is written as one escaped byte; a larger code is written as its
            // high byte, then its low byte.
            AppendByteEscape(out, static_cast<unsigned char>(code & 0xFF));
        } else {
            // Beyond the code page: Unicode, each UTF-16 unit with its own fallback.
            out += "\\uc1";
            if (c < 0x10000) {
                AppendUnit(out, c);
            } else {
                // The character is split into a UTF-16 surrogate pair: U+1F600 gives 0xF600 after
                // subtracting 0x10000, hence 0xD83D (0xF600 >> 10 = 0x3D) and 0xDE00 (0xF600 &
                // 0x3FF = 0x200).
                AppendUnit(out, 0xD800 + ((c - 0x10000) >> 10));
                AppendUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
            }
        }
    }
}

std::string TDBGridEhExportAsRTF::EscapeText(const String& text) {
    std::string out;
    AppendEscapedText(out, text);
    return out;
}

// Every RTF fragment reaches the export's output through WriteBytes.
void TDBGridEhExportAsRTF::Out(std::string_view text) { WriteBytes(text.data(), text.size()); }

int TDBGridEhExportAsRTF::ColorIndex(TColor color) {
    // The colour is resolved to RGB and masked to 24 bits, so two TColor values with the same RGB
    // share one table entry.
    const auto rgb = static_cast<std::uint32_t>(ColorToRGB(color)) & 0xFFFFFF;
    for (std::size_t i = 0; i < colors_.size(); ++i)
        if (colors_[i] == rgb) return static_cast<int>(i);
    // An unseen colour is appended; its position is the number later used by \cf, \cb and \clcfpat
    // and by the header's \colortbl.
    colors_.push_back(rgb);
    return static_cast<int>(colors_.size() - 1);
}

int TDBGridEhExportAsRTF::FontIndex(const String& name) {
    // Names are matched exactly, so names differing only in case get separate \fonttbl entries.
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i] == name) return static_cast<int>(i);
    fonts_.push_back(name);
    return static_cast<int>(fonts_.size() - 1);
}

// Space in twips before and after a cell paragraph, used when Cell gets a negative spacing.
int TDBGridEhExportAsRTF::Spacing() const { return DBGridEh->Flat() ? 12 : 24; }

void TDBGridEhExportAsRTF::RowStart(TColumnsEhList* columns, const std::vector<TColor>& shading,
                                    const std::vector<unsigned>& borders) {
    // line_ is reused as the row buffer, so its capacity carries over from row to row.
    std::string& out = line_;
    out.assign("\\trowd\\trgaph40\r\n");
    // A non-positive PixelsPerInch falls back to 96.
    const int dpi = Hooks.PixelsPerInch > 0 ? Hooks.PixelsPerInch : 96;
    long long right = 0;
    static const struct {
        unsigned bit;
        const char* word;
    } kSides[] = {{kLeft, "\\clbrdrl"}, {kTop, "\\clbrdrt"}, {kBottom, "\\clbrdrb"}, {kRight, "\\clbrdrr"}};
    for (int i = 0; i < columns->Count(); ++i) {
        // Cell right edges accumulate, with pixels converted at 1440 twips per inch: widths 64 and
        // 100 at 96 dpi give \cellx960 and \cellx2460.
        right += static_cast<long long>(columns->ColumnAt(i)->Width()) * 1440 / dpi;
        // Columns past the end of borders (such as when it is empty) get all four sides.
        const unsigned drawn = static_cast<std::size_t>(i) < borders.size() ? borders[i] : kAllBorders;
        for (const auto& side : kSides)
            if (drawn & side.bit) (out += side.word) += "\\brdrs\\brdrcf0\r\n";
        // Full shading, so the pattern colour fills the cell as its background.
        out += "\\clshdng10000\\clcfpat";
        AppendNumber(out, ColorIndex(shading[i]));
        out += "\\cellx";
        AppendNumber(out, right);
        out += "\r\n";
    }
    // Opens a group that the caller closes with its "\pard\intbl\row}" line after the cells.
    out += "{\\trrh0\r\n";
    Out(out);
}

void TDBGridEhExportAsRTF::Cell(TAlignment alignment, TCustomFont* font, TColor background, const String& text,
                                int spacing) {
    // Any alignment other than right or centre falls to left.
    const char* align = alignment == taRightJustify ? "\\qr" : alignment == taCenter ? "\\qc" : "\\ql";
    std::string& out = line_;
    (out.assign("\\pard\\intbl{")) += align;
    // kNoSpacing writes no spacing; a negative value takes Spacing(); any other value is used as
    // given.
    if (spacing != kNoSpacing) {
        const int words = spacing < 0 ? Spacing() : spacing;
        out += "\\sb";
        AppendNumber(out, words);
        out += "\\sa";
        AppendNumber(out, words);
    }
    out += "\\fs";
    // \fs counts half points, so a 10-point font gives \fs20.
    AppendNumber(out, font->Size() * 2);
    const TFontStyles style = font->Style();
    if (style.Contains(fsBold)) out += "\\b";
    if (style.Contains(fsItalic)) out += "\\i";
    if (style.Contains(fsStrikeOut)) out += "\\strike";
    if (style.Contains(fsUnderline)) out += "\\ul";
    out += "\\f";
    AppendNumber(out, FontIndex(font->Name()));
    out += "\\cf";
    AppendNumber(out, ColorIndex(font->Color()));
    out += "\\cb";
    AppendNumber(out, ColorIndex(background));
    // The space ends the last control word so that text starting with a letter or digit is not
    // read as part of it.
    out += ' ';
    AppendEscapedText(out, text);
    out += "\\cell}\r\n";
    Out(out);
}

std::string TDBGridEhExportAsRTF::ExportBody(TStream* body, bool all) {
    colors_.clear();
    fonts_.clear();
    // Seeding fixes black at 0, white at 1 and the button face at 2 before any row asks for a
    // colour; the border colour \brdrcf0 relies on black being 0.
    ColorIndex(clBlack);
    ColorIndex(clWhite);
    ColorIndex(clBtnFace);
    const std::int64_t start = body->Size();
    TDBGridEhExport::ExportStream(body, all);
    // An unchanged body size means the walk wrote nothing, and the empty header tells ExportStream
    // to write nothing.
    if (body->Size() == start) return std::string();  // nothing selected: nothing written
    std::string head = "{\\rtf0\\ansi\\ansicpg936\r\n{\\colortbl";
    for (std::uint32_t rgb : colors_)
        head += "\\red" + std::to_string(rgb & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF) + "\\blue" +
                std::to_string((rgb >> 16) & 0xFF) + ";";
    head += "}\r\n{\\fonttbl";
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        head += "\\f" + std::to_string(i) + "\\fnil\\fcharset134 " + EscapeText(fonts_[i]) + ";";
    head += "}\r\n";
    return head;
}

void TDBGridEhExportAsRTF::ExportStream(TStream* stream, bool all) {
    TBlockStreamEh body;
    // The body is built first in a temporary stream, because the header's tables are only complete
    // after it; the header is written to the target, then the body is copied after it.
    const std::string head = ExportBody(&body, all);
    if (head.empty()) return;
    stream->WriteBuffer(head.data(), static_cast<std::int64_t>(head.size()));
    body.WriteTo(stream);
}

// Closes the document group opened at the start of the header.
void TDBGridEhExportAsRTF::EmitSuffix() { Out("}"); }

void TDBGridEhExportAsRTF::EmitTitle(TColumnsEhList* columns) {
    // The tree-based title is used only when the grid uses multi-titles and a TitleLeaf hook is
    // set; otherwise each column gets one title cell.
    if (DBGridEh->UseMultiTitle() && Hooks.TitleLeaf) return EmitMultiTitle(columns);
    std::vector<TColor> shading;
    for (int i = 0; i < columns->Count(); ++i) shading.push_back(columns->ColumnAt(i)->Title()->Color());
    RowStart(columns, shading);
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnTitleEh* title = columns->ColumnAt(i)->Title();
        Cell(title->Alignment(), title->Font(), title->Color(), title->Caption());
    }
    Out("\\pard\\intbl\\row}\r\n");
}

// The title tree in levels, from the leaves (level 0) up: at each step the columns whose current node
// is the lowest move up to its group, until none moves. A group spanning several columns or levels
// is one block: its text in its top-left cell, the other cells empty, no borders inside it.
void TDBGridEhExportAsRTF::EmitMultiTitle(TColumnsEhList* columns) {
    const int count = columns->Count();
    std::vector<THeadTreeNode*> nodes(static_cast<std::size_t>(count));
    std::vector<int> heights(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) {
        // A column without a leaf keeps nullptr and height 0 at every level, so its cells stay
        // empty.
        nodes[c] = Hooks.TitleLeaf(columns->ColumnAt(c));
        heights[c] = nodes[c] ? nodes[c]->Height : 0;
    }
    std::vector<std::vector<THeadTreeNode*>> levels{nodes};
    for (;;) {
        int lowest = 0;
        bool first = true;
        for (int c = 0; c < count; ++c)
            if (nodes[c] && (first || heights[c] < lowest)) {
                lowest = heights[c];
                first = false;
            }
        bool moved = false;
        for (int c = 0; c < count; ++c) {
            // The tree's root is no title: a node directly under it stays.
            THeadTreeNode* host = nodes[c] ? nodes[c]->Host() : nullptr;
            if (!nodes[c] || heights[c] != lowest || !host || !host->Host()) continue;
            nodes[c] = host;
            heights[c] += host->Height;
            moved = true;
        }
        if (!moved) break;
        // Each step that moves a column adds a level; levels[0] holds the leaves.
        levels.push_back(nodes);
    }

    // Blocks, from the top level down: which node each cell shows (nullptr: empty) and its borders.
    const int top = static_cast<int>(levels.size()) - 1;
    std::vector<std::vector<THeadTreeNode*>> shown(levels.size(), std::vector<THeadTreeNode*>(count, nullptr));
    std::vector<std::vector<unsigned>> borders(levels.size(), std::vector<unsigned>(count, kAllBorders));
    std::vector<std::vector<bool>> covered(levels.size(), std::vector<bool>(count, false));
    // With two leaf columns under one group G, levels are {L1, L2} and {G, G}; at level 1 G spans
    // columns 0 to 1, so column 0 gets left, top and bottom borders, column 1 right, top and
    // bottom, and only column 0 shows G's text.
    for (int level = top; level >= 0; --level)
        for (int c = 0; c < count; ++c) {
            THeadTreeNode* node = levels[level][c];
            if (covered[level][c] || !node) continue;
            int bottom = level;
            while (bottom > 0 && levels[bottom - 1][c] == node && !covered[bottom - 1][c]) --bottom;
            int last = c;
            while (last + 1 < count && levels[level][last + 1] == node && !covered[level][last + 1]) ++last;
            for (int l = bottom; l <= level; ++l)
                for (int k = c; k <= last; ++k) {
                    covered[l][k] = true;
                    unsigned b = 0;
                    // Border bits are set only on the block's outer edges, so no lines are drawn
                    // inside it.
                    if (k == c) b |= kLeft;
                    if (k == last) b |= kRight;
                    if (l == level) b |= kTop;
                    if (l == bottom) b |= kBottom;
                    borders[l][k] = b;
                }
            shown[level][c] = node;
        }

    const int dpi = Hooks.PixelsPerInch > 0 ? Hooks.PixelsPerInch : 96;
    // Half the vertical title margin in twips, less 20, made non-negative: a margin of 10 at 96
    // dpi gives 75 - 20 = 55.
    const int margin = std::abs(static_cast<int>(std::trunc(Hooks.VTitleMargin / 2.0 / dpi * 1440 - 20)));
    for (int level = top; level >= 0; --level) {
        std::vector<TColor> shading;
        for (int c = 0; c < count; ++c)
            shading.push_back(level == 0 ? columns->ColumnAt(c)->Title()->Color() : Hooks.FixedColor);
        RowStart(columns, shading, borders[level]);
        for (int c = 0; c < count; ++c) {
            TColumnTitleEh* title = columns->ColumnAt(c)->Title();
            TCustomFont* font = level == 0 ? title->Font() : DBGridEh->TitleFont();
            THeadTreeNode* node = shown[level][c];
            if (node)
                Cell(taCenter, font, shading[c], node->Text, margin);
            else
                Cell(taCenter, font, shading[c], String(), kNoSpacing);
        }
        Out("\\pard\\intbl\\row}\r\n");
    }
}

void TDBGridEhExportAsRTF::EmitRecord(TColumnsEhList* columns) {
    // Shading is worked out before the cells because the row definition written by RowStart must
    // come ahead of them.
    std::vector<TColor>& shading = shading_;
    shading.clear();
    // The font passed to the handler is made once and reused for every record.
    if (Hooks.GetCellParams && !shadingFont_) shadingFont_ = NewFont();
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->ColumnAt(i);
        TColor color = column->Color();
        if (Hooks.GetCellParams) {
            // The handler sees a font as the column's, as when the grid paints the cell.
            shadingFont_->Assign(column->Font());
            // Only the colour the handler leaves behind is kept for the cell shading; changes to
            // the font are not used here.
            Hooks.GetCellParams(column, shadingFont_.get(), color, TGridDrawState());
        }
        shading.push_back(color);
    }
    RowStart(columns, shading);
    TDBGridEhExport::EmitRecord(columns);
    Out("\\pard\\intbl\\row}\r\n");
}

void TDBGridEhExportAsRTF::EmitDataCell(TColumnEh*, TColCellParamsEh* params) {
    Cell(params->Alignment, params->Font(), params->Background, params->Text);
}

void TDBGridEhExportAsRTF::EmitFooter(TColumnsEhList* columns, int footerRow) {
    std::vector<TColor> shading;
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->ColumnAt(i);
        TColumnFooterEh* footer = column->FooterForRow(footerRow);
        // A column with no footer for this row takes the grid's footer colour and font, left
        // alignment and empty text.
        TColor color = footer ? footer->Color() : DBGridEh->FooterColor();
        if (Hooks.GetFooterParams) {
            std::unique_ptr<TCustomFont> font = NewFont();
            font->Assign(footer ? footer->Font() : DBGridEh->FooterFont());
            TAlignment alignment = footer ? footer->Alignment() : taLeftJustify;
            // The handler sees the cell's own text, so that a colour chosen by the value shades the
            // cell as it colours its text background.
            String text = footer ? FooterCellText(footer, column, footerRow, i) : String();
            // As in EmitRecord, only the returned colour is used for the row's shading.
            Hooks.GetFooterParams(column->Index(), footerRow, column, font.get(), color, alignment, TGridDrawState(), text);
        }
        shading.push_back(color);
    }
    RowStart(columns, shading);
    TDBGridEhExport::EmitFooter(columns, footerRow);
    Out("\\pard\\intbl\\row}\r\n");
}

void TDBGridEhExportAsRTF::EmitFooterCell(int, int, const String& text, TAlignment alignment, TColor background,
                                          TCustomFont* font, TColumnEh*) {
    Cell(alignment, font, background, text);
}

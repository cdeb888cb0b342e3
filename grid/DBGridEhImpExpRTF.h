// The grid's Rich Text Format export: a document with one table (titles, records, footers), with
// the cells' fonts and colours.
#pragma once

#include "DBGridEhExport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// With multi-line titles (UseMultiTitle and a TitleLeaf hook) the title is one table row per level of
// the grid's title tree, each group a merged block of cells without inner borders.
class TDBGridEhExportAsRTF : public TDBGridEhExport {
    VESTREL_CLASS(TDBGridEhExportAsRTF, TDBGridEhExport)
public:
    void ExportStream(TStream* stream, bool all) override;
    // The same document in two parts: writes its rows to `body` and answers the head that goes
    // before them (the colour and font tables the rows use); nothing at all when nothing is selected.
    std::string ExportBody(TStream* body, bool all);
    // Cell text as RTF: '\\', '{' and '}' escaped, line breaks as \line, tabs as \tab, other
    // non-ASCII characters as their escaped GBK bytes (the document's code page), and characters GBK
    // cannot hold as \uN, one per UTF-16 unit, each with '?' as its fallback.
    static std::string EscapeText(const String& text);
    static void AppendEscapedText(std::string& out, const String& text);

protected:
    void EmitSuffix() override;
    void EmitTitle(TColumnsEhList* columns) override;
    void EmitRecord(TColumnsEhList* columns) override;
    void EmitDataCell(TColumnEh* column, TColCellParamsEh* params) override;
    void EmitFooter(TColumnsEhList* columns, int footerRow) override;
    void EmitFooterCell(int colPos, int footerRow, const String& text, TAlignment alignment, TColor background,
                        TCustomFont* font, TColumnEh* column) override;

private:
    int ColorIndex(TColor color);
    int FontIndex(const String& name);
    void Out(std::string_view text);
    // Borders of a cell: a set of these bits (kAllBorders for every side).
    enum : unsigned { kLeft = 1, kTop = 2, kBottom = 4, kRight = 8, kAllBorders = 15 };
    void RowStart(TColumnsEhList* columns, const std::vector<TColor>& shading,
                  const std::vector<unsigned>& borders = {});
    // spacing < 0: the grid's spacing; kNoSpacing: no \sb and \sa words.
    static constexpr int kNoSpacing = -2;
    void Cell(TAlignment alignment, TCustomFont* font, TColor background, const String& text, int spacing = -1);
    void EmitMultiTitle(TColumnsEhList* columns);
    int Spacing() const;

    std::vector<std::uint32_t> colors_;
    std::vector<String> fonts_;
    // Reused from row to row and cell to cell: the words of the line being written, a record's
    // shading and the font its handler sees for it.
    std::string line_;
    std::vector<TColor> shading_;
    std::unique_ptr<TCustomFont> shadingFont_;
};

// libFuzzer entry for the tab text reader of the grid's text import (scripts/fuzz-tabtext.sh builds
// and runs it). Inputs that once failed go to tests/core/corpus/tabtext/, which GridImportTest
// replays.
#ifdef VESTREL_FUZZ

#include "TabTextRows.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto rows = ReadTabTextRows(data, size);
        // Rows end at line breaks (or at the end): never more rows than line feeds + 1.
        std::size_t feeds = 0;
        for (std::size_t i = 0; i < size && data[i] != 0; ++i) feeds += data[i] == '\n';
        if (rows.size() > feeds + 1) __builtin_trap();
    } catch (const EDBGridEhImportError&) {
        // A clean refusal is a correct answer; anything else escapes and is reported.
    }
    return 0;
}

#endif

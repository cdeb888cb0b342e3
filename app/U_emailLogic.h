// The e-mail address file, free of Windows so that the native tests reach it.
#pragma once

#include "DB.h"

#include <cstddef>
#include <functional>

// <folder>Export<delimiter><name>.txt; `folder` ends with a delimiter.
String EmailFilePath(const String& programFolder, const String& name);

// The longest name EmailFileNameFault lets through, in characters.
inline constexpr std::size_t kEmailNameMaxChars = 80;
// Why `name` (trimmed) cannot name the address file in the Export folder, in the user's words; empty
// when it can. Refused: an empty name, path separators and the other characters file names cannot
// hold (':' too, which would name a stream of another file), names of dots only, a dot at the end,
// the names the system keeps for its devices (con, nul, prn, aux, com1-9, lpt1-9, also with an
// extension), and names longer than kEmailNameMaxChars characters or than the file systems hold.
String EmailFileNameFault(const String& name);

// Writes the `email` values of `list`'s rows, in the list's order, trimmed, one per line in GBK
// with CR LF; rows without an address are skipped. The rows are read where they are: the list's
// cursor stays on its row and nothing showing the list moves. `afterRows` is told the count of
// rows walked after every block of rows and after the last; it may raise (a cancel) to stop. The
// file is written whole or not at all (WriteFileWhole): on failure or cancel no file is left under
// the name and an existing file stays as it was.
void WriteEmailAddresses(TDataSet* list, const String& file, const std::function<void(int walked)>& afterRows);

// Rows read between two reports of WriteEmailAddresses.
inline constexpr int kEmailRowsPerReport = 512;

// The e-mail address file, free of Windows so that the native tests reach it.
#pragma once

#include "DB.h"

#include <functional>

// <folder>Export<delimiter><name>.txt; `folder` ends with a delimiter.
String EmailFilePath(const String& programFolder, const String& name);

// Writes the `email` values of `list`'s rows, in the list's order, trimmed, one per line in GBK
// with CR LF; rows without an address are skipped. The rows are read where they are: the list's
// cursor stays on its row and nothing showing the list moves. `afterRows` is told the count of
// rows walked after every block of rows and after the last; it may raise (a cancel) to stop. The
// file is written whole or not at all (WriteFileWhole): on failure or cancel no file is left under
// the name and an existing file stays as it was.
void WriteEmailAddresses(TDataSet* list, const String& file, const std::function<void(int walked)>& afterRows);

// Rows read between two reports of WriteEmailAddresses.
inline constexpr int kEmailRowsPerReport = 512;

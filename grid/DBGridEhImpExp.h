// The grid's exports and imports, all of them: include this to reach every format.
//
//   DBGridEhExport.h           the export walk (selection, hooks, footer values) and its routines
//   DBGridEhImport.h           the import walk (hooks, error questions) and its routines
//   DBGridEhImpExpText.h       tab-separated text and CSV: the exports and the text import
//   DBGridEhImpExpXLS.h        the Excel worksheet export
//   DBGridEhImpExpRTF.h        the Rich Text Format export
//   DBGridEhImpExpVCLDBIF.h    the interchange stream: export and import
#pragma once

#include "DBGridEhExport.h"
#include "DBGridEhImpExpRTF.h"
#include "DBGridEhImpExpText.h"
#include "DBGridEhImpExpVCLDBIF.h"
#include "DBGridEhImpExpXLS.h"
#include "DBGridEhImport.h"

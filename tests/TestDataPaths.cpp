/*
 * Hands out folders and files fixed by the build as macros. The skin folder and database fall back
 * to empty text, while VESTREL_TEST_DATA has no fallback and must be defined.
 */
#include "TestDataPaths.h"

#ifndef VESTREL_SKIN_DIR
#define VESTREL_SKIN_DIR ""
#endif
#ifndef VESTREL_APP_DATABASE
#define VESTREL_APP_DATABASE ""
#endif

const char* TestDataFolder() { return VESTREL_TEST_DATA; }
const char* TestWorkbooksFolder() { return VESTREL_TEST_DATA "/core/workbooks"; }
const char* TestSkinFolder() { return VESTREL_SKIN_DIR; }
const char* TestAppDatabase() { return VESTREL_APP_DATABASE; }

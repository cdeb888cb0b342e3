// Where the tests find their files: the source tree's test data and what the build generated. The
// folders are compiled into one small source of their own, so that the test sources do not depend on
// where the checkout lies.
#pragma once

const char* TestDataFolder();      // the tests folder of the source tree
const char* TestWorkbooksFolder(); // its sample workbooks
const char* TestSkinFolder();      // the skin archives the build drew
const char* TestAppDatabase();     // the program's shipped database (Windows builds only)

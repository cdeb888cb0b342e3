// What a database file holds, read past the program: the integrity check's answer, the number of
// tables and a checksum of every table's rows in row order. Two equal fingerprints mean nothing was
// written; "(cannot open)" when the file cannot be opened for reading.
#pragma once

#include <string>

std::string DatabaseFingerprint(const std::string& utf8Path);

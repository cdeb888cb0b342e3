/*
 * Builds the export file's path, checks a typed name against the rules of Windows file names, and
 * writes the address file. EmailFileNameFault runs its checks in a fixed order and returns the
 * first fault's text, so "con." is reported as ending with a dot, not as a device.
 * WriteEmailAddresses reads the rows in blocks of kEmailRowsPerReport, converts each trimmed
 * address to GBK, and writes one block at a time inside WriteFileWhole.
 */
#include "U_emailLogic.h"

#include "Encoding.h"
#include "Streams.h"
#include "U_emailTexts.h"

#include <algorithm>

String EmailFilePath(const String& programFolder, const String& name) {
    return programFolder + "Export" + PathDelim + name + ".txt";
}

namespace {

// The names the system keeps for its devices, with or without an extension.
bool IsDeviceName(const String& name) {
    // The stem is the text before the first dot with trailing blanks dropped, so "nul.txt" and
    // "con .txt" both count as device names.
    String stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    const String upper = UpperCase(stem);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"})
        if (upper == device) return true;
    // Only COM1 to COM9 and LPT1 to LPT9 match; "COM0" and "COM10" pass.
    return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

String EmailFileNameFault(const String& name) {
    if (name.empty()) return EmailTexts::NameEmpty;
    for (const unsigned char c : name)
        if (c < 0x20 || c == 0x7F || String("\\/:*?\"<>|").find(char(c)) != String::npos)
            return EmailTexts::NameHasReservedCharacter;
    if (name.find_first_not_of('.') == String::npos) return EmailTexts::NameOnlyDots;
    if (name.back() == '.') return EmailTexts::NameEndsWithDot;
    if (IsDeviceName(name)) return EmailTexts::NameIsDeviceHead + name + EmailTexts::NameIsDeviceTail;
    // A file system holds 255 units of a name (bytes on some, UTF-16 units on others), ".txt" included.
    if (Utf8Length(name) > kEmailNameMaxChars || name.size() + 4 > 255) return EmailTexts::NameTooLong;
    return String();
}

void WriteEmailAddresses(TDataSet* list, const String& file, const std::function<void(int walked)>& afterRows) {
    WriteFileWhole(file, [&](TStream& out) {
        TField* email = list->FieldByName("email");
        const int count = list->RecordCount();
        AnsiString block;
        // For 1200 rows the blocks start at 0, 512 and 1024, and afterRows is told 512, 1024 and
        // 1200.
        for (int first = 0; first < count; first += kEmailRowsPerReport) {
            block.clear();
            list->ReadRecords(first, kEmailRowsPerReport, [&] {
                const String address = Trim(email->AsString());
                if (!address.empty()) {
                    block += Utf8ToGbk(address);
                    block += "\r\n";
                }
            });
            // A block whose rows have no address writes nothing but still reports its progress.
            if (!block.empty()) out.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
            if (afterRows) afterRows(std::min(first + kEmailRowsPerReport, count));
        }
    });
}

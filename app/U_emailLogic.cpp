#include "U_emailLogic.h"

#include "Encoding.h"
#include "Streams.h"

#include <algorithm>

String EmailFilePath(const String& programFolder, const String& name) {
    return programFolder + "Export" + PathDelim + name + ".txt";
}

void WriteEmailAddresses(TDataSet* list, const String& file, const std::function<void(int walked)>& afterRows) {
    WriteFileWhole(file, [&](TStream& out) {
        TField* email = list->FieldByName("email");
        const int count = list->RecordCount();
        AnsiString block;
        for (int first = 0; first < count; first += kEmailRowsPerReport) {
            block.clear();
            list->ReadRecords(first, kEmailRowsPerReport, [&] {
                const String address = Trim(email->AsString());
                if (!address.empty()) {
                    block += Utf8ToGbk(address);
                    block += "\r\n";
                }
            });
            if (!block.empty()) out.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
            if (afterRows) afterRows(std::min(first + kEmailRowsPerReport, count));
        }
    });
}

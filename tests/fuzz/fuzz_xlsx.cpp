// The spreadsheet reader on workbooks: the fuzzer's bytes as a workbook, as a worksheet part
// (after a 'W'), or as the parameters of a worksheet part built large (after an 'S': many rows,
// cells far to the right, rows and cells without their numbers, shared strings).

#include "FuzzInput.h"
#include "reports/SheetReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TFuzzInput in(data, size);
    try {
        const QStringList strings { QStringLiteral("Наименование"), QStringLiteral("Код"), QStringLiteral("x") };
        if (size > 0 && data[0] == 'W') {
            // The rest as a worksheet part: mutations of a whole workbook seldom pass its checksums.
            in.Byte();
            ReadWorksheetXml(in.Rest(), strings, QStringLiteral("fuzz.xlsx"));
            return 0;
        }
        if (size == 0 || data[0] != 'S') {
            ReadXlsxData(FuzzBytes(data, size), QStringLiteral("fuzz.xlsx"));
            return 0;
        }
        in.Byte();
        const int rows = in.Number(3000);
        const int cellsPerRow = 1 + in.Number(20);
        const int firstColumn = in.Number(17000);
        const int step = 1 + in.Number(600);
        const bool numbered = in.Byte() & 1;
        QByteArray xml = "<worksheet><sheetData>";
        for (int r = 0; r < rows; ++r) {
            xml += numbered ? "<row r=\"" + QByteArray::number(qint64(r) * step + 1) + "\">" : QByteArray("<row>");
            for (int c = 0; c < cellsPerRow; ++c) {
                const int column = firstColumn + c * step;
                xml += "<c r=\"" + SheetColumnName(column).toLatin1() + QByteArray::number(qint64(r) * step + 1) + "\"";
                xml += (c % 3 == 1) ? " t=\"s\"><v>" + QByteArray::number(c % 4) + "</v></c>" : "><v>" + QByteArray::number(r * c) + "</v></c>";
            }
            xml += "</row>";
        }
        xml += "</sheetData></worksheet>" + in.Rest();
        ReadWorksheetXml(xml, strings, QStringLiteral("fuzz.xlsx"));
    } catch (const Exception &) {
        // a refusal with its message is what a damaged file must give
    }
    return 0;
}

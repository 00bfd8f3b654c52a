// The spreadsheet reader on CSV texts: the fuzzer's bytes as the text, or a text built large
// (many rows and fields, quoted fields, long empty runs).

#include "FuzzInput.h"
#include "reports/SheetReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TFuzzInput in(data, size);
    try {
        if (size == 0 || data[0] != 'S') {
            ParseCsv(QString::fromUtf8(FuzzBytes(data, size)), QStringLiteral("fuzz.csv"));
            return 0;
        }
        in.Byte();
        const int rows = in.Number(3000);
        const int fields = 1 + in.Number(1200);
        const char sep = ";,\t"[in.Byte() % 3];
        const bool quoted = in.Byte() & 1;
        const QByteArray field = quoted ? QByteArray("\"a\"\"b\"") : QByteArray("12");
        QByteArray row;
        for (int f = 0; f < fields; ++f)
            row += (f ? QByteArray(1, sep) : QByteArray()) + (f % 5 == 0 ? field : QByteArray());
        QByteArray text;
        for (int r = 0; r < rows && text.size() < 64 * 1024 * 1024; ++r)
            text += row + '\n';
        ParseCsv(QString::fromUtf8(text + in.Rest()), QStringLiteral("fuzz.csv"));
    } catch (const Exception &) {
    }
    return 0;
}

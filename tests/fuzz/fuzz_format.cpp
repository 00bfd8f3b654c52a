// Display formats of numbers and dates and the number reader: the fuzzer's bytes as a format
// (and as a number's text), or a format of long runs of one character.

#include "FuzzInput.h"
#include "components/db/DisplayFormat.h"

#include <QDateTime>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TFuzzInput in(data, size);
    double value = 0;
    if (size >= 9) {
        std::memcpy(&value, data + 1, sizeof value);
    }
    QString format;
    if (size > 0 && data[0] == 'S') {
        in.Byte();
        const int run = in.Number(60000);
        const char c = char(in.Byte());
        format = QString(run, QLatin1Char(c ? c : ';')) + QString::fromUtf8(in.Rest());
    } else {
        format = QString::fromUtf8(FuzzBytes(data, size));
    }
    FormatFloat(format, value);
    FormatFloat(format, 1234567.891);
    FormatFloat(format, -0.5);
    FormatDateTime(format, QDateTime(QDate(2026, 3, 31), QTime(23, 59, 58, 7)));
    double parsed = 0;
    TryStrToFloat(format, parsed);
    return 0;
}

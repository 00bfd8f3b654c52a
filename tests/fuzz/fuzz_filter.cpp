// The filter parser and its evaluation: the fuzzer's bytes as a filter over three fields, or a
// filter built large (brackets nested deep, many bracketed groups joined by OR and AND).

#include "FuzzInput.h"
#include "components/db/FilterExpression.h"

namespace {

// Fields are only told apart by their addresses.
char g_fields[3];
TField *Field(int i)
{
    return reinterpret_cast<TField *>(&g_fields[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TFuzzInput in(data, size);
    QString text;
    if (size > 0 && data[0] == 'S') {
        in.Byte();
        const int depth = in.Number(300);
        const int groups = in.Number(3000);
        text = QString(depth, QLatin1Char('(')) + QStringLiteral("NAME = 'a'") + QString(depth, QLatin1Char(')'));
        for (int g = 0; g < groups; ++g)
            text += g % 2 ? QStringLiteral(" OR (NUM > 1 AND (CODE <> NULL))") : QStringLiteral(" AND NOT (NUM = 2)");
        text += QString::fromUtf8(in.Rest());
    } else {
        text = QString::fromUtf8(FuzzBytes(data, size));
    }
    try {
        const auto filter = TFilterExpression::Parse(text, [](const QString &name) -> TField * {
            const QString n = name.toUpper();
            return n == QLatin1String("NAME") ? Field(0) : n == QLatin1String("NUM") ? Field(1) : n == QLatin1String("CODE") ? Field(2) : nullptr;
        });
        if (filter) {
            const auto value = [](const TField *f) -> QVariant {
                if (f == Field(0))
                    return QStringLiteral("Абв");
                if (f == Field(1))
                    return 1.5;
                return QVariant();
            };
            filter->Evaluate(value, true);
            filter->Evaluate(value, false);
        }
    } catch (const Exception &) {
    }
    return 0;
}

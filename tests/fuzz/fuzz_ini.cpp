// The ordered ini file (the error rules, the program's other ini files): the fuzzer's bytes as
// the text with every section and key looked up, or a text built large (many sections, keys
// and duplicates, long lines).

#include "FuzzInput.h"
#include "components/OrderedIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TFuzzInput in(data, size);
    QByteArray text;
    if (size > 0 && data[0] == 'S') {
        in.Byte();
        const int sections = in.Number(3000);
        const int keys = in.Number(20);
        const int line = in.Number(20000);
        for (int s = 0; s < sections; ++s) {
            text += "[Раздел " + QByteArray::number(s % 997) + "]\n";
            for (int k = 0; k < keys; ++k)
                text += "key" + QByteArray::number(k % 50) + " = \"value\"\n";
        }
        text += "[long]\n" + QByteArray(line, 'x') + "=" + QByteArray(line, ';') + "\n" + in.Rest();
    } else {
        text = FuzzBytes(data, size);
    }
    const TOrderedIniFile ini = TOrderedIniFile::FromText(QString::fromUtf8(text));
    for (const QString &section : ini.ReadSections()) {
        ini.SectionExists(section.toUpper());
        for (const QString &key : ini.ReadSection(section)) {
            ini.ReadString(section, key);
            ini.ReadBool(section.toLower(), key, true);
            ini.ValueExists(section, key.toUpper());
        }
    }
    return 0;
}

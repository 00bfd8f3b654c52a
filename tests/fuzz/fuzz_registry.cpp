// The settings store: the fuzzer's bytes imported as a .reg text into a store of its own, which
// is then read back from its file and exported; or a .reg text built large (many keys, many
// values in one key, keys nested deep, long continued values).

#include "FuzzInput.h"
#include "components/RegistryStore.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

namespace {

QString StoreFile()
{
    static const QString file = [] {
        const QString dir = QDir::temp().filePath(QStringLiteral("kv-fuzz-registry-%1").arg(getpid()));
        QDir().mkpath(dir);
        return dir + QStringLiteral("/registry.reg");
    }();
    return file;
}

QByteArray Built(TFuzzInput &in)
{
    const int keys = in.Number(3000);
    const int values = in.Number(3000);
    const int depth = in.Number(200);
    const int hexLines = in.Number(3000);
    QByteArray text = "Windows Registry Editor Version 5.00\r\n\r\n";
    for (int k = 0; k < keys; ++k)
        text += "[HKEY_CURRENT_USER\\Software\\K" + QByteArray::number(k % 50000) + "]\r\n";
    text += "[HKCU\\Software\\Values]\r\n";
    for (int v = 0; v < values; ++v)
        text += "\"V" + QByteArray::number(v) + "\"=\"" + QByteArray::number(v) + "\"\r\n";
    for (int v = 0; v < values; v += 2)
        text += "\"v" + QByteArray::number(v) + "\"=-\r\n";
    text += "[HKCU";
    for (int d = 0; d < depth; ++d)
        text += "\\d";
    text += "]\r\n\"long\"=hex(1):41,00";
    for (int h = 0; h < hexLines; ++h)
        text += ",\\\r\n  41,00,42,00,43,00,44,00,45,00,46,00,47,00,48,00,49,00";
    text += ",00,00\r\n[-HKCU\\Software\\K1]\r\n";
    return text + in.Rest();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TFuzzInput in(data, size);
    QFile::remove(StoreFile());
    QByteArray text;
    if (size > 0 && data[0] == 'S') {
        in.Byte();
        text = Built(in);
    } else {
        text = FuzzBytes(data, size);
    }
    try {
        TRegistryStore store(StoreFile());
        store.ImportText(QString::fromUtf8(text));
        TRegistryStore again(StoreFile());
        for (const QString &key : again.SubKeys(QString()))
            again.ReadValues(key);
        again.ExportText(QString());
    } catch (const Exception &) {
    }
    return 0;
}

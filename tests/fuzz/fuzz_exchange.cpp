// The exchange file reader: the fuzzer's bytes as a file, or a file built large (many entries and
// rows, elements nested deep).

#include "ExImpFile.h"
#include "FuzzInput.h"

#include <QBuffer>

// Feeds one fuzzer input to TExImpFile::Read and takes an Exception as an ordinary refusal. Bytes
// that do not start with 'S' are read twice, as an array and through a device; after an 'S' the
// next bytes give the sizes of a generated document.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TFuzzInput in(data, size);
    try {
        // Empty input ends here as well, before data[0] would be read.
        if (size == 0 || data[0] != 'S') {
            const QByteArray bytes = FuzzBytes(data, size);
            TExImpFile::Read(bytes);
            QBuffer device;
            device.setData(bytes);
            device.open(QIODevice::ReadOnly);
            TExImpFile::Read(&device);
            return 0;
        }
        // Drops the 'S', so that the sizes come from the bytes after it.
        in.Byte();
        const int entries = 1 + in.Number(20);
        const int rows = in.Number(300);
        const int values = in.Number(30);
        const int depth = in.Number(3000);
        QByteArray xml = "<?xml version=\"1.0\"?><KestrumReportData format=\"1\">";
        for (int e = 0; e < entries; ++e) {
            xml += "<Entry><Template code=\"T\"/><Period first=\"2026-01-01\" last=\"2026-03-31\"/><Organisation name=\"A\"/>";
            for (int r = 0; r < rows; ++r) {
                xml += "<Row num=\"" + QByteArray::number(r) + "\" code=\"" + QByteArray::number(r % 7) + "\">";
                for (int v = 1; v <= values; ++v)
                    xml += "<Value col=\"" + QByteArray::number(v) + "\">" + QByteArray::number(r * 1.5 + v) + "</Value>";
                xml += "</Row>";
            }
            // These rows stay open, so with depth above 0 </Entry> meets an unclosed Row.
            for (int d = 0; d < depth; ++d)
                xml += "<Row num=\"x\">";
            xml += "</Entry>";
        }
        xml += in.Rest() + "</KestrumReportData>";
        TExImpFile::Read(xml);
    } catch (const Exception &) {
    }
    return 0;
}

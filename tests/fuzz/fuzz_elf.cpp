// The plug-in file check: the fuzzer's bytes as a library file (its version section and the
// check before loading), or a small ELF header whose offsets and sizes lie near the largest
// numbers, so sums of them wrap around.

#include "FuzzInput.h"
#include "components/ElfCheck.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = FuzzBytes(data, size);
    if (size > 0 && data[0] == 'S') {
        TFuzzInput in(data + 1, size - 1);
        QByteArray built(64 + 64 * 4, '\0');
        built.replace(0, 7, QByteArray("\x7f" "ELF\x02\x01\x01", 7));
        auto put = [&](int at, quint64 v, int n) {
            for (int i = 0; i < n; ++i)
                built[at + i] = char(v >> (8 * i));
        };
        auto near = [&](void) -> quint64 {
            const quint64 small = in.Byte();
            return in.Byte() & 1 ? quint64(0) - small * 8 : small * 8;
        };
        put(0x10, 3, 2);
        put(0x12, 62, 2);
        put(0x20, near(), 8);   // segment table
        put(0x28, near(), 8);   // section table
        put(0x36, 56, 2);
        put(0x38, in.Byte() % 5, 2);
        put(0x3A, 64, 2);
        put(0x3C, in.Byte() % 5, 2);
        put(0x3E, in.Byte() % 5, 2);
        for (int s = 0; s < 4; ++s) {
            put(64 + 64 * s, quint64(in.Byte()) << (in.Byte() % 32), 4);
            put(64 + 64 * s + 0x18, near(), 8);
            put(64 + 64 * s + 0x20, near(), 8);
        }
        bytes = built + in.Rest();
    }
    ElfSectionData(bytes, ".kvversion");
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    LibraryFileProblem(device);
    return 0;
}

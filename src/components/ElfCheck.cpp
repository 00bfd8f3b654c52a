#include "components/ElfCheck.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

#include <elf.h>

namespace {

template <class T> T ReadLE(const QByteArray &data, qsizetype offset)
{
    T value {};
    if (offset >= 0 && offset + qsizetype(sizeof(T)) <= data.size())
        std::memcpy(&value, data.constData() + offset, sizeof(T));
    return value;
}

// offset + length, or the largest number where the sum does not fit: every offset and size
// comes from the file, and a sum that wrapped around would pass any comparison with its size.
quint64 End(quint64 offset, quint64 length)
{
    return offset > std::numeric_limits<quint64>::max() - length ? std::numeric_limits<quint64>::max()
                                                                 : offset + length;
}

// Whether the bytes [offset, offset + length) lie within a file of 'size' bytes.
bool Within(quint64 offset, quint64 length, quint64 size)
{
    return End(offset, length) <= size;
}

} // namespace

// Every field read is checked against the file's size first.
QByteArray ElfSectionData(const QByteArray &data, const char *wanted)
{
    if (data.size() < 52
        || !data.startsWith("\x7F"
                            "ELF")
        || data.at(5) != 1)
        return QByteArray();
    const bool is64 = data.at(4) == 2;
    if (is64 && data.size() < 64)
        return QByteArray();
    const quint64 size = quint64(data.size());
    const quint64 shoff = is64 ? ReadLE<quint64>(data, 0x28) : ReadLE<quint32>(data, 0x20);
    const quint16 shentsize = ReadLE<quint16>(data, is64 ? 0x3A : 0x2E);
    const quint16 shnum = ReadLE<quint16>(data, is64 ? 0x3C : 0x30);
    const quint16 shstrndx = ReadLE<quint16>(data, is64 ? 0x3E : 0x32);
    // A section header holds at least the fields read below (name, offset and size).
    if (shoff == 0 || shentsize < (is64 ? 0x28 : 0x18) || shstrndx >= shnum
        || !Within(shoff, quint64(shentsize) * shnum, size))
        return QByteArray();
    auto header = [&](int index, quint32 &name, quint64 &offset, quint64 &size) {
        const qsizetype at = qsizetype(shoff + quint64(index) * shentsize);
        name = ReadLE<quint32>(data, at);
        offset = is64 ? ReadLE<quint64>(data, at + 0x18) : ReadLE<quint32>(data, at + 0x10);
        size = is64 ? ReadLE<quint64>(data, at + 0x20) : ReadLE<quint32>(data, at + 0x14);
    };
    quint32 strName = 0;
    quint64 strOffset = 0, strSize = 0;
    header(shstrndx, strName, strOffset, strSize);
    if (!Within(strOffset, strSize, size))
        return QByteArray();
    const size_t wantedLen = std::strlen(wanted);
    for (int i = 0; i < shnum; ++i) {
        quint32 name = 0;
        quint64 offset = 0, sectionSize = 0;
        header(i, name, offset, sectionSize);
        if (name >= strSize)
            continue;
        const char *sectionName = data.constData() + strOffset + name;
        const size_t maxLen = size_t(strSize - name);
        // The name ends within its table.
        if (qstrnlen(sectionName, maxLen) == wantedLen && wantedLen < maxLen
            && std::memcmp(sectionName, wanted, wantedLen) == 0) {
            if (!Within(offset, sectionSize, size))
                return QByteArray();
            return data.mid(qsizetype(offset), qsizetype(sectionSize));
        }
    }
    return QByteArray();
}

namespace {

#if defined(__x86_64__)
constexpr quint16 kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr quint16 kHostMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr quint16 kHostMachine = EM_386;
#else
constexpr quint16 kHostMachine = EM_NONE; // not checked
#endif

#if defined(__LP64__)
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
using Shdr = Elf64_Shdr;
constexpr unsigned char kHostClass = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
using Shdr = Elf32_Shdr;
constexpr unsigned char kHostClass = ELFCLASS32;
#endif

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr unsigned char kHostData = ELFDATA2LSB;
#else
constexpr unsigned char kHostData = ELFDATA2MSB;
#endif

} // namespace

// Why the file cannot be loaded into this program, found from its headers alone (the file is
// read, never mapped): a file cut short makes the system's loader map pages past its end and
// the program die of a bus error, a foreign file makes it run what it was never meant to.
// Empty when the file looks like a whole shared library for this processor.
QString LibraryFileProblem(QIODevice &file)
{
    const qint64 size = file.size();
    const QByteArray ident = file.read(EI_NIDENT);
    if (!ident.startsWith("\x7F"
                          "ELF"))
        return QStringLiteral("Файл не является библиотекой (нет заголовка ELF).");
    const QString cut = QStringLiteral("Файл поврежден: он обрезан (%1 байт, нужно не меньше %2).");
    if (ident.size() < EI_NIDENT)
        return cut.arg(size).arg(sizeof(Ehdr));
    if (uchar(ident.at(EI_CLASS)) != kHostClass)
        return QStringLiteral("Библиотека не подходит для этой программы: она %1-разрядная.")
            .arg(uchar(ident.at(EI_CLASS)) == ELFCLASS32 ? 32 : 64);
    if (uchar(ident.at(EI_DATA)) != kHostData)
        return QStringLiteral("Библиотека не подходит для этой программы: другой порядок байтов.");
    Ehdr header {};
    if (size < qint64(sizeof(Ehdr)) || !file.seek(0)
        || file.read(reinterpret_cast<char *>(&header), sizeof header) != qint64(sizeof header))
        return cut.arg(size).arg(sizeof(Ehdr));
    if (header.e_type != ET_DYN)
        return QStringLiteral("Файл не является библиотекой (тип ELF %1).").arg(header.e_type);
    if (kHostMachine != EM_NONE && header.e_machine != kHostMachine)
        return QStringLiteral("Библиотека не подходит для этого процессора (код процессора %1).")
            .arg(header.e_machine);
    // Counts and entry sizes are 16-bit: their product fits; the sum with the offset may not.
    const auto tableEnd
        = [](quint64 offset, quint64 count, quint64 entry) { return End(offset, count * entry); };
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(Phdr))
        return QStringLiteral("Файл поврежден: нет таблицы сегментов.");
    quint64 needed = tableEnd(header.e_phoff, header.e_phnum, sizeof(Phdr));
    if (needed > quint64(size))
        return cut.arg(size).arg(needed);
    QByteArray table(qsizetype(header.e_phnum) * qsizetype(sizeof(Phdr)), '\0');
    if (!file.seek(qint64(header.e_phoff)) || file.read(table.data(), table.size()) != table.size())
        return cut.arg(size).arg(needed);
    for (int i = 0; i < header.e_phnum; ++i) {
        Phdr segment {};
        std::memcpy(
            &segment, table.constData() + qsizetype(i) * qsizetype(sizeof(Phdr)), sizeof segment);
        if (segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC)
            needed = std::max<quint64>(needed, End(segment.p_offset, segment.p_filesz));
    }
    if (header.e_shnum > 0) {
        if (header.e_shentsize != sizeof(Shdr))
            return QStringLiteral("Файл поврежден: неверная таблица разделов.");
        needed = std::max(needed, tableEnd(header.e_shoff, header.e_shnum, sizeof(Shdr)));
    }
    if (needed > quint64(size))
        return cut.arg(size).arg(needed);
    return QString();
}

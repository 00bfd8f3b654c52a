#include "components/rDLLloader.h"

#include "components/Errors.h"
#include "components/ErrorHandler.h"
#include "components/LibraryVersion.h"
#include "components/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <limits>

#include <elf.h>

namespace {

const QString kFormatError = QStringLiteral("Ошибка формата версии библиотеки.");
// The version strings are read from the whole file: the plug-in is a few megabytes, and a file
// far larger is not one (its version is then unknown, and a required version refuses it).
constexpr qint64 kMaxVersionFileSize = 256ll * 1024 * 1024;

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

// The contents of the version section of an ELF file (64 or 32 bit, little-endian), or empty.
// Every field read is checked against the file's size first.
QByteArray ElfSection(const QByteArray &data, const char *wanted)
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

QStringList ParseEntries(const QByteArray &block)
{
    QStringList lines;
    const QByteArray magic = QByteArray(KV_VERSION_MAGIC) + '\0';
    qsizetype pos = block.indexOf(magic);
    if (pos < 0)
        return lines;
    pos += magic.size();
    while (pos < block.size()) {
        const qsizetype end = block.indexOf('\0', pos);
        if (end < 0 || end == pos)
            break;
        const QString entry = QString::fromUtf8(block.mid(pos, end - pos));
        if (entry.contains(u'='))
            lines.append(entry);
        pos = end + 1;
    }
    return lines;
}

QStringList CandidateNames(const QString &name)
{
    QStringList names { name };
    if (name.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) {
        const QString base = name.left(name.size() - 4);
        names << QStringLiteral("lib") + base.toLower() + QStringLiteral(".so")
              << QStringLiteral("lib") + base + QStringLiteral(".so")
              << base + QStringLiteral(".so");
    } else if (!name.contains(QLatin1String(".so"))) {
        names << QStringLiteral("lib") + name + QStringLiteral(".so")
              << name + QStringLiteral(".so");
    }
    return names;
}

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

// Why the file cannot be loaded into this program, found from its headers alone (the file is
// read, never mapped): a file cut short makes the system's loader map pages past its end and
// the program die of a bus error, a foreign file makes it run what it was never meant to.
// Empty when the file looks like a whole shared library for this processor.
QString LibraryFileProblem(QFile &file)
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

} // namespace

TrDLLloader::TrDLLloader(QObject *parent)
    : QObject(parent)
{ }

TrDLLloader::~TrDLLloader()
{
    if (m_loaded) {
        try {
            Unload();
        } catch (...) {
            m_library.unload();
        }
    }
}

QString TrDLLloader::LibraryFile() const
{
    if (m_libraryName.isEmpty())
        return QString();
    if (m_libraryName.contains(u'/'))
        return QFileInfo::exists(m_libraryName) ? m_libraryName : QString();
    QStringList dirs = ProgramFiles::PluginDirs();
    dirs += qEnvironmentVariable("LD_LIBRARY_PATH").split(u':', Qt::SkipEmptyParts);
    dirs << QStringLiteral("/usr/local/lib") << QStringLiteral("/usr/lib/x86_64-linux-gnu")
         << QStringLiteral("/usr/lib") << QStringLiteral("/lib/x86_64-linux-gnu")
         << QStringLiteral("/lib");
    for (const QString &dir : std::as_const(dirs))
        for (const QString &name : CandidateNames(m_libraryName)) {
            const QString path = QDir(dir).filePath(name);
            if (QFileInfo(path).isFile())
                return path;
        }
    return QString();
}

QStringList TrDLLloader::ReadVersionInfo(const QString &fileName)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxVersionFileSize)
        return {};
    const QByteArray data = file.readAll();
    const QByteArray section = ElfSection(data, KV_VERSION_SECTION);
    if (!section.isEmpty())
        return ParseEntries(section);
    if (data.startsWith("\x7F"
                        "ELF"))
        return {};
    return ParseEntries(data);
}

QString TrDLLloader::VersionValue(const QString &name) const
{
    for (const QString &line : m_versionInfo) {
        const qsizetype eq = line.indexOf(u'=');
        if (line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

bool TrDLLloader::ParseVersion(const QString &text, quint32 &high, quint32 &low, QString *normal)
{
    high = low = 0;
    const QString t = text.trimmed();
    if (normal)
        normal->clear();
    if (t.isEmpty())
        return true;
    const QStringList parts = t.split(u'.');
    if (parts.size() > 4)
        return false;
    quint32 n[4] = { 0, 0, 0, 0 };
    QStringList plain;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &p = parts.at(i);
        if (p.isEmpty())
            return false;
        for (const QChar c : p)
            if (c < u'0' || c > u'9')
                return false;
        bool ok = false;
        const uint v = p.toUInt(&ok);
        if (!ok || v > 0xFFFF) // each part is a 16-bit half of the version numbers
            return false;
        n[i] = v;
        plain.append(QString::number(v));
    }
    high = (n[0] << 16) | n[1];
    low = (n[2] << 16) | n[3];
    if (normal)
        *normal = plain.join(u'.');
    return true;
}

QString TrDLLloader::NormalizeVersion(const QString &text)
{
    quint32 high = 0, low = 0;
    QString normal;
    if (!ParseVersion(text, high, low, &normal))
        throw EDLLLoadError(kFormatError);
    return normal;
}

void TrDLLloader::SetRequiredVersion(const QString &version)
{
    m_requiredVersion = NormalizeVersion(version);
}

void TrDLLloader::SetLibraryName(const QString &name)
{
    if (m_reading) {
        m_libraryName = name;
        return;
    }
    if (name == m_libraryName)
        return;
    m_versionInfo.clear();
    if (m_loaded)
        throw EDLLLoadError(QStringLiteral("Невозможно изменить имя\nдля загруженной библиотеки."));
    m_libraryName = name;
    if (!name.isEmpty())
        m_versionInfo = ReadVersionInfo(LibraryFile());
}

void TrDLLloader::SetActive(bool active)
{
    if (m_reading) {
        m_active = active;
        return;
    }
    if (active == m_active)
        return;
    m_active = active;
    if (m_loaded)
        Unload();
    if (m_active) {
        try {
            Load();
        } catch (...) {
            m_active = false;
            throw;
        }
    }
}

void TrDLLloader::EndRead()
{
    m_reading = false;
    if (!m_libraryName.isEmpty()) {
        m_versionInfo = ReadVersionInfo(LibraryFile());
        QString product = VersionValue(QStringLiteral("ProductVersion"));
        if (!ParseVersion(product, m_versionHigh, m_versionLow))
            m_versionHigh = m_versionLow = 0;
    }
    if (m_active) {
        try {
            Load();
        } catch (...) {
            m_active = false;
            throw;
        }
    }
}

void TrDLLloader::ResetVersion()
{
    m_versionHigh = m_versionLow = 0;
}

void TrDLLloader::Load()
{
    if (m_libraryName.isEmpty())
        return;
    quint32 high = 0, low = 0;
    if (!ParseVersion(VersionValue(QStringLiteral("FileVersion")), high, low))
        high = low = 0;
    quint32 reqHigh = 0, reqLow = 0;
    ParseVersion(m_requiredVersion, reqHigh, reqLow);
    if (high < reqHigh || (high == reqHigh && low < reqLow)) {
        ResetVersion();
        throw EDLLLoadError(QStringLiteral("Версия библиотеки не поддерживается."));
    }
    const QString file = LibraryFile();
    // Messages name the file that was (or would have been) loaded, never a Windows name.
    // ("eximp.dll" is looked for as "libeximp.so", the first name after the given one).
    const bool windowsName = m_libraryName.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive);
    const QString shown
        = !file.isEmpty() ? file : CandidateNames(m_libraryName).value(windowsName ? 1 : 0);
    const QString failed = QStringLiteral("Ошибка загрузки библиотеки.\n%1.").arg(shown);
    if (!file.isEmpty()) {
        QFile f(file);
        QString problem;
        if (!f.open(QIODevice::ReadOnly))
            problem = QStringLiteral("Файл не читается: %1.").arg(f.errorString());
        else
            problem = LibraryFileProblem(f);
        if (!problem.isEmpty()) {
            ResetVersion();
            throw EDLLLoadError(failed + u'\n' + problem);
        }
    }
    m_library.setFileName(file.isEmpty() ? m_libraryName : file);
    if (!m_library.load()) {
        ResetVersion();
        if (file.isEmpty())
            throw EDLLLoadError(failed);
        throw EDLLLoadError(failed + u'\n' + m_library.errorString());
    }
    for (const QString &proc : std::as_const(m_requiredProcs)) {
        if (!m_library.resolve(proc.toUtf8().constData())) {
            m_library.unload();
            ResetVersion();
            throw EDLLLoadError(QStringLiteral("В библиотеке не определены необходимые функции."));
        }
    }
    m_loaded = true;
    m_versionHigh = high;
    m_versionLow = low;
    try {
        Call([this] { DoAfterLoad(); });
    } catch (...) {
        // The library did not start: it goes again, without the before-free notice.
        ResetVersion();
        m_library.unload();
        m_loaded = false;
        throw;
    }
}

void TrDLLloader::Unload()
{
    if (!m_loaded)
        return;
    // The library is released even when the before-free handler fails.
    struct Release
    {
        TrDLLloader *self;
        ~Release()
        {
            self->ResetVersion();
            self->m_library.unload();
            self->m_loaded = false;
        }
    } release { this };
    Call([this] { DoBeforeFree(); });
}

void TrDLLloader::Call(const std::function<void()> &call) const
{
    // The texts are copied out while the library is still loaded.
    const QString title = QStringLiteral("Ошибка в библиотеке %1:").arg(m_libraryName);
    try {
        call();
    } catch (const EAnyError &e) {
        // A copy made here: the library may have thrown its own copy of the class.
        throw EAnyError(e.Title(), e.Message(), e.Description());
    } catch (const std::exception &e) {
        const QString message = ExceptionMessage(e);
        throw EAnyError(title, message,
            QStringLiteral("Исключение %1 в библиотеке %2: %3")
                .arg(ExceptionClassName(e), m_libraryName, message));
    } catch (...) {
        throw EAnyError(title, QStringLiteral("Неизвестная ошибка."),
            QStringLiteral("Исключение неизвестного типа в библиотеке %1").arg(m_libraryName));
    }
}

QFunctionPointer TrDLLloader::GetProc(const QString &name)
{
    if (!m_loaded)
        return nullptr;
    return m_library.resolve(name.toUtf8().constData());
}

void TrDLLloader::DoAfterLoad()
{
    if (AfterLoadLibrary)
        AfterLoadLibrary(this);
}

void TrDLLloader::DoBeforeFree()
{
    if (BeforeFreeLibrary)
        BeforeFreeLibrary(this);
}

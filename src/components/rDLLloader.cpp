/*
 * Finds a plug-in library, checks its version, loads it and runs the handlers that start and stop
 * it. The version strings are read from the file's bytes, so an unsuitable library can be refused
 * before any of its code runs. SetLibraryName and SetActive do their work at once, except while
 * m_reading is set: then they only store the value and EndRead catches up. m_active is the state
 * asked for and m_loaded the real one; they differ, for instance, when the library name is empty.
 * Handlers run through Call, which turns whatever they throw into an EAnyError.
 */
#include "components/rDLLloader.h"

#include "components/Errors.h"
#include "components/ErrorHandler.h"
#include "components/LibraryVersion.h"
#include "components/ProgramFiles.h"
#include "components/ElfCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <limits>


namespace {

const QString kFormatError = QStringLiteral("Ошибка формата версии библиотеки.");
// The version strings are read from the whole file: the plug-in is a few megabytes, and a file
// far larger is not one (its version is then unknown, and a required version refuses it).
constexpr qint64 kMaxVersionFileSize = 256ll * 1024 * 1024;

// Reads the NUL-terminated strings after the marker and keeps those containing '='. "A=1", "B=2"
// and then an empty string give two entries: the empty string ends the list, and so does text
// without a closing NUL.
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

// The order is the order of preference: "Foo.dll" gives "Foo.dll", "libfoo.so", "libFoo.so",
// "Foo.so", and "foo" gives "foo", "libfoo.so", "foo.so". Load picks its message name by position,
// so the second place matters for a ".dll" name.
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

} // namespace

TrDLLloader::TrDLLloader(QObject *parent)
    : QObject(parent)
{ }

TrDLLloader::~TrDLLloader()
{
    if (m_loaded) {
        // Unload passes on a failure of the before-free handler, and an exception leaving a
        // destructor would terminate the program.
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
    // A name with a slash is taken as a path and not searched for.
    if (m_libraryName.contains(u'/'))
        return QFileInfo::exists(m_libraryName) ? m_libraryName : QString();
    QStringList dirs = ProgramFiles::PluginDirs();
    dirs += qEnvironmentVariable("LD_LIBRARY_PATH").split(u':', Qt::SkipEmptyParts);
    dirs << QStringLiteral("/usr/local/lib") << QStringLiteral("/usr/lib/x86_64-linux-gnu")
         << QStringLiteral("/usr/lib") << QStringLiteral("/lib/x86_64-linux-gnu")
         << QStringLiteral("/lib");
    // The folder outranks the form of the name: all candidates are tried in one folder before the
    // next folder is looked at.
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
    const QByteArray section = ElfSectionData(data, KV_VERSION_SECTION);
    if (!section.isEmpty())
        return ParseEntries(section);
    // An ELF file without usable section data reports no version, so that a chance occurrence of
    // the marker elsewhere in it is not taken for one. Other files are scanned as a whole. The
    // literal is split because E is a hexadecimal digit and would otherwise join the \x7F escape.
    if (data.startsWith("\x7F"
                        "ELF"))
        return {};
    return ParseEntries(data);
}

// The first entry of that name wins, and only the first '=' separates: "A=b=c" yields "b=c". A
// missing name yields an empty string, which ParseVersion reads as version zero.
QString TrDLLloader::VersionValue(const QString &name) const
{
    for (const QString &line : m_versionInfo) {
        const qsizetype eq = line.indexOf(u'=');
        if (line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

// Packs up to four parts into two numbers that compare as integers: "1.2.3" becomes high
// 0x00010002 and low 0x00030000. Missing parts count as 0, and the normal form drops leading
// zeros, so "01.2" becomes "1.2". Empty text is valid and means zero. On failure both numbers are
// 0 and the normal form is empty.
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
        // toUInt alone would also accept a sign or surrounding spaces, as in "+5".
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

// Malformed text throws before the assignment and the earlier requirement stays. Load can
// therefore parse m_requiredVersion without looking at the result.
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
    // Set before Unload, so that when switching off, a throwing before-free handler still leaves
    // m_active false, in line with the released library.
    m_active = active;
    if (m_loaded)
        Unload();
    if (m_active) {
        try {
            Load();
        } catch (...) {
            // Without this the comparison at the top would make the next SetActive(true) return
            // without trying again.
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
        // These numbers come from ProductVersion and hold only until a load succeeds; Load then
        // stores those of FileVersion.
        if (!ParseVersion(product, m_versionHigh, m_versionLow))
            m_versionHigh = m_versionLow = 0;
    }
    // Calls Load directly, since m_active is already true and SetActive(true) would return early.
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
    // A missing or malformed FileVersion counts as zero: it passes when nothing is required and
    // fails against any higher requirement.
    if (!ParseVersion(VersionValue(QStringLiteral("FileVersion")), high, low))
        high = low = 0;
    quint32 reqHigh = 0, reqLow = 0;
    ParseVersion(m_requiredVersion, reqHigh, reqLow);
    // The low halves matter only when the high ones are equal. File version 1.9 against a required
    // 1.10 compares 0x00010009 with 0x0001000A and is refused, although as text "1.9" sorts after
    // "1.10".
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
    // When the search found nothing, the bare name is left to QLibrary and the system loader,
    // which have search rules of their own.
    m_library.setFileName(file.isEmpty() ? m_libraryName : file);
    if (!m_library.load()) {
        ResetVersion();
        if (file.isEmpty())
            throw EDLLLoadError(failed);
        throw EDLLLoadError(failed + u'\n' + m_library.errorString());
    }
    // Checked before the start handler runs, so the handler can count on these functions being
    // there.
    for (const QString &proc : std::as_const(m_requiredProcs)) {
        if (!m_library.resolve(proc.toUtf8().constData())) {
            m_library.unload();
            ResetVersion();
            throw EDLLLoadError(QStringLiteral("В библиотеке не определены необходимые функции."));
        }
    }
    // Must precede the handler: GetProc returns null while m_loaded is false, and the handler may
    // need it.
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
    // By the time Release unloads the library, Call has replaced a handler's exception with one
    // created here, so the error that travels on does not depend on code that is gone.
    Call([this] { DoBeforeFree(); });
}

// An EAnyError keeps its own title and texts. Other standard exceptions get a title naming the
// library and a description with their class name, and anything else is reported as an unknown
// error.
void TrDLLloader::Call(const std::function<void()> &call) const
{
    // The texts are copied out while the library is still loaded.
    // Named by the file the program really has ("eximp.dll" is found as "libeximp.so").
    const QString file = LibraryFile().isEmpty() ? m_libraryName : QFileInfo(LibraryFile()).fileName();
    const QString title = QStringLiteral("Ошибка в модуле %1:").arg(file);
    try {
        call();
    } catch (const EAnyError &e) {
        // A copy made here: the library may have thrown its own copy of the class.
        throw EAnyError(e.Title(), e.Message(), e.Description());
    } catch (const std::exception &e) {
        const QString message = ExceptionMessage(e);
        throw EAnyError(title, message,
            QStringLiteral("Исключение %1 в библиотеке %2: %3")
                .arg(ExceptionClassName(e), file, message));
    } catch (...) {
        throw EAnyError(title, QStringLiteral("Неизвестная ошибка."),
            QStringLiteral("Исключение неизвестного типа в библиотеке %1").arg(file));
    }
}

// Null means either that no library is loaded or that it lacks the function. A pointer obtained
// here must not be used after Unload.
QFunctionPointer TrDLLloader::GetProc(const QString &name)
{
    if (!m_loaded)
        return nullptr;
    return m_library.resolve(name.toUtf8().constData());
}

// An exception from the handler makes Load release the library again.
void TrDLLloader::DoAfterLoad()
{
    if (AfterLoadLibrary)
        AfterLoadLibrary(this);
}

// The library is still loaded here, so the handler can call into it one last time.
void TrDLLloader::DoBeforeFree()
{
    if (BeforeFreeLibrary)
        BeforeFreeLibrary(this);
}

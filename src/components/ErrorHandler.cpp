/*
 * Words an exception for the user, logs it if flagged, and shows it in a modal window.
 * HandleException has PrepareTexts fill the shared title, message, description and log flag;
 * WriteLog and ShowErrorForm then read those fields, so the order of the steps matters.
 * PrepareTexts picks a formatter by class name from one process-wide list, or falls back to a
 * general wording. Database engine errors also pass through TranslateMessage, which matches the
 * server's text against the ini file kept by Rules and builds the reply with Expand. PlainText
 * reuses that translation, through a handler of its own, for callers who need one string.
 */
#include "components/ErrorHandler.h"

#include "components/ComponentsLog.h"
#include "components/Errors.h"
#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/OrderedIniFile.h"
#include "components/ProgramFiles.h"
#include "components/UnescapeText.h"
#include "components/db/DBErrors.h"
#include "components/rFormErrorMes.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QWidget>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace {

// Reserved names of the rules file, compared without regard to case. The first is a section, the
// next two are keys within a message section, and the last is a marker inside a value.
const QString kConstants = QStringLiteral("<CONSTANTS>");
const QString kDefault = QStringLiteral("<DEFAULT>");
const QString kLogging = QStringLiteral("<LOGGING>");
const QString kMessageMarker = QStringLiteral("<MESSAGE>");

// Replacements allowed while expanding one rule value, so that constants that keep producing
// new bracketed names cannot run forever.
constexpr int kMaxReplacements = 256;

// Takes off at most one character, so a text ending in several line ends keeps the rest.
QString StripOneLineEnd(QString text)
{
    if (text.endsWith(u'\r') || text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// The static_cast here and in the next formatters rests on PrepareTexts having matched the class
// name first; a formatter must not be called with another kind of exception.
void FormatAnyError(const std::exception &error, TErrorHandler &h)
{
    const auto &e = static_cast<const EAnyError &>(error);
    h.SetTitleMessage(UnescapeText(e.Title()));
    h.SetMessage(UnescapeText(e.Message()));
    const QString description = UnescapeText(e.Description());
    h.SetDescription(
        description.isEmpty() ? QStringList() : description.split(QStringLiteral("\r\n")));
    // Only an error that brings a description is worth a log entry.
    h.SetSaveLog(!description.isEmpty());
}

void FormatWin32Error(const std::exception &error, TErrorHandler &h)
{
    const auto &e = static_cast<const EWin32Error &>(error);
    h.SetTitleMessage(QStringLiteral("Системная ошибка:"));
    h.SetMessage(e.Message());
    h.SetDescription({ QStringLiteral("Ошибка %1: %2").arg(e.ErrorCode()).arg(e.ErrorText()) });
    h.SetSaveLog(true);
}

// Every non-empty link of the error chain becomes a description line, while the main message comes
// from a single link: the first one with a server error number, or else the last link.
void FormatDBEngineError(const std::exception &error, TErrorHandler &h)
{
    const auto &e = static_cast<const EDBEngineError &>(error);
    h.SetTitleMessage(QStringLiteral("Ошибка при работе с базой данных:"));
    const QList<TDBError> &chain = e.Errors();
    QString lastMessage;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        const TDBError &item = chain.at(i);
        const QString text = StripOneLineEnd(item.Message);
        if (text.isEmpty())
            continue;
        lastMessage = text;
        // The empty-message test makes the first suitable link win. With links numbered 0, 5 and
        // 7, the link numbered 5 gives the message and the one numbered 7 only adds a description
        // line.
        if (h.Message().isEmpty() && !h.IniFile().isEmpty()
            && (i == chain.size() - 1 || item.NativeError != 0)) {
            const QString translated = h.TranslateMessage(text);
            h.SetMessage(translated.isEmpty() ? text : translated);
        }
        // The server's text is the last argument substituted, so a percent sequence inside it is
        // not taken for a placeholder.
        if (item.NativeError != 0)
            h.AddDescription(
                QStringLiteral("Ошибка сервера %1: %2").arg(item.NativeError).arg(text));
        else
            h.AddDescription(QStringLiteral("Ошибка BDE %1 (категория: %2, код: %3): %4")
                                 .arg(item.ErrorCode)
                                 .arg(item.Category)
                                 .arg(item.SubCode)
                                 .arg(text));
    }
    // Reached with no rules file set, or when no suitable link had a text. Such an error is logged
    // regardless of any rule.
    if (h.Message().isEmpty()) {
        // The chain may be empty when the layer raised the error with a message only.
        h.SetMessage(lastMessage.isEmpty() ? e.Message() : lastMessage);
        h.SetSaveLog(true);
    }
}

void FormatDatabaseError(const std::exception &error, TErrorHandler &h)
{
    h.SetTitleMessage(QStringLiteral("Ошибка при работе с данными:"));
    h.SetMessage(ExceptionMessage(error));
}

// A function-local static is built on first use, so a formatter can be registered from another
// unit's static initialisation without depending on the order of units.
QList<TrEH> &Registry()
{
    static QList<TrEH> registry = {
        { QStringLiteral("EAnyError"), FormatAnyError },
        { QStringLiteral("EWin32Error"), FormatWin32Error },
        { QStringLiteral("EDBEngineError"), FormatDBEngineError },
        { QStringLiteral("EDatabaseError"), FormatDatabaseError },
    };
    return registry;
}

// The handler whose lambda is the current exception sink; not owned.
TErrorHandler *g_installed = nullptr;

} // namespace

// PrepareTexts stops at the first matching name, so an entry appended under a name already in the
// list is not reached.
void RegisterErrorFormatter(const QString &className, TrEHFormatter formatter)
{
    Registry().append(TrEH { className, std::move(formatter) });
}

const QList<TrEH> &ErrorFormatters()
{
    return Registry();
}

QString ExceptionClassName(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->ClassName();
    const char *mangled = typeid(error).name();
    int status = 0;
    // The demangled name is a malloc buffer that the caller must release with free, which also
    // accepts the null returned on failure. For example, "St13runtime_error" becomes
    // "std::runtime_error"; if demangling fails the raw name is used.
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    return name;
}

QString ExceptionMessage(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->Message();
    return QString::fromLocal8Bit(error.what());
}

TErrorHandler::TErrorHandler(QObject *parent)
    : QObject(parent)
{ }

TErrorHandler::~TErrorHandler()
{
    // The sink holds a bare pointer to this object, so it must be cleared before the object goes.
    // If another handler was installed later, the sink is that one's and stays.
    if (g_installed == this) {
        g_installed = nullptr;
        SetExceptionSink({});
    }
}

void TErrorHandler::Install()
{
    g_installed = this;
    SetExceptionSink(
        [this](QObject *sender, std::exception_ptr error) { HandleException(sender, error); });
}

// Turns the configured name into a path; a name with a slash is taken as given. The result is
// worked out when the name or location is set, not for each error.
QString TErrorHandler::ResolveIni(const QString &name) const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const bool hasDir = trimmed.contains(u'/');
    if (hasDir)
        return trimmed;
    if (m_iniLocation == flProgram)
        return ProgramFiles::DataFile(trimmed);
    // A bare name: the configuration directories (the user's, then the system's), then the
    // program's own rules (beside it in a build folder, in its data folder when installed).
    const QString found = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, trimmed);
    if (!found.isEmpty())
        return found;
    const QString beside = ProgramFiles::DataFile(trimmed);
    if (QFileInfo::exists(beside))
        return beside;
    // Nothing was found, yet a path is still returned: IniFile() is then not empty, and Rules will
    // pick the file up if it is later created there.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(trimmed);
}

void TErrorHandler::SetIniFile(const QString &fileName)
{
    m_iniName = fileName;
    m_iniResolved = ResolveIni(fileName);
}

void TErrorHandler::SetIniLocation(TrFileLocation location)
{
    if (location == m_iniLocation)
        return;
    m_iniLocation = location;
    // The name as first given is resolved again, so the name and the location may be set in either
    // order.
    if (!m_iniName.trimmed().isEmpty())
        m_iniResolved = ResolveIni(m_iniName);
}

QString TErrorHandler::ResolvedLogFile() const
{
    const QString name = m_logFile.trimmed();
    if (name.isEmpty())
        return QString();
    if (name.contains(u'/'))
        return m_logFile;
    switch (m_logLocation) {
    case flProgram:
        return QDir(QCoreApplication::applicationDirPath()).filePath(m_logFile);
    case flUserData:
        return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
            .filePath(m_logFile);
    case flDefault:
        break;
    }
    // A bare name with the default location stays relative, so it is opened in the process's
    // current directory.
    return m_logFile;
}

void TErrorHandler::PrepareTexts(const std::exception &error)
{
    // Leftovers of the previous error must go first: the engine formatter fills the message only
    // while it is empty, and some formatters do not set every field.
    m_titleMessage.clear();
    m_message.clear();
    m_description.clear();
    m_saveLog = false;
    m_constants.clear();
    m_rulesProblem.clear();
    // The rules problem is cleared before this call because Rules may set it again, even for an
    // error whose formatter needs no rules.
    if (!m_iniResolved.isEmpty())
        m_constants = Rules().ReadSection(kConstants);

    const QString className = ExceptionClassName(error);
    for (const TrEH &record : Registry()) {
        // The match is on the name, not on inheritance: a derived class that reports its own name
        // gets the general wording below unless it is registered too.
        if (record.ClassName.compare(className, Qt::CaseInsensitive) == 0) {
            record.Formatter(error, *this);
            NoteRulesProblem();
            return;
        }
    }
    const QString message = ExceptionMessage(error);
    m_titleMessage = QStringLiteral("Ошибка в программе:");
    m_message = UnescapeText(QStringLiteral(
        "%1\\r\\rЕсли это сообщение будет появляться еще,\\rобратитесь к программисту.")
                                 .arg(message));
    // The two-argument form fills both places in one pass, so a percent sequence in the message is
    // left alone.
    m_description = { QStringLiteral("Ошибка %1: %2").arg(className, message) };
    m_saveLog = true;
    NoteRulesProblem();
}

// Runs after the formatter, since SetDescription replaces the whole list and would drop a line
// added earlier. It also forces a log entry, so that the unused rules file leaves a trace.
void TErrorHandler::NoteRulesProblem()
{
    if (m_rulesProblem.isEmpty())
        return;
    m_description.append(m_rulesProblem);
    m_saveLog = true;
}

// The reference stays good until a later call reloads the file and replaces the shared object, so
// callers must not hold it across another call of Rules.
const TOrderedIniFile &TErrorHandler::Rules()
{
    static const TOrderedIniFile none;
    if (m_iniResolved.isEmpty())
        return none;
    const QFileInfo info(m_iniResolved);
    const bool exists = info.exists();
    const QDateTime modified = exists ? info.lastModified() : QDateTime();
    // A missing file is remembered as size -1 with a null time, so its absence is cached as well
    // and its appearance is noticed.
    const qint64 size = exists ? info.size() : -1;
    // A file changed within a second of being read may change again without its time moving
    // on (the time has a coarse grain): such a read is not trusted for later errors.
    const bool settled = !exists || modified.addSecs(1) < m_rulesReadAt;
    // Example: a file changed at 12:00:00.5 and read at 12:00:01.0 is not settled, as 12:00:01.5
    // is later than the read, so the next call reads it again. Read at 12:00:02.0, it is kept
    // until its size or time changes.
    const bool same = m_rules && m_rulesFile == m_iniResolved && m_rulesTime == modified
        && m_rulesSize == size && settled;
    if (!same) {
        m_rulesFile = m_iniResolved;
        m_rulesTime = modified;
        m_rulesSize = size;
        // Taken before the file is parsed, so the time spent reading cannot make a recent change
        // look settled.
        m_rulesReadAt = QDateTime::currentDateTime();
        m_rules = size > MaxRulesFileSize ? std::make_shared<const TOrderedIniFile>()
                                          : std::make_shared<const TOrderedIniFile>(m_iniResolved);
    }
    // Outside the reload branch on purpose: the problem text is cleared for each error, while the
    // oversized file is cached as an empty rule set and not reloaded. A file of exactly the limit
    // is still read.
    if (size > MaxRulesFileSize)
        m_rulesProblem
            = QStringLiteral("Правила сообщений об ошибках не применены: файл %1 больше %2 МБ.")
                  .arg(QDir::toNativeSeparators(m_iniResolved))
                  .arg(MaxRulesFileSize / (1024 * 1024));
    return *m_rules;
}

QString TErrorHandler::PlainText(const std::exception &error)
{
    const auto *own = dynamic_cast<const Exception *>(&error);
    const auto *engine = dynamic_cast<const EDBEngineError *>(&error);
    if (!engine)
        return own ? own->Message() : QString::fromUtf8(error.what());
    // One handler is kept for all calls so that the parsed rules are reused; it is not installed
    // as the sink.
    static TErrorHandler rules;
    static bool ready = false;
    if (!ready) {
        rules.SetIniLocation(flProgram);
        rules.SetIniFile(QStringLiteral("VeskErr.ini"));
        ready = true;
    }
    QStringList detail;
    QString plain;
    for (const TDBError &item : engine->Errors()) {
        const QString text = StripOneLineEnd(item.Message).trimmed();
        if (text.isEmpty())
            continue;
        detail << text;
        // The first link with a translation gives the plain text; the later ones only add to the
        // detail.
        if (plain.isEmpty())
            plain = rules.TranslateMessage(text);
    }
    // The raising code's own message (it may name the file and line) is the detail as it is.
    const QString raw = engine->Message().trimmed().isEmpty() ? detail.join(QStringLiteral("; ")) : engine->Message();
    if (plain.isEmpty())
        return raw;
    // Rule texts may hold line breaks for the message window; here they are folded into single
    // spaces to give one line.
    plain = UnescapeText(plain).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
    return QStringLiteral("%1 (сервер: %2)").arg(plain, QString(raw).replace(QLatin1Char('\n'), QStringLiteral("; ")));
}

// Sections whose name begins the message are tried in file order, without stopping at the first. A
// word match in a later section replaces an earlier result, while a section's default is used only
// if there is no result yet.
QString TErrorHandler::TranslateMessage(const QString &message)
{
    if (m_iniResolved.isEmpty())
        return QString();
    const TOrderedIniFile &ini = Rules();
    QString result;
    for (const QString &section : ini.ReadSections()) {
        if (section.compare(kConstants, Qt::CaseInsensitive) == 0)
            continue;
        const QString head = UnescapeText(section);
        if (!message.startsWith(head, Qt::CaseInsensitive))
            continue;
        bool keyMatched = false;
        for (const QString &key : ini.ReadSection(section)) {
            if (key.compare(kDefault, Qt::CaseInsensitive) == 0
                || key.compare(kLogging, Qt::CaseInsensitive) == 0)
                continue;
            bool found = false;
            // A key lists alternatives parted by semicolons, and one hit is enough: the key
            // "PK_;UQ_" fits a message containing "uq_name". Empty words are skipped, because
            // every text contains the empty string.
            for (const QString &word : key.split(u';')) {
                const QString w = UnescapeText(word.trimmed());
                if (!w.isEmpty() && message.contains(w, Qt::CaseInsensitive)) {
                    found = true;
                    break;
                }
            }
            if (!found)
                continue;
            int replacements = 0;
            const QString value
                = Expand(ini.ReadString(section, key, message), message, ini, 0, replacements);
            // A rule that gives no text leaves the word to the section's default.
            if (!value.isEmpty()) {
                result = value;
                // The current flag is passed as the default, so a section without the logging key
                // leaves it unchanged.
                m_saveLog = ini.ReadBool(section, kLogging, m_saveLog);
                keyMatched = true;
            }
            // The first key that matches ends the search of this section, even if its value
            // expanded to nothing.
            break;
        }
        if (!keyMatched && result.isEmpty()) {
            int replacements = 0;
            // Without a default key the message itself is expanded, so a section that matches by
            // its name alone still gives a text.
            result
                = Expand(ini.ReadString(section, kDefault, message), message, ini, 0, replacements);
            m_saveLog = ini.ReadBool(section, kLogging, m_saveLog);
        }
    }
    return result;
}

// Works in two stages: the message marker cuts a piece out of the server's message, then bracketed
// constant names are replaced recursively. The depth is counted per branch, but the replacement
// count is shared by reference across the whole expansion, which bounds its total work.
QString TErrorHandler::Expand(const QString &value, const QString &message,
    const TOrderedIniFile &ini, int depth, int &replacements) const
{
    QString v = UnescapeText(value);
    const qsizetype marker = v.indexOf(kMessageMarker, 0, Qt::CaseInsensitive);
    // The text around the marker only delimits the piece and is not output. With the value "key
    // '<MESSAGE>'" and the message "Duplicate key 'X5' in T", the piece starts at 15, ends at 17
    // and gives "X5". If either delimiter is not found, the whole message is used.
    if (marker >= 0) {
        const QString before = v.left(marker);
        const QString after = v.mid(marker + kMessageMarker.size());
        qsizetype start = 0;
        bool whole = false;
        if (!before.isEmpty()) {
            const qsizetype at = message.indexOf(before);
            if (at < 0)
                whole = true;
            else
                start = at + before.size();
        }
        qsizetype end = message.size();
        if (!whole && !after.isEmpty()) {
            const qsizetype at = message.indexOf(after, start);
            if (at < 0)
                whole = true;
            else
                end = at;
        }
        v = whole ? message : message.mid(start, end - start);
    }

    qsizetype pos = 0;
    while (true) {
        const qsizetype lt = v.indexOf(u'<', pos);
        if (lt < 0)
            break;
        const qsizetype gt = v.indexOf(u'>', lt + 1);
        if (gt < 0)
            break;
        const QString name = v.mid(lt + 1, gt - lt - 1);
        // An unknown name is left as it stands and the scan moves on by one character, not past
        // the closing bracket. In "a<b<C>" the name "b<C" is unknown, but the constant C inside it
        // is still found.
        if (!ini.ValueExists(kConstants, name)) {
            pos = lt + 1;
            continue;
        }
        QString replacement;
        if (depth >= MaxConstantDepth || replacements >= kMaxReplacements) {
            // Dropping the brackets keeps the same name from being found again, so the loop moves
            // on.
            replacement = name;
        } else {
            ++replacements;
            replacement = Expand(
                ini.ReadString(kConstants, name, QLatin1Char('<') + name + QLatin1Char('>')),
                message, ini, depth + 1, replacements);
        }
        v.replace(lt, gt - lt + 1, replacement);
        if (replacements >= kMaxReplacements)
            pos = lt + replacement.size(); // give up rescanning: only what follows is still read
        else
            pos = 0;
    }
    return v;
}

// Uses the texts PrepareTexts left behind, so it must run after it. The description is written if
// there is one, otherwise the message flattened to one line.
void TErrorHandler::WriteLog()
{
    const QString fileName = ResolvedLogFile();
    if (fileName.isEmpty())
        return;
    // The user's data folder exists only once something was written there.
    if (m_logLocation == flUserData && !m_logFile.contains(u'/'))
        QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        throw EInOutError(QStringLiteral("Не удалось открыть журнал ошибок %1: %2")
                              .arg(fileName, file.errorString()));
    QString text = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat)
        + QStringLiteral(" Пользователь: ") + m_userName + QStringLiteral(" Программа: ")
        + QCoreApplication::applicationFilePath() + u'\n';
    if (QWidget *form = QApplication::activeWindow()) {
        text += QStringLiteral("Форма: ") + form->objectName() + QStringLiteral(", ")
            + form->windowTitle() + u'\n';
        if (QWidget *control = form->focusWidget())
            text += QStringLiteral("Элемент: ") + control->objectName() + u'\n';
    }
    if (!m_description.isEmpty()) {
        for (const QString &line : std::as_const(m_description))
            text += line + u'\n';
        text += u'\n';
    } else {
        QString one = m_message;
        // The pair is replaced before the single characters, so that it becomes one space and not
        // two.
        one.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
            .replace(u'\r', u' ')
            .replace(u'\n', u' ');
        text += one + u'\n';
    }
    const QByteArray bytes = text.toUtf8();
    // Written data may still sit in the buffer, so a full disk may show only at the flush. The
    // reason is read before close, which resets the error string.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        throw EInOutError(
            QStringLiteral("Не удалось записать журнал ошибок %1: %2").arg(fileName, reason));
    }
    file.close();
}

// Without a click handler the button stays hidden and the visibility callback is not asked.
// Otherwise the callback gets the computed value by reference and has the last word.
bool TErrorHandler::ExtButtonShown()
{
    bool visible = false;
    if (OnExtButtonClick) {
        switch (m_extBtnVisible) {
        case ebNone:
            visible = false;
            break;
        case ebAlways:
            visible = true;
            break;
        case ebAsSaveLog:
            visible = m_saveLog;
            break;
        case ebDescNotEmpty:
            visible = !m_description.join(QString()).trimmed().isEmpty();
            break;
        }
        if (OnExtButtonSetVisible)
            OnExtButtonSetVisible(this, visible);
    }
    return visible;
}

// Reads the current texts and the log flag, so PrepareTexts has to come first.
void TErrorHandler::ShowErrorForm()
{
    TMessageService::Beep();
    TrFormErrorMes form(QApplication::activeWindow());
    form.SetStyle(m_style, m_picture);
    form.setWindowTitle(m_caption);
    form.SetTexts(m_titleMessage, m_message, m_description);
    form.SetExtButton(m_extBtnCaption, ExtButtonShown(), [this] {
        if (OnExtButtonClick)
            OnExtButtonClick(this);
    });
    TMessageService::ExecDialog(form);
}

void TErrorHandler::HandleException(QObject *sender, const std::exception &error)
{
    Q_UNUSED(sender);
    // A silent refusal (a before-handler called Abort()) has already said all it means to.
    if (dynamic_cast<const EAbort *>(&error))
        return;
    // The log is written before the window opens, so the entry does not wait for the user, and a
    // log failure can still be added to the description shown.
    try {
        m_caption = TMessageService::ApplicationTitle();
        PrepareTexts(error);
        if (m_saveLog) {
            try {
                WriteLog();
            } catch (const EInOutError &logError) {
                // The error itself still has to reach the user; the log failure is told with it.
                qCWarning(lcComponents).noquote() << logError.Message();
                m_description.append(logError.Message());
            }
        }
        qCWarning(lcComponents).noquote() << ExceptionClassName(error) << m_message;
        if (m_showForm)
            ShowErrorForm();
    } catch (const std::exception &inner) {
        // A failure of the handling itself is only logged; passing it back to this method could
        // repeat without end.
        qCCritical(lcComponents).noquote() << "error handler failed:" << inner.what();
    }
}

// Rethrowing is the way to get a typed exception back from the pointer. A null pointer does
// nothing, and a thrown value that is not a std::exception is reported as an unknown error.
void TErrorHandler::HandleException(QObject *sender, std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        HandleException(sender, e);
    } catch (...) {
        HandleException(sender, Exception(QStringLiteral("Неизвестная ошибка")));
    }
}

#pragma once

// TErrorHandler turns an exception into the suite's message window (TrFormErrorMes) and, when
// the error deserves it, an entry of the error log. It words each exception through the
// formatter registry, keyed by the exception's exact class name, and rewrites database server
// messages into plain texts through a rules file (an ini file, see TranslateMessage).
// Runs on the user-interface thread only.

#include <QDateTime>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

class Exception;
class TOrderedIniFile;

// Where a file name without a directory lies: used as it is, in the program's directory, or in
// the user's data folder of the program (XDG data home; the program's folder is not writable
// for users on an installed system).
enum TrFileLocation { flDefault, flProgram, flUserData };
enum TrEHStyle { ehCustom, ehInformation, ehWarning, ehQuestion, ehError };
enum TrEHExtBtn { ebNone, ebAlways, ebAsSaveLog, ebDescNotEmpty };

class TErrorHandler;

// Words one class of exceptions: sets TitleMessage, Message, Description and SaveLog.
using TrEHFormatter = std::function<void(const std::exception &error, TErrorHandler &handler)>;

struct TrEH
{
    QString ClassName;
    TrEHFormatter Formatter;
};

// Appends a formatter to the process-wide registry. The built-in formatters ("EAnyError",
// "EWin32Error", "EDBEngineError", "EDatabaseError", in this order) are registered first.
void RegisterErrorFormatter(const QString &className, TrEHFormatter formatter);
const QList<TrEH> &ErrorFormatters();

// The exact class name of an exception: ClassName() for the program's own, the demangled C++
// type name for any other.
QString ExceptionClassName(const std::exception &error);
QString ExceptionMessage(const std::exception &error);

class TErrorHandler : public QObject
{
    Q_OBJECT
public:
    explicit TErrorHandler(QObject *parent = nullptr);
    ~TErrorHandler() override;

    // Makes this handler the sink of every guard (Guard.h); a destroyed handler uninstalls itself.
    void Install();

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption) { m_caption = caption; }

    // Reading gives the resolved file name, or empty when no rules file is set.
    QString IniFile() const { return m_iniResolved; }
    void SetIniFile(const QString &fileName);
    TrFileLocation IniLocation() const { return m_iniLocation; }
    void SetIniLocation(TrFileLocation location);

    QString LogFile() const { return m_logFile; }
    void SetLogFile(const QString &fileName) { m_logFile = fileName; }
    TrFileLocation LogLocation() const { return m_logLocation; }
    void SetLogLocation(TrFileLocation location) { m_logLocation = location; }
    // The file the log is written to (empty when no log).
    QString ResolvedLogFile() const;

    QString UserName() const { return m_userName; }
    void SetUserName(const QString &userName) { m_userName = userName; }

    QString TitleMessage() const { return m_titleMessage; }
    void SetTitleMessage(const QString &text) { m_titleMessage = text; }
    QString Message() const { return m_message; }
    void SetMessage(const QString &text) { m_message = text; }
    QStringList Description() const { return m_description; }
    void SetDescription(const QStringList &lines) { m_description = lines; }
    void AddDescription(const QString &line) { m_description.append(line); }
    bool SaveLog() const { return m_saveLog; }
    void SetSaveLog(bool save) { m_saveLog = save; }
    bool ShowForm() const { return m_showForm; }
    void SetShowForm(bool show) { m_showForm = show; }
    TrEHStyle Style() const { return m_style; }
    void SetStyle(TrEHStyle style) { m_style = style; }
    QPixmap Picture() const { return m_picture; }
    void SetPicture(const QPixmap &picture) { m_picture = picture; }
    QString ExtBtnCaption() const { return m_extBtnCaption; }
    void SetExtBtnCaption(const QString &caption) { m_extBtnCaption = caption; }
    TrEHExtBtn ExtBtnVisible() const { return m_extBtnVisible; }
    void SetExtBtnVisible(TrEHExtBtn visible) { m_extBtnVisible = visible; }

    std::function<void(TErrorHandler *sender)> OnExtButtonClick;
    std::function<void(TErrorHandler *sender, bool &visible)> OnExtButtonSetVisible;

    // The application's exception event: prepares the texts, logs, shows the window.
    // Returns when the window closes. Never throws.
    void HandleException(QObject *sender, const std::exception &error);
    void HandleException(QObject *sender, std::exception_ptr error);

    // Clears the texts and words the exception (steps of the formatter registry).
    void PrepareTexts(const std::exception &error);
    // Rewrites a server message by the rules file; empty when no rule applies. May set SaveLog.
    // The text of a failure for a user who sees only a line (the console, a list of skipped
    // reports): an engine error put into plain Russian by the program's rules file
    // (VeskErr.ini), with the engine's own text after it as the detail; other failures their
    // message.
    static QString PlainText(const std::exception &error);

    QString TranslateMessage(const QString &message);
    // Appends the current error to the log (nothing when LogFile is blank).
    // Throws EInOutError when the file cannot be written.
    void WriteLog();
    // Shows the message window for the current texts, modally (through TMessageService).
    void ShowErrorForm();
    // Whether the message window would show the extra button for the current texts.
    bool ExtButtonShown();

    // How deep constants of the rules file may refer to further constants. A constant met at
    // this depth is written as its bare name (without the angle brackets).
    static constexpr int MaxConstantDepth = 16;
    // A rules file larger than this is not read; the error is shown with the server's own
    // text and the description says why the rules were not applied.
    static constexpr qint64 MaxRulesFileSize = 8 * 1024 * 1024;

private:
    // The rules file, read once and again only when it changed on disk (size or time).
    const TOrderedIniFile &Rules();
    void NoteRulesProblem();

    QString ResolveIni(const QString &name) const;
    QString Expand(const QString &value, const QString &message, const TOrderedIniFile &ini,
        int depth, int &replacements) const;

    QString m_caption;
    QString m_iniName;
    QString m_iniResolved;
    TrFileLocation m_iniLocation = flDefault;
    QString m_logFile;
    TrFileLocation m_logLocation = flDefault;
    QString m_userName;
    QString m_titleMessage;
    QString m_message;
    QStringList m_description;
    bool m_saveLog = false;
    bool m_showForm = true;
    TrEHStyle m_style = ehError;
    QPixmap m_picture;
    QString m_extBtnCaption;
    TrEHExtBtn m_extBtnVisible = ebNone;
    QStringList m_constants;
    std::shared_ptr<const TOrderedIniFile> m_rules;
    QString m_rulesFile;
    QDateTime m_rulesTime;
    QDateTime m_rulesReadAt;
    qint64 m_rulesSize = -1;
    QString m_rulesProblem;
    bool m_installed = false;
};

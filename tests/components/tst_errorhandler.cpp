// The error handler: wording per exception class, the rules file, the log, the message window,
// the guards that hand exceptions to it, and the shipped rules against real server messages.

#include "components/ErrorHandler.h"
#include "components/Errors.h"
#include "components/Guard.h"
#include "components/GuardedApplication.h"
#include "components/MessageService.h"
#include "components/UnescapeText.h"
#include "components/db/DBErrors.h"
#include "components/rFormErrorMes.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

// A class derived from a registered one but with its own name.
class EMyDatabaseError : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
    // The name reported here, not the C++ base class, decides the wording: kind 4 in wording()
    // derives from EDatabaseError yet expects the program error title and this name in the
    // description.
    QString ClassName() const override { return QStringLiteral("EMyDatabaseError"); }
};

// Builds one entry of an engine error chain. The default code is the one engineChainWithoutRules()
// expects back in its server error line, so changing it means changing that text too.
TDBError ServerError(const QString &message, int code = 335544665)
{
    TDBError e;
    e.Message = message;
    e.ErrorCode = code;
    e.NativeError = code;
    return e;
}

// Replaces the whole file and returns the path, so that the call can be nested inside
// SetIniFile(). The QFile closes on return, so the text is on disk before the caller goes on.
QString WriteFile(const QString &path, const QString &text)
{
    QFile f(path);
    // A helper outside the test class cannot report a test failure for its caller to stop on, so a
    // file that cannot be written ends the whole run.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(text.toUtf8());
    return path;
}

// A file that cannot be opened gives a null string. Split into lines, that is a single empty
// entry, so a log that was never written fails the line count in logLines().
QString ReadFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Lets an exception out of its own event(), with no guard around it, so that only the code
// delivering the event can catch it. notifyIsLastResort() relies on this.
class Thrower : public QObject
{
public:
    bool event(QEvent *e) override
    {
        // Other event types go to QObject, so only a QEvent::User sent on purpose throws.
        if (e->type() == QEvent::User)
            throw EAnyError(QStringLiteral("T"), QStringLiteral("from an event"));
        return QObject::event(e);
    }
};

} // namespace

// Qt Test runs the private slots in the order declared, takes the rows of a test from the slot
// with the same name plus _data, and calls init() and cleanup() around each row. A new test must
// therefore be a private slot, while helpers such as RulesFile() must stay outside that section.
class TestErrorHandler : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unescape_data();
    void unescape();

    void wording_data();
    void wording();
    void engineChainWithoutRules();
    void engineChainWithRules();

    void rules_data();
    void rules();
    void selfReferringConstantEnds();
    void rulesReReadAtEveryError();
    void rulesReadOnceWhileUnchanged();
    void oversizedRulesFileIsNotRead();
    void largeRulesFileTranslates();

    void shippedRules_data();
    void shippedRules();

    void logLines();
    void logLocation_data();
    void logLocation();
    void logFailureStillShowsMessage();

    void windowForms();
    void longMessageIsNeverCut_data();
    void longMessageIsNeverCut();
    void styles();
    void extraButton_data();
    void extraButton();

    void guardHandsToHandler();
    void notifyIsLastResort();

private:
    // Writes to the same rules.ini each time, so a second call replaces the rules under a handler
    // that already has the file name; oversizedRulesFileIsNotRead() uses this.
    QString RulesFile(const QString &text);
    // One directory serves the whole run and is removed with the test object. Files stay in it
    // from test to test, which is why logLines() deletes its log before it starts.
    QTemporaryDir m_dir;
    // Counts dialogs answered by the answerer that init() installs. Message boxes are not counted,
    // nor are dialogs in tests that install an answerer of their own.
    int m_shown = 0;
    QString m_shownMessage;
    QString m_shownTitle;
    bool m_detailsEnabled = false;
};

// Runs before each data row as well as before each plain test, so counts and texts never carry
// over from one row to the next.
void TestErrorHandler::init()
{
    m_shown = 0;
    m_shownMessage.clear();
    m_shownTitle.clear();
    // Takes the place of the user: the dialog's texts are recorded and a result is returned at
    // once, so no test waits for a click.
    TMessageService::SetDialogAnswerer([this](QDialog &dialog) {
        ++m_shown;
        // Another kind of dialog would still raise the count but leave the recorded texts empty,
        // so a check on the text tells the two apart.
        if (auto *form = qobject_cast<TrFormErrorMes *>(&dialog)) {
            m_shownMessage = form->LMessage->text();
            m_shownTitle = form->LError->text();
            m_detailsEnabled = form->BitBtnAll->isEnabled();
        }
        // QDialog::Accepted is 1, the same result that the answerers in windowForms() and
        // extraButton() return as a plain number.
        return int(QDialog::Accepted);
    });
    TMessageService::SetAnswerer([](const TMessageRequest &) { return QMessageBox::Ok; });
}

// The answerers are static and outlive a test. They capture this object and, in windowForms() and
// extraButton(), local variables by reference, so they are dropped before anything else can call
// them.
void TestErrorHandler::cleanup()
{
    TMessageService::SetDialogAnswerer({});
    TMessageService::SetAnswerer({});
}

QString TestErrorHandler::RulesFile(const QString &text)
{
    return WriteFile(m_dir.filePath(QStringLiteral("rules.ini")), text);
}

void TestErrorHandler::unescape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The input is four characters: a, backslash, n, b. The escape becomes two characters, so the
    // result is a, CR, LF, b.
    QTest::newRow("new line is CR LF") << "a\\nb"
                                       << "a\r\nb";
    QTest::newRow("carriage return") << "a\\rb"
                                     << "a\rb";
    QTest::newRow("tab") << "a\\tb"
                         << "a\tb";
    // The two backslashes are taken as a pair and give one; the n after them is then plain text.
    // Replacing escapes one kind at a time could wrongly find a line break here.
    QTest::newRow("backslash") << "a\\\\n"
                               << "a\\n";
    // Code 65 is A and code 1041 is the Cyrillic Б. Digits are taken until the first other
    // character, so 1041 is read whole and x stays as text.
    QTest::newRow("decimal code, all digits") << "\\65\\1041x" << QString::fromUtf8("AБx");
    QTest::newRow("unknown escape stays") << "c:\\x"
                                          << "c:\\x";
    // There is nothing after the backslash to decode, so it must be kept and the scan must not run
    // past the end.
    QTest::newRow("trailing backslash stays") << "end\\"
                                              << "end\\";
    QTest::newRow("no escapes") << "plain"
                                << "plain";
}

void TestErrorHandler::unescape()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(UnescapeText(text), expected);
}

void TestErrorHandler::wording_data()
{
    // The number selects the exception built by the switch in wording(); the rows and the cases
    // must keep the same numbering.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("description");
    QTest::addColumn<bool>("saveLog");

    QTest::newRow("EAnyError decodes its texts and logs with a description")
        << 0 << "Заголовок\t1"
        << "Первая\r\nвторая" << QStringList { "Деталь" } << true;
    // Compared with the row above, only the description is absent, and that alone turns logging
    // off for this class.
    QTest::newRow("EAnyError without description is not logged") << 1 << "Т"
                                                                 << "С" << QStringList {} << false;
    // The system's text for code 2 is asked for at run time, so the row holds whatever language or
    // platform supplies it.
    QTest::newRow("system error")
        << 2 << "Системная ошибка:"
        << "Файл X не найден."
        << QStringList { QStringLiteral("Ошибка 2: %1").arg(EWin32Error::SystemErrorText(2)) }
        << true;
    QTest::newRow("data error") << 3 << "Ошибка при работе с данными:"
                                << "Поле не заполнено" << QStringList {} << false;
    // The advice is joined to the exception's text with lone carriage returns, not CR LF pairs.
    // The bare text goes to the description together with the class name.
    QTest::newRow("derived class with its own name is a program error")
        << 4 << "Ошибка в программе:"
        << "Своя\r\rЕсли это сообщение будет появляться еще,\rобратитесь к программисту."
        << QStringList { "Ошибка EMyDatabaseError: Своя" } << true;
    // An exception from outside the program's own classes has no ClassName(), and the description
    // is still expected to name its C++ type.
    QTest::newRow("foreign exception is a program error")
        << 5 << "Ошибка в программе:"
        << "boom\r\rЕсли это сообщение будет появляться еще,\rобратитесь к программисту."
        << QStringList { "Ошибка std::runtime_error: boom" } << true;
}

void TestErrorHandler::wording()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QStringList, description);
    QFETCH(bool, saveLog);
    TErrorHandler h;
    // The leftovers show that PrepareTexts() replaces earlier state instead of adding to it. Kinds
    // 1 and 3 expect no logging, so they would fail if this flag survived.
    h.SetMessage(QStringLiteral("left over"));
    h.SetSaveLog(true);
    switch (kind) {
    case 0:
        h.PrepareTexts(EAnyError(QStringLiteral("Заголовок\\t1"), QStringLiteral("Первая\\nвторая"),
            QStringLiteral("Деталь")));
        break;
    case 1:
        h.PrepareTexts(EAnyError(QStringLiteral("Т"), QStringLiteral("С")));
        break;
    case 2:
        h.PrepareTexts(EWin32Error(QStringLiteral("Файл X не найден."), 2));
        break;
    case 3:
        h.PrepareTexts(EDatabaseError(QStringLiteral("Поле не заполнено")));
        break;
    case 4:
        h.PrepareTexts(EMyDatabaseError(QStringLiteral("Своя")));
        break;
    case 5:
        h.PrepareTexts(std::runtime_error("boom"));
        break;
    }
    QCOMPARE(h.TitleMessage(), title);
    QCOMPARE(h.Message(), message);
    QCOMPARE(h.Description(), description);
    QCOMPARE(h.SaveLog(), saveLog);
}

void TestErrorHandler::engineChainWithoutRules()
{
    TErrorHandler h;
    // The three numbers agree with each other: 51 * 256 + 3 = 13059. The native code is left
    // alone, and this entry is expected to be described as a BDE error rather than a server one.
    TDBError engine;
    engine.Message = QStringLiteral("Client error\n");
    engine.ErrorCode = 13059;
    engine.Category = 51;
    engine.SubCode = 3;
    // The middle entry is empty and must leave no line in the description: three entries give two
    // lines. The line ends closing the first and last messages must be trimmed as well.
    EDBEngineError error(
        { ServerError(QStringLiteral(
              "violation of PRIMARY or UNIQUE KEY constraint \"PK\" on table \"T\"\r")),
            TDBError {}, engine });
    h.PrepareTexts(error);
    // Engine errors have a title of their own; a plain EDatabaseError gets the shorter title about
    // data checked in wording().
    QCOMPARE(h.TitleMessage(), QStringLiteral("Ошибка при работе с базой данных:"));
    QCOMPARE(h.Message(), QStringLiteral("Client error")); // the last error of the chain
    QCOMPARE(h.Description(),
        (QStringList { QStringLiteral("Ошибка сервера 335544665: violation of PRIMARY or UNIQUE "
                                      "KEY constraint \"PK\" on table \"T\""),
            QStringLiteral("Ошибка BDE 13059 (категория: 51, код: 3): Client error") }));
    // With no rules file named the error is logged. Once a name is set and no rule matches, the
    // same kind of error is not, as engineChainWithRules() checks.
    QVERIFY(h.SaveLog());
}

void TestErrorHandler::engineChainWithRules()
{
    TErrorHandler h;
    // The section name is the beginning of the first server message, so its default replaces the
    // text, and its logging flag of 0 keeps the error out of the log although a description
    // exists.
    h.SetIniFile(
        RulesFile(QStringLiteral("[violation of PRIMARY]\n<DEFAULT>=Дубль\n<LOGGING>=0\n")));
    h.PrepareTexts(EDBEngineError(
        { ServerError(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK\"")),
            ServerError(QStringLiteral("Problematic key value is (\"ID\" = 1)")) }));
    // The same handler is used again below, so the next PrepareTexts() must also get rid of this
    // translated text.
    QCOMPARE(h.Message(), QStringLiteral("Дубль"));
    QVERIFY(!h.SaveLog());

    // No rule applies: the first server error's own text, not logged.
    h.PrepareTexts(EDBEngineError(
        { ServerError(QStringLiteral("deadlock")), ServerError(QStringLiteral("second")) }));
    QCOMPARE(h.Message(), QStringLiteral("deadlock"));
    QVERIFY(!h.SaveLog());

    // A rules file name that does not exist behaves the same.
    h.SetIniFile(m_dir.filePath(QStringLiteral("missing.ini")));
    // What counts is that a name is set, not that the file can be found: the result is the
    // server's text without logging, unlike a handler that was given no name.
    h.PrepareTexts(EDBEngineError({ ServerError(QStringLiteral("deadlock")) }));
    QCOMPARE(h.Message(), QStringLiteral("deadlock"));
    QVERIFY(!h.SaveLog());
}

void TestErrorHandler::rules_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("saveLog");

    // Most rows put this section first, so what differs between them is the lines after it and the
    // message they are tried on.
    const QString head = QStringLiteral("[first words]\n");
    // When no section fits, the result is an empty string and not the message. This lets the
    // caller tell "no rule" from a rule that falls back to the message, as in the row with the
    // default missing.
    QTest::newRow("section must begin the message") << head + "<DEFAULT>=D\n"
                                                    << "other first words"
                                                    << "" << false;
    QTest::newRow("section match ignores case, default") << head + "<DEFAULT>=D\n"
                                                         << "FIRST WORDS and more"
                                                         << "D" << false;
    // A semicolon separates alternatives within one key. Here alpha is absent but beta is found in
    // BETA, so one hit anywhere in the message is enough and case does not count.
    QTest::newRow("second word of a key matches") << head + "alpha;beta=Key value\n<DEFAULT>=D\n"
                                                  << "first words with BETA inside"
                                                  << "Key value" << false;
    // The message holds both with and inside; the order of lines in the file decides, so W1 wins.
    // Reordering keys in a rules file can therefore change what users read.
    QTest::newRow("first matching key wins") << head + "nope=N\nwith=W1\ninside=W2\n"
                                             << "first words with inside"
                                             << "W1" << false;
    QTest::newRow("key without value gives the section's default")
        << head + "with=\n<DEFAULT>=D\n"
        << "first words with"
        << "D" << false;
    // The fallback goes from the key's value to the section's default and then to the message
    // itself, so a matched section does not end in an empty text.
    QTest::newRow("key without value and no default gives the message") << head + "with=\n"
                                                           << "first words with"
                                                           << "first words with" << false;
    QTest::newRow("default missing gives the message") << head + "zzz=Z\n"
                                                       << "first words x"
                                                       << "first words x" << false;
    // The text before the marker says where to start cutting and is not itself shown. Nothing
    // follows the marker, so the cut runs to the end of the message and takes the closing quote
    // along.
    QTest::newRow("message cut after text") << head + "<DEFAULT>=for file \"<MESSAGE>\n"
                                            << "first words for file \"/a/b.fdb\""
                                            << "/a/b.fdb\"" << false;
    // Here the text after the marker ends the cut: the part between the opening quote and the
    // quote followed by end is /a/b.fdb.
    QTest::newRow("message cut between texts") << head + "<DEFAULT>=file \"<MESSAGE>\" end\n"
                                               << "first words file \"/a/b.fdb\" end"
                                               << "/a/b.fdb" << false;
    QTest::newRow("cut text missing gives whole message") << head + "<DEFAULT>=Missing <MESSAGE>\n"
                                                          << "first words x"
                                                          << "first words x" << false;
    // The search for the cut text is exact, while section names and keys ignore case. FILE is not
    // found in the message, so the whole message comes back.
    QTest::newRow("cut respects case") << head + "<DEFAULT>=FILE <MESSAGE>\n"
                                       << "first words file x"
                                       << "first words file x" << false;
    QTest::newRow("value in quotes keeps its blanks") << head + "<DEFAULT>=\"  spaced  \"\n"
                                                      << "first words"
                                                      << "  spaced  " << false;
    // Read as a key, this line would match first and give comment, since its second alternative
    // also occurs in the message. The semicolon has to be tested at the start of the line before
    // keys are split on it.
    QTest::newRow("comment lines are skipped") << head + "; with=comment\nwith=W\n"
                                               << "first words with"
                                               << "W" << false;
    QTest::newRow("line break escape") << head + "<DEFAULT>=\\nText\n"
                                       << "first words"
                                       << "\r\nText" << false;
    // Constant names ignore case: <a> finds A, whose value a<B> is expanded again to ab. Unknown
    // names such as <X> are left with their brackets.
    QTest::newRow("constants expanded fully")
        << "[<CONSTANTS>]\nA=a<B>\nB=b\n" + head + "<DEFAULT>=<X> <a> <Y> <b>\n"
        << "first words"
        << "<X> ab <Y> b" << false;
    // The marker is resolved with the constant's own surroundings, file and the quotes, giving
    // /x.fdb. The words around <FILE> in the default are therefore kept, not used as cut text.
    QTest::newRow("constant holding the message marker")
        << "[<CONSTANTS>]\nFILE=file \"<MESSAGE>\"\n" + head + "<DEFAULT>=Файл <FILE> занят\n"
        << "first words file \"/x.fdb\""
        << "Файл /x.fdb занят" << false;
    QTest::newRow("logging flag of the section") << head + "<DEFAULT>=D\n<LOGGING>=1\n"
                                                 << "first words"
                                                 << "D" << true;
    // Both sections begin the message. The first offers only its default D1; the second has a key
    // that matches, and a matching key beats a default found earlier.
    QTest::newRow("later section's key replaces") << head + "<DEFAULT>=D1\n[first]\nwords=K2\n"
                                                  << "first words"
                                                  << "K2" << false;
    // Two defaults apply, and the first one that is not empty stays. Only a key can displace it.
    QTest::newRow("later default only while empty")
        << head + "<DEFAULT>=D1\n[first]\n<DEFAULT>=D2\n"
        << "first words"
        << "D1" << false;
    // Escapes are decoded in section names too, so the backslash and t in the file stand for the
    // tab in the message.
    QTest::newRow("section name with escapes") << "[first\\twords]\n<DEFAULT>=T\n"
                                               << "first\twords"
                                               << "T" << false;
}

void TestErrorHandler::rules()
{
    QFETCH(QString, ini);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QFETCH(bool, saveLog);
    TErrorHandler h;
    h.SetIniFile(RulesFile(ini));
    // Translating also sets the logging flag as a side effect, so this call has to come before the
    // check of SaveLog().
    QCOMPARE(h.TranslateMessage(message), expected);
    QCOMPARE(h.SaveLog(), saveLog);
}

void TestErrorHandler::selfReferringConstantEnds()
{
    TErrorHandler h;
    // SELF contains itself and A and B contain each other, so full expansion would never finish
    // without a limit on its depth.
    h.SetIniFile(RulesFile(
        QStringLiteral("[<CONSTANTS>]\nSELF=x<SELF>\nA=<B>\nB=<A>\n[m]\n<DEFAULT>=<SELF>|<A>\n")));
    const QString result = h.TranslateMessage(QStringLiteral("m"));
    // Each level adds one x. When the limit is reached the bare name is left without brackets, so
    // nothing remains to be expanded again.
    QVERIFY2(result.startsWith(QStringLiteral("xxxxxxxxxxxxxxxxSELF")), qPrintable(result));
    // Whether A or B is left depends on whether the depth limit is even or odd, so both are
    // accepted.
    QVERIFY2(result.endsWith(QStringLiteral("|A")) || result.endsWith(QStringLiteral("|B")),
        qPrintable(result));
}

void TestErrorHandler::rulesReReadAtEveryError()
{
    TErrorHandler h;
    const QString file = RulesFile(QStringLiteral("[m]\n<DEFAULT>=one\n"));
    h.SetIniFile(file);
    QCOMPARE(h.TranslateMessage(QStringLiteral("m")), QStringLiteral("one"));
    // The new text is as long as the old one, so the size of the file gives no hint that the rule
    // changed.
    WriteFile(file, QStringLiteral("[m]\n<DEFAULT>=two\n"));
    QCOMPARE(h.TranslateMessage(QStringLiteral("m")), QStringLiteral("two"));
    // A name of blanks is stored as an empty one and switches the rules off, so translating then
    // gives an empty string even though the file still exists.
    h.SetIniFile(QStringLiteral("   "));
    QCOMPARE(h.IniFile(), QString());
    QCOMPARE(h.TranslateMessage(QStringLiteral("m")), QString());
}

void TestErrorHandler::rulesReadOnceWhileUnchanged()
{
    // The file is parsed at the first error and kept while its size and time stay: a file
    // rewritten behind the handler's back with the same size and time is not read again.
    TErrorHandler h;
    const QString file = RulesFile(QStringLiteral("[m]\n<DEFAULT>=one\n"));
    // A time in the past is certain to differ from the one the file gets when it is written, so
    // the test controls fully what the handler sees.
    const QDateTime past = QDateTime::currentDateTime().addSecs(-60);
    // Has to be called again after each WriteFile(), because writing moves the file's time to the
    // present.
    auto setTime = [&](const QDateTime &t) {
        QFile f(file);
        // Setting the time needs an open file. ReadWrite keeps its content, whereas WriteOnly
        // alone would empty it.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(t, QFileDevice::FileModificationTime));
    };
    setTime(past);
    h.SetIniFile(file);
    QCOMPARE(h.TranslateMessage(QStringLiteral("m")), QStringLiteral("one"));
    // The text owo has the same length as one, so with the time set back the file looks untouched
    // from outside and the old answer is expected.
    WriteFile(file, QStringLiteral("[m]\n<DEFAULT>=owo\n"));
    setTime(past);
    QCOMPARE(h.TranslateMessage(QStringLiteral("m")), QStringLiteral("one"));
    // A real change (its time moves) is read at the next error.
    setTime(past.addSecs(10));
    // Nothing was written since the last check; the moved time alone makes the handler read the
    // text that was already there.
    QCOMPARE(h.TranslateMessage(QStringLiteral("m")), QStringLiteral("owo"));
}

void TestErrorHandler::oversizedRulesFileIsNotRead()
{
    // A rules file beyond the limit is not parsed: the server's own text is shown, and the
    // description (which is logged) says why.
    QString text = QStringLiteral("[m]\n<DEFAULT>=one\n");
    // Comment lines of 1003 characters make the file grow without adding any rule. The rule for m
    // stays valid, so size is the only reason left to ignore it.
    const QString filler = QStringLiteral("; ") + QString(1000, u'x') + u'\n';
    while (text.size() <= TErrorHandler::MaxRulesFileSize)
        text += filler;
    const QString file = RulesFile(text);
    TErrorHandler h;
    h.SetIniFile(file);
    // The second pass checks that the refusal is reported for each error, not just when the file
    // is first looked at.
    for (int i = 0; i < 2; ++i) {
        h.PrepareTexts(EDBEngineError({ ServerError(QStringLiteral("m")) }));
        QCOMPARE(h.Message(), QStringLiteral("m"));
        // An error without a matching rule is normally not logged once a rules file is named; here
        // it must be, or the reason would not reach the log.
        QVERIFY(h.SaveLog());
        const QString details = h.Description().join(u'\n');
        QVERIFY2(details.contains(QStringLiteral("не применены")) && details.contains(file),
            qPrintable(details));
    }
    // Within the limit again, the rules apply.
    RulesFile(QStringLiteral("[m]\n<DEFAULT>=one\n"));
    // The handler was not told about the new content; the file under the same name is now small,
    // and the earlier refusal must not stick.
    h.PrepareTexts(EDBEngineError({ ServerError(QStringLiteral("m")) }));
    QCOMPARE(h.Message(), QStringLiteral("one"));
}

void TestErrorHandler::largeRulesFileTranslates()
{
    // Ten thousand sections with duplicates of names and keys: the first of each wins, the
    // last section is found.
    QString text;
    // The full stop ends each number. Without it the sections for 5, 50 and 500 would also begin
    // the message for 5000, and the default found first, d5, would win.
    for (int i = 0; i < 10000; ++i)
        text
            += QStringLiteral("[msg %1.]\nkey%1=first %1\nKEY%1=second %1\n<DEFAULT>=d%1\n").arg(i);
    // The same section name in another case. Its key has to be joined to the first section of that
    // name, or the check for late below would give d9999.
    text += QStringLiteral("[MSG 9999.]\nother=late\n");
    TErrorHandler h;
    h.SetIniFile(RulesFile(text));
    // Key9999 and KEY9999 are one key when case is ignored, and the first value is kept.
    QCOMPARE(
        h.TranslateMessage(QStringLiteral("msg 9999. with key9999")), QStringLiteral("first 9999"));
    QCOMPARE(h.TranslateMessage(QStringLiteral("msg 9999. and other")), QStringLiteral("late"));
    // A section from the middle, with no matching key, falls back to its own default.
    QCOMPARE(h.TranslateMessage(QStringLiteral("msg 5000. plain")), QStringLiteral("d5000"));
}

void TestErrorHandler::shippedRules_data()
{
    QTest::addColumn<QStringList>("chain");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("saveLog");
    // Chains as Firebird 3 reports them, provoked with isql-fb against an embedded database and
    // a server on loopback (wrong password, a row held by another session, the server killed).
    QTest::newRow("wrong password")
        << QStringList { "Your user name and password are not defined. Ask your database "
                         "administrator to set up a Firebird login." }
        << "Неверное имя пользователя или пароль.\r\nПроверьте раскладку клавиатуры и клавишу Caps "
           "Lock и введите их еще раз."
        << false;
    // The path comes from the first entry of the chain and must appear in the translated text
    // without its quotes.
    QTest::newRow("database open in another program")
        << QStringList { "I/O error during \"lock\" operation for file \"/home/u/vesk.fdb\"",
               "Database already opened with engine instance, incompatible with current" }
        << "База данных /home/u/vesk.fdb уже открыта другой программой.\r\nЗакройте ее в той "
           "программе (или остановите сервер на этом компьютере) и подключитесь снова."
        << false;
    QTest::newRow("record locked, lock time-out")
        << QStringList { "lock time-out on wait transaction", "deadlock",
               "update conflicts with concurrent update", "concurrent transaction number is 1234" }
        << "Запись сейчас изменяет другой пользователь, поэтому изменить ее нельзя.\r\nПодождите "
           "немного и повторите действие."
        << false;
    // The remaining entries also occur in the row above, after a lock time-out. Only the opening
    // entries differ, and they must lead to a different wording.
    QTest::newRow("record held by another user (server, lock timeout)")
        << QStringList { "deadlock", "update conflicts with concurrent update",
               "concurrent transaction number is 18" }
        << "Запись изменяет или только что изменил другой пользователь.\r\nПодождите немного, "
           "обновите данные и повторите изменение."
        << false;
    QTest::newRow("duplicate register entry")
        << QStringList { "violation of PRIMARY or UNIQUE KEY constraint \"UQ_REPORTLIST\" on table "
                         "\"REPORTLIST\"",
               "Problematic key value is (\"BRANCH\" = 1, \"REPORT\" = 2, \"PERIOD\" = 3)" }
        << "В реестре уже есть отчет этой организации по этому шаблону за этот период.\r\nОткройте "
           "существующую запись реестра."
        << false;
    // Begins with the same words as the row above. Only the constraint's name differs, so the
    // special text must depend on that name, with this general one for the rest.
    QTest::newRow("other duplicate")
        << QStringList { "violation of PRIMARY or UNIQUE KEY constraint \"INTEG_2\" on table \"T\"",
               "Problematic key value is (\"ID\" = 1)" }
        << "Такая запись уже есть. Значения, которые должны быть разными, совпадают с уже "
           "введенными."
        << false;
    QTest::newRow("read-only database")
        << QStringList { "attempted update on read-only database" }
        << "База данных открыта только для чтения: изменить в ней ничего нельзя.\r\nЕсли изменения "
           "нужны, попросите администратора базы данных разрешить запись."
        << false;
    QTest::newRow("file that is no database")
        << QStringList { "file /home/u/notes.txt is not a valid database" }
        << "Файл не является базой данных (или поврежден), открыть его нельзя.\r\nПроверьте, что "
           "выбрана нужная база данных.\r\nЕсли ошибка повторяется, обратитесь к администратору "
           "базы "
           "данных."
        << false;
    // Lost or impossible connections are the rows that expect logging; refusals caused by what the
    // user did or may do are shown without it.
    QTest::newRow("connection gone, later calls")
        << QStringList { "invalid database handle (no active connection)" }
        << "Связь с базой данных потеряна.\r\nПереподключитесь к базе данных.\r\nЕсли ошибка "
           "повторяется, обратитесь к администратору базы данных."
        << true;
    QTest::newRow("value too long")
        << QStringList { "arithmetic exception, numeric overflow, or string truncation",
               "string right truncation", "expected length 5, actual 8" }
        << "Значение не помещается в поле: текст слишком длинный или число слишком "
           "велико.\r\nСократите введенное значение."
        << false;
    QTest::newRow("lost connection while writing")
        << QStringList { "Error writing data to the connection." }
        << "Связь с сервером базы данных потеряна.\r\nПоследние изменения могли не сохраниться. "
           "Переподключитесь к базе данных.\r\nЕсли ошибка повторяется, обратитесь к "
           "администратору базы данных."
        << true;
    // Only the host name is taken from the message: the quotes and the full stop after it must not
    // get into the text.
    QTest::newRow("server unreachable")
        << QStringList { "Unable to complete network request to host \"db.local\".",
               "Failed to establish a connection." }
        << "Не удается связаться с сервером базы данных db.local.\r\nПроверьте подключение к сети "
           "и то, что сервер запущен.\r\nЕсли ошибка повторяется, обратитесь к администратору базы "
           "данных."
        << true;
    QTest::newRow("no permission on a dictionary")
        << QStringList { "no permission for UPDATE access to TABLE COMPANY", "-Effective user is KVR_BRA" }
        << "Нет права ведения справочников (организации, периоды, единицы измерения, банки).\r\nЭто право "
           "дает администратор базы данных."
        << false;
    // Another table than the row above with the same expected text, so both tables must be covered
    // by the rules for dictionaries.
    QTest::newRow("no permission on a bank account is a dictionary")
        << QStringList { "no permission for INSERT access to TABLE BANKACCOUNT" }
        << "Нет права ведения справочников (организации, периоды, единицы измерения, банки).\r\nЭто право "
           "дает администратор базы данных."
        << false;
    QTest::newRow("no permission on the users")
        << QStringList { "no permission for SELECT access to TABLE R_USERS" }
        << "Пользователей и их права ведет только администратор базы данных (SYSDBA, владелец базы данных "
           "или пользователь с ролью RDB$ADMIN)."
        << false;
    // This table name contains the letters ROW. Keys match anywhere in a message, so a key of bare
    // ROW for the template tables could catch this message as well.
    QTest::newRow("no permission on floating rows")
        << QStringList { "no permission for SELECT access to TABLE REPFLOATROWDATA" }
        << "Нет права на это действие с отчетами этой организации.\r\nЕсли ошибка повторяется, обратитесь к "
           "администратору базы данных."
        << false;
    // The server quotes this table name, and the quotes are what sets it apart from longer names
    // that contain it.
    QTest::newRow("no permission on a template's rows")
        << QStringList { "no permission for DELETE access to TABLE \"ROW\"" }
        << "Нет права настройки шаблонов и условий отчетов.\r\nЭто право дает администратор базы данных."
        << false;
    // No section fits, so the first entry is shown; the second one goes to the description only.
    QTest::newRow("unknown message shown as it is")
        << QStringList { "table unknown", "-TTT" } << "table unknown" << false;
}

void TestErrorHandler::shippedRules()
{
    QFETCH(QStringList, chain);
    QFETCH(QString, expected);
    QFETCH(bool, saveLog);
    // The variable must hold the root of the source tree. The check that follows stops the test if
    // the file is absent; otherwise each row would merely get the server's own text back.
    const QString rules
        = qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/resources/VeskErr.ini");
    QVERIFY2(QFile::exists(rules), qPrintable(rules));
    QList<TDBError> errors;
    // The entries all get the same code, so the outcome can depend only on their texts.
    for (const QString &m : chain)
        errors.append(ServerError(m));
    TErrorHandler h;
    h.SetIniFile(rules);
    h.PrepareTexts(EDBEngineError(errors));
    QCOMPARE(h.Message(), expected);
    QCOMPARE(h.SaveLog(), saveLog);
    // Translation changes the message alone: each server text still has its own line in the
    // description.
    QCOMPARE(h.Description().size(), chain.size());
}

void TestErrorHandler::logLines()
{
    TErrorHandler h;
    const QString log = m_dir.filePath(QStringLiteral("lines.log"));
    // The log is appended to, so a file left in the shared directory would spoil the line count.
    QFile::remove(log);
    h.SetLogFile(log);
    h.SetUserName(QStringLiteral("SYSDBA (БД)"));
    // Logging must work without the window; the count of shown dialogs is checked to be 0 further
    // down.
    h.SetShowForm(false);
    h.HandleException(nullptr,
        EAnyError(QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("first\\nsecond")));
    h.HandleException(nullptr, EWin32Error(QStringLiteral("Sys"), 13));
    h.HandleException(nullptr, EAnyError(QStringLiteral("T"), QStringLiteral("not logged")));
    const QStringList lines = ReadFile(log).split(u'\n');
    // The first error takes a heading, two description lines and a blank; the second a heading,
    // one line and a blank; the end of the file gives one more empty entry: 4 + 3 + 1 = 8. The
    // third error has no description and adds nothing.
    QCOMPARE(lines.size(), 8);
    // Only the end of the heading is compared; what stands before the user's name is left out of
    // the check.
    QVERIFY2(lines.at(0).endsWith(QStringLiteral(" Пользователь: SYSDBA (БД) Программа: ")
                 + QCoreApplication::applicationFilePath()),
        qPrintable(lines.at(0)));
    QCOMPARE(lines.at(1), QStringLiteral("first"));
    QCOMPARE(lines.at(2), QStringLiteral("second"));
    QCOMPARE(lines.at(3), QString());
    QCOMPARE(lines.at(5), QStringLiteral("Ошибка 13: %1").arg(EWin32Error::SystemErrorText(13)));
    QCOMPARE(lines.at(6), QString());
    QCOMPARE(lines.at(7), QString());
    QCOMPARE(m_shown, 0);

    // Without a description the message is written on one line.
    h.SetMessage(QStringLiteral("one\r\ntwo"));
    h.SetDescription({});
    // The last error handled had switched logging off, yet a direct call still writes: the flag is
    // HandleException()'s concern, not WriteLog()'s.
    h.WriteLog();
    QVERIFY(ReadFile(log).endsWith(QStringLiteral("one two\n")));
}

void TestErrorHandler::logLocation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("location");
    QTest::addColumn<QString>("expected");
    // Expected paths are built from the running program's own directory, so the rows do not depend
    // on where the tests are built.
    const QString app = QCoreApplication::applicationDirPath();
    QTest::newRow("program directory") << "VeskErr.log" << int(flProgram) << app + "/VeskErr.log";
    QTest::newRow("directory given is kept")
        << "/tmp/x/VeskErr.log" << int(flProgram) << "/tmp/x/VeskErr.log";
    QTest::newRow("default location keeps the name")
        << "VeskErr.log" << int(flDefault) << "VeskErr.log";
    // Blanks do not count as a file name, so the directory must not be put in front of them.
    QTest::newRow("blank means no log") << "  " << int(flProgram) << "";
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QTest::newRow("user's data folder") << "VeskErr.log" << int(flUserData) << data + "/VeskErr.log";
    QTest::newRow("user's data folder, directory given is kept")
        << "/tmp/x/VeskErr.log" << int(flUserData) << "/tmp/x/VeskErr.log";
}

void TestErrorHandler::logLocation()
{
    QFETCH(QString, name);
    QFETCH(int, location);
    QFETCH(QString, expected);
    TErrorHandler h;
    h.SetLogFile(name);
    // The location is set after the name and still takes effect, so the full path cannot be fixed
    // at the time SetLogFile() is called.
    h.SetLogLocation(TrFileLocation(location));
    QCOMPARE(h.ResolvedLogFile(), expected);

    h.SetIniLocation(flProgram);
    h.SetIniFile(QStringLiteral("VeskErr.ini"));
    // IniFile() gives the resolved path, not the name as it was set; a name that already has a
    // directory comes back unchanged.
    QCOMPARE(h.IniFile(), QCoreApplication::applicationDirPath() + QStringLiteral("/VeskErr.ini"));
    h.SetIniFile(QStringLiteral("/etc/a.ini"));
    QCOMPARE(h.IniFile(), QStringLiteral("/etc/a.ini"));
}

void TestErrorHandler::logFailureStillShowsMessage()
{
    TErrorHandler h;
    // The directories in this path do not exist, so the log file cannot be created.
    h.SetLogFile(m_dir.filePath(QStringLiteral("no/such/dir/x.log")));
    // Called directly, WriteLog() lets the failure out. HandleException() below must catch it, or
    // the original error would never be shown.
    QVERIFY_THROWS_EXCEPTION(EInOutError, [&] {
        h.SetMessage(QStringLiteral("x"));
        h.WriteLog();
    }());
    h.HandleException(nullptr, EWin32Error(QStringLiteral("Sys"), 2));
    QCOMPARE(m_shown, 1);
    QCOMPARE(m_shownMessage, QStringLiteral("Sys"));
    // A system error brings one description line of its own; the second is there because writing
    // the log failed.
    QCOMPARE(h.Description().size(), 2);
}

void TestErrorHandler::longMessageIsNeverCut_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("scrolls");
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines << QStringLiteral("Строка сообщения номер %1").arg(i);
    QTest::newRow("twelve lines grow the window") << lines.join(QStringLiteral("\r")) << false;
    // Continues the same list, so the second row holds all eighty lines and not only the added
    // ones.
    for (int i = 13; i <= 80; ++i)
        lines << QStringLiteral("Строка сообщения номер %1").arg(i);
    QTest::newRow("eighty lines scroll") << lines.join(QStringLiteral("\r")) << true;
}

void TestErrorHandler::longMessageIsNeverCut()
{
    QFETCH(QString, message);
    QFETCH(bool, scrolls);
    TrFormErrorMes form;
    // The description line is needed for the later click: without one the details button is
    // disabled, and click() on a disabled button does nothing.
    form.SetTexts(QStringLiteral("Ошибка"), UnescapeText(message), { QStringLiteral("d") });
    form.show();
    // Sizes are only meaningful once the window is up and its layout has been applied, so the
    // geometry checks wait for it.
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // The label is as tall as its text needs at its width.
    QVERIFY(form.LMessage->height() >= form.LMessage->heightForWidth(form.LMessage->width()));
    QVERIFY(form.ShortHeight() > 164);
    QCOMPARE(form.height(), form.ShortHeight());
    // A scroll bar whose maximum is 0 has nothing to scroll, so this tells whether the whole
    // message fits.
    QScrollBar *bar = form.MessageArea->verticalScrollBar();
    QCOMPARE(bar->maximum() > 0, scrolls);
    // The buttons sit below the message, never over it.
    QVERIFY(form.BitBtnOk->y() >= form.MessageArea->geometry().bottom());
    form.BitBtnAll->click();
    QCOMPARE(form.height(), form.DetailedHeight());
    QVERIFY(form.MError->y() >= form.BitBtnOk->geometry().bottom());
}

void TestErrorHandler::windowForms()
{
    TrFormErrorMes form;
    form.SetTexts(QStringLiteral("T"), QStringLiteral("M"), {});
    // With no description there is nothing to unfold, so the button must be off.
    QVERIFY(!form.BitBtnAll->isEnabled());
    QCOMPARE(form.size(), QSize(TrFormErrorMes::DesignedWidth, form.ShortHeight()));
    QVERIFY(!form.DetailsShown());

    form.SetTexts(QStringLiteral("T"), QStringLiteral("M\\n"),
        { QStringLiteral("d1"), QStringLiteral("d2") });
    QVERIFY(form.BitBtnAll->isEnabled());
    QCOMPARE(form.BitBtnAll->text(), QStringLiteral("&Подробнее >>"));
    // The button is a toggle: one click opens the details and the next closes them, and size,
    // caption and help number have to follow each time.
    form.BitBtnAll->click();
    QVERIFY(form.DetailsShown());
    QCOMPARE(form.size(), QSize(TrFormErrorMes::DesignedWidth, TrFormErrorMes::DesignedHeight));
    QCOMPARE(form.BitBtnAll->text(), QStringLiteral("&Кратко <<"));
    // The help number follows the state of the window: 10303 with the details open, 10302 with
    // them closed.
    QCOMPARE(form.BitBtnAll->property("HelpContext").toInt(), 10303);
    QCOMPARE(form.MError->toPlainText(), QStringLiteral("d1\nd2"));
    form.BitBtnAll->click();
    QVERIFY(!form.DetailsShown());
    QCOMPARE(form.height(), form.ShortHeight());
    QCOMPARE(form.BitBtnAll->property("HelpContext").toInt(), 10302);

    // Through the handler: caption is the application title, texts as prepared.
    TMessageService::SetApplicationTitle(QStringLiteral("Отчетность - Vesk"));
    QString caption;
    // Replaces the answerer from init(), so m_shown does not count this dialog. The cast needs no
    // check because the handler's error window is the only dialog raised here.
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        caption = d.windowTitle();
        m_shownTitle = static_cast<TrFormErrorMes &>(d).LError->text();
        return 1;
    });
    TErrorHandler h;
    h.HandleException(nullptr, EDatabaseError(QStringLiteral("x")));
    QCOMPARE(caption, QStringLiteral("Отчетность - Vesk"));
    // The handler was given no caption, so it reports the application's title.
    QCOMPARE(h.Caption(), QStringLiteral("Отчетность - Vesk"));
    QCOMPARE(m_shownTitle, QStringLiteral("Ошибка при работе с данными:"));
    // The title belongs to TMessageService and outlives this test, so the longer one must not
    // carry over into those that follow.
    TMessageService::SetApplicationTitle(QStringLiteral("Отчетность"));
}

void TestErrorHandler::styles()
{
    // Collects the icon kind of each style. A set drops duplicates, so a size of 4 proves that no
    // two styles share an icon.
    QSet<int> kinds;
    for (TrEHStyle style : { ehInformation, ehWarning, ehQuestion, ehError }) {
        TrFormErrorMes form;
        form.SetStyle(style);
        QVERIFY(!form.iconLabel->pixmap().isNull());
        kinds.insert(form.iconLabel->property("IconKind").toInt());
    }
    QCOMPARE(kinds.size(), 4);
    QPixmap custom(32, 32);
    custom.fill(Qt::magenta);
    TrFormErrorMes form;
    // One pixel of the given picture is enough to show that it was used instead of a built-in
    // icon.
    form.SetStyle(ehCustom, custom);
    QCOMPARE(form.iconLabel->pixmap().toImage().pixelColor(5, 5), QColor(Qt::magenta));
}

void TestErrorHandler::extraButton_data()
{
    QTest::addColumn<bool>("handler");
    QTest::addColumn<int>("rule");
    QTest::addColumn<bool>("saveLog");
    QTest::addColumn<bool>("description");
    QTest::addColumn<bool>("expected");
    // Without a click handler the button would do nothing, so even the rule that always shows it
    // is overruled.
    QTest::newRow("no click handler, never") << false << int(ebAlways) << true << true << false;
    QTest::newRow("none") << true << int(ebNone) << true << true << false;
    QTest::newRow("always") << true << int(ebAlways) << false << false << true;
    // In this row and the three after it the flag and the description have opposite values, so a
    // rule that looked at the wrong one would give the wrong answer.
    QTest::newRow("as save log, logged") << true << int(ebAsSaveLog) << true << false << true;
    QTest::newRow("as save log, not logged") << true << int(ebAsSaveLog) << false << true << false;
    QTest::newRow("description not empty") << true << int(ebDescNotEmpty) << false << true << true;
    QTest::newRow("description empty") << true << int(ebDescNotEmpty) << true << false << false;
}

void TestErrorHandler::extraButton()
{
    QFETCH(bool, handler);
    QFETCH(int, rule);
    QFETCH(bool, saveLog);
    QFETCH(bool, description);
    QFETCH(bool, expected);
    TErrorHandler h;
    int clicks = 0;
    if (handler)
        h.OnExtButtonClick = [&](TErrorHandler *) { ++clicks; };
    h.SetExtBtnVisible(TrEHExtBtn(rule));
    h.SetExtBtnCaption(QStringLiteral("Отправить"));
    h.SetSaveLog(saveLog);
    // A description made only of blanks must count as empty, so that case is used here instead of
    // an empty list.
    h.SetDescription(
        description ? QStringList { QStringLiteral("d") } : QStringList { QStringLiteral("  ") });
    QCOMPARE(h.ExtButtonShown(), expected);

    // Starts as the opposite of the expected value, so the check fails both when the callback gets
    // the wrong value and when it is not called at all.
    bool seen = !expected;
    // The callback receives what the rule decided and may change it; reversing it shows that its
    // word is final.
    h.OnExtButtonSetVisible = [&](TErrorHandler *, bool &visible) {
        seen = visible;
        visible = !visible;
    };
    // The callback can overrule the rule but not the lack of a click handler: without one the
    // result stays false.
    QCOMPARE(h.ExtButtonShown(), handler ? !expected : false);
    if (handler)
        QCOMPARE(seen, expected);

    if (handler) {
        // The callback is removed so that the window below follows the rule again and the number
        // of clicks can be compared with expected.
        h.OnExtButtonSetVisible = nullptr;
        TMessageService::SetDialogAnswerer([&](QDialog &d) {
            auto &form = static_cast<TrFormErrorMes &>(d);
            // isHidden() tells whether the button itself was hidden. isVisible() would also be
            // false when the window around it is not on screen.
            if (!form.ExtButton->isHidden()
                && form.ExtButton->text() == QStringLiteral("Отправить"))
                form.ExtButton->click();
            return 1;
        });
        h.ShowErrorForm();
        QCOMPARE(clicks, expected ? 1 : 0);
    }
}

void TestErrorHandler::guardHandsToHandler()
{
    TErrorHandler h;
    // Makes this handler the one that the guards and the application hand their exceptions to;
    // none of the calls below names it.
    h.Install();
    QPushButton button;
    int after = 0;
    // The exception has to be stopped inside the connected call, since it must not travel through
    // Qt's signal delivery back into click().
    ConnectGuarded(&button, &QPushButton::clicked, &button,
        [&] { throw EAnyError(QStringLiteral("Т"), QStringLiteral("из обработчика")); });
    // Takes the signal's argument where the first handler takes none; ConnectGuarded() has to
    // accept both forms.
    ConnectGuarded(&button, &QPushButton::clicked, &button, [&](bool) { ++after; });
    button.click();
    QCOMPARE(m_shown, 1);
    QCOMPARE(m_shownMessage, QStringLiteral("из обработчика"));
    QCOMPARE(after, 1); // the next handler still ran

    KV_GUARD(nullptr, throw std::runtime_error("inline"));
    QCOMPARE(m_shown, 2);
    // Only the beginning is compared, because a foreign exception gets advice for the user added
    // after its own text.
    QVERIFY(m_shownMessage.startsWith(QStringLiteral("inline")));

    // A silent refusal shows nothing, through the guard or handed to the handler directly.
    KV_GUARD(nullptr, Abort());
    // EAbort gets no window here either, so the count stays at 2 after both calls.
    h.HandleException(nullptr, EAbort());
    QCOMPARE(m_shown, 2);
}

void TestErrorHandler::notifyIsLastResort()
{
    TErrorHandler h;
    h.Install();
    Thrower thrower;
    QEvent event(QEvent::User);
    // sendEvent() delivers at once and leaves the event with the caller, so one on the stack will
    // do. The exception passes through the application's notify(), which is the last place to
    // catch it before it would reach this test.
    QCoreApplication::sendEvent(&thrower, &event);
    QCOMPARE(m_shown, 1);
    QCOMPARE(m_shownMessage, QStringLiteral("from an event"));
}

// Written out instead of using Qt's ready-made test main, because the application object must be a
// TGuardedApplication for notifyIsLastResort() to work.
int main(int argc, char **argv)
{
    TGuardedApplication app(argc, argv);
    TestErrorHandler test;
    // The number of failed tests becomes the exit code, so 0 means that all passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errorhandler.moc"

// The help pages shipped with the programs: every help context the code gives a window or a
// control opens a page of its own help file (a control's context its window's page), the
// menu's contents and index exist, and every link of every page resolves.
// The contexts are read from the sources, so a window added without a page fails here.

#include "frame/AppSettings.h"
#include "frame/HelpSystem.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

struct TContext
{
    QString HelpFile;
    int Number = 0;
    QString Source;
};

QString ReadText(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The help file a source file's contexts belong to: the one it names for its window, else the
// program's own.
QString HelpFileOf(const QString &path, const QString &text)
{
    static const QRegularExpression literal(QStringLiteral("\"HelpFile\",\\s*QStringLiteral\\(\"([^\"]+)\"\\)"));
    static const QRegularExpression setting(QStringLiteral("SetHelpFile\\([^,]+,\\s*AppSettings::(\\w+)\\(\\)\\)"));
    const QRegularExpressionMatch l = literal.match(text);
    if (l.hasMatch())
        return l.captured(1);
    const QRegularExpressionMatch s = setting.match(text);
    if (s.hasMatch()) {
        if (s.captured(1) == QLatin1String("ComponentsHelpFile"))
            return AppSettings::ComponentsHelpFile();
        if (s.captured(1) == QLatin1String("CommonHelpFile"))
            return AppSettings::CommonHelpFile();
        return AppSettings::ProgramHelpFile();
    }
    // The dictionaries program has a help file of its own.
    if (path.contains(QLatin1String("/src/dict/")) || path.contains(QLatin1String("/model/Dict")))
        return QStringLiteral("kvdict.hlp");
    return AppSettings::ProgramHelpFile();
}

QList<TContext> ContextsInSources(const QString &root)
{
    static const QRegularExpression uses(QStringLiteral(
        "(?:SetHelpContext\\([^;()]*(?:\\([^;()]*\\))?[^;()]*,\\s*|setProperty\\(\"HelpContext\",\\s*"
        "|Bind(?:Edit|Check)\\([^;]*,\\s*)(\\d{4,})\\)"));
    QList<TContext> out;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString text = ReadText(path);
        if (!text.contains(QLatin1String("HelpContext")) && !text.contains(QLatin1String("Bind")))
            continue;
        const QString helpFile = HelpFileOf(path, text);
        for (auto m = uses.globalMatch(text); m.hasNext();)
            out << TContext{helpFile, m.next().captured(1).toInt(), QFileInfo(path).fileName()};
    }
    return out;
}

} // namespace

class TestHelpPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyContextHasItsPage();
    void menuPagesExist();
    void everyLinkResolves();
    void everyPageIsInstalled();

private:
    QString m_helpDir;
    QString m_sourceDir;
};

void TestHelpPages::initTestCase()
{
    m_sourceDir = qEnvironmentVariable("KV_SOURCE_DIR");
    m_helpDir = qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/help");
    QVERIFY2(QFileInfo(m_helpDir).isDir(), qPrintable(m_helpDir + " is not built"));
    QVERIFY(QFileInfo(m_sourceDir + QStringLiteral("/src")).isDir());
    qputenv("KV_HELP_DIR", m_helpDir.toUtf8());
}

void TestHelpPages::everyContextHasItsPage()
{
    const QList<TContext> contexts = ContextsInSources(m_sourceDir + QStringLiteral("/src"));
    // The login, the record and action dialogs, the template dialogs, the component dialogs.
    QVERIFY2(contexts.size() > 40, qPrintable(QString::number(contexts.size())));
    QStringList missing;
    for (const TContext &c : contexts) {
        const QString page = HelpPage(c.HelpFile, c.Number);
        const QString name = QFileInfo(page).completeBaseName();
        const int window = c.Number / 100 * 100;
        // A control's context opens its window's page.
        if (page.isEmpty() || (name != QString::number(c.Number) && name != QString::number(window)))
            missing << QStringLiteral("%1 %2 (%3): no page").arg(c.HelpFile).arg(c.Number).arg(c.Source);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

void TestHelpPages::menuPagesExist()
{
    // "Содержание" opens index.html, "Указатель" keywords.html of the program's help file.
    const QString folder = m_helpDir + QStringLiteral("/kestrum/");
    QCOMPARE(HelpPage(AppSettings::ProgramHelpFile(), 0), folder + QStringLiteral("index.html"));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("keywords.html")));
    for (const QString &file : {AppSettings::CommonHelpFile(), AppSettings::ComponentsHelpFile()})
        QVERIFY2(HelpPage(file, 0).endsWith(QStringLiteral("/index.html")), qPrintable(file));
}

void TestHelpPages::everyLinkResolves()
{
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    static const QRegularExpression charset(QStringLiteral("<meta charset=\"utf-8\">"));
    QStringList broken;
    int pages = 0;
    QDirIterator it(m_helpDir, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString page = it.next();
        ++pages;
        const QString text = ReadText(page);
        if (!text.contains(charset) || !text.contains(QStringLiteral("lang=\"ru\"")))
            broken << page + QStringLiteral(": not a Russian UTF-8 page");
        for (auto m = href.globalMatch(text); m.hasNext();) {
            const QString link = m.next().captured(1);
            if (link.startsWith(QLatin1String("http:")) || link.startsWith(QLatin1String("https:"))
                || link.startsWith(QLatin1String("mailto:")))
                continue;
            const qsizetype hash = link.indexOf(QLatin1Char('#'));
            const QString file = hash < 0 ? link : link.left(hash);
            const QString fragment = hash < 0 ? QString() : link.mid(hash + 1);
            const QString target = file.isEmpty() ? page : QFileInfo(page).dir().filePath(file);
            if (!QFileInfo::exists(target)) {
                broken << page + QStringLiteral(" -> ") + link;
                continue;
            }
            if (!fragment.isEmpty() && !ReadText(target).contains(QStringLiteral("id=\"%1\"").arg(fragment)))
                broken << page + QStringLiteral(" -> ") + link + QStringLiteral(" (no such paragraph)");
        }
    }
    QVERIFY(pages > 10);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

void TestHelpPages::everyPageIsInstalled()
{
    // Each page of the sources is copied beside the program (and so installed with it).
    QStringList missing;
    for (const QString &root : {QStringLiteral("/src/app/help"), QStringLiteral("/src/dict/help")}) {
        const QString dir = m_sourceDir + root;
        if (!QFileInfo(dir).isDir())
            continue;
        QDirIterator it(dir, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = QDir(dir).relativeFilePath(it.next());
            if (!QFileInfo::exists(m_helpDir + QLatin1Char('/') + relative))
                missing << relative;
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestHelpPages)
#include "tst_helppages.moc"

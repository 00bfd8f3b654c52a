#include "Console.h"

#include "DataGenerator.h"
#include "UsersCommand.h"

#include "components/db/AliasFile.h"
#include "components/db/DBErrors.h"
#include "components/db/FbClient.h"
#include "model/DbSchema.h"
#include "model/SqlScriptRunner.h"
#include "model/rPeriod.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Thrown for a wrong command line; the message says what is wrong.
struct UsageProblem
{
    QString Message;
};

// Options of a command: flags and options with a value, in any order after the positional
// arguments. Names are given without dashes; "-name" and "--name" are both accepted.
class Options
{
public:
    Options(const QStringList &args, const QStringList &valued, const QStringList &flags)
    {
        for (int i = 0; i < args.size(); ++i) {
            const QString &a = args.at(i);
            if (!a.startsWith(QLatin1Char('-')) || a.size() < 2) {
                m_positional << a;
                continue;
            }
            QString name = a.mid(a.startsWith(QStringLiteral("--")) ? 2 : 1);
            QString value;
            bool hasValue = false;
            const qsizetype eq = name.indexOf(QLatin1Char('='));
            if (eq > 0) {
                value = name.mid(eq + 1);
                name = name.left(eq);
                hasValue = true;
            }
            name = name.toLower();
            if (name == QLatin1String("pass") || name == QLatin1String("password"))
                throw UsageProblem{QStringLiteral("Пароль в командной строке не принимается: задайте его "
                                                  "в переменной окружения ISC_PASSWORD")};
            if (flags.contains(name)) {
                if (hasValue)
                    throw UsageProblem{QStringLiteral("Параметр %1 не принимает значения").arg(a)};
                m_flags << name;
            } else if (valued.contains(name)) {
                if (!hasValue) {
                    if (i + 1 >= args.size())
                        throw UsageProblem{QStringLiteral("Не задано значение параметра %1").arg(a)};
                    value = args.at(++i);
                }
                m_values.insert(name, value);
            } else {
                throw UsageProblem{QStringLiteral("Неизвестный параметр %1").arg(a)};
            }
        }
    }

    const QStringList &Positional() const { return m_positional; }
    bool Flag(const QString &name) const { return m_flags.contains(name); }
    bool Has(const QString &name) const { return m_values.contains(name); }
    QString Value(const QString &name) const { return m_values.value(name); }

    int Number(const QString &name, int fallback) const
    {
        if (!Has(name))
            return fallback;
        bool ok = false;
        const int n = Value(name).toInt(&ok);
        if (!ok)
            throw UsageProblem{QStringLiteral("Параметр --%1 должен быть целым числом: %2").arg(name, Value(name))};
        return n;
    }

private:
    QStringList m_positional;
    QStringList m_flags;
    QHash<QString, QString> m_values;
};

// A name the launcher may have enclosed in double quotes.
QString unquoted(QString s)
{
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    return s;
}

fb::ConnectParams paramsFor(const QString &database, const QString &user = QString())
{
    fb::ConnectParams p;
    p.database = database;
    p.user = !user.isEmpty() ? user
             : !qEnvironmentVariableIsEmpty("ISC_USER") ? qEnvironmentVariable("ISC_USER")
                                                        : QStringLiteral("SYSDBA");
    p.password = qEnvironmentVariable("ISC_PASSWORD");
    return p;
}

QString absoluteDatabase(const QString &path)
{
    return TDbSchema::IsLocalPath(path) ? QFileInfo(path).absoluteFilePath() : path;
}

void requireExisting(const QString &database)
{
    if (TDbSchema::IsLocalPath(database) && !QFileInfo::exists(database))
        throw EDatabaseError(QStringLiteral("Файл базы данных не найден: %1").arg(database));
}

// A database made without the demo data gets what opening it needs: an owner organisation
// (CONFIG.OWNER) and a working period, the current month (the MODULE row "R").
QString prepareEmpty(const std::shared_ptr<fb::Attachment> &att, const QString &ownerName)
{
    fb::Transaction tr(att);
    {
        fb::Statement owner(tr, QStringLiteral("INSERT INTO COMPANY (COMPID, NAME) VALUES (1, ?) RETURNING COMPID"));
        owner.setParam(0, ownerName);
        owner.execute();
        fb::Statement config(tr, QStringLiteral("UPDATE CONFIG SET OWNER = ?"));
        config.setParam(0, owner.value(0));
        config.execute();
    }
    TrPeriod month;
    month.SetPeriod(TrPeriod::pkMonth, 0, QDate::currentDate());
    {
        fb::Statement period(tr, QStringLiteral("INSERT INTO PERIOD (PERID, ONDAY, NAME, NAME1, REPDATE1, REPDATE2) "
                                                "VALUES (1, '0', ?, ?, ?, ?) RETURNING PERID"));
        period.setParam(0, month.PeriodName(false));
        period.setParam(1, month.PeriodName(true));
        period.setParam(2, month.Date1);
        period.setParam(3, month.Date2);
        period.execute();
        fb::Statement module(tr, QStringLiteral("UPDATE MODULE SET PERIOD = ? WHERE MODID = 'R'"));
        module.setParam(0, period.value(0));
        module.execute();
    }
    tr.commit();
    return month.PeriodName(false);
}

QString describe(const std::exception &e)
{
    if (const auto *ours = dynamic_cast<const Exception *>(&e))
        return ours->Message();
    return QString::fromUtf8(e.what());
}

} // namespace

TConsole::TConsole(QTextStream &out, QTextStream &err)
    : m_out(out)
    , m_err(err)
{
}

int TConsole::Run(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return UsageError(QStringLiteral("Не задана команда"));
    const QString command = arguments.first();
    const QStringList rest = arguments.mid(1);
    try {
        if (command == QLatin1String("create"))
            return Create(rest);
        if (command == QLatin1String("r"))
            return RunScript(rest);
        if (command == QLatin1String("info"))
            return Info(rest);
        if (command == QLatin1String("generate"))
            return Generate(rest);
        if (command == QLatin1String("users"))
            return TUsersCommand(m_out, m_err).Run(rest);
        if (command == QLatin1String("help") || command == QLatin1String("--help")
            || command == QLatin1String("-h"))
            return Help();
        return UsageError(QStringLiteral("Неизвестная команда: %1").arg(command));
    } catch (const UsageProblem &p) {
        return UsageError(p.Message);
    } catch (const std::exception &e) {
        m_err << QStringLiteral("Ошибка: ") << describe(e) << Qt::endl;
        return Failed;
    }
}

int TConsole::Help()
{
    m_out << QStringLiteral(
        "kvconsole - база данных отчетности\n"
        "\n"
        "  kvconsole create DBPATH [--demo | --owner NAME] [--alias NAME]\n"
        "      создать базу данных (с демонстрационными данными; без них - с владельцем NAME\n"
        "      и текущим месяцем как рабочим периодом) и зарегистрировать псевдоним\n"
        "  kvconsole r SCRIPT -alias NAME -user USER [-v]\n"
        "      выполнить скрипт обновления над базой псевдонима; -v выводит каждую команду\n"
        "  kvconsole info DBPATH\n"
        "      тип, версия и счетчик базы данных\n"
        "  kvconsole generate DBPATH --branches N --periods M --rows R [--columns C]\n"
        "      создать большой набор данных для замеров (C по умолчанию 25)\n"
        "  kvconsole users -alias NAME -user ADMIN add LOGIN | drop LOGIN | list\n"
        "  kvconsole users -alias NAME -user ADMIN grant LOGIN --branch ID [--subtree] --level read|enter|approve\n"
        "  kvconsole users -alias NAME -user ADMIN grant|revoke LOGIN [--branch ID] [--setup]\n"
        "      пользователи базы данных на сервере и их права на организации и настройку шаблонов;\n"
        "      пароль нового пользователя - из KV_NEW_PASSWORD\n"
        "\n"
        "Пароль берется из переменной окружения ISC_PASSWORD, пользователь по умолчанию -\n"
        "из ISC_USER или SYSDBA. Коды выхода: 0 - выполнено, 1 - ошибка, 2 - неверный вызов.\n");
    m_out.flush();
    return Done;
}

int TConsole::UsageError(const QString &message)
{
    m_err << QStringLiteral("Ошибка: ") << message << Qt::endl
          << QStringLiteral("Вызов: kvconsole create|r|info|generate|users ... (kvconsole help)") << Qt::endl;
    return Usage;
}

int TConsole::Create(const QStringList &args)
{
    const Options o(args, {QStringLiteral("alias"), QStringLiteral("owner")}, {QStringLiteral("demo")});
    if (o.Positional().size() != 1)
        throw UsageProblem{QStringLiteral("create: нужен один путь к файлу базы данных")};
    const bool demo = o.Flag(QStringLiteral("demo"));
    if (demo && o.Has(QStringLiteral("owner")))
        throw UsageProblem{QStringLiteral("create: у демонстрационной базы свой владелец (--owner не нужен)")};
    const QString ownerName = o.Has(QStringLiteral("owner")) ? o.Value(QStringLiteral("owner")).trimmed()
                                                             : QStringLiteral("Головная организация");
    if (ownerName.isEmpty() || ownerName.size() > 80)
        throw UsageProblem{QStringLiteral("create: название владельца должно быть от 1 до 80 знаков")};
    const QString database = absoluteDatabase(o.Positional().first());
    const QString alias = o.Value(QStringLiteral("alias")).trimmed();
    if (o.Has(QStringLiteral("alias"))) {
        if (alias.isEmpty())
            throw UsageProblem{QStringLiteral("create: пустой псевдоним")};
        TAliasInfo existing;
        // Re-registering an alias for the same file is fine (the file was removed and is made
        // again); an alias of another database is never taken over.
        if (FindAlias(alias, &existing) && existing.ServerName != database)
            throw EDatabaseError(QStringLiteral("Псевдоним %1 уже зарегистрирован для базы данных %2")
                                     .arg(alias, existing.ServerName));
    }

    TDbSchema schema;
    std::shared_ptr<fb::Attachment> att = schema.Create(paramsFor(database), demo);
    QString workPeriod;
    try {
        if (!demo)
            workPeriod = prepareEmpty(att, ownerName);
        if (!alias.isEmpty()) {
            TAliasInfo info;
            info.Name = alias;
            info.Driver = QStringLiteral("INTRBASE");
            info.ServerName = database;
            info.UserName = QStringLiteral("SYSDBA");
            RegisterAlias(info);
        }
    } catch (...) {
        att->dropDatabase();
        throw;
    }
    const TDbVersion v = TDbSchema::ReadVersion(att);
    att->detach();
    m_out << QStringLiteral("Создана база данных %1: тип %2, версия %3%4")
                 .arg(database, v.DbCode, v.Version,
                      demo ? QStringLiteral(", с демонстрационными данными") : QString())
          << Qt::endl;
    if (!demo)
        m_out << QStringLiteral("Владелец: %1, рабочий период: %2").arg(ownerName, workPeriod) << Qt::endl;
    if (!alias.isEmpty())
        m_out << QStringLiteral("Зарегистрирован псевдоним %1 (%2)").arg(alias, UserAliasFilePath()) << Qt::endl;
    return Done;
}

int TConsole::RunScript(const QStringList &args)
{
    const Options o(args, {QStringLiteral("alias"), QStringLiteral("user")}, {QStringLiteral("v")});
    if (o.Positional().size() != 1)
        throw UsageProblem{QStringLiteral("r: нужен один файл скрипта")};
    if (!o.Has(QStringLiteral("alias")))
        throw UsageProblem{QStringLiteral("r: не задан псевдоним базы данных (-alias)")};
    if (!o.Has(QStringLiteral("user")))
        throw UsageProblem{QStringLiteral("r: не задан пользователь (-user)")};
    if (!qEnvironmentVariableIsSet("ISC_PASSWORD"))
        throw UsageProblem{QStringLiteral("r: пароль не задан: установите переменную окружения ISC_PASSWORD")};

    const QString scriptPath = unquoted(o.Positional().first());
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Не могу прочитать скрипт %1: %2").arg(scriptPath, file.errorString()));
    const QString script = QString::fromUtf8(file.readAll());

    const QString alias = unquoted(o.Value(QStringLiteral("alias")));
    TAliasInfo info;
    if (!FindAlias(alias, &info))
        throw EDatabaseError(QStringLiteral("Псевдоним %1 не зарегистрирован").arg(alias));
    if (info.ServerName.isEmpty())
        throw EDatabaseError(QStringLiteral("У псевдонима %1 не задан путь к базе данных").arg(alias));
    requireExisting(info.ServerName);

    const QString fileName = QFileInfo(scriptPath).fileName();
    const QList<TSqlStatement> statements = TSqlScript::Split(script);
    std::shared_ptr<fb::Attachment> att = fb::Attachment::connect(paramsFor(info.ServerName, unquoted(o.Value(QStringLiteral("user")))));
    TSqlScriptRunner runner(att);
    if (o.Flag(QStringLiteral("v"))) {
        runner.OnStatement = [this, &fileName](const TSqlStatement &s) {
            m_out << QStringLiteral("-- %1, строка %2").arg(fileName).arg(s.Line) << Qt::endl
                  << s.Text << QLatin1Char(';') << Qt::endl;
        };
    }
    // A numbered script (NNN_name.sql) is recorded like the files the database was made from.
    static const QRegularExpression numbered(QStringLiteral("^(\\d{3})_.*\\.sql$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = numbered.match(fileName);
    if (m.hasMatch()) {
        const int number = m.captured(1).toInt();
        runner.BeforeLastCommit = [number, fileName](fb::Transaction &tr) {
            fb::Statement st(tr, QStringLiteral("UPDATE OR INSERT INTO R_SCRIPT (FILENUM, FILENAME, APPLIED) "
                                                "VALUES (?, ?, CURRENT_TIMESTAMP) MATCHING (FILENUM)"));
            st.setParam(0, number);
            st.setParam(1, fileName);
            st.execute();
        };
    }
    const int executed = runner.Run(fileName, statements);
    att->detach();
    m_out << QStringLiteral("Скрипт %1 выполнен: команд %2").arg(fileName).arg(executed) << Qt::endl;
    return Done;
}

int TConsole::Info(const QStringList &args)
{
    const Options o(args, {}, {});
    if (o.Positional().size() != 1)
        throw UsageProblem{QStringLiteral("info: нужен один путь к файлу базы данных")};
    const QString database = absoluteDatabase(o.Positional().first());
    requireExisting(database);
    std::shared_ptr<fb::Attachment> att = fb::Attachment::connect(paramsFor(database));
    const TDbVersion v = TDbSchema::ReadVersion(att);
    att->detach();
    QStringList scripts;
    for (const auto &s : v.Scripts)
        scripts << s.second;
    m_out << QStringLiteral("База данных: %1").arg(database) << Qt::endl
          << QStringLiteral("Тип: %1").arg(v.DbCode) << Qt::endl
          << QStringLiteral("Версия: %1").arg(v.Version) << Qt::endl
          << QStringLiteral("Счетчик: %1").arg(v.Counter) << Qt::endl;
    if (!scripts.isEmpty())
        m_out << QStringLiteral("Скрипты: %1").arg(scripts.join(QStringLiteral(", "))) << Qt::endl;
    return Done;
}

int TConsole::Generate(const QStringList &args)
{
    const Options o(args, {QStringLiteral("branches"), QStringLiteral("periods"), QStringLiteral("rows"),
                           QStringLiteral("columns")},
                    {});
    if (o.Positional().size() != 1)
        throw UsageProblem{QStringLiteral("generate: нужен один путь к файлу базы данных")};
    for (const char *required : {"branches", "periods", "rows"}) {
        if (!o.Has(QString::fromLatin1(required)))
            throw UsageProblem{QStringLiteral("generate: не задан параметр --%1").arg(QString::fromLatin1(required))};
    }
    TGeneratorDef def;
    def.Branches = o.Number(QStringLiteral("branches"), 0);
    def.Periods = o.Number(QStringLiteral("periods"), 0);
    def.Rows = o.Number(QStringLiteral("rows"), 0);
    def.Columns = o.Number(QStringLiteral("columns"), 25);
    try {
        TDataGenerator::Validate(def);
    } catch (const EDatabaseError &e) {
        throw UsageProblem{QStringLiteral("generate: ") + e.Message()};
    }

    const QString database = absoluteDatabase(o.Positional().first());
    const bool fresh = !TDbSchema::IsLocalPath(database) ? false : !QFileInfo::exists(database);
    std::shared_ptr<fb::Attachment> att = fresh ? TDbSchema().Create(paramsFor(database), false)
                                                : fb::Attachment::connect(paramsFor(database));
    TGeneratedSet set;
    try {
        set = TDataGenerator().Generate(att, def);
    } catch (...) {
        if (fresh)
            att->dropDatabase();
        throw;
    }
    att->detach();
    auto list = [](const QList<int> &keys) {
        QStringList s;
        for (int k : keys)
            s << QString::number(k);
        return s.join(QLatin1Char(','));
    };
    m_out << "database " << database << Qt::endl
          << "owner " << set.Owner << Qt::endl
          << "report " << set.Report << Qt::endl
          << "branches " << list(set.Branches) << Qt::endl
          << "periods " << list(set.Periods) << Qt::endl
          << "entries " << set.Entries.size() << Qt::endl
          << "figures " << set.Figures << Qt::endl;
    return Done;
}

/*
 * Runs one kvconsole command: the first argument picks the handler, the handler gets the rest, and
 * what it throws becomes a message on the error stream and an exit code. The handlers defined here
 * create a database, run a script, show a database's version and generate bulk data. They take the
 * same path: check the options, attach, work, detach, then report on the output stream. A handler
 * therefore signals failure by throwing, and the two that can create a database drop it again if a
 * later step fails.
 */
#include "Console.h"

#include "ConsoleSupport.h"
#include "DataGenerator.h"
#include "UsersCommand.h"

#include "components/TerminalProgress.h"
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

#include <algorithm>

namespace {

// A database made without the demo data gets what opening it needs: an owner organisation
// (CONFIG.OWNER) and a working period, the current month (the MODULE row "R").
QString prepareEmpty(const std::shared_ptr<fb::Attachment> &att, const QString &ownerName)
{
    // The owner and the working period are written in one transaction, so the database gets both
    // or neither.
    fb::Transaction tr(att);
    {
        // RETURNING hands back the key as stored, and that value goes into CONFIG, so the two
        // tables cannot disagree about the owner.
        fb::Statement owner(tr, QStringLiteral("INSERT INTO COMPANY (COMPID, NAME) VALUES (1, ?) RETURNING COMPID"));
        owner.setParam(0, ownerName);
        owner.execute();
        // This UPDATE, like the one on MODULE below, relies on the new schema already holding the
        // row: an UPDATE that matches nothing changes nothing and raises no error.
        fb::Statement config(tr, QStringLiteral("UPDATE CONFIG SET OWNER = ?"));
        config.setParam(0, owner.value(0));
        config.execute();
    }
    TrPeriod month;
    month.SetPeriod(TrPeriod::pkMonth, 0, QDate::currentDate());
    {
        fb::Statement period(tr, QStringLiteral("INSERT INTO PERIOD (PERID, ONDAY, NAME, NAME1, REPDATE1, REPDATE2) "
                                                "VALUES (1, '0', ?, ?, ?, ?) RETURNING PERID"));
        // The two forms of the month's name go to NAME and NAME1, the columns in which batch
        // commands look for the --period text.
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

} // namespace

TConsole::TConsole(QTextStream &out, QTextStream &err)
    : m_out(out)
    , m_err(err)
{
}

// Expects the arguments without the program name, since the first one is taken as the command.
int TConsole::Run(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return UsageError(QStringLiteral("Не задана команда"));
    const QString command = arguments.first();
    const QStringList rest = arguments.mid(1);
    using Handler = int (TConsole::*)(const QStringList &);
    // The table is built once and searched in order by exact, case-sensitive name. A handler added
    // here also needs its entry in the help text, and in NeedsGui if it lays out pages.
    static const QList<QPair<QString, Handler>> commands = {
        {QStringLiteral("create"), &TConsole::Create},
        {QStringLiteral("r"), &TConsole::RunScript},
        {QStringLiteral("upgrade"), &TConsole::Upgrade},
        {QStringLiteral("history"), &TConsole::History},
        {QStringLiteral("period"), &TConsole::Period},
        {QStringLiteral("info"), &TConsole::Info},
        {QStringLiteral("generate"), &TConsole::Generate},
        {QStringLiteral("check"), &TConsole::Check},
        {QStringLiteral("calc"), &TConsole::Calc},
        {QStringLiteral("export"), &TConsole::Export},
        {QStringLiteral("import"), &TConsole::Import},
        {QStringLiteral("sum"), &TConsole::Sum},
        {QStringLiteral("status"), &TConsole::Status},
        {QStringLiteral("backup"), &TConsole::Backup},
        {QStringLiteral("restore"), &TConsole::Restore},
    };
    // A UsageProblem ends in the usage code with a hint on how to call the program; other standard
    // exceptions end in Failed with a description. Handlers can thus throw from any depth and
    // leave the exit code to this place.
    try {
        for (const auto &c : commands)
            if (c.first == command)
                return (this->*c.second)(rest);
        // Handled apart from the table because it belongs to a separate class and not to a member
        // function of TConsole.
        if (command == QLatin1String("users"))
            return TUsersCommand(m_out, m_err).Run(rest);
        if (command == QLatin1String("help") || command == QLatin1String("--help")
            || command == QLatin1String("-h"))
            return Help();
        return UsageError(QStringLiteral("Неизвестная команда: %1").arg(command));
    } catch (const UsageProblem &p) {
        return UsageError(p.Message);
    } catch (const std::exception &e) {
        m_err << QStringLiteral("Ошибка: ") << DescribeFailure(e) << Qt::endl;
        return Failed;
    }
}

bool TConsole::NeedsGui(const QStringList &arguments)
{
    // No command leads only to a usage error, which needs no fonts.
    if (arguments.isEmpty())
        return false;
    const QString &command = arguments.first();
    // Commands that print lay pages out with fonts; the rest run on the bare core.
    return command == QLatin1String("check") || command == QLatin1String("export")
        || command == QLatin1String("sum") || command == QLatin1String("status");
}

int TConsole::Help()
{
    // The exit codes listed at the end of this text are what calling scripts depend on, so they
    // must change together with the values the handlers return.
    m_out << QStringLiteral(
        "kvconsole - база данных отчетности\n"
        "\n"
        "  kvconsole create DBPATH [--demo | --owner NAME] [--alias NAME]\n"
        "      создать базу данных (с демонстрационными данными; без них - с владельцем NAME\n"
        "      и текущим месяцем как рабочим периодом) и зарегистрировать псевдоним\n"
        "  kvconsole r SCRIPT -alias NAME -user USER [-v]\n"
        "      выполнить скрипт обновления над базой псевдонима; -v выводит каждую команду\n"
        "  kvconsole upgrade -alias NAME -user USER | upgrade DBPATH [-user USER] [--check]\n"
        "      обновить базу данных до версии программы (сначала - проверенная резервная копия\n"
        "      рядом с базой данных); --check только сообщает версию (код 1 - нужно обновление)\n"
        "  kvconsole info DBPATH\n"
        "      тип, версия и счетчик базы данных\n"
        "  kvconsole generate DBPATH --branches N --periods M --rows R [--columns C]\n"
        "      создать большой набор данных для замеров (C по умолчанию 25)\n"
        "  kvconsole users -alias NAME -user ADMIN add LOGIN | drop LOGIN | list\n"
        "  kvconsole users -alias NAME -user ADMIN grant LOGIN --branch ID [--subtree] --level read|enter|approve\n"
        "  kvconsole users -alias NAME -user ADMIN grant|revoke LOGIN [--branch ID] [--setup] [--dict]\n"
        "          [--close-periods]\n"
        "      пользователи базы данных на сервере и их права на организации, настройку шаблонов,\n"
        "      справочники и закрытие периодов;\n"
        "      пароль нового пользователя - из KV_NEW_PASSWORD\n"
        "\n"
        "Пакетная работа (база данных задается псевдонимом, как для r):\n"
        "  kvconsole check -alias NAME -user USER --period P [--report CODE] [--branch ID]\n"
        "          [--errors FILE.pdf]\n"
        "      проверить отчеты и записать их состояние; --errors - списки ошибок в PDF\n"
        "  kvconsole calc -alias NAME -user USER --period P [--report CODE] [--branch ID]\n"
        "      рассчитать отчеты\n"
        "  kvconsole export -alias NAME -user USER --period P [--report CODE] [--branch ID]\n"
        "          --format pdf|xlsx|csv|xml --out PATH\n"
        "      напечатать отчеты в файлы (PATH - папка; для pdf и xml можно один файл)\n"
        "  kvconsole import FILE.xml -alias NAME -user USER\n"
        "      загрузить файл обмена (все отчеты файла или ничего)\n"
        "  kvconsole sum -alias NAME -user USER --type owner|branches|subtree [--branch ID]\n"
        "          --report CODE --period P --out FILE.pdf|FILE.xlsx\n"
        "      напечатать сводный отчет\n"
        "  kvconsole status -alias NAME -user USER --period P [--branch ID] [--report CODE]\n"
        "          [--group NAME] [--problems] [--out FILE.xlsx|FILE.pdf]\n"
        "      кто из организаций сдал какие отчеты за период и в каком состоянии; --group -\n"
        "      только шаблоны группы NAME; --problems - только организации с несданными,\n"
        "      ошибочными или измененными отчетами\n"
        "  kvconsole history -alias NAME -user USER --entry ID | --period P [--branch ID]\n"
        "          [--since ДАТА] [--until ДАТА] [--by USER] [--command CODE] [--out FILE.xlsx|FILE.csv]\n"
        "      кто, когда и какой командой изменил данные отчетов (CODE: INPUT, CALC, IMPORT_XML,\n"
        "      IMPORT_SHEET, CARRYOVER, CONSOLIDATION, RESTORE, SQL)\n"
        "  kvconsole period close|open -alias NAME -user USER --period P\n"
        "      закрыть период (отчеты за него больше не изменяются) или открыть его снова\n"
        "  kvconsole history purge -alias NAME -user ADMIN [--before ДАТА]\n"
        "      удалить историю до даты (без --before - старше срока хранения)\n"
        "  kvconsole history retention -alias NAME -user ADMIN [ДНЕЙ]\n"
        "      срок хранения истории (0 - без ограничения); без числа - показать его\n"
        "  Период P - ключ (PERID) или точное название периода; CODE - код отчета; ID - код\n"
        "  организации (COMPID).\n"
        "\n"
        "Резервные копии:\n"
        "  kvconsole backup DBPATH FILE [-user USER]\n"
        "  kvconsole restore FILE DBPATH [-user USER] [--replace]\n"
        "      существующая база данных заменяется только с --replace\n"
        "\n"
        "Пароль берется из переменной окружения ISC_PASSWORD, пользователь по умолчанию -\n"
        "из ISC_USER или SYSDBA. Коды выхода: 0 - выполнено, 1 - ошибка, 2 - неверный вызов,\n"
        "3 - выполнено, но в части отчетов найдены ошибки контроля.\n");
    // The text ends in a plain newline and not in Qt::endl, so it is flushed here.
    m_out.flush();
    return Done;
}

// Returns the exit code as well as printing, so a caller can report and leave in one return
// statement.
int TConsole::UsageError(const QString &message)
{
    m_err << QStringLiteral("Ошибка: ") << message << Qt::endl
          << QStringLiteral("Вызов: kvconsole КОМАНДА ... (список команд: kvconsole help)") << Qt::endl;
    return Usage;
}

// Everything that can be refused is checked before the file is made: the options, the owner's name
// and the alias. Creation, preparation and registration follow, and the result is reported only
// after all of them succeed.
int TConsole::Create(const QStringList &args)
{
    // The first list names options that take a value, the second those that are plain flags.
    const TConsoleOptions o(args, {QStringLiteral("alias"), QStringLiteral("owner")}, {QStringLiteral("demo")});
    if (o.Positional().size() != 1)
        throw UsageProblem{QStringLiteral("create: нужен один путь к файлу базы данных")};
    const bool demo = o.Flag(QStringLiteral("demo"));
    if (demo && o.Has(QStringLiteral("owner")))
        throw UsageProblem{QStringLiteral("create: у демонстрационной базы свой владелец (--owner не нужен)")};
    const QString ownerName = o.Has(QStringLiteral("owner")) ? o.Value(QStringLiteral("owner")).trimmed()
                                                             : QStringLiteral("Головная организация");
    // The name is already trimmed, so an --owner of blanks only is refused as empty. 80 characters
    // pass and 81 do not.
    if (ownerName.isEmpty() || ownerName.size() > 80)
        throw UsageProblem{QStringLiteral("create: название владельца должно быть от 1 до 80 знаков")};
    // Made absolute at the start because this text is what the alias stores, and what is compared
    // with an alias already registered.
    const QString database = AbsoluteDatabase(o.Positional().first());
    const QString alias = o.Value(QStringLiteral("alias")).trimmed();
    // Tests for the option and not for its value, so a blank --alias is refused while a missing
    // one just means that no alias is registered.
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
    // The file exists from here on, so each later failure has to remove it.
    std::shared_ptr<fb::Attachment> att = schema.Create(ConsoleParams(database), demo);
    QString workPeriod;
    // The alias is registered last. If preparing the database fails, no alias is left pointing at
    // a dropped file.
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
        // Dropping removes the half-made database, which lets the same command be repeated. The
        // rethrow passes the original failure on to Run for its message.
        att->dropDatabase();
        throw;
    }
    // Read back from the new database, so the report shows what is stored in it. This has to come
    // before the detach.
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

// Reads and splits the whole script before connecting, so a script that cannot be read is reported
// without touching the database.
int TConsole::RunScript(const QStringList &args)
{
    const TConsoleOptions o(args, {QStringLiteral("alias"), QStringLiteral("user")}, {QStringLiteral("v")});
    if (o.Positional().size() != 1)
        throw UsageProblem{QStringLiteral("r: нужен один файл скрипта")};
    const fb::ConnectParams params = AliasParams(o, QStringLiteral("r"));
    const QString scriptPath = Unquoted(o.Positional().first());
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Не могу прочитать скрипт %1: %2").arg(scriptPath, file.errorString()));
    // Scripts are taken as UTF-8. Text in another encoding would reach the database with its
    // non-ASCII letters damaged.
    const QString script = QString::fromUtf8(file.readAll());

    const QString fileName = QFileInfo(scriptPath).fileName();
    const QList<TSqlStatement> statements = TSqlScript::Split(script);
    std::shared_ptr<fb::Attachment> att = fb::Attachment::connect(params);
    TSqlScriptRunner runner(att);
    if (o.Flag(QStringLiteral("v"))) {
        // The callback holds fileName by reference, which is valid because Run is called below
        // while this function's variables still exist.
        runner.OnStatement = [this, &fileName](const TSqlStatement &s) {
            m_out << QStringLiteral("-- %1, строка %2").arg(fileName).arg(s.Line) << Qt::endl
                  << s.Text << QLatin1Char(';') << Qt::endl;
        };
    }
    // A numbered script (NNN_name.sql) is recorded like the files the database was made from.
    static const QRegularExpression numbered(QStringLiteral("^(\\d{3})_.*\\.sql$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Only the bare file name is matched, without its folder. "012_units.sql" gives the number 12,
    // while "12_units.sql" and "0012_units.sql" run without being recorded, because exactly three
    // digits must stand before the underscore.
    const QRegularExpressionMatch m = numbered.match(fileName);
    if (m.hasMatch()) {
        const int number = m.captured(1).toInt();
        // The record is written in the transaction the runner passes in, not in one of its own, so
        // it is committed or rolled back with the rest of that transaction's work. Number and name
        // are captured by value, so the callback does not depend on this block's variables.
        runner.BeforeLastCommit = [number, fileName](fb::Transaction &tr) {
            // MATCHING on the number makes a repeated run replace the file name and time of the
            // existing row instead of adding a second one.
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
    // Both lists are empty, as this command takes a path and no options.
    const TConsoleOptions o(args, {}, {});
    if (o.Positional().size() != 1)
        throw UsageProblem{QStringLiteral("info: нужен один путь к файлу базы данных")};
    const QString database = AbsoluteDatabase(o.Positional().first());
    RequireExisting(database);
    std::shared_ptr<fb::Attachment> att = fb::Attachment::connect(ConsoleParams(database));
    const TDbVersion v = TDbSchema::ReadVersion(att);
    // The version data is already held in v, so the connection can be closed before printing.
    att->detach();
    QStringList scripts;
    for (const auto &s : v.Scripts)
        scripts << s.second;
    m_out << QStringLiteral("База данных: %1").arg(database) << Qt::endl
          << QStringLiteral("Тип: %1").arg(v.DbCode) << Qt::endl
          << QStringLiteral("Версия: %1").arg(v.Version) << Qt::endl
          << QStringLiteral("Счетчик: %1").arg(v.Counter) << Qt::endl;
    // The line is left out when no scripts are recorded, so the output does not end in an empty
    // label.
    if (!scripts.isEmpty())
        m_out << QStringLiteral("Скрипты: %1").arg(scripts.join(QStringLiteral(", "))) << Qt::endl;
    return Done;
}

// Fills a new database or adds to an existing one, depending on whether the path names a file. The
// sizes are checked before either is touched.
int TConsole::Generate(const QStringList &args)
{
    const TConsoleOptions o(args, {QStringLiteral("branches"), QStringLiteral("periods"), QStringLiteral("rows"),
                           QStringLiteral("columns")},
                    {});
    if (o.Positional().size() != 1)
        throw UsageProblem{QStringLiteral("generate: нужен один путь к файлу базы данных")};
    // Number falls back to 0 for these three, so a missing option is caught here and named in the
    // message. Only --columns has a working default, 25.
    for (const char *required : {"branches", "periods", "rows"}) {
        if (!o.Has(QString::fromLatin1(required)))
            throw UsageProblem{QStringLiteral("generate: не задан параметр --%1").arg(QString::fromLatin1(required))};
    }
    TGeneratorDef def;
    def.Branches = o.Number(QStringLiteral("branches"), 0);
    def.Periods = o.Number(QStringLiteral("periods"), 0);
    def.Rows = o.Number(QStringLiteral("rows"), 0);
    def.Columns = o.Number(QStringLiteral("columns"), 25);
    // The generator reports bad sizes as a database error. Turned into a UsageProblem, it gives
    // the exit code of a wrong call, since no database is involved yet.
    try {
        TDataGenerator::Validate(def);
    } catch (const EDatabaseError &e) {
        throw UsageProblem{QStringLiteral("generate: ") + e.Message()};
    }

    const QString database = AbsoluteDatabase(o.Positional().first());
    // Only a local path can be looked up on this machine. A path on a server counts as existing
    // and is connected to, so a new database is made only for a local path with no file.
    const bool fresh = !TDbSchema::IsLocalPath(database) ? false : !QFileInfo::exists(database);
    std::shared_ptr<fb::Attachment> att = fresh ? TDbSchema().Create(ConsoleParams(database), false)
                                                : fb::Attachment::connect(ConsoleParams(database));
    TGeneratedSet set;
    try {
        TDataGenerator generator;
        // One report is expected for each organisation in each period: 200 organisations and 4
        // periods make a total of 800.
        TTerminalProgress progress(QStringLiteral("Создано отчетов"), def.Branches * def.Periods);
        generator.OnProgress = [&progress](int done, int) { progress.SetDone(done); };
        set = generator.Generate(att, def);
    } catch (...) {
        // Only a database made by this call is dropped. One that was there before holds its
        // owner's data and must survive a failed run.
        if (fresh)
            att->dropDatabase();
        throw;
    }
    att->detach();
    // Keys are given as ranges: a data set of thousands of organisations stays one line.
    auto range = [](const QList<int> &keys) {
        // An empty list has to leave here: minmax_element would return end iterators, which must
        // not be dereferenced.
        if (keys.isEmpty())
            return QStringLiteral("0");
        const auto [low, high] = std::minmax_element(keys.cbegin(), keys.cend());
        // The single key 7 prints as "1 (ключ 7)", and keys 101 to 300 as "200 (ключи 101-300)".
        // The range gives only the lowest and highest key: 1, 2 and 9 print as "3 (ключи 1-9)", so
        // the count, not the range, tells how many there are.
        return *low == *high ? QStringLiteral("%1 (ключ %2)").arg(keys.size()).arg(*low)
                             : QStringLiteral("%1 (ключи %2-%3)").arg(keys.size()).arg(*low).arg(*high);
    };
    m_out << QStringLiteral("База данных: %1").arg(database) << Qt::endl
          << QStringLiteral("Владелец: %1").arg(set.Owner) << Qt::endl
          << QStringLiteral("Шаблон: %1").arg(set.Report) << Qt::endl
          << QStringLiteral("Организаций: %1").arg(range(set.Branches)) << Qt::endl
          << QStringLiteral("Периодов: %1").arg(range(set.Periods)) << Qt::endl
          << QStringLiteral("Отчетов: %1").arg(set.Entries.size()) << Qt::endl
          << QStringLiteral("Значений: %1").arg(set.Figures) << Qt::endl;
    return Done;
}

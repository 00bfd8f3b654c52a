/*
 * Builds the program's data sets, stored procedures and data sources over one connection and
 * answers their events: default values of new records, calculated names, record dialogs and the
 * reloading of dependent lists. The constructor creates the components, declares their fields and
 * then binds the handlers, since binding reaches into the fields. OpenTables later reads the
 * configuration, opens the sets in a fixed order and links rows and columns to the current
 * template only after their clones have read every template. Handlers share state through the
 * cursors of Report, Row and RepCond and through members such as WorkPeriod, LastBranch and
 * m_postedEntry, so the record a cursor stands on decides what a new record receives.
 */
#include "model/DM1.h"

#include "components/MessageService.h"
#include "components/db/DBUtils.h"
#include "model/DialogOpeners.h"
#include "model/RecordTexts.h"
#include "model/PeriodRules.h"
#include "model/RowTitles.h"
#include "model/rPeriod.h"

#include <QDate>

TDM1 *DM1 = nullptr;

namespace {

// Covers both an empty QVariant and one that has a type but a null value, since a field or a
// lookup may give either.
bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// The value of a field of the data set's active record, null when the data set is closed or
// has no record (an empty table).
QVariant currentValue(TDataSet *dataSet, const QString &field)
{
    if (!dataSet->Active() || dataSet->IsEmpty())
        return {};
    return dataSet->FieldByName(field)->Value();
}

} // namespace

// The order matters: DeclareFields needs the data sets, and BindEvents uses fields such as
// PeriodONDAY and looks up RowName and ColName, so it has to come last.
TDM1::TDM1()
{
    CreateComponents();
    DeclareFields();
    BindEvents();
    // The first module built becomes the global one. A second instance leaves the pointer alone,
    // and the destructor clears it only when it points to the object being destroyed.
    if (!DM1)
        DM1 = this;
}

TDM1::~TDM1()
{
    if (DM1 == this)
        DM1 = nullptr;
    ReleaseComponents(m_database);
}

void TDM1::CreateComponents()
{
    m_database = std::make_unique<TDatabase>(QStringLiteral("Vesk"));
    Vesk = m_database.get();
    Vesk->SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("dbadmin"));

    // These helpers hand each new component to own() and keep the pointer it returns, so the
    // members assigned below do not own what they point to and must not be deleted through.
    auto table = [this](const QString &name, const QString &tableName, const QString &index) {
        auto *t = own(std::make_unique<TTable>(name));
        t->SetDatabase(Vesk);
        t->SetTableName(tableName);
        t->SetIndexFieldNames(index);
        return t;
    };
    auto query = [this](const QString &name, const QStringList &sql) {
        auto *q = own(std::make_unique<TQuery>(name));
        q->SetDatabase(Vesk);
        q->SetSQL(sql);
        return q;
    };
    auto clone = [this](const QString &name, TTable *source, const QString &index) {
        auto *c = own(std::make_unique<TrCloneTable>(name));
        c->SetDatabase(Vesk);
        c->SetSourceTable(source);
        c->SetIndexFieldNames(index);
        return c;
    };
    auto proc = [this](const QString &name, const QString &procName) {
        auto *p = own(std::make_unique<TStoredProc>(name));
        p->SetDatabase(Vesk);
        if (!procName.isEmpty())
            p->SetStoredProcName(procName);
        return p;
    };
    auto source = [this](const QString &name, TDataSet *dataSet, bool autoEdit) {
        auto *s = own(std::make_unique<TDataSource>(dataSet, name));
        s->SetAutoEdit(autoEdit);
        return s;
    };

    Report = table("Report", "REPORT", "REPCODE;NAME;DATE1");
    Report->SetFiltered(true);
    Report->SetUpdateMode(upWhereChanged);
    DSReport = source("DSReport", Report, false);

    // Row and Column get their master field here but no master source, unlike Chapter. OpenTables
    // sets the source after the clones have opened; setting it here would limit the first opening
    // to one template.
    Row = table("Row", "ROW", "REPORT;ROWNUM;DATE1");
    Row->SetMasterFields("REPID");
    Row->SetUpdateMode(upWhereChanged);
    Column = table("Column", "COLUMN", "REPORT;COLNUM;DATE1");
    Column->SetMasterFields("REPID");
    Column->SetUpdateMode(upWhereChanged);
    Chapter = table("Chapter", "CHAPTER", "REPORT;CHAPTERNUM;DATE1");
    Chapter->SetMasterFields("REPID");
    Chapter->SetMasterSource(DSReport);
    Chapter->SetUpdateMode(upWhereChanged);

    Period = query("Period", {"SELECT * FROM Period ORDER BY RepDate2 DESC, RepDate1 DESC"});
    Period->SetUpdateMode(upWhereChanged);
    // Lists the periods whose REPDATE2 is not before :Date, which OpenTables fills with REPDATE1
    // of the current Period record. With :Date at 1 April, a period with REPDATE2 of 31 March is
    // left out and one with 30 June is listed.
    ValidPeriod = query("ValidPeriod", {"SELECT PerID, Name1 FROM Period ", "WHERE RepDate2 >= :Date",
                                        "ORDER BY RepDate2 DESC, RepDate1 DESC"});
    ValidPeriod->ParamByName("Date")->SetDataType(ftDate);

    ReportList = table("ReportList", "REPORTLIST", "BRANCH;REPORT;PERIOD");
    ReportList->SetFiltered(true);
    ReportList->SetUpdateMode(upWhereChanged);

    // Edits of the work table are held as cached updates until they are applied. Its rows cannot
    // be added through the data set, because RepBufferBeforeInsert aborts every insert.
    RepBuffer = table("RepBuffer", "REPBUFFER", "DATAID;ROWNUM");
    RepBuffer->SetCachedUpdates(true);
    RepBuffer->SetFiltered(true);
    RepBuffer->SetUpdateMode(upWhereChanged);

    // The conditions form a chain of two links: RepCond follows the template through DSReport, and
    // CondRep follows the condition through DSRepCond. DSRepCond must therefore exist before
    // CondRep is given its master source.
    RepCond = table("RepCond", "REPCONDITION", "REPORT;DATE1");
    RepCond->SetMasterFields("REPID");
    RepCond->SetMasterSource(DSReport);
    RepCond->SetUpdateMode(upWhereChanged);
    DSRepCond = source("DSRepCond", RepCond, false);
    CondRep = table("CondRep", "CONDREP", "REPCOND;SECONDROW");
    CondRep->SetMasterFields("RCONDID");
    CondRep->SetMasterSource(DSRepCond);
    CondRep->SetFiltered(true);
    CondRep->SetUpdateMode(upWhereChanged);
    RCType = table("RCType", "REPCONDTYPE", QString());
    RCType->SetReadOnly(true);

    // Config has no table yet, because OpenTables uses this one component for MODULE first and for
    // CONFIG after it.
    Config = table("Config", QString(), QString());
    Branch = table("Branch", "COMPANY", "NAME");
    Objects = query("Objects", {"SELECT * FROM ListObjects(:IsCompany,:IsMan,:IsDepart,:Group)",
                                "ORDER BY Name COLLATE PXW_CYRL"});
    Objects->ParamByName("IsCompany")->SetAsString("1");
    Objects->ParamByName("IsMan")->SetAsString("0");
    Objects->ParamByName("IsDepart")->SetAsString("0");
    Objects->ParamByName("Group")->SetDataType(ftInteger);
    Objects->SetFiltered(true);
    Units = table("Units", "UNIT", QString());
    Units->SetReadOnly(true);
    RepGroups = table("RepGroups", "REPGROUP", "NAME");
    RepGroups->SetUpdateMode(upWhereChanged);

    Analysis = table("Analysis", "ANALYSIS", "CODE");
    Franshon = table("Franshon", "FRANSHON", "FRANID");
    Address = table("Address", "ADDRESS", "ADDID");
    Address->SetUpdateMode(upWhereChanged);
    BankAccount = table("BankAccount", "BANKACCOUNT", QString());
    BankAccount->SetFiltered(true);
    BankAccount->SetUpdateMode(upWhereChanged);
    Bank = table("Bank", "BANK", "NAME");
    Bank->SetReadOnly(true);
    Bank->SetFiltered(true);
    ListBankAccs = query("ListBankAccs", {"SELECT * FROM ListBankAccs(:Object,:CurDate)"});
    ListBankAccs->ParamByName("Object")->SetDataType(ftInteger);
    ListBankAccs->ParamByName("CurDate")->SetDataType(ftDate);
    Group = table("Group", "CATEGORY", "NAME");
    Group->SetUpdateMode(upWhereChanged);
    ObjGroup = table("ObjGroup", "OBJCAT", QString());
    ObjGroup->SetUpdateMode(upWhereChanged);

    // The text of MaxNum is empty until NextNumber writes it, anew for each table and number
    // field.
    MaxNum = query("MaxNum", {});
    MaxNum->SetUniDirectional(true);
    SumColumns = query("SumColumns", {});

    // The clones have cursors of their own and no master link, so a lookup in them finds rows and
    // columns of every template and does not move the record the user stands on in the source
    // table.
    ReportClone = clone("ReportClone", Report, QString());
    RowClone = clone("RowClone", Row, "ROW_ID");
    ColumnClone = clone("ColumnClone", Column, "COLID");
    ReportListClone = clone("ReportListClone", ReportList, "DATAID");

    // BufferProc is created without a procedure name or parameters; SetBufferProc gives it both
    // before a run.
    BufferProc = proc("BufferProc", QString());
    SumBuffer = proc("SumBuffer", "SUMREPTOBUFFER");
    ParentBuffer = proc("ParentBuffer", "PARENTREPTOBUFFER");
    RowDetBuffer = proc("RowDetBuffer", "REPROWTOBUFFER");
    EraseBuffer = proc("EraseBuffer", "ERASEBUFFER");
    SumRepCond = proc("SumRepCond", "SUMREPCOND");
    PrevReport = proc("PrevReport", "GETREALREPORT");
    CopyRepData = proc("CopyRepData", "COPYREPDATA");
    RecalcReport = proc("RecalcReport", "RECALCREPORT");
    FullObjName = proc("FullObjName", "OBJECTNAME");

    // The procedures' parameters exist from the start, so callers set them by name before the
    // first run; defaults are those the procedures declare.
    auto params = [](TStoredProc *p, std::initializer_list<std::pair<const char *, TFieldType>> inputs,
                     std::initializer_list<std::pair<const char *, TFieldType>> outputs = {}) {
        for (const auto &[name, type] : inputs)
            p->Params().CreateParam(type, QString::fromLatin1(name), ptInput);
        for (const auto &[name, type] : outputs)
            p->Params().CreateParam(type, QString::fromLatin1(name), ptOutput);
    };
    params(SumBuffer, {{"TYPE", ftSmallint}, {"BRANCH", ftInteger}, {"REPORT", ftInteger}, {"PERIOD", ftInteger}});
    params(ParentBuffer, {{"BRANCH", ftInteger}, {"REPORT", ftInteger}, {"PERIOD", ftInteger}});
    params(RowDetBuffer, {{"REPORT", ftInteger}, {"PERIOD", ftInteger}, {"ROW", ftInteger}});
    params(EraseBuffer, {{"DATAID", ftInteger}, {"TYPE", ftString}});
    EraseBuffer->ParamByName("TYPE")->SetValue(QStringLiteral("R"));
    params(SumRepCond, {{"DATAID", ftInteger}, {"ROW", ftInteger}, {"COLNUM", ftInteger}}, {{"SUMVALUE", ftFloat}});
    params(PrevReport, {{"BRANCH", ftInteger}, {"REPORT", ftInteger}, {"PERIOD", ftInteger}, {"OFFSET", ftSmallint}},
           {{"DATAID", ftInteger}});
    // A value set here stays in the parameter between runs, so a caller that sets only BRANCH,
    // REPORT and PERIOD runs the procedure with an OFFSET of -1.
    PrevReport->ParamByName("OFFSET")->SetValue(-1);
    params(CopyRepData, {{"DATAIDFROM", ftInteger}, {"ROWFROM", ftInteger}, {"COLUMNFROM", ftInteger},
                         {"DATAIDTO", ftInteger}, {"ROWTO", ftInteger}, {"COLUMNTO", ftInteger}});
    params(RecalcReport, {{"DATAID", ftInteger}});
    params(FullObjName, {{"OBJECT", ftInteger}, {"FLLOOKUP", ftString}}, {{"FULLNAME", ftString}, {"TYPE", ftString}});
    FullObjName->ParamByName("FLLOOKUP")->SetValue(QStringLiteral("0"));

    DSRow = source("DSRow", Row, false);
    DSColumn = source("DSColumn", Column, false);
    // Two sources share RepBuffer. Through DSRepBuffer a control may start editing by itself,
    // through DSBuf it may not, and only DSRepBuffer has the OnUpdateData handler.
    DSRepBuffer = source("DSRepBuffer", RepBuffer, true);
    DSBuf = source("DSBuf", RepBuffer, false);
    DSRepLookup = source("DSRepLookup", ReportClone, false);
    DSRowLookup = source("DSRowLookup", RowClone, false);
    DSColLookup = source("DSColLookup", ColumnClone, false);
}

void TDM1::BindEvents()
{
    // The three adapters turn a member function into the callback type of an event. Each callback
    // captures this, so it may only fire while the module exists.
    auto ds = [this](void (TDM1::*handler)(TDataSet *)) {
        return [this, handler](TDataSet *dataSet) { (this->*handler)(dataSet); };
    };
    auto fieldEvent = [this](void (TDM1::*handler)(TField *)) {
        return [this, handler](TField *field) { (this->*handler)(field); };
    };
    auto getText = [this](void (TDM1::*handler)(TField *, QString &, bool)) {
        return [this, handler](TField *field, QString &text, bool display) { (this->*handler)(field, text, display); };
    };

    Report->OnNewRecord = ds(&TDM1::ReportNewRecord);
    Report->OnCalcFields = ds(&TDM1::ReportCalcFields);
    Report->AfterInsert = Report->AfterEdit = ds(&TDM1::ReportAfterEdit);
    Report->AfterOpen = ds(&TDM1::ReportAfterOpen);
    // The clones calculate the same fields as their source tables. CondRepCalcFields asks the
    // clones for CodeName and NumName, which would stay empty without these bindings.
    ReportClone->OnCalcFields = ds(&TDM1::ReportCalcFields);
    DSReport->OnDataChange = [this](TDataSource *sender, TField *field) { DSReportDataChange(sender, field); };

    Row->OnNewRecord = ds(&TDM1::RowNewRecord);
    Row->OnCalcFields = ds(&TDM1::RowCalcFields);
    Row->AfterInsert = Row->AfterEdit = ds(&TDM1::RowAfterEdit);
    Row->AfterOpen = ds(&TDM1::RowAfterOpen);
    RowClone->OnCalcFields = ds(&TDM1::RowCalcFields);

    Column->OnNewRecord = ds(&TDM1::ColumnNewRecord);
    Column->OnCalcFields = ds(&TDM1::ColumnCalcFields);
    Column->AfterInsert = Column->AfterEdit = ds(&TDM1::ColumnAfterEdit);
    Column->AfterOpen = ds(&TDM1::ColumnAfterOpen);
    Column->BeforePost = ds(&TDM1::ColumnBeforePost);
    ColumnClone->OnCalcFields = ds(&TDM1::ColumnCalcFields);

    Chapter->OnNewRecord = ds(&TDM1::ChapterNewRecord);
    Chapter->OnCalcFields = ds(&TDM1::ChapterCalcFields);
    Chapter->AfterInsert = Chapter->AfterEdit = ds(&TDM1::ChapterAfterEdit);

    Period->OnNewRecord = ds(&TDM1::PeriodNewRecord);
    Period->AfterDelete = ds(&TDM1::PeriodAfterDelete);
    PeriodONDAY->OnChange = fieldEvent(&TDM1::PeriodONDAYChange);
    PeriodONDAY->OnGetText = getText(&TDM1::PeriodONDAYGetText);
    // Both dates lead to one handler, so a change of either runs the naming rule again.
    PeriodREPDATE1->OnChange = fieldEvent(&TDM1::PeriodREPDATE1Change);
    PeriodREPDATE2->OnChange = fieldEvent(&TDM1::PeriodREPDATE1Change);

    ReportList->BeforeInsert = ds(&TDM1::ReportListBeforeInsert);
    ReportList->OnNewRecord = ds(&TDM1::ReportListNewRecord);
    ReportList->AfterInsert = ReportList->AfterEdit = ds(&TDM1::ReportListAfterEdit);
    ReportList->AfterPost = ds(&TDM1::ReportListAfterPost);
    ReportList->BeforeDelete = ds(&TDM1::ReportListBeforeDelete);
    ReportListSTATUS->OnGetText = getText(&TDM1::ReportListSTATUSGetText);

    RepBuffer->BeforeInsert = ds(&TDM1::RepBufferBeforeInsert);
    DSRepBuffer->OnUpdateData = [this](TDataSource *sender) { DSRepBufferUpdateData(sender); };

    RepCond->OnNewRecord = ds(&TDM1::RepCondNewRecord);
    RepCond->OnCalcFields = ds(&TDM1::RepCondCalcFields);
    RepCond->AfterInsert = RepCond->AfterEdit = ds(&TDM1::RepCondAfterEdit);
    CondRep->OnNewRecord = ds(&TDM1::CondRepNewRecord);
    CondRep->OnCalcFields = ds(&TDM1::CondRepCalcFields);
    CondRep->AfterInsert = CondRep->AfterEdit = ds(&TDM1::CondRepAfterEdit);
    // A change of a template's conditions changes the state of its checked entries on the server.
    RepCond->AfterPost = RepCond->AfterDelete = CondRep->AfterPost = CondRep->AfterDelete
        = ds(&TDM1::ConditionsChanged);
    // RowName and ColName of both condition sets share one text handler, so a condition that names
    // no row or no column shows the text for all elements instead of a blank.
    for (TDataSet *set : {static_cast<TDataSet *>(RepCond), static_cast<TDataSet *>(CondRep)})
        for (const char *name : {"RowName", "ColName"})
            set->FieldByName(QString::fromLatin1(name))->OnGetText = getText(&TDM1::RepCondRowNameGetText);

    Branch->OnCalcFields = ds(&TDM1::CompanyCalcFields);
    Branch->OnNewRecord = ds(&TDM1::BranchNewRecord);
    Branch->AfterPost = Branch->AfterDelete = ds(&TDM1::BranchAfterPost);
    Branch->AfterInsert = Branch->AfterEdit = ds(&TDM1::BranchAfterEdit);
    Units->AfterInsert = Units->AfterEdit = ds(&TDM1::UnitsAfterEdit);
    RepGroups->AfterInsert = RepGroups->AfterEdit = ds(&TDM1::RepGroupsAfterEdit);
    Analysis->OnCalcFields = ds(&TDM1::AnalysisCalcFields);
    Analysis->AfterInsert = Analysis->AfterEdit = ds(&TDM1::AnalysisAfterEdit);
    Franshon->AfterInsert = Franshon->AfterEdit = ds(&TDM1::FranshonAfterEdit);
}

// ---------------------------------------------------------------------------------------------
// Opening a database

void TDM1::CloseDatabase()
{
    Vesk->Close();
}

// Expects an open connection. MODULE gives the work period, CONFIG the owner, then come the
// reference tables, the templates with their parts, the user's rights and finally the register
// those rights filter. When either configuration table cannot be opened or lacks its record, the
// connection is closed before the exception leaves, so the caller does not go on with a
// half-configured database.
void TDM1::OpenTables()
{
    // The clones must read every template's rows and columns, so the master links are set
    // only after they have opened (again, on a second opening).
    Row->SetMasterSource(nullptr);
    Column->SetMasterSource(nullptr);

    // On a second opening Config may still be open, and the table name is changed only on a closed
    // set.
    Config->Close();
    Config->SetTableName(QStringLiteral("MODULE"));
    Config->SetIndexFieldNames(QStringLiteral("ModID"));
    try {
        Config->Open();
    } catch (...) {
        Vesk->Close();
        throw;
    }
    if (!Config->Locate(QStringLiteral("MODID"), QStringLiteral("R"))) {
        Vesk->Close();
        throw EDatabaseError(QStringLiteral("Программный модуль ОТЧЕТНОСТЬ не сконфигурирован"));
    }

    Period->Open();
    WorkPeriod = Config->FieldByName(QStringLiteral("PERIOD"))->Value();
    // A null work period is allowed: Period then stays on the record where opening put it, the
    // first in its descending order, and the steps below read that record.
    if (!isNull(WorkPeriod))
        Period->Locate(QStringLiteral("PERID"), WorkPeriod);
    if (OnWorkPeriodLocated)
        OnWorkPeriodLocated(currentValue(Period, QStringLiteral("NAME")).toString());

    ValidPeriod->Close();
    // This has to follow the Locate above, since the list starts from REPDATE1 of the record
    // Period stands on. The query is closed first so that the new parameter value is used when it
    // opens.
    ValidPeriod->ParamByName(QStringLiteral("Date"))->SetValue(currentValue(Period, QStringLiteral("REPDATE1")));
    ValidPeriod->Open();

    Config->Close();
    // The index on ModID belongs to MODULE and is dropped before the name changes, so that it is
    // not applied to CONFIG.
    Config->SetIndexFieldNames(QString());
    Config->SetTableName(QStringLiteral("CONFIG"));
    try {
        Config->Open();
    } catch (...) {
        Vesk->Close();
        throw;
    }
    if (Config->IsEmpty()) {
        Vesk->Close();
        throw EDatabaseError(QStringLiteral("Конфигурация базы данных не найдена"));
    }
    Config->First();
    // The owner may be null in a database that is not set up yet; GetObjectName then gives an
    // empty name and does not call the server.
    OwnerID = Config->FieldByName(QStringLiteral("OWNER"))->Value();
    Config->Close();

    Objects->Open();
    Branch->SetReadOnly(true);
    Branch->Open();
    OwnerName = GetObjectName(OwnerID);

    Units->Open();
    RepGroups->Open();
    Report->Open();
    Chapter->Open();
    // Opening Row fires RowAfterOpen, which opens RowClone while Row still has no master source,
    // so the clone reads the rows of every template. Only then is Row tied to DSReport. Column and
    // ColumnClone go the same way below. Moving either SetMasterSource call before its Open would
    // leave the clone with one template's records, and conditions pointing to other templates
    // would lose their names.
    Row->Open();
    Row->SetMasterSource(DSReport);
    Column->Open();
    Column->SetMasterSource(DSReport);
    // The limit also steers new columns: with column 25 present, NextNumber gives 26,
    // proposeNumber finds it above the maximum, and COLNUM stays empty.
    ColumnCOLNUM->SetMaxValue(25);

    // The rights are loaded before the register opens, because its filter asks them about each
    // record's BRANCH.
    Rights.Load(Vesk);
    if (Rights.Bound()) {
        ReportList->OnFilterRecord = [this](TDataSet *dataSet, bool &accept) {
            accept = Rights.LevelOf(dataSet->FieldByName(QStringLiteral("BRANCH"))->Value()) >= TUserRights::Read;
        };
    } else {
        // A user without bound rights sees the register unfiltered by organisation. Clearing the
        // handler matters on a second opening, when the previous user's filter may still be
        // attached.
        ReportList->OnFilterRecord = nullptr;
    }
    // The user's own filter is reset with every opening. An active register search that has a
    // filter text takes its place; otherwise the register opens with an empty filter.
    ReportListFilter.clear();
    SetDataSetFilter(ReportList, RegisterSearch.Active && !RegisterSearch.Filter.isEmpty() ? RegisterSearch.Filter
                                                                                        : ReportListFilter);
    // OnFilterRecord is consulted only while filtering is on, so filtering is switched on here
    // whatever SetDataSetFilter left behind. Without this an empty filter text could let records
    // through that the user has no right to read.
    if (ReportList->OnFilterRecord)
        ReportList->SetFiltered(true);
    ReportList->Open();
    RepBuffer->Open();
}

// ---------------------------------------------------------------------------------------------
// Services

void TDM1::RefreshLookups()
{
    // Reads again what may have changed in the database since the tables were opened, and keeps
    // the user's position in the lists. It does nothing without a connection.
    if (!Connected())
        return;
    // Runs a one-value query in a component of its own, so that Config and the other shared sets
    // are not disturbed. A result without rows gives a null value.
    auto scalar = [this](const QString &sql) {
        TQuery query(QStringLiteral("LookupScalar"));
        query.SetDatabase(Vesk);
        query.SetSQLText(sql);
        query.Open();
        const QVariant value = query.IsEmpty() ? QVariant() : query.Fields().at(0)->Value();
        query.Close();
        return value;
    };
    OwnerID = scalar(QStringLiteral("SELECT FIRST 1 OWNER FROM CONFIG"));
    OwnerName = GetObjectName(OwnerID);
    WorkPeriod = scalar(QStringLiteral("SELECT PERIOD FROM MODULE WHERE MODID = 'R'"));

    // Only a set that is open and not being edited is refreshed, so a record the user is still
    // typing in is left alone and a closed set is not opened.
    auto browsing = [](TDataSet *dataSet) { return dataSet->Active() && dataSet->State() == dsBrowse; };
    for (TDataSet *dataSet : std::initializer_list<TDataSet *> { Branch, Units, RepGroups, Period })
        if (browsing(dataSet))
            dataSet->Refresh();
    // Objects is closed and opened again rather than refreshed, with the current object found
    // again by OBJID.
    if (browsing(Objects))
        Reopen(Objects, QStringLiteral("OBJID"));
    if (browsing(Period) && !isNull(WorkPeriod)) {
        // Period is moved to the work period only to read its name and REPDATE1. The bookmark
        // taken here brings the cursor back at the end.
        const TBookmark current = Period->Bookmark();
        if (Period->Locate(QStringLiteral("PERID"), WorkPeriod)) {
            if (OnWorkPeriodLocated)
                OnWorkPeriodLocated(Period->FieldByName(QStringLiteral("NAME"))->AsString());
            const QVariant start = Period->FieldByName(QStringLiteral("REPDATE1"))->Value();
            if (browsing(ValidPeriod)) {
                // The key is read before closing, because closing loses the current record. If the
                // new list no longer holds that period, the cursor stays where opening put it.
                const QVariant key = currentValue(ValidPeriod, QStringLiteral("PERID"));
                ValidPeriod->Close();
                ValidPeriod->ParamByName(QStringLiteral("Date"))->SetValue(start);
                ValidPeriod->Open();
                if (!isNull(key))
                    ValidPeriod->Locate(QStringLiteral("PERID"), key);
            }
        }
        // The bookmark may no longer be valid; in that case the cursor stays where the search for
        // the work period left it.
        if (Period->BookmarkValid(current))
            Period->GotoBookmark(current);
    }
    if (browsing(ReportList))
        ReportList->RefreshLookupLists();
}

QString TDM1::GetObjectName(const QVariant &objectId)
{
    // No object (a database whose owner is not set yet) has no name; the server would refuse
    // the null key.
    if (isNull(objectId))
        return QString();
    // Only OBJECT is set here. FLLOOKUP keeps the value it last had, which is "0" from
    // CreateComponents unless a caller has changed it.
    FullObjName->ParamByName(QStringLiteral("OBJECT"))->SetValue(objectId);
    FullObjName->ExecProc();
    return FullObjName->ParamByName(QStringLiteral("FULLNAME"))->AsString();
}

// Points the shared procedure component at another procedure. The parameter list is emptied first,
// since parameters of the procedure used before would otherwise be passed on, and DATAID is then
// created as the first one.
void TDM1::SetBufferProc(const QString &procName, const QVariant &dataId)
{
    BufferProc->SetStoredProcName(procName);
    BufferProc->Params().Clear();
    BufferProc->Params().CreateParam(ftInteger, QStringLiteral("DATAID"), ptInput)->SetValue(dataId);
}

// The leading :: selects the free function; without it the method would call itself without end.
void TDM1::ExecProcInTransaction(TStoredProc *proc)
{
    ::ExecProcInTransaction(proc);
}

// The key is taken while the set is still open. If the record has gone or there was none, the
// cursor stays where opening put it. A closed set is opened by this call, so callers that must not
// open one check Active first.
void TDM1::Reopen(TDataSet *dataSet, const QString &keyField)
{
    const QVariant key = currentValue(dataSet, keyField);
    dataSet->Close();
    dataSet->Open();
    if (!isNull(key))
        dataSet->Locate(keyField, key);
}

// The dialog's result is not looked at here, unlike in ReportListAfterEdit, which acts on the
// answer.
void TDM1::OpenRecordDialog(const QString &name, TDataSet *dataSet, int newWordForm)
{
    TDialogRequest request;
    request.DataSet = dataSet;
    request.NewWordForm = newWordForm;
    TDialogOpeners::Open(name, request);
}

// Gives one more than the highest number in the current template, so gaps are not filled: numbers
// 1, 2 and 5 lead to 6. The template is the record Report stands on, not the REPORT field of the
// new record.
QVariant TDM1::NextNumber(const QString &numberField, const QString &table)
{
    MaxNum->Close();
    // Table and field names cannot be query parameters, so they are put into the text, quoted
    // because names such as COLUMN are SQL keywords.
    MaxNum->SetSQL({QStringLiteral("SELECT MAX(%1) AS MAXNUM FROM %2 WHERE %3 = :Report")
                        .arg(QuoteIdentifier(numberField), QuoteIdentifier(table),
                             QuoteIdentifier(QStringLiteral("REPORT")))});
    MaxNum->ParamByName(QStringLiteral("Report"))->SetDataType(ftInteger);
    MaxNum->ParamByName(QStringLiteral("Report"))->SetValue(currentValue(Report, QStringLiteral("REPID")));
    MaxNum->Open();
    const QVariant maxNum = MaxNum->FieldByName(QStringLiteral("MAXNUM"))->Value();
    MaxNum->Close();
    // MAX over no rows is null, so a template without numbers starts at 1. The same happens when
    // Report has no record, because a comparison with a null parameter matches nothing.
    return isNull(maxNum) ? QVariant(1) : QVariant(maxNum.toLongLong() + 1);
}

// ---------------------------------------------------------------------------------------------
// Templates, rows, columns, chapters

void TDM1::ReportNewRecord(TDataSet *dataSet)
{
    // The switches are stored as the texts "0" and "1". ReportListNewRecord compares READONLY and
    // ISPARENT with "0", so a template left without these defaults would not be proposed for new
    // entries.
    auto set = [dataSet](const char *field, const QVariant &value) {
        dataSet->FieldByName(QString::fromLatin1(field))->SetValue(value);
    };
    set("REPCODE", QString());
    set("ONDAY", "0");
    set("INCREASING", "0");
    set("ROWNUMSIZE", 3);
    set("ISPARENT", "0");
    set("SHOWROWNUM", "1");
    set("SHOWROWCODE", "0");
    set("SHOWCOLNUM", "1");
    set("SHOWCOLCODE", "0");
    set("READONLY", "0");
    set("FLOATNUMROWS", "0");
    set("ONEPERIOD", "1");
    set("NAMEROWNAME", QStringLiteral("Показатели"));
    set("NAMEROWNUM", RowTitles::Number());
    set("NAMEROWCODE", RowTitles::FormCode());
}

namespace {

// A proposed number goes into the field only when the field's range allows it; otherwise the
// field stays empty and posting the record refuses it as a required field.
void proposeNumber(TField *field, const QVariant &number)
{
    // A null maximum means the field has no limit, and the number is taken as it is.
    const QVariant &maxValue = field->MaxValue();
    if (!isNull(maxValue) && number.toLongLong() > maxValue.toLongLong())
        return;
    field->SetValue(number);
}

} // namespace

void TDM1::RowNewRecord(TDataSet *dataSet)
{
    // REPORT may already be filled when the handler runs, for instance through the master link;
    // the current template is used only when it is empty.
    TField *report = dataSet->FieldByName(QStringLiteral("REPORT"));
    if (report->IsNull())
        report->SetValue(currentValue(Report, QStringLiteral("REPID")));
    // The upper limit of ROWNUM comes from DSReportDataChange, which derives it from the
    // template's ROWNUMSIZE, so the proposal fits the digits the template shows.
    proposeNumber(dataSet->FieldByName(QStringLiteral("ROWNUM")), NextNumber(QStringLiteral("ROWNUM"), QStringLiteral("ROW")));
    dataSet->FieldByName(QStringLiteral("SUMMARY"))->SetValue(QStringLiteral("0"));
    dataSet->FieldByName(QStringLiteral("DATE1"))->SetValue(currentValue(Report, QStringLiteral("DATE1")));
}

void TDM1::ColumnNewRecord(TDataSet *dataSet)
{
    TField *report = dataSet->FieldByName(QStringLiteral("REPORT"));
    if (report->IsNull())
        report->SetValue(currentValue(Report, QStringLiteral("REPID")));
    proposeNumber(dataSet->FieldByName(QStringLiteral("COLNUM")), NextNumber(QStringLiteral("COLNUM"), QStringLiteral("COLUMN")));
    dataSet->FieldByName(QStringLiteral("SUMMARY"))->SetValue(QStringLiteral("0"));
    dataSet->FieldByName(QStringLiteral("COPYMODE"))->SetValue(QStringLiteral("0"));
    dataSet->FieldByName(QStringLiteral("DATE1"))->SetValue(currentValue(Report, QStringLiteral("DATE1")));
}

void TDM1::ChapterNewRecord(TDataSet *dataSet)
{
    TField *report = dataSet->FieldByName(QStringLiteral("REPORT"));
    if (report->IsNull())
        report->SetValue(currentValue(Report, QStringLiteral("REPID")));
    proposeNumber(dataSet->FieldByName(QStringLiteral("CHAPTERNUM")),
                  NextNumber(QStringLiteral("CHAPTERNUM"), QStringLiteral("CHAPTER")));
    dataSet->FieldByName(QStringLiteral("DATE1"))->SetValue(currentValue(Report, QStringLiteral("DATE1")));
}

// Serves both Report and ReportClone, so it works on the set it is given and not on the Report
// members.
void TDM1::ReportCalcFields(TDataSet *dataSet)
{
    dataSet->FieldByName(QStringLiteral("CodeName"))
        ->SetValue(CodeNameText(dataSet->FieldByName(QStringLiteral("REPCODE"))->Value(),
                                dataSet->FieldByName(QStringLiteral("NAME"))->Value()));
}

namespace {

// The displayed text carries the field's format, such as the padding of row numbers. An empty
// field is passed on as null, which keeps it distinct from a number.
QVariant displayTextOrNull(TField *field)
{
    return field->IsNull() ? QVariant() : QVariant(field->DisplayText());
}

} // namespace

void TDM1::RowCalcFields(TDataSet *dataSet)
{
    dataSet->FieldByName(QStringLiteral("NumName"))
        ->SetValue(NumNameText(displayTextOrNull(dataSet->FieldByName(QStringLiteral("ROWNUM"))),
                               dataSet->FieldByName(QStringLiteral("NAME"))->Value()));
    // The clone stops here with NumName alone. Chapter is linked to the current template, while
    // the clone also holds rows of other templates whose chapters could not be found there.
    if (dataSet != Row)
        return;
    const QVariant chapter = dataSet->FieldByName(QStringLiteral("CHAPTER"))->Value();
    if (isNull(chapter))
        return;
    const QVariant found = Chapter->Lookup(QStringLiteral("CHAPTERID"), chapter, QStringLiteral("CHAPTERNUM;NumName"));
    if (isNull(found))
        return;
    // A lookup of several fields returns a list in the order they were asked for: first
    // CHAPTERNUM, then NumName.
    const QVariantList values = found.toList();
    dataSet->FieldByName(QStringLiteral("ChapterNum"))->SetValue(values.value(0));
    dataSet->FieldByName(QStringLiteral("ChapterName"))->SetValue(values.value(1));
}

void TDM1::ColumnCalcFields(TDataSet *dataSet)
{
    dataSet->FieldByName(QStringLiteral("NumName"))
        ->SetValue(NumNameText(displayTextOrNull(dataSet->FieldByName(QStringLiteral("COLNUM"))),
                               dataSet->FieldByName(QStringLiteral("TITLE"))->Value()));
}

void TDM1::ChapterCalcFields(TDataSet *dataSet)
{
    dataSet->FieldByName(QStringLiteral("NumName"))
        ->SetValue(NumNameText(displayTextOrNull(dataSet->FieldByName(QStringLiteral("CHAPTERNUM"))),
                               dataSet->FieldByName(QStringLiteral("NAME"))->Value()));
}

// Bound to both AfterInsert and AfterEdit, so the set is already in insert or edit state when the
// dialog opens, and the dialog works on that record. The handlers for rows, columns and chapters
// follow the same pattern.
void TDM1::ReportAfterEdit(TDataSet *dataSet)
{
    OpenRecordDialog(QStringLiteral("Report"), dataSet, 1);
}

void TDM1::RowAfterEdit(TDataSet *dataSet)
{
    OpenRecordDialog(QStringLiteral("Row"), dataSet, 2);
}

void TDM1::ColumnAfterEdit(TDataSet *dataSet)
{
    OpenRecordDialog(QStringLiteral("Column"), dataSet, 1);
}

void TDM1::ChapterAfterEdit(TDataSet *dataSet)
{
    OpenRecordDialog(QStringLiteral("Chapter"), dataSet, 1);
}

// A format of blanks only is stored as null, so that "no format" has a single form in the table. A
// format with text is not trimmed: " 0.00" keeps its leading blank.
void TDM1::ColumnBeforePost(TDataSet *dataSet)
{
    TField *format = dataSet->FieldByName(QStringLiteral("FORMAT"));
    if (!format->IsNull() && format->AsString().trimmed().isEmpty())
        format->Clear();
}

void TDM1::DSReportDataChange(TDataSource *, TField *field)
{
    // The field is null when the whole record changed, for example on a move to another template.
    // A change of one field matters here only when that field is ROWNUMSIZE.
    if (field && field != ReportROWNUMSIZE)
        return;
    if (!Report->Active() || Report->IsEmpty() || ReportROWNUMSIZE->IsNull())
        return;
    // The digits are held between 1 and 9, so a stored 0 counts as 1 and 12 counts as 9. Nine
    // digits reach 999999999, which still fits a 32-bit integer.
    const int digits = qBound(1, ReportROWNUMSIZE->AsInteger(), 9);
    RowROWNUM->SetDisplayFormat(RowNumDisplayFormat(digits));
    RowROWNUM->SetDisplayWidth(digits);
    // The same limit is read back by proposeNumber when a new row asks for its number.
    RowROWNUM->SetMaxValue(RowNumMaxValue(digits));
}

void TDM1::ReportAfterOpen(TDataSet *)
{
    ReportClone->Close();
    ReportClone->Open();
}

// The clone is opened anew with every opening of Row and takes the link Row has at that moment,
// which is why OpenTables removes the master source first.
void TDM1::RowAfterOpen(TDataSet *)
{
    RowClone->Close();
    RowClone->Open();
}

void TDM1::ColumnAfterOpen(TDataSet *)
{
    ColumnClone->Close();
    ColumnClone->Open();
}

// ---------------------------------------------------------------------------------------------
// Periods and the register

void TDM1::PeriodNewRecord(TDataSet *dataSet)
{
    PeriodNewRecordRule(dataSet);
}

void TDM1::PeriodONDAYChange(TField *sender)
{
    PeriodOnDayRule(sender->DataSet());
}

void TDM1::PeriodREPDATE1Change(TField *sender)
{
    PeriodNamingRule(sender->DataSet());
}

// Only the display gets the readable text; an editor receives the stored code, so that what it
// writes back is a code again.
void TDM1::PeriodONDAYGetText(TField *sender, QString &text, bool displayText)
{
    text = displayText ? PeriodTypeText(sender->AsString()) : sender->AsString();
}

void TDM1::PeriodAfterDelete(TDataSet *)
{
    // The deleted period could still stand in this separate query. A closed list is left closed,
    // since Reopen would open it.
    if (ValidPeriod->Active())
        Reopen(ValidPeriod, QStringLiteral("PERID"));
}

// The values are taken before the insert, while the cursor still stands on the entry the user was
// at; in the new record these fields would be empty.
void TDM1::ReportListBeforeInsert(TDataSet *dataSet)
{
    LastBranch = currentValue(dataSet, QStringLiteral("BRANCH"));
    LastReport = currentValue(dataSet, QStringLiteral("REPORT"));
    LastPeriod = currentValue(dataSet, QStringLiteral("PERIOD"));
}

void TDM1::ReportListNewRecord(TDataSet *dataSet)
{
    QVariant branch, report, period;
    if (RegisterSearch.Active) {
        // During a register search the values searched for come first. An organisation or template
        // not searched for comes from the entry last stood on, but a period not searched for comes
        // from the work period. Without a search the last entry's period is preferred, and the
        // work period fills in only when that is null.
        branch = isNull(RegisterSearch.Branch) ? LastBranch : RegisterSearch.Branch;
        report = isNull(RegisterSearch.Report) ? LastReport : RegisterSearch.Report;
        period = isNull(RegisterSearch.Period) ? WorkPeriod : RegisterSearch.Period;
    } else {
        branch = LastBranch;
        report = LastReport;
        period = isNull(LastPeriod) ? WorkPeriod : LastPeriod;
    }
    // Only a template the entry dialog offers for a new entry may be proposed: not read-only
    // and not consolidating. The clone sees every template whatever filter the table has.
    if (!isNull(report)) {
        const auto flag = [this, &report](const char *name) {
            return ReportClone->Lookup(QStringLiteral("REPID"), report, QString::fromLatin1(name)).toString();
        };
        // A template that the clone does not find gives an empty text, which also differs from
        // "0", so it is dropped just like a read-only one.
        if (flag("READONLY") != QLatin1String("0") || flag("ISPARENT") != QLatin1String("0"))
            report = QVariant();
    }
    dataSet->FieldByName(QStringLiteral("BRANCH"))->SetValue(branch);
    dataSet->FieldByName(QStringLiteral("REPORT"))->SetValue(report);
    dataSet->FieldByName(QStringLiteral("PERIOD"))->SetValue(period);
    dataSet->FieldByName(QStringLiteral("STATUS"))->SetValue(QStringLiteral("0"));
    // The unit follows the proposed template; without a template UNIT is left untouched.
    if (!isNull(report))
        dataSet->FieldByName(QStringLiteral("UNIT"))
            ->SetValue(Report->Lookup(QStringLiteral("REPID"), report, QStringLiteral("UNIT")));
}

void TDM1::ReportListAfterEdit(TDataSet *dataSet)
{
    // The mode must be read before the dialog, because posting returns the set to browse state. It
    // is 0 for a new entry, 1 for an edited one and 2 when the handler is called on a set that is
    // in neither state.
    const int mode = dataSet->State() == dsInsert ? 0 : dataSet->State() == dsEdit ? 1 : 2;
    TDialogRequest request;
    request.DataSet = dataSet;
    request.NewWordForm = 1;
    request.Related = {Report, ValidPeriod, Period, Objects, Units};
    // ReportListAfterPost fills this while the dialog is open. It is cleared first so that a
    // dialog closed without posting does not leave the key of an earlier entry here.
    m_postedEntry = QVariant();
    if (TDialogOpeners::Open(QStringLiteral("ReportList"), request) != mrYes)
        return;
    TDialogRequest open;
    open.DataSet = dataSet;
    open.Mode = mode;
    // The figures opened are those of the entry the dialog posted, also when the register's
    // filter does not show it and its cursor went to another entry.
    const QVariant posted = m_postedEntry;
    // The tests run from left to right: if the cursor already stands on the posted entry, nothing
    // moves; otherwise Locate tries to go there in the register. Only when that fails, as with an
    // entry the filter hides, does the clone take over.
    if (mode != 2 && !isNull(posted) && currentValue(dataSet, QStringLiteral("DATAID")) != posted
        && !dataSet->Locate(QStringLiteral("DATAID"), posted)) {
        // The clone is opened again so that it reads the entry just posted, which its earlier
        // contents may lack.
        ReportListClone->Close();
        ReportListClone->Open();
        if (!ReportListClone->Locate(QStringLiteral("DATAID"), posted))
            throw EDatabaseError(QStringLiteral("Отчет с DATAID = %1 не найден в реестре отчетов.").arg(posted.toString()));
        open.DataSet = ReportListClone;
    }
    TDialogOpeners::Open(QStringLiteral("OpenFromRegister"), open);
}

// The key is kept at the moment of posting, before the register's cursor can move on to another
// entry.
void TDM1::ReportListAfterPost(TDataSet *dataSet)
{
    m_postedEntry = dataSet->FieldByName(QStringLiteral("DATAID"))->Value();
}

void TDM1::ReportListBeforeDelete(TDataSet *dataSet)
{
    // An entry with status "0", the one new entries start with, is deleted without a question. For
    // any other status the user has to agree, with No as the default button, and Abort stops the
    // deletion by an exception that carries no message.
    if (dataSet->FieldByName(QStringLiteral("STATUS"))->AsString() == QLatin1String("0"))
        return;
    const auto answer = TMessageService::ShowMessageBox(
        QStringLiteral("Будут удалены все данные по отчету. Продолжить?"), QMessageBox::Warning,
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        Abort();
}

void TDM1::ReportListSTATUSGetText(TField *sender, QString &text, bool displayText)
{
    const QString status = sender->AsString();
    // An editor, and an entry without a status, get the stored value as it is.
    text = (displayText && !status.isEmpty()) ? ReportStatusText(status) : status;
}

void TDM1::RepBufferBeforeInsert(TDataSet *)
{
    // Rows of the work table are made by the server procedures only.
    Abort();
}

void TDM1::DSRepBufferUpdateData(TDataSource *)
{
    if (OnRepBufferUpdateData)
        OnRepBufferUpdateData();
}

// ---------------------------------------------------------------------------------------------
// Conditions

void TDM1::RepCondNewRecord(TDataSet *dataSet)
{
    // CONDITION below is taken from the current record of RCType. With that set closed it would
    // silently become null, so the insert is refused with a message instead.
    if (!RCType->Active())
        throw EDatabaseError(QStringLiteral("Операция невозможна: набор данных '%1' закрыт.").arg(RCType->Name()));
    dataSet->FieldByName(QStringLiteral("REPORT"))->SetValue(currentValue(Report, QStringLiteral("REPID")));
    // The new condition starts on the row the cursor of Row stands on, so the user's position in
    // the row list decides the proposal.
    dataSet->FieldByName(QStringLiteral("MAINROW"))->SetValue(currentValue(Row, QStringLiteral("ROW_ID")));
    dataSet->FieldByName(QStringLiteral("CONDITION"))->SetValue(currentValue(RCType, QStringLiteral("CODE")));
    dataSet->FieldByName(QStringLiteral("CALCULATE"))->SetValue(QStringLiteral("0"));
    dataSet->FieldByName(QStringLiteral("ENABLED"))->SetValue(QStringLiteral("1"));
    dataSet->FieldByName(QStringLiteral("RCONDID"))->SetValue(1);
    dataSet->FieldByName(QStringLiteral("DATE1"))->SetValue(currentValue(Report, QStringLiteral("DATE1")));
}

void TDM1::RepCondCalcFields(TDataSet *dataSet)
{
    // Row and Column show only the current template, and that is enough here because the
    // conditions are linked to the same template. A null MAINROW or MAINCOL leaves the name empty,
    // which RepCondRowNameGetText turns into the text for all elements.
    const QVariant mainRow = dataSet->FieldByName(QStringLiteral("MAINROW"))->Value();
    if (!isNull(mainRow))
        dataSet->FieldByName(QStringLiteral("RowName"))
            ->SetValue(Row->Lookup(QStringLiteral("ROW_ID"), mainRow, QStringLiteral("NumName")));
    const QVariant mainCol = dataSet->FieldByName(QStringLiteral("MAINCOL"))->Value();
    if (!isNull(mainCol))
        dataSet->FieldByName(QStringLiteral("ColName"))
            ->SetValue(Column->Lookup(QStringLiteral("COLID"), mainCol, QStringLiteral("NumName")));
}

void TDM1::RepCondAfterEdit(TDataSet *dataSet)
{
    OpenRecordDialog(QStringLiteral("RepCond"), dataSet, 0);
}

void TDM1::CondRepNewRecord(TDataSet *dataSet)
{
    dataSet->FieldByName(QStringLiteral("CONDREPID"))->SetValue(1);
    dataSet->FieldByName(QStringLiteral("REPCOND"))->SetValue(currentValue(RepCond, QStringLiteral("RCONDID")));
    dataSet->FieldByName(QStringLiteral("FACTOR"))->SetValue(1.0);
}

void TDM1::CondRepCalcFields(TDataSet *dataSet)
{
    // Row codes of the second elements are padded like the current template's.
    if (RowCloneROWNUM->DisplayFormat() != RowROWNUM->DisplayFormat())
        RowCloneROWNUM->SetDisplayFormat(RowROWNUM->DisplayFormat());

    // The template of the second element is not read from the record but taken from its row and
    // then from its column. If both are found, the column's template is the one kept; if only the
    // row is found, the row's stays.
    QVariant report;
    const QVariant secondRow = dataSet->FieldByName(QStringLiteral("SECONDROW"))->Value();
    if (!isNull(secondRow)) {
        // The clone is needed because the second element may belong to a template other than the
        // current one, whose rows the linked Row table does not hold.
        const QVariant found = RowClone->Lookup(QStringLiteral("ROW_ID"), secondRow, QStringLiteral("NumName;REPORT"));
        if (!isNull(found)) {
            const QVariantList values = found.toList();
            dataSet->FieldByName(QStringLiteral("RowName"))->SetValue(values.value(0));
            report = values.value(1);
        }
    }
    const QVariant secondCol = dataSet->FieldByName(QStringLiteral("SECONDCOL"))->Value();
    if (!isNull(secondCol)) {
        const QVariant found = ColumnClone->Lookup(QStringLiteral("COLID"), secondCol, QStringLiteral("NumName;REPORT"));
        if (!isNull(found)) {
            const QVariantList values = found.toList();
            dataSet->FieldByName(QStringLiteral("ColName"))->SetValue(values.value(0));
            report = values.value(1);
        }
    }
    // Set even when it is null, so an element with neither row nor column has no template, and
    // ReportName is then not looked up.
    dataSet->FieldByName(QStringLiteral("Report"))->SetValue(report);
    if (!isNull(report))
        dataSet->FieldByName(QStringLiteral("ReportName"))
            ->SetValue(ReportClone->Lookup(QStringLiteral("REPID"), report, QStringLiteral("CodeName")));
}

void TDM1::CondRepAfterEdit(TDataSet *dataSet)
{
    OpenRecordDialog(QStringLiteral("CondRep"), dataSet, 3);
    // Cleared once the dialog has returned, so that code running later does not go on using the
    // value it had during the dialog.
    FormSecCond = nullptr;
}

// The display flag is ignored, so an empty field gives the text for all elements in an editor too.
void TDM1::RepCondRowNameGetText(TField *sender, QString &text, bool)
{
    text = sender->IsNull() ? AllElementsText() : sender->AsString();
}

// ---------------------------------------------------------------------------------------------
// Organisations and reference tables

void TDM1::CompanyCalcFields(TDataSet *dataSet)
{
    dataSet->FieldByName(QStringLiteral("ForLookup"))
        ->SetValue(ForLookupText(dataSet->FieldByName(QStringLiteral("NAME"))->Value(),
                                 dataSet->FieldByName(QStringLiteral("FORM"))->Value()));
}

void TDM1::BranchNewRecord(TDataSet *dataSet)
{
    dataSet->FieldByName(QStringLiteral("BEGINQUOTE"))->SetValue(QStringLiteral(" "));
    dataSet->FieldByName(QStringLiteral("ENDQUOTE"))->SetValue(QStringLiteral(" "));
    for (const char *flag : {"INNONE", "OKPOONE", "BIKONE"})
        dataSet->FieldByName(QString::fromLatin1(flag))->SetValue(QStringLiteral("1"));
    dataSet->FieldByName(QStringLiteral("COMPID"))->SetValue(1);
}

// The refresh is skipped while the register is closed, being edited or holding updates not yet
// applied, since a reload could disturb the user's unsaved work.
void TDM1::ConditionsChanged(TDataSet *)
{
    // The register shows the entries' new states at once (checked entries become "C").
    if (ReportList->Active() && ReportList->State() == dsBrowse && !ReportList->UpdatesPending())
        ReportList->Refresh();
}

// Objects is a separate query that includes organisations, so it does not see a change posted
// through Branch until it is read again. The current object is found again by OBJID, and a closed
// list stays closed.
void TDM1::BranchAfterPost(TDataSet *)
{
    if (Objects->Active())
        Reopen(Objects, QStringLiteral("OBJID"));
}

void TDM1::BranchAfterEdit(TDataSet *)
{
}

void TDM1::UnitsAfterEdit(TDataSet *)
{
}

void TDM1::RepGroupsAfterEdit(TDataSet *dataSet)
{
    OpenRecordDialog(QStringLiteral("RepGroup"), dataSet, 2);
}

void TDM1::AnalysisCalcFields(TDataSet *dataSet)
{
    const QVariant code = dataSet->FieldByName(QStringLiteral("CODE"))->Value();
    if (isNull(code))
        return;
    // The link goes by the template's code, not its key, and the clone is searched so that the
    // current template and any filter on Report do not matter. If no template has the code, RepID
    // and Name stay empty.
    const QVariant found = ReportClone->Lookup(QStringLiteral("REPCODE"), code, QStringLiteral("REPID;NAME"));
    if (isNull(found))
        return;
    const QVariantList values = found.toList();
    dataSet->FieldByName(QStringLiteral("RepID"))->SetValue(values.value(0));
    dataSet->FieldByName(QStringLiteral("Name"))->SetValue(values.value(1));
}

void TDM1::AnalysisAfterEdit(TDataSet *)
{
}

void TDM1::FranshonAfterEdit(TDataSet *)
{
}

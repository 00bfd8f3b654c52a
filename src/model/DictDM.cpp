/*
 * Keeps the reference books of the reporting database: organisations with their addresses,
 * periods, units of measure, banks and bank accounts. The constructor builds the tables, declares
 * their fields and binds the events, and from then on most rules run inside data set events:
 * new-record handlers fill defaults, before-post and before-delete handlers refuse by throwing,
 * which stops the operation. OpenTables must run before the commands that work on the tables.
 * Addresses take a longer path: they are parked in the module, written while the organisation is
 * being posted and committed after it, in a transaction that the before-post, after-post and
 * post-error handlers hand on through one flag. Other shared state is the two view filters, the
 * switch that silences record dialogs, and the cached owner and working period.
 */
#include "model/DictDM.h"

#include "components/MessageService.h"
#include "components/db/DBErrors.h"
#include "model/DialogOpeners.h"
#include "model/DictRules.h"
#include "model/RecordTexts.h"
#include "model/TableFields.h"

namespace {

// An invalid variant, which Scalar returns when no row matched, counts as null just like a typed
// null.
bool IsNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Gives an invalid variant when the data set is closed or stands on no record, so a default taken
// from it stays null and is left for the before-post check to refuse.
QVariant CurrentValue(TDataSet *dataSet, const QString &field)
{
    if (!dataSet->Active() || !dataSet->HasRecord())
        return {};
    return dataSet->FieldByName(field)->Value();
}

// Whether a field of the record being posted differs from the value it had (always for a new
// record): checks of stored numbers run only on what the user changed, so an old record with a
// number entered before the checks existed can still be edited in its other fields.
bool Changed(TDataSet *dataSet, const QString &name)
{
    TField *field = dataSet->FieldByName(name);
    // In a new record only a filled field counts as changed. An empty one has no number to check,
    // so the check guarded by this call is skipped for it.
    if (dataSet->State() == dsInsert)
        return !field->IsNull();
    return !SameFieldValue(field->Value(), field->OldValue());
}

// A null name gives empty quotes, not an error, so messages can be built from incomplete records.
QString Quoted(const QVariant &name)
{
    return QStringLiteral("«%1»").arg(name.toString());
}

// WriteAddress pairs these column names by index with TAddressParts::Values, so the nine names
// must stay in the same order as Values, FromValues and the lookup list in ReadAddress. Swapping
// two of them would store parts of an address in the wrong columns.
const char *const kAddressParts[]
    = { "COUNTRY", "STATE", "RAYON", "CITY", "STREET", "HOUSE", "BUILDING", "ROOM", "POSTINDEX" };

// The modal result is dropped: whether the record was posted or cancelled shows in the data set
// itself. When no opener is registered for the name, nothing opens and the data set simply stays
// in edit or insert.
void OpenDialog(const QString &name, TDataSet *dataSet, int newWordForm)
{
    TDialogRequest request;
    request.DataSet = dataSet;
    request.NewWordForm = newWordForm;
    TDialogOpeners::Open(name, request);
}

} // namespace

// Parts made only of blanks count as empty. WriteAddress relies on this to clear the key instead
// of storing a blank address row.
bool TAddressParts::IsEmpty() const
{
    for (const QVariant &v : Values())
        if (!IsNull(v) && !v.toString().trimmed().isEmpty())
            return false;
    return true;
}

// The order is a contract with FromValues and kAddressParts, which match the parts by position
// only.
QVariantList TAddressParts::Values() const
{
    return { Country, State, Rayon, City, Street, House, Building, Room, PostIndex };
}

// The inverse of Values. A shorter list leaves the remaining parts null, and values past the ninth
// are ignored.
TAddressParts TAddressParts::FromValues(const QVariantList &values)
{
    TAddressParts p;
    QVariant *parts[] = { &p.Country, &p.State, &p.Rayon, &p.City, &p.Street, &p.House,
        &p.Building, &p.Room, &p.PostIndex };
    for (int i = 0; i < 9 && i < values.size(); ++i)
        *parts[i] = values.at(i);
    return p;
}

// The order matters: fields are declared on the tables just created, and the events are bound to
// single fields, so those must exist by then.
TDictDM::TDictDM()
{
    CreateComponents();
    DeclareFields();
    BindEvents();
}

TDictDM::~TDictDM()
{
    ReleaseComponents(m_database);
}

void TDictDM::CreateComponents()
{
    // Vesk is a plain pointer to the database that m_database owns, used by the tables and the
    // commands alike. As they share one connection, a transaction started on Vesk covers the posts
    // to both Address and Company.
    m_database = std::make_unique<TDatabase>(QStringLiteral("Vesk"));
    Vesk = m_database.get();

    auto table = [this](const QString &name, const QString &tableName, const QString &index) {
        auto *t = own(std::make_unique<TTable>(name));
        t->SetDatabase(Vesk);
        t->SetTableName(tableName);
        t->SetIndexFieldNames(index);
        t->SetUpdateMode(upWhereChanged);
        return t;
    };
    // Automatic editing is off because entering the edit state opens a record dialog through
    // AfterEdit. A keystroke in a grid must not bring that about.
    auto source = [this](const QString &name, TDataSet *dataSet) {
        auto *s = own(std::make_unique<TDataSource>(dataSet, name));
        s->SetAutoEdit(false);
        return s;
    };

    Company = table(QStringLiteral("Company"), QStringLiteral("COMPANY"), QStringLiteral("NAME"));
    DSCompany = source(QStringLiteral("DSCompany"), Company);
    Address = table(QStringLiteral("Address"), QStringLiteral("ADDRESS"), QStringLiteral("ADDID"));
    Period = table(
        QStringLiteral("Period"), QStringLiteral("PERIOD"), QStringLiteral("REPDATE1;REPDATE2"));
    DSPeriod = source(QStringLiteral("DSPeriod"), Period);
    Units = table(QStringLiteral("Units"), QStringLiteral("UNIT"), QStringLiteral("SHORTNAME"));
    DSUnits = source(QStringLiteral("DSUnits"), Units);
    Bank = table(QStringLiteral("Bank"), QStringLiteral("BANK"), QStringLiteral("NAME"));
    DSBank = source(QStringLiteral("DSBank"), Bank);
    // The index begins with OBJECT because that column is matched with COMPID of the current
    // organisation. The table therefore shows the accounts of one organisation at a time and
    // follows Company as it moves.
    BankAccount = table(QStringLiteral("BankAccount"), QStringLiteral("BANKACCOUNT"),
        QStringLiteral("OBJECT;BANKACCOUNT"));
    BankAccount->SetMasterFields(QStringLiteral("COMPID"));
    BankAccount->SetMasterSource(DSCompany);
    DSBankAccount = source(QStringLiteral("DSBankAccount"), BankAccount);
}

void TDictDM::DeclareFields()
{
    DeclareCompanyFields(Company);
    for (const char *shown : { "INN", "OKPO", "CHIEF" })
        Company->FieldByName(QString::fromLatin1(shown))->SetVisible(true);
    Company->FieldByName(QStringLiteral("NAME"))->SetRequired(true);
    Company->FieldByName(QStringLiteral("NAME"))->SetDisplayWidth(40);
    Company->FieldByName(QStringLiteral("INN"))->SetDisplayWidth(12);
    DeclareAddressFields(Address);

    DeclarePeriodFields(Period);
    // KindName and Kind are not stored: PeriodCalcFields works them out from the dates and ONDAY,
    // and sets neither while a date is missing.
    Period->AddCalcField<TStringField>(QStringLiteral("KindName"), 20)
        ->SetDisplayLabel(QStringLiteral("Вид"));
    Period->FieldByName(QStringLiteral("KindName"))->SetDisplayWidth(10);
    Period->AddCalcField<TIntegerField>(QStringLiteral("Kind"))->SetVisible(false);
    Period->FieldByName(QStringLiteral("Kind"))->SetTag(1);
    // The kind column tells a period on a date as well; the names fit beside the dates.
    Period->FieldByName(QStringLiteral("ONDAY"))->SetVisible(false);
    Period->FieldByName(QStringLiteral("NAME"))->SetDisplayWidth(28);
    Period->FieldByName(QStringLiteral("NAME1"))->SetVisible(true);
    Period->FieldByName(QStringLiteral("NAME1"))->SetDisplayWidth(30);

    DeclareUnitFields(Units);
    Units->FieldByName(QStringLiteral("SHORTNAME"))->SetReadOnly(false);
    Units->FieldByName(QStringLiteral("SOEI"))->SetDisplayLabel(QStringLiteral("Код ОКЕИ"));
    // The range is kept by the field itself; UnitsBeforePost only adds the check that no other
    // unit has the code.
    Units->FieldByName(QStringLiteral("SOEI"))->SetMinValue(1);
    Units->FieldByName(QStringLiteral("SOEI"))->SetMaxValue(9999);

    DeclareBankFields(Bank);
    Bank->FieldByName(QStringLiteral("COMPID"))->SetVisible(false);
    Bank->FieldByName(QStringLiteral("COMPID"))->SetTag(1);
    Bank->FieldByName(QStringLiteral("FORM"))->SetDisplayLabel(QStringLiteral("Форма"));
    Bank->FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(QStringLiteral("Наименование"));
    Bank->FieldByName(QStringLiteral("NAME"))->SetRequired(true);
    Bank->FieldByName(QStringLiteral("NAME"))->SetDisplayWidth(40);
    Bank->FieldByName(QStringLiteral("BIK"))->SetDisplayLabel(QStringLiteral("БИК"));
    Bank->FieldByName(QStringLiteral("BIK"))->SetRequired(true);
    for (const char *hidden : { "ENDQUOTE", "BEGINQUOTE" }) {
        Bank->FieldByName(QString::fromLatin1(hidden))->SetVisible(false);
        Bank->FieldByName(QString::fromLatin1(hidden))->SetTag(1);
    }

    DeclareBankAccountFields(BankAccount, Bank, nullptr);
    for (const char *shown : { "OPENDATE", "CLOSEDATE" })
        BankAccount->FieldByName(QString::fromLatin1(shown))->SetVisible(true);
    BankAccount->FieldByName(QStringLiteral("CLOSEDATE"))
        ->SetDisplayLabel(QStringLiteral("Дата закрытия"));
    BankAccount->FieldByName(QStringLiteral("BANKACCID"))->SetTag(1);
    BankAccount->FieldByName(QStringLiteral("OBJECT"))->SetTag(1);
    BankAccount->FieldByName(QStringLiteral("BANK"))->SetTag(1);
    // Filled by the OnCalcFields handler bound in BindEvents, from the stored MAIN flag.
    BankAccount->AddCalcField<TStringField>(QStringLiteral("MainText"), 3)
        ->SetDisplayLabel(QStringLiteral("Осн."));
}

// The handlers capture this module, or nothing at all, so the data sets must not fire events once
// the module is gone.
void TDictDM::BindEvents()
{
    // Wraps a member function into the plain callback a data set expects, so the handlers can stay
    // ordinary methods.
    auto ds = [this](void (TDictDM::*handler)(TDataSet *)) {
        return [this, handler](TDataSet *dataSet) { (this->*handler)(dataSet); };
    };
    // The flag is read when the event fires, not when it is bound. That lets MoveCompany silence
    // the dialog for a single Edit without rebinding the events.
    auto dialog = [this](const QString &name, int newWordForm) {
        return [this, name, newWordForm](TDataSet *dataSet) {
            if (!m_withoutDialogs)
                OpenDialog(name, dataSet, newWordForm);
        };
    };

    Company->OnNewRecord = ds(&TDictDM::CompanyNewRecord);
    Company->OnCalcFields = ds(&TDictDM::CompanyCalcFields);
    Company->BeforePost = ds(&TDictDM::CompanyBeforePost);
    Company->AfterPost = ds(&TDictDM::CompanyAfterPost);
    Company->BeforeDelete = ds(&TDictDM::CompanyBeforeDelete);
    // Questions about a record name it.
    const auto caption = [](const char *what, const char *field) {
        // For a period named "2024 год" the result is период «2024 год». A missing field or a
        // blank name gives an empty string, which leaves the question without a name.
        return [what, field](TDataSet *dataSet) {
            TField *f = dataSet->FindField(QString::fromLatin1(field));
            const QString text = f ? f->AsString().trimmed() : QString();
            return text.isEmpty() ? QString() : QString::fromUtf8(what) + QStringLiteral(" «") + text + QStringLiteral("»");
        };
    };
    Company->RecordCaption = caption("организацию", "ForLookup");
    Period->RecordCaption = caption("период", "NAME");
    Units->RecordCaption = caption("единицу измерения", "FULLNAME");
    Bank->RecordCaption = caption("банк", "NAME");
    BankAccount->RecordCaption = caption("счет", "BANKACCOUNT");
    Company->AfterDelete = [this](TDataSet *) {
        if (OnCompaniesChanged)
            OnCompaniesChanged();
    };
    // The filter reads its conditions from the module, so a change of m_branchesOf shows only
    // after the filter is applied again, as ShowBranchesOf does.
    Company->OnFilterRecord = [this](TDataSet *dataSet, bool &accept) {
        accept = !m_branchFilter
            || SameFieldValue(dataSet->FieldByName(QStringLiteral("HIGHER"))->Value(), m_branchesOf);
    };
    // One opener serves both insert and edit. On insert CompanyNewRecord has already filled the
    // defaults, so the dialog shows them.
    Company->AfterInsert = Company->AfterEdit = dialog(QStringLiteral("FormCompany"), 2);
    Company->OnPostError = [this](TDataSet *dataSet, EDatabaseError &, TDataAction &) {
        // The server refused the organisation: its addresses go with it, and the record keeps
        // the address keys it had, ready for another try.
        if (!m_companyTransaction)
            return;
        // Reaching this line means CompanyBeforePost opened the transaction itself; a transaction
        // of the caller is left for the caller to end. The flag is cleared before the rollback so
        // that no later handler tries to end the same transaction again. The pending addresses are
        // kept, so the next Post writes them anew.
        m_companyTransaction = false;
        Vesk->Rollback();
        // The keys may already point at address rows that the rollback has just removed. The saved
        // pair holds ADDRESS at 0 and REALADDRESS at 1, in the order CompanyBeforePost stored
        // them.
        dataSet->FieldByName(QStringLiteral("ADDRESS"))->SetValue(m_addressFieldsBefore.value(0));
        dataSet->FieldByName(QStringLiteral("REALADDRESS"))
            ->SetValue(m_addressFieldsBefore.value(1));
        // The address table may still hold the rows of the undone transaction, and a later Locate
        // would find them there.
        Address->Refresh();
    };
    TField *inn = Company->FieldByName(QStringLiteral("INN"));
    // The field keeps its stored form while the user sees and types text: InnText converts for
    // display and InnValue converts back on input.
    inn->OnGetText = [](TField *sender, QString &text, bool) { text = InnText(sender->Value()); };
    inn->OnSetText
        = [](TField *sender, const QString &text) { sender->SetValue(InnValue(text)); };
    TField *bik = Company->FieldByName(QStringLiteral("BIK"));
    bik->OnGetText = [](TField *sender, QString &text, bool) { text = BikText(sender->Value()); };

    Period->OnNewRecord = [](TDataSet *dataSet) { PeriodNewRecordRule(dataSet); };
    // Switching between a period on a date and an interval applies its rule at once, while the
    // dialog is open. The two date fields below do the same with the naming rule.
    Period->FieldByName(QStringLiteral("ONDAY"))->OnChange
        = [](TField *sender) { PeriodOnDayRule(sender->DataSet()); };
    for (const char *date : { "REPDATE1", "REPDATE2" })
        Period->FieldByName(QString::fromLatin1(date))->OnChange
            = [](TField *sender) { PeriodNamingRule(sender->DataSet()); };
    Period->FieldByName(QStringLiteral("ONDAY"))->OnGetText
        = [](TField *sender, QString &text, bool displayText) {
              // Only the display gets words. An editor bound to the field receives the raw code,
              // which is what has to be written back.
              text = displayText ? PeriodTypeText(sender->AsString()) : sender->AsString();
          };
    Period->OnCalcFields = ds(&TDictDM::PeriodCalcFields);
    Period->OnFilterRecord = [this](TDataSet *dataSet, bool &accept) {
        if (m_periodKind == AllPeriodKinds) {
            accept = true;
            return;
        }
        const TField *d1 = dataSet->FieldByName(QStringLiteral("REPDATE1"));
        const TField *d2 = dataSet->FieldByName(QStringLiteral("REPDATE2"));
        // The flag comes before the dates: a period on a date has two equal dates, so the dates
        // alone could not tell it from an interval of one day. The calculated Kind field does not
        // serve here, as it gives pkDay for such a period, while this filter compares with
        // OnDayKind. A record without a date passes as an interval.
        const bool onDay = dataSet->FieldByName(QStringLiteral("ONDAY"))->AsString() == QLatin1String("1");
        const int kind = onDay ? int(OnDayKind)
            : d1->IsNull() || d2->IsNull() ? int(TrPeriod::pkInterval)
                                           : TrPeriod(d1->AsDate(), d2->AsDate()).PeriodKind();
        accept = kind == m_periodKind;
    };
    Period->BeforePost = ds(&TDictDM::PeriodBeforePost);
    Period->BeforeDelete = ds(&TDictDM::PeriodBeforeDelete);
    Period->AfterInsert = Period->AfterEdit = dialog(QStringLiteral("FormPeriod"), 1);

    Units->OnNewRecord = [](TDataSet *dataSet) {
        // A filler for the key column, not a real key: each new unit starts with the same 1, so
        // the final number has to come from the database.
        dataSet->FieldByName(QStringLiteral("UNITID"))->SetValue(1);
    };
    Units->BeforePost = ds(&TDictDM::UnitsBeforePost);
    Units->BeforeDelete = ds(&TDictDM::UnitsBeforeDelete);
    Units->AfterInsert = Units->AfterEdit = dialog(QStringLiteral("FormUnit"), 2);

    Bank->OnNewRecord = ds(&TDictDM::BankNewRecord);
    Bank->BeforePost = ds(&TDictDM::BankBeforePost);
    Bank->BeforeDelete = ds(&TDictDM::BankBeforeDelete);
    Bank->AfterInsert = Bank->AfterEdit = dialog(QStringLiteral("FormBank"), 1);
    Bank->FieldByName(QStringLiteral("BIK"))->OnGetText
        = [](TField *sender, QString &text, bool) { text = BikText(sender->Value()); };

    BankAccount->OnNewRecord = ds(&TDictDM::BankAccountNewRecord);
    BankAccount->BeforePost = ds(&TDictDM::BankAccountBeforePost);
    BankAccount->AfterInsert = BankAccount->AfterEdit = dialog(QStringLiteral("FormBankAccount"), 1);
    // The text is "да" when MAIN is "1" and empty otherwise, so the main account stands out in a
    // list.
    BankAccount->OnCalcFields = [](TDataSet *dataSet) {
        dataSet->FieldByName(QStringLiteral("MainText"))
            ->SetValue(dataSet->FieldByName(QStringLiteral("MAIN"))->AsString()
                        == QLatin1String("1")
                    ? QStringLiteral("да")
                    : QString());
    };
}

// --- opening -------------------------------------------------------------------------------

void TDictDM::OpenTables()
{
    // Rights and configuration are read before the tables open, so handlers that fire during
    // opening already find them loaded.
    Rights.Load(Vesk);
    ReadConfiguration();
    // Address comes first, since ReadAddress returns nothing while it is closed, and BankAccount
    // comes last, after Company, its master, and Bank. A table that is already open is refreshed,
    // so the method can be called again to reread everything.
    for (TDataSet *dataSet : std::initializer_list<TDataSet *> { Address, Company, Period, Units, Bank, BankAccount }) {
        if (dataSet->Active())
            dataSet->Refresh();
        else
            dataSet->Open();
    }
}

// Caches the two values that the delete checks compare with. With no row in CONFIG, or no row for
// module R, the cached value stays invalid and counts as not chosen.
void TDictDM::ReadConfiguration()
{
    OwnerID = Scalar(QStringLiteral("SELECT FIRST 1 OWNER FROM CONFIG"));
    WorkPeriod = Scalar(QStringLiteral("SELECT PERIOD FROM MODULE WHERE MODID = :M"),
        { QStringLiteral("R") });
}

void TDictDM::CloseDatabase()
{
    Rights.Clear();
    Vesk->Close();
}

// Returns the first column of the first row, or an invalid variant when there is no row. The
// duplicate checks depend on that difference: they take a valid result to mean that another record
// was found.
QVariant TDictDM::Scalar(const QString &sql, const QVariantList &params)
{
    TQuery query(QStringLiteral("DictScalar"));
    query.SetDatabase(Vesk);
    query.SetSQLText(sql);
    const TParams &list = query.Params();
    // Values go to parameters by position, not by name, so they must be listed in the order in
    // which the names appear in the SQL. Values or parameters left over on either side are passed
    // over silently.
    for (int i = 0; i < params.size() && i < list.Count(); ++i)
        list.Items(i)->SetValue(params.at(i));
    query.Open();
    // The value is copied out before Close, because the field belongs to the query.
    const QVariant value
        = query.IsEmpty() || query.FieldCount() == 0 ? QVariant() : query.Fields().at(0)->Value();
    query.Close();
    return value;
}

// A missing row or a null gives 0, so callers can use the result directly as a condition.
int TDictDM::Count(const QString &sql, const QVariantList &params)
{
    return Scalar(sql, params).toInt();
}

// Being marked as not returning, it lets the checks go on below without an else. Thrown from a
// before-post or before-delete handler, the exception stops the operation before anything is sent.
[[noreturn]] void TDictDM::Refuse(const QString &message)
{
    throw EDatabaseError(message);
}

// --- commands ------------------------------------------------------------------------------

void TDictDM::SetOwner(const QVariant &compId)
{
    if (IsNull(compId))
        Refuse(QStringLiteral("Не выбрана организация, которая станет владельцем базы данных."));
    Vesk->StartTransaction();
    try {
        // The update has no WHERE because the owner is a single setting. Zero rows changed means
        // that CONFIG is empty, and only then is a row inserted.
        if (Vesk->ExecSQLDirect(QStringLiteral("UPDATE CONFIG SET OWNER = ?"), { compId }) == 0)
            Vesk->ExecSQLDirect(QStringLiteral("INSERT INTO CONFIG (OWNER) VALUES (?)"), { compId });
        Vesk->Commit();
    } catch (...) {
        Vesk->Rollback();
        throw;
    }
    // The cached owner changes only after the commit, so a failed update leaves it equal to what
    // the database holds. Listeners are told last and already see the new value.
    OwnerID = compId;
    if (OnCompaniesChanged)
        OnCompaniesChanged();
}

void TDictDM::SetWorkPeriod(const QVariant &perId)
{
    if (IsNull(perId))
        Refuse(QStringLiteral("Не выбран период, который станет рабочим периодом отчетности."));
    Vesk->StartTransaction();
    try {
        // The row of module R may not exist yet: an update that touches no row is followed by an
        // insert in the same transaction. Note that the two statements take the same values in
        // opposite order.
        if (Vesk->ExecSQLDirect(
                QStringLiteral("UPDATE MODULE SET PERIOD = ? WHERE MODID = ?"), { perId, QStringLiteral("R") })
            == 0)
            Vesk->ExecSQLDirect(QStringLiteral("INSERT INTO MODULE (MODID, PERIOD) VALUES (?, ?)"),
                { QStringLiteral("R"), perId });
        Vesk->Commit();
    } catch (...) {
        Vesk->Rollback();
        throw;
    }
    // Set after the commit for the same reason as in SetOwner: PeriodBeforeDelete protects the
    // period held here, so it must match the stored one.
    WorkPeriod = perId;
    Period->Refresh();
}

// Moves an organisation in the tree through an ordinary Edit and Post, so that CompanyBeforePost
// refuses a circle here just as it does in the dialog.
void TDictDM::MoveCompany(const QVariant &compId, const QVariant &newHigher)
{
    // The organisation may lie outside the branches on show; the view comes back afterwards.
    struct RestoreView
    {
        // The view is copied before the filter is switched off, and the destructor brings it back
        // on each way out: the early return, a refusal or a failed post.
        TDictDM *dm;
        bool filtered;
        QVariant higher;
        ~RestoreView()
        {
            if (filtered)
                dm->ShowBranchesOf(higher);
        }
    } restore { this, m_branchFilter, m_branchesOf };
    // With the branch filter on, Locate could miss an organisation that exists, and the user would
    // be told wrongly that it had been deleted.
    if (m_branchFilter)
        ShowAllCompanies();
    if (!Company->Locate(QStringLiteral("COMPID"), compId))
        Refuse(QStringLiteral("Организация не найдена: возможно, ее удалил другой пользователь."));
    // Already in place: no edit, no post and no notice to listeners.
    if (SameFieldValue(Company->FieldByName(QStringLiteral("HIGHER"))->Value(), newHigher))
        return;
    // A move changes one field: no record dialog.
    m_withoutDialogs = true;
    // The flag has to be cleared on both paths. Left set after a failed Edit, it would keep the
    // dialogs of all five tables with one from opening.
    try {
        Company->Edit();
    } catch (...) {
        m_withoutDialogs = false;
        throw;
    }
    m_withoutDialogs = false;
    try {
        Company->FieldByName(QStringLiteral("HIGHER"))->SetValue(newHigher);
        // Addresses parked by an earlier dialog that was never posted would otherwise be written
        // to the organisation being moved.
        m_pendingAddresses = false;
        Company->Post();
    } catch (...) {
        // Takes the data set out of the edit state, so the refused move does not linger and get
        // posted later.
        Company->Cancel();
        throw;
    }
}

// Suppose organisation 2 is a branch of 1, and 1 is to go under 2. The walk starts at 2, which is
// not 1, reads its HIGHER, which is 1, and returns true. Choosing the organisation itself is
// caught on the first step. A null on either side means there is nothing to close.
bool TDictDM::WouldCycle(const QVariant &compId, const QVariant &newHigher)
{
    if (IsNull(newHigher) || IsNull(compId))
        return false;
    // Walks up from the new higher organisation; meeting the organisation itself closes a
    // circle. The walk stops after as many steps as there are organisations, so a circle that
    // is already stored cannot hold it forever.
    QVariant current = newHigher;
    const int limit = Count(QStringLiteral("SELECT COUNT(*) FROM COMPANY"), {}) + 1;
    for (int step = 0; step < limit && !IsNull(current); ++step) {
        if (SameFieldValue(current, compId))
            return true;
        // Reads the stored links rather than the data set, so neither the branch filter nor the
        // record being edited affects the walk. A top organisation gives null and ends it.
        current = Scalar(QStringLiteral("SELECT HIGHER FROM COMPANY WHERE COMPID = :ID"), { current });
    }
    return false;
}

// Counts direct branches only, not the branches below them. For a delete check that is enough,
// because deeper ones hang on a direct one.
int TDictDM::BranchCount(const QVariant &compId)
{
    return Count(QStringLiteral("SELECT COUNT(*) FROM COMPANY WHERE HIGHER = :ID"), { compId });
}

int TDictDM::CompanyEntryCount(const QVariant &compId)
{
    return Count(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE BRANCH = :ID"), { compId });
}

int TDictDM::PeriodEntryCount(const QVariant &perId)
{
    return Count(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE PERIOD = :ID"), { perId });
}

// Adds the missing periods of a year, either all of them or none. With 17 planned and 5 already
// present it returns 12 and sets skipped to 5; planned periods that exist are left untouched,
// names included.
int TDictDM::CreateYearPeriods(int year, TYearPeriodKinds kinds, int *skipped)
{
    if (year < 1900 || year > 9999)
        Refuse(QStringLiteral("Год %1 вне допустимых пределов (1900–9999).").arg(year));
    const QList<TPlannedPeriod> planned = YearPeriods(year, kinds);
    int created = 0;
    int existing = 0;
    // One transaction spans the whole loop, so an error on the last period also takes back those
    // inserted before it.
    Vesk->StartTransaction();
    try {
        for (const TPlannedPeriod &plan : planned) {
            // Rows are inserted directly, without PeriodBeforePost, so the check for a twin has to
            // be made here. ONDAY = '0' keeps a period on a date from passing for an interval with
            // the same dates.
            if (Count(QStringLiteral("SELECT COUNT(*) FROM PERIOD WHERE REPDATE1 = :D1 AND "
                                     "REPDATE2 = :D2 AND ONDAY = '0'"),
                    { plan.Date1, plan.Date2 })
                > 0) {
                ++existing;
                continue;
            }
            // Each row goes in with PERID 1, which works only because the database replaces it
            // with a key of its own.
            Vesk->ExecSQLDirect(QStringLiteral("INSERT INTO PERIOD (PERID, ONDAY, NAME, NAME1, "
                                               "REPDATE1, REPDATE2) VALUES (1, '0', ?, ?, ?, ?)"),
                { plan.Name, plan.Name1, plan.Date1, plan.Date2 });
            ++created;
        }
        Vesk->Commit();
    } catch (...) {
        Vesk->Rollback();
        throw;
    }
    // Written only after the commit, so the caller's counter is not touched when the run fails.
    // The pointer may be null.
    if (skipped)
        *skipped = existing;
    if (Period->Active())
        Period->Refresh();
    return created;
}

// A null key, a closed address table and a key without a row all give the same empty address, so
// the result does not tell these cases apart.
TAddressParts TDictDM::ReadAddress(const QVariant &addId)
{
    if (IsNull(addId) || !Address->Active())
        return {};
    // The columns are listed in the order FromValues expects; the result is a plain list without
    // names.
    const QVariant values = Address->Lookup(QStringLiteral("ADDID"), addId,
        QStringLiteral("COUNTRY;STATE;RAYON;CITY;STREET;HOUSE;BUILDING;ROOM;POSTINDEX"));
    return IsNull(values) ? TAddressParts {} : TAddressParts::FromValues(values.toList());
}

// Only parks the addresses; CompanyBeforePost writes them. Call it after the record is put into
// insert and before Post, because CompanyNewRecord clears the flag. After a successful post the
// flag is cleared again, so each edit has to hand its addresses over anew.
void TDictDM::SetPendingAddresses(const TAddressParts &legal, const TAddressParts &actual)
{
    m_pendingAddresses = true;
    m_legalAddress = legal;
    m_actualAddress = actual;
}

// Stores one address and puts its key into the organisation's field. It opens no transaction
// itself: CompanyBeforePost makes sure that one is running.
void TDictDM::WriteAddress(TDataSet *company, const QString &field, const TAddressParts &parts)
{
    TField *key = company->FieldByName(field);
    // An emptied address only clears the link; the row in ADDRESS is not deleted.
    if (parts.IsEmpty()) {
        key->SetValue(QVariant());
        return;
    }
    const QVariantList values = parts.Values();
    // The stored row is reused when it can be found. A key whose row is gone leads to a new row,
    // just as an empty key does.
    const bool existing = !key->IsNull() && Address->Locate(QStringLiteral("ADDID"), key->Value());
    if (existing)
        Address->Edit();
    else {
        Address->Append();
        Address->FieldByName(QStringLiteral("ADDID"))->SetValue(1);
    }
    try {
        for (int i = 0; i < 9; ++i) {
            const QVariant v = values.at(i);
            // Blank parts are stored as null, while filled ones are written as typed, without
            // trimming.
            const bool blank = IsNull(v) || v.toString().trimmed().isEmpty();
            Address->FieldByName(QString::fromLatin1(kAddressParts[i]))->SetValue(blank ? QVariant() : v);
        }
        Address->Post();
    } catch (...) {
        // Without Cancel the address table would stay in edit or insert, and the half-filled row
        // would be in the way of the next attempt.
        Address->Cancel();
        throw;
    }
    // The key is read back after Post, because a new row went in with the filler 1 and only the
    // posted row has its real key.
    key->SetValue(Address->FieldByName(QStringLiteral("ADDID"))->Value());
}

// --- organisations -------------------------------------------------------------------------

void TDictDM::CompanyNewRecord(TDataSet *dataSet)
{
    // Filler for the key, as with the other tables; CompanyBeforePost therefore ignores COMPID
    // while inserting.
    dataSet->FieldByName(QStringLiteral("COMPID"))->SetValue(1);
    dataSet->FieldByName(QStringLiteral("BEGINQUOTE"))->SetValue(QStringLiteral(" "));
    dataSet->FieldByName(QStringLiteral("ENDQUOTE"))->SetValue(QStringLiteral(" "));
    for (const char *flag : { "INNONE", "OKPOONE", "BIKONE" })
        dataSet->FieldByName(QString::fromLatin1(flag))->SetValue(QStringLiteral("1"));
    // The caller sets NewHigher before inserting, which is how a new branch lands under the
    // organisation chosen in the tree.
    dataSet->FieldByName(QStringLiteral("HIGHER"))->SetValue(NewHigher);
    // Addresses left over from a dialog that was cancelled must not end up on a new organisation.
    m_pendingAddresses = false;
}

// CompanyTree builds its texts with the same function, so the tree and the lookups show an
// organisation alike.
void TDictDM::CompanyCalcFields(TDataSet *dataSet)
{
    dataSet->FieldByName(QStringLiteral("ForLookup"))
        ->SetValue(ForLookupText(dataSet->FieldByName(QStringLiteral("NAME"))->Value(),
            dataSet->FieldByName(QStringLiteral("FORM"))->Value()));
}

// Runs all the checks first and writes the addresses last. Keep that order: a refusal after the
// transaction has started would leave it open. A new check belongs above the test of
// m_pendingAddresses.
void TDictDM::CompanyBeforePost(TDataSet *dataSet)
{
    const bool inserting = dataSet->State() == dsInsert;
    const QVariant id = inserting ? QVariant() : dataSet->FieldByName(QStringLiteral("COMPID"))->Value();
    const QVariant name = dataSet->FieldByName(QStringLiteral("NAME"))->Value();
    if (IsNull(name) || name.toString().trimmed().isEmpty())
        Refuse(QStringLiteral("Не задано наименование организации."));

    const QVariant higher = dataSet->FieldByName(QStringLiteral("HIGHER"))->Value();
    // A new organisation cannot have branches yet, so no circle can pass through it. For a stored
    // one the walk runs only when the link was changed.
    if (!inserting && Changed(dataSet, QStringLiteral("HIGHER")) && WouldCycle(id, higher)) {
        const QVariant higherName = Company->Lookup(QStringLiteral("COMPID"), higher, QStringLiteral("NAME"));
        // Both cases are circles, but choosing the organisation itself gets a plainer message than
        // choosing one of its own branches.
        Refuse(SameFieldValue(id, higher)
                ? QStringLiteral("Организация %1 не может быть вышестоящей сама для себя.").arg(Quoted(name))
                : QStringLiteral("Организацию %1 нельзя подчинить организации %2: та сама входит в "
                                 "число ее филиалов, и дерево организаций замкнулось бы в круг.")
                      .arg(Quoted(name), Quoted(higherName)));
    }

    TField *inn = dataSet->FieldByName(QStringLiteral("INN"));
    if (!inn->IsNull() && Changed(dataSet, QStringLiteral("INN"))) {
        const QString digits = InnText(inn->Value());
        const QString error = InnError(digits);
        if (!error.isEmpty())
            Refuse(error);
        // The organisation itself is left out of the search, or its own stored row would count as
        // the twin. A new record is not stored yet and has no usable key, so its query takes one
        // parameter instead of two.
        const QString sql = inserting
            ? QStringLiteral("SELECT FIRST 1 NAME FROM COMPANY WHERE INN = :INN")
            : QStringLiteral("SELECT FIRST 1 NAME FROM COMPANY WHERE INN = :INN AND COMPID <> :ID");
        const QVariant other = Scalar(sql, inserting ? QVariantList { inn->Value() } : QVariantList { inn->Value(), id });
        if (other.isValid())
            Refuse(QStringLiteral("ИНН %1 уже есть у организации %2.\nУ двух организаций не может "
                                  "быть одного ИНН.")
                       .arg(digits, Quoted(other)));
    }
    // The form codes: blanks typed around a code are dropped, an empty one stores null.
    for (const auto &[codeField, check] : { std::pair { "OKVED2", &OkvedError }, std::pair { "OKOPF", &OkopfError },
             std::pair { "OKFS", &OkfsError } }) {
        // Unlike INN and BIK, these codes are checked on each post, changed or not, and each check
        // function also receives the empty string of a missing code.
        TField *f = dataSet->FieldByName(QString::fromLatin1(codeField));
        const QString code = f->IsNull() ? QString() : f->AsString().trimmed();
        const QString error = check(code);
        if (!error.isEmpty())
            Refuse(error);
        // The field is written only when the result differs. Blanks alone become null, " 12 "
        // becomes "12", and a null or an already trimmed code is left alone, so the field is not
        // marked as changed for nothing.
        if (code.isEmpty() != f->IsNull() || (!f->IsNull() && code != f->AsString()))
            f->SetValue(code.isEmpty() ? QVariant() : QVariant(code));
    }
    // The auditor: blanks around the texts are dropped, an empty one stores null.
    auto trimmed = [dataSet](const char *fieldName) {
        // Cleans the field in place by the same rule as the codes above and also returns the text,
        // so the checks below work on exactly what will be stored.
        TField *f = dataSet->FieldByName(QString::fromLatin1(fieldName));
        const QString text = f->IsNull() ? QString() : f->AsString().trimmed();
        if (text.isEmpty() != f->IsNull() || (!f->IsNull() && text != f->AsString()))
            f->SetValue(text.isEmpty() ? QVariant() : QVariant(text));
        return text;
    };
    trimmed("AUDITED");
    trimmed("AUDITORNAME");
    const QString auditorInn = trimmed("AUDITORINN");
    const QString auditorOgrn = trimmed("AUDITOROGRN");
    // The OGRN check takes the INN as well, since it judges the two together. Both results are
    // worked out before the loop, and the first error found is the one reported.
    for (const QString &error : { AuditorInnError(auditorInn), AuditorOgrnError(auditorOgrn, auditorInn) })
        if (!error.isEmpty())
            Refuse(error);
    TField *bik = dataSet->FieldByName(QStringLiteral("BIK"));
    // Only the number itself is checked. Several organisations may share a bank, so there is no
    // search for a twin as there is in BankBeforePost.
    if (!bik->IsNull() && Changed(dataSet, QStringLiteral("BIK"))) {
        const QString error = BikError(BikText(bik->Value()));
        if (!error.isEmpty())
            Refuse(error);
    }

    // Without parked addresses the address keys stay as they are and no transaction is opened
    // here; the post goes its usual way.
    if (!m_pendingAddresses)
        return;
    // The addresses are written in the organisation's own transaction, committed after its post.
    m_addressFieldsBefore = { dataSet->FieldByName(QStringLiteral("ADDRESS"))->Value(),
        dataSet->FieldByName(QStringLiteral("REALADDRESS"))->Value() };
    // The flag records who ends the transaction. When one is already running, the addresses join
    // it and the commit or rollback is left to whoever started it; otherwise CompanyAfterPost
    // commits and OnPostError rolls back.
    m_companyTransaction = !Vesk->InTransaction();
    if (m_companyTransaction)
        Vesk->StartTransaction();
    try {
        WriteAddress(dataSet, QStringLiteral("ADDRESS"), m_legalAddress);
        WriteAddress(dataSet, QStringLiteral("REALADDRESS"), m_actualAddress);
    } catch (...) {
        // The post itself has not begun, so OnPostError cannot be counted on to clean up: the
        // rollback has to happen here. The keys are restored in both cases, because the first
        // address may have been written before the second one failed.
        if (m_companyTransaction) {
            m_companyTransaction = false;
            Vesk->Rollback();
            Address->Refresh();
        }
        dataSet->FieldByName(QStringLiteral("ADDRESS"))->SetValue(m_addressFieldsBefore.value(0));
        dataSet->FieldByName(QStringLiteral("REALADDRESS"))->SetValue(m_addressFieldsBefore.value(1));
        throw;
    }
}

// Ends what CompanyBeforePost began: the commit makes the organisation and its addresses permanent
// together. Listeners are called after it, so what they read is already committed.
void TDictDM::CompanyAfterPost(TDataSet *)
{
    m_pendingAddresses = false;
    if (m_companyTransaction) {
        m_companyTransaction = false;
        Vesk->Commit();
    }
    if (OnCompaniesChanged)
        OnCompaniesChanged();
}

// Returns a flat list sorted by name, from which the caller builds the tree by following the
// HIGHER keys. A query of its own is used so that the branch filter hides nothing and the current
// record of Company does not move.
QList<TCompanyNode> TDictDM::CompanyTree()
{
    QList<TCompanyNode> nodes;
    TQuery query(QStringLiteral("CompanyTree"));
    query.SetDatabase(Vesk);
    query.SetSQLText(QStringLiteral("SELECT COMPID, HIGHER, NAME, FORM FROM COMPANY ORDER BY NAME"));
    query.Open();
    for (query.First(); !query.Eof(); query.Next())
        nodes.append({ query.FieldByName(QStringLiteral("COMPID"))->Value(),
            query.FieldByName(QStringLiteral("HIGHER"))->Value(),
            ForLookupText(query.FieldByName(QStringLiteral("NAME"))->Value(),
                query.FieldByName(QStringLiteral("FORM"))->Value())
                .toString() });
    query.Close();
    return nodes;
}

void TDictDM::ShowBranchesOf(const QVariant &higher)
{
    m_branchFilter = true;
    m_branchesOf = higher;
    // Switching the filter off and on makes the data set apply it again; when it was already on,
    // setting it to true alone might change nothing.
    Company->SetFiltered(false);
    Company->SetFiltered(true);
}

void TDictDM::ShowPeriodKind(int kind)
{
    m_periodKind = kind;
    // The same off-and-on step as in ShowBranchesOf. For AllPeriodKinds the filter simply stays
    // off.
    Period->SetFiltered(false);
    Period->SetFiltered(kind != AllPeriodKinds);
}

QVariant TDictDM::WorkPeriodName()
{
    if (IsNull(WorkPeriod))
        return {};
    // Asks the database instead of the Period table, where the filter by kind may be hiding the
    // working period.
    const QVariant name = Scalar(QStringLiteral("SELECT NAME1 FROM PERIOD WHERE PERID = :ID"), { WorkPeriod });
    return name.isValid() ? name : QVariant();
}

void TDictDM::ShowAllCompanies()
{
    m_branchFilter = false;
    Company->SetFiltered(false);
}

// Checks in a fixed order and reports only the first obstacle: branches, register entries,
// ownership, bank accounts. Someone removing an organisation may thus meet several messages one
// after another.
void TDictDM::CompanyBeforeDelete(TDataSet *dataSet)
{
    const QVariant id = dataSet->FieldByName(QStringLiteral("COMPID"))->Value();
    const QString name = Quoted(dataSet->FieldByName(QStringLiteral("NAME"))->Value());
    // A count of zero skips the refusal. CountText gets three word forms because Russian nouns
    // change with the number: 1 филиал, 2 филиала, 5 филиалов.
    if (const int branches = BranchCount(id))
        Refuse(QStringLiteral("Организацию %1 нельзя удалить: у нее %2.\nСначала удалите их или "
                              "перенесите в другую организацию.")
                   .arg(name, CountText(branches, QStringLiteral("филиал"), QStringLiteral("филиала"),
                                  QStringLiteral("филиалов"))));
    if (const int entries = CompanyEntryCount(id))
        Refuse(QStringLiteral("Организацию %1 нельзя удалить: в реестре по ней %2.")
                   .arg(name, CountText(entries, QStringLiteral("отчет"), QStringLiteral("отчета"),
                                  QStringLiteral("отчетов"))));
    if (SameFieldValue(id, OwnerID))
        Refuse(QStringLiteral("Организация %1 — владелец базы данных, ее нельзя удалить.\nСначала "
                              "сделайте владельцем другую организацию.")
                   .arg(name));
    if (const int accounts = Count(QStringLiteral("SELECT COUNT(*) FROM BANKACCOUNT WHERE OBJECT = :ID"), { id }))
        Refuse(QStringLiteral("Организацию %1 нельзя удалить: у нее %2.\nСначала удалите счета.")
                   .arg(name, CountText(accounts, QStringLiteral("банковский счет"),
                                  QStringLiteral("банковских счета"), QStringLiteral("банковских счетов"))));
}

// --- periods -------------------------------------------------------------------------------

void TDictDM::PeriodCalcFields(TDataSet *dataSet)
{
    const TField *d1 = dataSet->FieldByName(QStringLiteral("REPDATE1"));
    const TField *d2 = dataSet->FieldByName(QStringLiteral("REPDATE2"));
    if (d1->IsNull() || d2->IsNull())
        return;
    const bool onDay = dataSet->FieldByName(QStringLiteral("ONDAY"))->AsString() == QLatin1String("1");
    // A period on a date is stored under pkDay but keeps its own caption, so the two show the same
    // Kind and a different KindName.
    const int kind = onDay ? int(TrPeriod::pkDay) : TrPeriod(d1->AsDate(), d2->AsDate()).PeriodKind();
    dataSet->FieldByName(QStringLiteral("Kind"))->SetValue(kind);
    dataSet->FieldByName(QStringLiteral("KindName"))
        ->SetValue(onDay ? QStringLiteral("На дату") : PeriodKindName(kind));
}

// Checks the dates, then looks for a twin, and last asks the user about a change of kind. The
// question stands at the end so that nobody has to answer it for a record that is refused anyway.
void TDictDM::PeriodBeforePost(TDataSet *dataSet)
{
    TField *d1 = dataSet->FieldByName(QStringLiteral("REPDATE1"));
    TField *d2 = dataSet->FieldByName(QStringLiteral("REPDATE2"));
    if (d1->IsNull() || d2->IsNull())
        Refuse(QStringLiteral("У периода должны быть заданы дата начала и дата окончания."));
    if (d2->AsDate() < d1->AsDate())
        Refuse(QStringLiteral("Период не может кончаться (%1) раньше, чем начинается (%2).")
                   .arg(d2->AsDate().toString(QStringLiteral("dd.MM.yyyy")),
                       d1->AsDate().toString(QStringLiteral("dd.MM.yyyy"))));
    const bool onDay = dataSet->FieldByName(QStringLiteral("ONDAY"))->AsString() == QLatin1String("1");
    // The later code depends on this: for a period on a date the kind is taken from the flag
    // alone, without looking at the dates.
    if (onDay && d1->AsDate() != d2->AsDate())
        Refuse(QStringLiteral("Период на дату начинается и кончается одним днем."));

    const bool inserting = dataSet->State() == dsInsert;
    const QVariant id = inserting ? QVariant() : dataSet->FieldByName(QStringLiteral("PERID"))->Value();
    // The flag is part of the comparison, so the same day may exist once as a period on a date and
    // once as an interval of one day.
    const QString sql = QStringLiteral("SELECT FIRST 1 NAME FROM PERIOD WHERE REPDATE1 = :D1 AND "
                                       "REPDATE2 = :D2 AND ONDAY = :ONDAY")
        + (inserting ? QString() : QStringLiteral(" AND PERID <> :ID"));
    // The order follows the names in the SQL: D1, D2, ONDAY. The key is appended last, just as its
    // condition is appended to the text.
    QVariantList params { d1->AsDate(), d2->AsDate(), onDay ? QStringLiteral("1") : QStringLiteral("0") };
    if (!inserting)
        params.append(id);
    const QVariant twin = Scalar(sql, params);
    if (twin.isValid())
        Refuse(QStringLiteral("Период с такими датами уже есть: %1.").arg(Quoted(twin)));

    if (inserting)
        return;
    // A period with filed reports that becomes another kind changes what "the previous period"
    // and "the same period a year earlier" mean for them: the user decides.
    const QVariant oldD1 = d1->OldValue();
    const QVariant oldD2 = d2->OldValue();
    if (IsNull(oldD1) || IsNull(oldD2))
        return;
    // The old kind is worked out from the old flag and old dates by the same rule as the new one,
    // so only a real change of kind leads to the question. Shifting an interval to dates of the
    // same kind passes silently.
    const QString oldOnDay = dataSet->FieldByName(QStringLiteral("ONDAY"))->OldValue().toString();
    const int oldKind = oldOnDay == QLatin1String("1")
        ? int(TrPeriod::pkDay)
        : TrPeriod(oldD1.toDate(), oldD2.toDate()).PeriodKind();
    const int newKind = onDay ? int(TrPeriod::pkDay) : TrPeriod(d1->AsDate(), d2->AsDate()).PeriodKind();
    if (oldKind == newKind)
        return;
    // Counted only once the kind is known to differ, which spares ordinary edits a query. Without
    // register entries nothing depends on the kind.
    const int entries = PeriodEntryCount(id);
    if (entries == 0)
        return;
    const QString text = QStringLiteral("Период меняет вид: был «%1», станет «%2».\nПо нему в "
                                        "реестре %3; переносы данных из предыдущих периодов будут "
                                        "считаться по новому виду.\n\nСохранить изменения?")
                             .arg(PeriodKindName(oldKind), PeriodKindName(newKind),
                                 CountText(entries, QStringLiteral("отчет"), QStringLiteral("отчета"),
                                     QStringLiteral("отчетов")));
    // No is the default button, so a hasty Enter does not save. EAbort stops the post without a
    // further error message, as the user has just made the choice.
    if (TMessageService::ShowMessageBox(text, QMessageBox::Warning,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        throw EAbort();
}

void TDictDM::PeriodBeforeDelete(TDataSet *dataSet)
{
    const QVariant id = dataSet->FieldByName(QStringLiteral("PERID"))->Value();
    const QString name = Quoted(dataSet->FieldByName(QStringLiteral("NAME"))->Value());
    if (const int entries = PeriodEntryCount(id))
        Refuse(QStringLiteral("Период %1 нельзя удалить: в реестре за него %2.")
                   .arg(name, CountText(entries, QStringLiteral("отчет"), QStringLiteral("отчета"),
                                  QStringLiteral("отчетов"))));
    // Compared with the cached value, which SetWorkPeriod and ReadConfiguration keep in step with
    // the database.
    if (SameFieldValue(id, WorkPeriod))
        Refuse(QStringLiteral("Период %1 — рабочий период отчетности, его нельзя удалить.\nСначала "
                              "выберите другой рабочий период.")
                   .arg(name));
}

// --- units and banks -----------------------------------------------------------------------

void TDictDM::UnitsBeforePost(TDataSet *dataSet)
{
    // A name made of blanks counts as missing. One message covers both names, so it does not say
    // which of them is empty.
    for (const char *required : { "SHORTNAME", "FULLNAME" }) {
        const QVariant v = dataSet->FieldByName(QString::fromLatin1(required))->Value();
        if (IsNull(v) || v.toString().trimmed().isEmpty())
            Refuse(QStringLiteral("Не заданы краткое и полное наименования единицы измерения."));
    }
    const bool inserting = dataSet->State() == dsInsert;
    TField *soei = dataSet->FieldByName(QStringLiteral("SOEI"));
    // The code is optional, and an unchanged one is not compared again, so units that already
    // share a code can still have their names edited.
    if (soei->IsNull() || !Changed(dataSet, QStringLiteral("SOEI")))
        return;
    const QString sql = QStringLiteral("SELECT FIRST 1 FULLNAME FROM UNIT WHERE SOEI = :SOEI")
        + (inserting ? QString() : QStringLiteral(" AND UNITID <> :ID"));
    QVariantList params { soei->Value() };
    if (!inserting)
        params.append(dataSet->FieldByName(QStringLiteral("UNITID"))->Value());
    const QVariant twin = Scalar(sql, params);
    if (twin.isValid())
        Refuse(QStringLiteral("Код ОКЕИ %1 уже есть у единицы измерения %2.")
                   .arg(soei->AsString(), Quoted(twin)));
}

void TDictDM::UnitsBeforeDelete(TDataSet *dataSet)
{
    const QVariant id = dataSet->FieldByName(QStringLiteral("UNITID"))->Value();
    const QString name = Quoted(dataSet->FieldByName(QStringLiteral("FULLNAME"))->Value());
    // Both counts are taken before the test because the message gives both, even when one of them
    // is zero.
    const int templates = Count(QStringLiteral("SELECT COUNT(*) FROM REPORT WHERE UNIT = :ID"), { id });
    const int entries = Count(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE UNIT = :ID"), { id });
    if (templates || entries)
        Refuse(QStringLiteral("Единицу измерения %1 нельзя удалить: в ней ведутся %2 и %3 "
                              "реестра.")
                   .arg(name,
                       CountText(templates, QStringLiteral("форма"), QStringLiteral("формы"),
                           QStringLiteral("форм")),
                       CountText(entries, QStringLiteral("отчет"), QStringLiteral("отчета"),
                           QStringLiteral("отчетов"))));
}

void TDictDM::BankNewRecord(TDataSet *dataSet)
{
    // The key column of BANK is called COMPID too; the 1 is the same filler as in the other
    // tables.
    dataSet->FieldByName(QStringLiteral("COMPID"))->SetValue(1);
    dataSet->FieldByName(QStringLiteral("BEGINQUOTE"))->SetValue(QStringLiteral(" "));
    dataSet->FieldByName(QStringLiteral("ENDQUOTE"))->SetValue(QStringLiteral(" "));
}

void TDictDM::BankBeforePost(TDataSet *dataSet)
{
    const QVariant name = dataSet->FieldByName(QStringLiteral("NAME"))->Value();
    if (IsNull(name) || name.toString().trimmed().isEmpty())
        Refuse(QStringLiteral("Не задано наименование банка."));
    TField *bik = dataSet->FieldByName(QStringLiteral("BIK"));
    if (bik->IsNull())
        Refuse(QStringLiteral("Не задан БИК банка."));
    // An unchanged BIK skips both the check of the number and the search for a twin, so a bank
    // entered earlier can still be renamed.
    if (!Changed(dataSet, QStringLiteral("BIK")))
        return;
    const QString digits = BikText(bik->Value());
    const QString error = BikError(digits);
    if (!error.isEmpty())
        Refuse(error);
    const bool inserting = dataSet->State() == dsInsert;
    const QString sql = QStringLiteral("SELECT FIRST 1 NAME FROM BANK WHERE BIK = :BIK")
        + (inserting ? QString() : QStringLiteral(" AND COMPID <> :ID"));
    // The search uses the stored value of the field, while the messages and BikError use its text
    // form from BikText.
    QVariantList params { bik->Value() };
    if (!inserting)
        params.append(dataSet->FieldByName(QStringLiteral("COMPID"))->Value());
    const QVariant twin = Scalar(sql, params);
    if (twin.isValid())
        Refuse(QStringLiteral("БИК %1 уже есть у банка %2.").arg(digits, Quoted(twin)));
}

// Accounts refer to the bank by its key, and this check names how many there are before the server
// is asked to delete anything.
void TDictDM::BankBeforeDelete(TDataSet *dataSet)
{
    const QVariant id = dataSet->FieldByName(QStringLiteral("COMPID"))->Value();
    if (const int accounts = Count(QStringLiteral("SELECT COUNT(*) FROM BANKACCOUNT WHERE BANK = :ID"), { id }))
        Refuse(QStringLiteral("Банк %1 нельзя удалить: в нем открыто %2.")
                   .arg(Quoted(dataSet->FieldByName(QStringLiteral("NAME"))->Value()),
                       CountText(accounts, QStringLiteral("счет"), QStringLiteral("счета"),
                           QStringLiteral("счетов"))));
}

void TDictDM::BankAccountNewRecord(TDataSet *dataSet)
{
    dataSet->FieldByName(QStringLiteral("BANKACCID"))->SetValue(1);
    // The account goes to the organisation current in Company, the master of this table, and the
    // bank current in Bank is offered as the default. With no current record the field stays null
    // and BankAccountBeforePost refuses it unless the user fills it.
    dataSet->FieldByName(QStringLiteral("OBJECT"))->SetValue(CurrentValue(Company, QStringLiteral("COMPID")));
    dataSet->FieldByName(QStringLiteral("MAIN"))->SetValue(QStringLiteral("0"));
    dataSet->FieldByName(QStringLiteral("OPENDATE"))->SetValue(QDate::currentDate());
    dataSet->FieldByName(QStringLiteral("BANK"))->SetValue(CurrentValue(Bank, QStringLiteral("COMPID")));
}

void TDictDM::BankAccountBeforePost(TDataSet *dataSet)
{
    if (dataSet->FieldByName(QStringLiteral("OBJECT"))->IsNull())
        Refuse(QStringLiteral("Счет не привязан к организации: выберите организацию."));
    TField *bank = dataSet->FieldByName(QStringLiteral("BANK"));
    if (bank->IsNull())
        Refuse(QStringLiteral("Не выбран банк, в котором открыт счет."));
    TField *open = dataSet->FieldByName(QStringLiteral("OPENDATE"));
    TField *close = dataSet->FieldByName(QStringLiteral("CLOSEDATE"));
    if (open->IsNull())
        Refuse(QStringLiteral("Не задана дата открытия счета."));
    // Closing an account on the day it was opened is allowed; only an earlier date is refused.
    if (!close->IsNull() && close->AsDate() < open->AsDate())
        Refuse(QStringLiteral("Счет не может быть закрыт (%1) раньше, чем открыт (%2).")
                   .arg(close->AsDate().toString(QStringLiteral("dd.MM.yyyy")),
                       open->AsDate().toString(QStringLiteral("dd.MM.yyyy"))));
    // The bank counts as well as the number, because the number is checked against the bank's BIK:
    // moving an account to another bank can make it wrong. A new record gets past this line in any
    // case, since its bank is filled by now.
    if (!Changed(dataSet, QStringLiteral("BANKACCOUNT")) && !Changed(dataSet, QStringLiteral("BANK")))
        return;
    const QString account = dataSet->FieldByName(QStringLiteral("BANKACCOUNT"))->AsString().trimmed();
    // The BIK is read from the database by the chosen key, so it does not matter which bank is
    // current in the Bank table.
    const QString bik = BikText(Scalar(QStringLiteral("SELECT BIK FROM BANK WHERE COMPID = :ID"), { bank->Value() }));
    const QString error = AccountError(account, bik);
    if (!error.isEmpty())
        Refuse(error);
    // The text that passed the check is the one stored, without the blanks around it.
    dataSet->FieldByName(QStringLiteral("BANKACCOUNT"))->SetValue(account);
}

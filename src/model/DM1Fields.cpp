// The fields of the data module's data sets with their presentation and checks. Internal
// fields carry the tag 1, so the column setup never offers them.

#include "model/DM1.h"
#include "model/RowTitles.h"
#include "model/TableFields.h"

namespace {

// Chained attribute setting for one declared field.
class Decl
{
public:
    // Holds a plain pointer and owns nothing: the field belongs to its data set. Copies of a Decl
    // therefore address the same field, and a setter called on one copy shows through all of them.
    explicit Decl(TField *field) : m_field(field) {}
    // Lets a finished chain be passed where a TField pointer is expected.
    operator TField *() const { return m_field; }
    TField *get() const { return m_field; }

    // Like every setter here, it changes the field at once and returns the same Decl. There is no
    // closing step, and a chain may stop after any call.
    Decl &Label(const QString &label)
    {
        m_field->SetDisplayLabel(label);
        return *this;
    }
    Decl &Width(int width)
    {
        m_field->SetDisplayWidth(width);
        return *this;
    }
    // Affects visibility alone. The field stays in the data set, so FieldByName, lookups and
    // calculations still reach it.
    Decl &Hidden()
    {
        m_field->SetVisible(false);
        return *this;
    }
    Decl &Required()
    {
        m_field->SetRequired(true);
        return *this;
    }
    // Independent of Hidden(). A field that is hidden but not internal, such as REPCODE, can still
    // be offered by the column setup, while CodeName is internal yet visible, so it is shown
    // without being offered there.
    Decl &Internal()
    {
        m_field->SetTag(1);
        return *this;
    }
    Decl &ReadOnly()
    {
        m_field->SetReadOnly(true);
        return *this;
    }
    Decl &Centre()
    {
        m_field->SetAlignment(Qt::AlignHCenter);
        return *this;
    }
    Decl &Left()
    {
        m_field->SetAlignment(Qt::AlignLeft);
        return *this;
    }
    Decl &Format(const QString &format)
    {
        m_field->SetDisplayFormat(format);
        return *this;
    }
    // Both bounds are inclusive values such as 1 and 9. An invalid QVariant() stands for a side
    // without a limit, as POSTINDEX uses it for its minimum.
    Decl &Range(const QVariant &minValue, const QVariant &maxValue)
    {
        m_field->SetMinValue(minValue);
        m_field->SetMaxValue(maxValue);
        return *this;
    }
    Decl &Calculated()
    {
        m_field->SetFieldKind(fkCalculated);
        return *this;
    }

private:
    TField *m_field;
};

Decl Str(TDataSet *ds, const QString &name, int size)
{
    return Decl(ds->AddField<TStringField>(name, size));
}
Decl Int(TDataSet *ds, const QString &name)
{
    return Decl(ds->AddField<TIntegerField>(name));
}
Decl Small(TDataSet *ds, const QString &name)
{
    return Decl(ds->AddField<TSmallintField>(name));
}
Decl Float(TDataSet *ds, const QString &name)
{
    return Decl(ds->AddField<TFloatField>(name));
}
Decl Date(TDataSet *ds, const QString &name)
{
    return Decl(ds->AddField<TDateField>(name));
}
Decl Memo(TDataSet *ds, const QString &name)
{
    return Decl(ds->AddField<TMemoField>(name));
}
// Calculated fields are not columns of the table. Their values come from the data set's
// calc-fields handler, so a new one declared here also needs a line in that handler.
Decl CalcStr(TDataSet *ds, const QString &name, int size)
{
    return Decl(ds->AddCalcField<TStringField>(name, size));
}
Decl CalcInt(TDataSet *ds, const QString &name)
{
    return Decl(ds->AddCalcField<TIntegerField>(name));
}
// The value of `keyFields` in `ds` is sought in `lookupKeys` of `lookup`, and `result` of the
// record found becomes the text. For StrBranch, BRANCH is matched with COMPID of Branch and
// ForLookup is shown. The fields of `lookup` may still be undeclared at this point: DeclareFields
// names ForLookup before it declares the fields of Branch.
Decl LookupStr(TDataSet *ds, const QString &name, int size, const QString &keyFields, TDataSet *lookup,
               const QString &lookupKeys, const QString &result, bool cached)
{
    TField *f = ds->AddLookupField<TStringField>(name, keyFields, lookup, lookupKeys, result, size);
    // A cached lookup does not notice later changes of the lookup data set by itself, so the cache
    // has to be refreshed when the dictionaries change.
    f->SetLookupCache(cached);
    return Decl(f);
}

const QString kBlank = QStringLiteral(" ");

// Validity interval of templates, rows, columns, chapters and conditions.
void ValidityFields(TDataSet *ds, bool widths)
{
    Decl d1 = Date(ds, "DATE1").Label("C").Required();
    // Not required, unlike DATE1: a record may have a start and no end.
    Decl d2 = Date(ds, "DATE2").Label("По");
    if (widths) {
        d1.Width(10);
        d2.Width(10);
    }
}

// Runs for both Report and ReportClone, which keeps their fields alike. Only CodeName and the two
// validity dates start visible; the code and the name appear through CodeName.
void ReportFields(TDataSet *ds)
{
    Int(ds, "REPID").Internal().Hidden();
    Str(ds, "REPCODE", 20).Label("Код").Hidden().Width(10);
    // The integer loses leading zeros and the format puts them back: 710001 is shown as 0710001.
    Int(ds, "OKUD").Label("Код по ОКУД").Hidden().Format("0000000");
    Str(ds, "NAME", 120).Label("Наименование").Required().Hidden();
    Str(ds, "ONDAY", 1).Required().Internal().Hidden();
    Str(ds, "INCREASING", 1).Required().Internal().Hidden();
    // The upper limit keeps row numbers within a signed 32-bit integer: 999999999 fits, while a
    // ten-digit number may not.
    Small(ds, "ROWNUMSIZE").Label("Длина номеров строк").Required().Hidden().Range(1, 9);
    CalcStr(ds, "CodeName", 120).Label("Наименование с кодом").Internal();
    Str(ds, "ISPARENT", 1).Internal().Hidden();
    Str(ds, "REPORT", 3).Internal().Hidden().Width(3);
    Int(ds, "UNIT").Internal().Hidden();
    Int(ds, "REPGROUP").Internal().Hidden();
    // One-character flags, hidden and internal alike. A further flag column of this kind needs
    // just its name in the list.
    for (const char *flag : {"SHOWROWNUM", "SHOWROWCODE", "SHOWCOLNUM", "SHOWCOLCODE", "READONLY",
                             "FLOATNUMROWS", "ONEPERIOD"})
        Str(ds, QString::fromLatin1(flag), 1).Internal().Hidden();
    for (const char *title : {"NAMEROWNAME", "NAMEROWNUM", "NAMEROWCODE"})
        Str(ds, QString::fromLatin1(title), 80).Internal().Hidden();
    ValidityFields(ds, true);
}

// Applied to Row and RowClone alike, so a change here reaches both.
void RowFields(TDataSet *ds)
{
    Int(ds, "REPORT").Required().Internal().Hidden();
    Str(ds, "SUMMARY", 1).Label(kBlank).Required().Internal().Hidden().Centre().Width(3);
    Int(ds, "ROWNUM").Label(RowTitles::Number()).Required().Centre();
    Str(ds, "ROWCODE", 20).Label(RowTitles::FormCode()).Hidden();
    Int(ds, "CHAPTER").Internal().Hidden().Centre().Width(4);
    // CHAPTER holds only the key of the chapter. This number and ChapterName are calculated from
    // it for display, which is why the key itself stays internal.
    CalcInt(ds, "ChapterNum").Label("Разд.").Centre().Width(4);
    CalcStr(ds, "ChapterName", 80).Label("Раздел").Hidden().Width(20);
    Str(ds, "NAME", 120).Label("Наименование").Required().Width(45);
    Int(ds, "ROW_ID").Internal().Hidden();
    CalcStr(ds, "NumName", 120).Internal().Hidden();
    ValidityFields(ds, false);
}

void ColumnFields(TDataSet *ds)
{
    Int(ds, "COLID").Internal().Hidden();
    Int(ds, "REPORT").Required().Internal().Hidden();
    Str(ds, "SUMMARY", 1).Label(kBlank).Required().Internal().Hidden().Width(3);
    // The limit matches the value fields COL1 to COL25 that DeclareFields creates in the work
    // table. A column numbered 26 would have no field to hold its values, so the two limits must
    // change together.
    Int(ds, "COLNUM").Label("Номер").Required().Range(1, 25).Width(5);
    Str(ds, "COLCODE", 20).Label("Обозначение").Hidden();
    Str(ds, "TITLE", 80).Label("Заголовок").Width(50);
    Str(ds, "FORMAT", 31).Label("Формат").Hidden().Width(10);
    CalcStr(ds, "NumName", 80).Internal().Hidden();
    Int(ds, "DATAPERIOD").Internal().Hidden();
    Int(ds, "SOURCECOL").Internal().Hidden();
    Str(ds, "COPYMODE", 1).Internal().Hidden();
    ValidityFields(ds, false);
}

void ChapterFields(TDataSet *ds)
{
    Int(ds, "CHAPTERID").Internal().Hidden();
    Int(ds, "REPORT").Required().Internal().Hidden();
    Int(ds, "CHAPTERNUM").Label("Разд.").Required().Centre().Width(4);
    Str(ds, "NAME", 80).Label("Наименование").Required().Width(50);
    CalcStr(ds, "NumName", 80).Internal().Hidden();
    ValidityFields(ds, false);
}

} // namespace

// Lies outside the unnamed namespace, as do the other Declare functions, so other source files can
// give their own data sets the same fields. It touches nothing but the data set passed in.
void DeclarePeriodFields(TDataSet *ds)
{
    Int(ds, "PERID").Internal().Hidden();
    // Stores one character but is ten wide, because the grid shows the longer text supplied by
    // PeriodONDAYGetText.
    Str(ds, "ONDAY", 1).Label("Тип").Required().Centre().Width(10);
    Str(ds, "NAME", 80).Label("Наименование").Required().Width(50);
    // This name, not NAME, is what the register shows in its StrPeriod lookup.
    Str(ds, "NAME1", 80).Label("Название в заголовке отчетов").Required().Hidden();
    Date(ds, "REPDATE1").Label("C").Required();
    Date(ds, "REPDATE2").Label("По").Required();
}

// Only FORM and NAME start visible. The other fields without the internal mark, such as OKPO or
// CHIEF, can be brought in through the column setup.
void DeclareCompanyFields(TDataSet *ds)
{
    Int(ds, "COMPID").Internal().Hidden();
    Str(ds, "FORM", 80).Label("Форма").Width(20);
    Str(ds, "NAME", 80).Label("Наименование");
    Str(ds, "BEGINQUOTE", 1).Required().Internal().Hidden();
    Str(ds, "ENDQUOTE", 1).Required().Internal().Hidden();
    Int(ds, "ADDRESS").Internal().Hidden();
    Int(ds, "REALADDRESS").Internal().Hidden();
    Str(ds, "INNONE", 1).Required().Internal().Hidden();
    Str(ds, "OKPOONE", 1).Required().Internal().Hidden();
    Str(ds, "BIKONE", 1).Required().Internal().Hidden();
    Int(ds, "OKPO").Label("Код ОКПО").Hidden();
    Int(ds, "OKONH").Label("ОКОНХ").Hidden();
    Str(ds, "OKVED2", 8).Label("ОКВЭД 2").Hidden();
    Str(ds, "OKOPF", 5).Label("ОКОПФ").Hidden();
    Str(ds, "OKFS", 2).Label("ОКФС").Hidden();
    Str(ds, "AUDITED", 1).Label("Обязательный аудит").Hidden();
    Str(ds, "AUDITORNAME", 160).Label("Аудитор").Hidden().Width(40);
    Str(ds, "AUDITORINN", 12).Label("ИНН аудитора").Hidden();
    Str(ds, "AUDITOROGRN", 15).Label("ОГРН/ОГРНИП аудитора").Hidden();
    Str(ds, "MAINACC", 80).Label("Гл. бухгалтер").Hidden().Width(40);
    Str(ds, "PHONEMA", 40).Label("Телефоны гл. бухг.").Hidden();
    Str(ds, "CHIEF", 80).Label("Руководитель").Hidden().Width(40);
    Str(ds, "PHONECHIEF", 40).Label("Телефоны руководителя").Hidden();
    Int(ds, "HIGHER").Label(kBlank).Internal().Hidden();
    // A twelve-digit number overflows a 32-bit integer, while a double holds whole numbers exactly
    // up to 2^53, about 9.0e15. Leading zeros are not kept, unlike in the text field AUDITORINN.
    Float(ds, "INN").Label("ИНН").Hidden();
    Int(ds, "BIK").Label("БИК банка").Hidden();
    Memo(ds, "DESCRIPT").Label("Примечания").Hidden();
    // Result field of the register's StrBranch lookup; renaming it means changing that lookup too,
    // since the link is by name.
    CalcStr(ds, "ForLookup", 80).Internal().Hidden();
}

void DeclareUnitFields(TDataSet *ds)
{
    Int(ds, "UNITID").Required().Internal().Hidden();
    // Padded to four digits on display: 55 appears as 0055.
    Int(ds, "SOEI").Label("Код СОЕИ").Format("0000");
    Str(ds, "SHORTNAME", 20).Label("Краткое назв.").Required().ReadOnly();
    Str(ds, "FULLNAME", 80).Label("Наименование").Required();
}

void DeclareAddressFields(TDataSet *ds)
{
    Int(ds, "ADDID");
    for (const char *part : {"COUNTRY", "STATE", "RAYON", "CITY"})
        Str(ds, QString::fromLatin1(part), 25);
    Str(ds, "STREET", 60);
    Int(ds, "HOUSE");
    Str(ds, "BUILDING", 10);
    Str(ds, "ROOM", 10);
    // Only the upper end is limited, to six digits; the null minimum sets no lower bound.
    Int(ds, "POSTINDEX").Label("Почтовый индекс").Range(QVariant(), 999999);
}

void DeclareBankFields(TDataSet *ds)
{
    Int(ds, "COMPID");
    Str(ds, "FORM", 80);
    Str(ds, "NAME", 80);
    Int(ds, "BIK");
    Str(ds, "ENDQUOTE", 1);
    Str(ds, "BEGINQUOTE", 1);
}

// `bank` supplies the bank names. `listBankAccs` may be null, and then BankAccString does not
// exist, so code shared between such data sets must not count on that field.
void DeclareBankAccountFields(TDataSet *ds, TDataSet *bank, TDataSet *listBankAccs)
{
    Int(ds, "BANKACCID").Hidden();
    Int(ds, "OBJECT").Required().Hidden();
    Str(ds, "BANKACCOUNT", 25).Label("Номер").Required().Width(21);
    Int(ds, "BANK").Required().Hidden();
    // Not cached, so the name is looked up in `bank` itself, which has to be open for a name to
    // appear.
    LookupStr(ds, "BankLookup", 80, "BANK", bank, "COMPID", "NAME", false).Label("Банк");
    Str(ds, "MAIN", 1).Required().Hidden();
    Date(ds, "OPENDATE").Label("Дата открытия").Required().Hidden();
    Date(ds, "CLOSEDATE").Hidden();
    if (listBankAccs)
        LookupStr(ds, "BankAccString", 200, "BANKACCID", listBankAccs, "BANKACC", "FULLNAME", false)
            .Hidden();
}

// Needs the components to exist already, since every call works through their pointers. Lookups
// refer to other data sets by field name, so the order of the blocks is free, but the field
// pointers at the end can be taken only after their data sets are declared.
void TDM1::DeclareFields()
{
    ReportFields(Report);
    ReportFields(ReportClone);
    RowFields(Row);
    RowFields(RowClone);
    ColumnFields(Column);
    ColumnFields(ColumnClone);
    ChapterFields(Chapter);
    DeclarePeriodFields(Period);

    // The register.
    CalcStr(ReportList, "Status_", 2).Label(kBlank);
    Int(ReportList, "DATAID").Internal().Hidden();
    // One stored character in a column nine wide: ReportListSTATUSGetText supplies the text on
    // display.
    Str(ReportList, "STATUS", 1).Label("Статус").Centre().Width(9);
    Int(ReportList, "BRANCH").Label("Филиал").Required().Internal().Hidden();
    Int(ReportList, "PERIOD").Label("Период").Required().Internal().Hidden();
    Int(ReportList, "REPORT").Label("Отчет").Required().Internal().Hidden();
    // The register stores keys only. This lookup and the next two turn BRANCH, REPORT and PERIOD
    // into readable text, and all three are cached, so RefreshLookups has to renew them.
    LookupStr(ReportList, "StrBranch", 80, "BRANCH", Branch, "COMPID", "ForLookup", true)
        .Label("Вышестоящая/Филиал").Width(25);
    // CodeName is itself a calculated field of Report, so this text depends on ReportCalcFields.
    LookupStr(ReportList, "StrReport", 80, "REPORT", Report, "REPID", "CodeName", true)
        .Label("Отчет").Width(40);
    LookupStr(ReportList, "StrPeriod", 80, "PERIOD", Period, "PERID", "NAME1", true)
        .Label("Период").Width(30);
    Int(ReportList, "UNIT").Internal().Hidden();

    // The work table.
    Int(RepBuffer, "DATAID").Required().Internal().Hidden();
    Int(RepBuffer, "ROW").Required().ReadOnly().Internal().Hidden();
    Str(RepBuffer, "NAME", 120).Label("Строка").Width(40);
    Int(RepBuffer, "ROWNUM").Label(RowTitles::Number()).Required().Centre();
    Str(RepBuffer, "ROWCODE", 20).Label(RowTitles::FormCode()).Hidden();
    Str(RepBuffer, "SUMMARY", 25).Required().Internal().Hidden();
    // One field for each possible COLNUM, 1 to 25. Only COL1 starts visible; COL2 to COL25 are
    // hidden until a template calls for them.
    for (int n = 1; n <= 25; ++n) {
        Decl col = Float(RepBuffer, QStringLiteral("COL%1").arg(n)).Width(18);
        if (n <= 10)
            col.Label(kBlank);
        if (n > 1)
            col.Hidden();
    }

    // Conditions.
    Int(RepCond, "RCONDID").Internal().Hidden();
    Int(RepCond, "MAINROW").Label("Строка").Internal().Hidden();
    Int(RepCond, "MAINCOL").Internal().Hidden();
    CalcStr(RepCond, "RowName", 120).Label("Cтрока").Width(25); // the first letter is a Latin C
    CalcStr(RepCond, "ColName", 80).Label("Столбец").Width(25);
    Str(RepCond, "CONDITION", 1).Label("Условие").Internal().Hidden().Centre().Width(2);
    // CONDITION holds a one-character code; the text shown is the NAME of the RCType record with
    // that CODE.
    LookupStr(RepCond, "CondSymbol", 40, "CONDITION", RCType, "CODE", "NAME", true)
        .Label("Условие").Width(15);
    Str(RepCond, "CALCULATE", 1).Label(kBlank).Required().Internal().Hidden().Centre().Width(3);
    Str(RepCond, "ENABLED", 1).Required().Internal().Hidden();
    Int(RepCond, "REPORT").Label("Отчет").Internal().Hidden();
    Memo(RepCond, "DESCRIPT").Label("Рекомендации").Hidden();
    ValidityFields(RepCond, false);

    // The element's own key: the program never shows it, but posts and refreshes locate the
    // record by it.
    Int(CondRep, "CONDREPID").Internal().Hidden();
    // CondRep stores only the keys SECONDROW and SECONDCOL. The report and the three names below
    // are calculated in CondRepCalcFields.
    CalcInt(CondRep, "Report").Internal().Hidden();
    CalcStr(CondRep, "ReportName", 80).Label("Отчет").Width(25);
    CalcStr(CondRep, "RowName", 100).Label("Строка").Width(25);
    CalcStr(CondRep, "ColName", 80).Label("Столбец").Width(25);
    {
        // Kept as a TFloatField first because Decl sees only the TField base and has no setter for
        // the precision.
        auto *factor = CondRep->AddField<TFloatField>("FACTOR");
        factor->SetPrecision(10);
        Decl(factor).Label("Коэф.").Required().Width(5);
    }
    Int(CondRep, "REPCOND").Required().Internal().Hidden();
    Int(CondRep, "SECONDROW").Required().Internal().Hidden();
    // Not required, unlike SECONDROW, so an element may come without a column of its own.
    Int(CondRep, "SECONDCOL").Internal().Hidden();

    Str(RCType, "CODE", 1);
    Str(RCType, "NAME", 40);

    DeclareCompanyFields(Branch);

    DeclareUnitFields(Units);

    Int(RepGroups, "GROUPID").Internal().Hidden();
    Str(RepGroups, "NAME", 80).Label("Группа шаблонов").Required().Width(50);

    Str(Analysis, "CODE", 20).Label("Код").Required().Width(10);
    CalcStr(Analysis, "Name", 120).Label("Наименование").Width(60);
    CalcInt(Analysis, "RepID").Internal().Hidden();
    Memo(Analysis, "SUMMARY").Internal().Hidden();

    Int(Franshon, "FRANID").Label("Ячейка").Required();
    Memo(Franshon, "TEXT1").Label("Текст1").Hidden();
    Memo(Franshon, "TEXT2").Label("Текст2").Hidden();

    DeclareAddressFields(Address);

    DeclareBankAccountFields(BankAccount, Bank, ListBankAccs);

    DeclareBankFields(Bank);

    Int(Group, "CATID").Hidden();
    Str(Group, "NAME", 80).Label("Наименование").Required().Width(60);
    Str(Group, "FORCOMPANY", 1).Label("Ю.л.").Required().Centre();
    Str(Group, "FORMAN", 1).Label("Ф.л.").Required().Centre();
    Str(Group, "FORDEPART", 1).Label("Подр.").Required().Centre();
    Int(Group, "HIGHER").Hidden();
    Str(Group, "ISSYSTEM", 1).Label("Сист.");

    Int(ObjGroup, "CATEGORY").Label("Группа").Required().Left().Width(80);
    Int(ObjGroup, "OBJECT").Label("Член группы").Required().Hidden();

    // Taken once so that other code can skip the search by name. The pointers stay valid while the
    // data sets keep these fields; creating the fields anew would leave them dangling.
    ReportREPID = Report->FieldByName("REPID");
    ReportREPCODE = Report->FieldByName("REPCODE");
    ReportOKUD = Report->FieldByName("OKUD");
    ReportNAME = Report->FieldByName("NAME");
    ReportROWNUMSIZE = Report->FieldByName("ROWNUMSIZE");
    ReportCodeName = Report->FieldByName("CodeName");
    ReportREPORT = Report->FieldByName("REPORT");
    ReportUNIT = Report->FieldByName("UNIT");
    ReportDATE1 = Report->FieldByName("DATE1");
    RowROWNUM = Row->FieldByName("ROWNUM");
    RowNumName = Row->FieldByName("NumName");
    // RowClone has field objects of its own: this one follows the clone's current record, and
    // RowROWNUM follows that of Row.
    RowCloneROWNUM = RowClone->FieldByName("ROWNUM");
    ColumnCOLNUM = Column->FieldByName("COLNUM");
    ColumnFORMAT = Column->FieldByName("FORMAT");
    ColumnNumName = Column->FieldByName("NumName");
    PeriodONDAY = Period->FieldByName("ONDAY");
    PeriodNAME = Period->FieldByName("NAME");
    PeriodNAME1 = Period->FieldByName("NAME1");
    PeriodREPDATE1 = Period->FieldByName("REPDATE1");
    PeriodREPDATE2 = Period->FieldByName("REPDATE2");
    ReportListSTATUS = ReportList->FieldByName("STATUS");
}

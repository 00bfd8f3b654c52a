#include "dict/FormCompany.h"

#include "components/db/DataSet.h"
#include "components/db/DataSource.h"
#include "components/widgets/DBCheckBox.h"
#include "components/widgets/DBEdit.h"
#include "components/widgets/DBMemo.h"
#include "dict/RecordEditors.h"
#include "frame/DialogHelp.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace {

struct TAddressField
{
    const char *Name;
    const char *Caption;
    int Size;
    bool Number;
};

const TAddressField kAddressFields[] = {
    { "COUNTRY", "Страна:", 25, false },
    { "STATE", "Регион:", 25, false },
    { "RAYON", "Район:", 25, false },
    { "CITY", "Город:", 25, false },
    { "STREET", "Улица:", 60, false },
    { "HOUSE", "Дом:", 9, true },
    { "BUILDING", "Корпус:", 10, false },
    { "ROOM", "Квартира, офис:", 10, false },
    { "POSTINDEX", "Почтовый индекс:", 6, true },
};

QWidget *WithFlag(QWidget *edit, QWidget *flag)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit, 1);
    layout->addWidget(flag);
    return row;
}

} // namespace

TFormCompany::TFormCompany(TDictDM *dm, QWidget *parent, TDataSet *dataSet, int newWordForm)
    : TFormDBBlank(parent, nullptr, newWordForm)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("FormCompany"));
    setWindowTitle(QStringLiteral("Организация"));
    SetHelpContext(this, 50200);
    TDataSource *source = DataSource();
    source->SetDataSet(dataSet);

    QFormLayout *outer = DialogForm(this);
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    outer->addRow(PageControl1);

    auto *main = new QWidget;
    auto *form = new QFormLayout(main);
    form->addRow(QStringLiteral("&Форма:"), FieldEdit(main, source, "FORM", "EditForm", 50201));
    EditName = FieldEdit(main, source, "NAME", "EditName", 50202);
    EditName->setMinimumWidth(480);
    form->addRow(QStringLiteral("&Наименование:"), EditName);
    auto *quotes = new QWidget(main);
    auto *quotesLayout = new QHBoxLayout(quotes);
    quotesLayout->setContentsMargins(0, 0, 0, 0);
    TrDBEdit *begin = FieldEdit(quotes, source, "BEGINQUOTE", "EditBeginQuote", 50203);
    TrDBEdit *end = FieldEdit(quotes, source, "ENDQUOTE", "EditEndQuote", 50203);
    for (TrDBEdit *quote : { begin, end }) {
        quote->setMaxLength(1);
        quote->setMaximumWidth(40);
    }
    quotesLayout->addWidget(new QLabel(QStringLiteral("перед:"), quotes));
    quotesLayout->addWidget(begin);
    quotesLayout->addWidget(new QLabel(QStringLiteral("после:"), quotes));
    quotesLayout->addWidget(end);
    quotesLayout->addStretch(1);
    form->addRow(QStringLiteral("Кавычки:"), quotes);
    EditINN = FieldEdit(main, source, "INN", "EditINN", 50204);
    EditINN->setMaxLength(14);
    form->addRow(QStringLiteral("&ИНН:"),
        WithFlag(EditINN, FieldCheck(main, source, "INNONE", QStringLiteral("один"), "CheckINNOne", 50204)));
    TrDBEdit *okpo = FieldEdit(main, source, "OKPO", "EditOKPO", 50205);
    form->addRow(QStringLiteral("ОКП&О:"),
        WithFlag(okpo, FieldCheck(main, source, "OKPOONE", QStringLiteral("один"), "CheckOKPOOne", 50205)));
    form->addRow(QStringLiteral("ОКОН&Х:"), FieldEdit(main, source, "OKONH", "EditOKONH", 50206));
    // The codes the statutory forms print beside ОКПО; the database checks their shape.
    TrDBEdit *okved = FieldEdit(main, source, "OKVED2", "EditOKVED2", 50206);
    okved->setMaxLength(8);
    okved->setPlaceholderText(QStringLiteral("NN.NN.NN"));
    form->addRow(QStringLiteral("ОКВЭД &2:"), okved);
    TrDBEdit *okopf = FieldEdit(main, source, "OKOPF", "EditOKOPF", 50206);
    okopf->setMaxLength(5);
    form->addRow(QStringLiteral("ОКО&ПФ:"), okopf);
    TrDBEdit *okfs = FieldEdit(main, source, "OKFS", "EditOKFS", 50206);
    okfs->setMaxLength(2);
    form->addRow(QStringLiteral("ОКФ&С:"), okfs);
    EditBIK = FieldEdit(main, source, "BIK", "EditBIK", 50207);
    EditBIK->setMaxLength(9);
    form->addRow(QStringLiteral("&БИК банка:"),
        WithFlag(EditBIK, FieldCheck(main, source, "BIKONE", QStringLiteral("один"), "CheckBIKOne", 50207)));
    PageControl1->addTab(main, QStringLiteral("Реквизиты"));

    auto *people = new QWidget;
    auto *peopleForm = new QFormLayout(people);
    peopleForm->addRow(QStringLiteral("&Руководитель:"), FieldEdit(people, source, "CHIEF", "EditChief", 50208));
    peopleForm->addRow(QStringLiteral("Его телефоны:"), FieldEdit(people, source, "PHONECHIEF", "EditPhoneChief", 50208));
    peopleForm->addRow(QStringLiteral("&Гл. бухгалтер:"), FieldEdit(people, source, "MAINACC", "EditMainAcc", 50209));
    peopleForm->addRow(QStringLiteral("Его телефоны:"), FieldEdit(people, source, "PHONEMA", "EditPhoneMA", 50209));
    PageControl1->addTab(people, QStringLiteral("Руководство"));

    PageControl1->addTab(AddressPage(0, dm->ReadAddress(dataSet->FieldByName(QStringLiteral("ADDRESS"))->Value())),
        QStringLiteral("Юридический адрес"));
    PageControl1->addTab(AddressPage(1, dm->ReadAddress(dataSet->FieldByName(QStringLiteral("REALADDRESS"))->Value())),
        QStringLiteral("Фактический адрес"));

    auto *notes = new QWidget;
    auto *notesLayout = new QVBoxLayout(notes);
    notesLayout->addWidget(FieldMemo(notes, source, "DESCRIPT", "MemoDescript", 50211));
    PageControl1->addTab(notes, QStringLiteral("Примечания"));

    FlushBeforePost(this, [this] { m_dm->SetPendingAddresses(AddressShown(0), AddressShown(1)); });
    Bind(dataSet);
    for (QList<QLineEdit *> &edits : AddressEdits)
        for (QLineEdit *edit : edits) {
            edit->setReadOnly(!Editing());
            // A typed address part makes the record a changed one, so closing the dialog
            // without saving asks first, as for any other field.
            connect(edit, &QLineEdit::textEdited, this, [this] {
                TDataSet *company = DataSet();
                if (Editing() && company && (company->State() == dsEdit || company->State() == dsInsert)
                    && !company->Modified()) {
                    TField *key = company->FieldByName(QStringLiteral("ADDRESS"));
                    key->SetValue(key->Value());
                }
            });
        }
}

TFormCompany::~TFormCompany() = default;

QWidget *TFormCompany::AddressPage(int which, const TAddressParts &parts)
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    const QVariantList values = parts.Values();
    for (int i = 0; i < 9; ++i) {
        auto *edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(which == 0 ? "Legal" : "Real"),
            QString::fromLatin1(kAddressFields[i].Name)));
        edit->setMaxLength(kAddressFields[i].Size);
        if (kAddressFields[i].Number)
            edit->setValidator(new QIntValidator(0, i == 8 ? 999999 : 999999999, edit));
        edit->setText(values.at(i).isNull() ? QString() : values.at(i).toString());
        SetHelpContext(edit, 50210);
        form->addRow(QString::fromUtf8(kAddressFields[i].Caption), edit);
        AddressEdits[which].append(edit);
    }
    return page;
}

TAddressParts TFormCompany::AddressShown(int which) const
{
    QVariantList values;
    for (int i = 0; i < 9; ++i) {
        const QString text = AddressEdits[which].at(i)->text().trimmed();
        if (text.isEmpty())
            values.append(QVariant());
        else if (kAddressFields[i].Number)
            values.append(text.toInt());
        else
            values.append(text);
    }
    return TAddressParts::FromValues(values);
}

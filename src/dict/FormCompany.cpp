/*
 * Shows one organisation record for editing by two routes. Ordinary fields are bound to the
 * dataset through the data source, while the two addresses are copied into plain line edits by
 * FillAddress and collected again by AddressShown when the record is about to be posted. As the
 * dataset knows nothing of those edits, the constructor also sets their read-only state and makes
 * typing in them mark the record as modified. Both address methods walk kAddressFields by
 * position.
 */
#include "dict/FormCompany.h"

#include "ui_FormCompany.h"

#include "components/db/DataSet.h"
#include "components/db/DataSource.h"
#include "components/widgets/DBCheckBox.h"
#include "components/widgets/DBComboBox.h"
#include "components/widgets/DBEdit.h"
#include "components/widgets/DBMemo.h"
#include "dict/RecordEditors.h"
#include "frame/DialogHelp.h"

#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>

namespace {

// Describes one address part: Size limits the characters typed, and Number makes the part accept
// digits and be handed over as an integer rather than text.
struct TAddressField
{
    const char *Name;
    const char *Caption;
    int Size;
    bool Number;
};

// The order must match TAddressParts::Values() and FromValues(), since parts are paired by index.
// The loops below run over exactly nine rows and treat row 8, POSTINDEX, specially, so adding or
// moving a row means changing them too.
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

} // namespace

// The dataset must already stand on the record to edit, because the address keys are read from it
// during construction.
TFormCompany::TFormCompany(TDictDM *dm, QWidget *parent, TDataSet *dataSet, int newWordForm)
    : TFormDBBlank(parent, nullptr, newWordForm)
    , ui(std::make_unique<Ui::FormCompanyContent>())
    , m_dm(dm)
{
    setObjectName(QStringLiteral("FormCompany"));
    setWindowTitle(QStringLiteral("Организация"));
    SetHelpContext(this, 50200);
    TDataSource *source = DataSource();
    source->SetDataSet(dataSet);
    ui->setupUi(DialogContent(fieldsBox()));
    pages = ui->pages;

    BindField(ui->EditForm, source, "FORM", 50201);
    EditName = BindField(ui->EditName, source, "NAME", 50202);
    BindField(ui->EditBeginQuote, source, "BEGINQUOTE", 50203);
    BindField(ui->EditEndQuote, source, "ENDQUOTE", 50203);
    EditINN = BindField(ui->EditINN, source, "INN", 50204);
    BindField(ui->CheckINNOne, source, "INNONE", 50204);
    BindField(ui->EditOKPO, source, "OKPO", 50205);
    BindField(ui->CheckOKPOOne, source, "OKPOONE", 50205);
    BindField(ui->EditOKONH, source, "OKONH", 50206);
    // The codes the statutory forms print beside ОКПО; the database checks their shape.
    BindField(ui->EditOKVED2, source, "OKVED2", 50206);
    BindField(ui->EditOKOPF, source, "OKOPF", 50206);
    BindField(ui->EditOKFS, source, "OKFS", 50206);
    EditBIK = BindField(ui->EditBIK, source, "BIK", 50207);
    BindField(ui->CheckBIKOne, source, "BIKONE", 50207);

    BindField(ui->EditChief, source, "CHIEF", 50208);
    BindField(ui->EditPhoneChief, source, "PHONECHIEF", 50208);
    BindField(ui->EditMainAcc, source, "MAINACC", 50209);
    BindField(ui->EditPhoneMA, source, "PHONEMA", 50209);

    // What the balance sheet's audit block prints; an empty choice is "not stated".
    ui->ComboAudited->SetItems({ QStringLiteral("да"), QStringLiteral("нет") },
        { QStringLiteral("1"), QStringLiteral("0") });
    BindField(ui->ComboAudited, source, "AUDITED", 50212);
    BindField(ui->EditAuditorName, source, "AUDITORNAME", 50212);
    BindField(ui->EditAuditorINN, source, "AUDITORINN", 50212);
    BindField(ui->EditAuditorOGRN, source, "AUDITOROGRN", 50212);

    // The address parts are the organisation's address records, not fields of its row.
    FillAddress(ui->LegalAddressLayout, 0, dm->ReadAddress(dataSet->FieldByName(QStringLiteral("ADDRESS"))->Value()));
    FillAddress(ui->RealAddressLayout, 1, dm->ReadAddress(dataSet->FieldByName(QStringLiteral("REALADDRESS"))->Value()));

    BindField(ui->MemoDescript, source, "DESCRIPT", 50211)->SetEditable(true);
    // Tab goes through the address pages before the notes, as the pages follow.
    QWidget::setTabOrder(AddressEdits[1].last(), ui->MemoDescript);

    // The lambda reads the edits when it is called, not now, so it hands over what is typed by
    // then. Both addresses are passed, whether or not they were changed.
    FlushBeforePost(this, [this] { m_dm->SetPendingAddresses(AddressShown(0), AddressShown(1)); });
    Bind(dataSet);
    for (QList<QLineEdit *> &edits : AddressEdits)
        for (QLineEdit *edit : edits) {
            // These edits are not bound to a field, so nothing else would lock them when the
            // record is only being viewed.
            edit->setReadOnly(!Editing());
            // A typed address part makes the record a changed one, so closing the dialog
            // without saving asks first, as for any other field.
            connect(edit, &QLineEdit::textEdited, this, [this] {
                // textEdited comes from the user's typing and not from setText, so filling the
                // dialog does not mark the record. The Modified() test limits the work to the
                // first change.
                TDataSet *company = DataSet();
                if (Editing() && company && (company->State() == dsEdit || company->State() == dsInsert)
                    && !company->Modified()) {
                    // Writing the field's own value back changes no data. ADDRESS serves as the
                    // marker for edits in either address, the actual one included.
                    TField *key = company->FieldByName(QStringLiteral("ADDRESS"));
                    key->SetValue(key->Value());
                }
            });
        }
}

// Defined here because unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
TFormCompany::~TFormCompany() = default;

void TFormCompany::FillAddress(QFormLayout *form, int which, const TAddressParts &parts)
{
    QWidget *page = form->parentWidget();
    const QVariantList values = parts.Values();
    for (int i = 0; i < 9; ++i) {
        auto *edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(which == 0 ? "Legal" : "Real"),
            QString::fromLatin1(kAddressFields[i].Name)));
        edit->setMaxLength(kAddressFields[i].Size);
        // The upper limits follow the sizes in the table: six digits for the index in row 8, nine
        // for the house. Both fit an int, so toInt() in AddressShown cannot overflow.
        if (kAddressFields[i].Number)
            edit->setValidator(new QIntValidator(0, i == 8 ? 999999 : 999999999, edit));
        // A null part is shown as empty text, and AddressShown turns empty text back into null, so
        // an untouched blank part stays null.
        edit->setText(values.at(i).isNull() ? QString() : values.at(i).toString());
        SetHelpContext(edit, 50210);
        form->addRow(QString::fromUtf8(kAddressFields[i].Caption), edit);
        AddressEdits[which].append(edit);
    }
}

// Gives the parts as typed, trimmed: blanks alone become null, "12" in HOUSE becomes the integer
// 12, and "2" in BUILDING stays text.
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

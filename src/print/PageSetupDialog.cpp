/*
 * Lets the user edit a report's paper size, orientation, margins and columns in a modal dialog.
 * The constructor loads the given settings into the controls, and settings() builds a new value
 * from them. The static execute() ties the two together: it writes to the caller's settings only
 * after the dialog is accepted. An installed hook takes the place of the dialog altogether.
 */
#include "print/PageSetupDialog.h"

#include "print/PrintServices.h"

#include "components/MessageService.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Builds a millimetre field for the margins and the column gap. The box clamps to 0..200 and
// rounds to one decimal, so 12.34 is shown, and later read back, as 12.3 even if the user never
// touches it.
QDoubleSpinBox *mmBox(double value, const QString &name)
{
    auto *b = new QDoubleSpinBox;
    b->setObjectName(name);
    b->setRange(0, 200);
    b->setDecimals(1);
    b->setSuffix(QStringLiteral(" мм"));
    b->setValue(value);
    return b;
}
} // namespace

TQRPageSetupDialog::TQRPageSetupDialog(const TQRPageSettings &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("QRPageSetup"));
    setWindowTitle(QStringLiteral("Параметры страницы"));
    m_paper = new QComboBox;
    m_paper->setObjectName(QStringLiteral("CBPaper"));
    // Each entry carries its page size id as item data, which settings() reads back, so the order
    // and the wording of the list can change freely.
    for (QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5,
                                     QPageSize::Letter, QPageSize::Legal})
        m_paper->addItem(QPageSize::name(id), int(id));
    // A paper size outside the short list is appended and selected. Without this, findData() would
    // give -1, nothing would be selected, and accepting the dialog untouched would lose the
    // report's own size.
    int idx = m_paper->findData(int(settings.PaperSize));
    if (idx < 0) {
        m_paper->addItem(QPageSize::name(settings.PaperSize), int(settings.PaperSize));
        idx = m_paper->count() - 1;
    }
    m_paper->setCurrentIndex(idx);
    m_portrait = new QRadioButton(QStringLiteral("Книжная"));
    m_portrait->setObjectName(QStringLiteral("RBPortrait"));
    m_landscape = new QRadioButton(QStringLiteral("Альбомная"));
    m_landscape->setObjectName(QStringLiteral("RBLandscape"));
    (settings.Orientation == QPageLayout::Landscape ? m_landscape : m_portrait)->setChecked(true);
    m_top = mmBox(settings.TopMargin, QStringLiteral("SETop"));
    m_bottom = mmBox(settings.BottomMargin, QStringLiteral("SEBottom"));
    m_left = mmBox(settings.LeftMargin, QStringLiteral("SELeft"));
    m_right = mmBox(settings.RightMargin, QStringLiteral("SERight"));
    m_space = mmBox(settings.ColumnSpace, QStringLiteral("SEColumnSpace"));
    m_columns = new QSpinBox;
    m_columns->setObjectName(QStringLiteral("SEColumns"));
    m_columns->setRange(1, 10);
    // Zero or negative column counts are shown as 1, and the range above caps larger ones at 10.
    m_columns->setValue(std::max(1, settings.Columns));

    // The controls were created without a parent; the layouts hand them to their group boxes, and
    // the dialog's own layout takes the boxes, so they are all deleted with the dialog.
    auto *paperBox = new QGroupBox(QStringLiteral("Бумага"));
    auto *pf = new QFormLayout(paperBox);
    pf->addRow(QStringLiteral("Размер:"), m_paper);
    // Both radio buttons end up with the same parent, the paper box, which is what makes them
    // mutually exclusive.
    auto *orient = new QHBoxLayout;
    orient->addWidget(m_portrait);
    orient->addWidget(m_landscape);
    pf->addRow(QStringLiteral("Ориентация:"), orient);
    auto *marginBox = new QGroupBox(QStringLiteral("Поля"));
    auto *mf = new QFormLayout(marginBox);
    mf->addRow(QStringLiteral("Верхнее:"), m_top);
    mf->addRow(QStringLiteral("Нижнее:"), m_bottom);
    mf->addRow(QStringLiteral("Левое:"), m_left);
    mf->addRow(QStringLiteral("Правое:"), m_right);
    auto *colBox = new QGroupBox(QStringLiteral("Колонки"));
    auto *cf = new QFormLayout(colBox);
    cf->addRow(QStringLiteral("Число колонок:"), m_columns);
    cf->addRow(QStringLiteral("Промежуток:"), m_space);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(paperBox);
    layout->addWidget(marginBox);
    layout->addWidget(colBox);
    layout->addWidget(buttons);
}

TQRPageSettings TQRPageSetupDialog::settings() const
{
    // Starting from the stored settings keeps the value of any field that has no control here.
    TQRPageSettings s = m_settings;
    s.PaperSize = QPageSize::PageSizeId(m_paper->currentData().toInt());
    s.Orientation = m_landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    s.TopMargin = m_top->value();
    s.BottomMargin = m_bottom->value();
    s.LeftMargin = m_left->value();
    s.RightMargin = m_right->value();
    s.Columns = m_columns->value();
    s.ColumnSpace = m_space->value();
    return s;
}

// Returns true when the settings were accepted. On cancel the dialog path leaves the caller's
// settings as they were.
bool TQRPageSetupDialog::execute(TQRPageSettings &settings, QWidget *parent)
{
    // With a hook set, no dialog is created, and both the result and any change to the settings
    // are up to the hook.
    if (TPrintServices::PageSetupHook)
        return TPrintServices::PageSetupHook(settings, parent);
    TQRPageSetupDialog dlg(settings, parent);
    if (TMessageService::ExecDialog(dlg) != QDialog::Accepted)
        return false;
    settings = dlg.settings();
    return true;
}

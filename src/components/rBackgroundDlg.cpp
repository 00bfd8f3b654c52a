/*
 * Shows and edits a TrBackgroundStruct: the constructor builds the controls, SetSetting loads a
 * setting into them, and Setting puts one together again from what they hold. The current colour
 * is kept in m_color, while the picture is the item data (a full path) of the selected row in the
 * file combo. User changes lead to UpdatePreview, which repaints the small sample from those two
 * and the view mode. The maxima given by SetWorkArea serve a second time in CheckSpin, as the
 * limit for position plus size along each axis.
 */
#include "components/rBackgroundDlg.h"

#include "components/Errors.h"
#include "components/Guard.h"
#include "components/HelpRequest.h"
#include "components/rColors.h"

#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The range 0 to 9999 holds until SetWorkArea replaces the maximum. The minimum stays 0, so a
// negative coordinate passed to setValue becomes 0.
QSpinBox *Spin(QWidget *parent, const char *name)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(0, 9999);
    return spin;
}

// Turns the image formats Qt can read here into wildcards, for example png and jpg into "*.png"
// and "*.jpg". The folder scan in the constructor and the file dialog share this list, so both
// offer the same kinds of file.
QStringList PictureFilters()
{
    QStringList filters;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        filters << QStringLiteral("*.") + QString::fromLatin1(format);
    // An empty name filter would make QDir list every file, so at least one pattern has to remain.
    if (filters.isEmpty())
        filters << QStringLiteral("*.bmp");
    return filters;
}

} // namespace

TrBackgroundDlg::TrBackgroundDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("rBackgroundDlg"));
    setWindowTitle(QStringLiteral("Свойства"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    layout->addLayout(top);

    auto *testPanel = new QWidget(this);
    testPanel->setObjectName(QStringLiteral("TestPanel"));
    testPanel->setFixedSize(132, 100);
    testPanel->setAutoFillBackground(true);
    testPanel->setPalette(QPalette(rColors::ToQColor(rColors::clSilver)));
    m_preview = new QLabel(testPanel);
    m_preview->setObjectName(QStringLiteral("ColorPanel"));
    // Leaves a 6 pixel frame of the panel on all sides: 132 - 2 * 6 = 120 and 100 - 2 * 6 = 88.
    m_preview->setGeometry(6, 6, 120, 88);
    top->addWidget(testPanel);

    auto *groups = new QVBoxLayout;
    top->addLayout(groups, 1);
    m_colorGroup = new QGroupBox(QStringLiteral(" Цвет фона "), this);
    auto *colorRow = new QHBoxLayout(m_colorGroup);
    m_colorCombo = new QComboBox(m_colorGroup);
    m_colorCombo->setObjectName(QStringLiteral("colorCombo"));
    // The numeric colour goes in as item data; SetSetting and ColorButtonClick find rows by that
    // number, not by the name.
    for (const QString &name : rColors::ColorNames()) {
        qint32 value = 0;
        rColors::StringToColor(name, value);
        m_colorCombo->addItem(name, value);
    }
    auto *colorButton = new QPushButton(QStringLiteral("Обзор..."), m_colorGroup);
    colorButton->setObjectName(QStringLiteral("ColorButton"));
    colorRow->addWidget(m_colorCombo, 1);
    colorRow->addWidget(colorButton);
    groups->addWidget(m_colorGroup);

    m_pictureGroup = new QGroupBox(QStringLiteral(" Картинка "), this);
    auto *picture = new QFormLayout(m_pictureGroup);
    auto *fileRow = new QHBoxLayout;
    m_fileCombo = new QComboBox(m_pictureGroup);
    m_fileCombo->setObjectName(QStringLiteral("FileComboBox"));
    auto *fileButton = new QPushButton(QStringLiteral("Обзор..."), m_pictureGroup);
    fileButton->setObjectName(QStringLiteral("FileButton"));
    fileRow->addWidget(m_fileCombo, 1);
    fileRow->addWidget(fileButton);
    picture->addRow(fileRow);
    m_viewCombo = new QComboBox(m_pictureGroup);
    m_viewCombo->setObjectName(QStringLiteral("viewCombo"));
    // The row order carries meaning: Setting and UpdatePreview take row + 1 as the TrViewMode, and
    // SetSetting subtracts 1 again. Moving a row changes what a stored mode shows.
    m_viewCombo->addItems({QStringLiteral("Рядом"), QStringLiteral("По центру"), QStringLiteral("Растянуть")});
    picture->addRow(QStringLiteral("Вывести:"), m_viewCombo);
    groups->addWidget(m_pictureGroup);

    auto *placement = new QHBoxLayout;
    layout->addLayout(placement);
    m_posGroup = new QGroupBox(QStringLiteral(" Позиция "), this);
    auto *pos = new QFormLayout(m_posGroup);
    m_left = Spin(m_posGroup, "RLeft");
    m_top = Spin(m_posGroup, "RTop");
    pos->addRow(QStringLiteral("Левый край:"), m_left);
    pos->addRow(QStringLiteral("Верхний край:"), m_top);
    placement->addWidget(m_posGroup);
    m_sizeGroup = new QGroupBox(QStringLiteral(" Размер "), this);
    auto *size = new QFormLayout(m_sizeGroup);
    m_height = Spin(m_sizeGroup, "RHeight");
    m_width = Spin(m_sizeGroup, "RWidth");
    m_position = new QComboBox(m_sizeGroup);
    m_position->setObjectName(QStringLiteral("RPosition"));
    // The row number is stored unchanged as State, so these rows must stay 0, 1 and 2.
    m_position->addItems({QStringLiteral("(Нет)"), QStringLiteral("На весь экран"), QStringLiteral("По центру")});
    size->addRow(QStringLiteral("Высота:"), m_height);
    size->addRow(QStringLiteral("Ширина:"), m_width);
    size->addRow(QStringLiteral("Положение:"), m_position);
    placement->addWidget(m_sizeGroup);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *restore = buttons->addButton(QStringLiteral("&Восстановить"), QDialogButtonBox::ResetRole);
    restore->setObjectName(QStringLiteral("BtnRestore"));
    QPushButton *ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("OKBtn"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelBtn"));
    QPushButton *help = buttons->addButton(QDialogButtonBox::Help);
    help->setObjectName(QStringLiteral("HelpBtn"));
    HelpRequest::Connect(help, this);
    layout->addWidget(buttons);
    setProperty("HelpContext", 10600);
    setProperty("HelpFile", QStringLiteral("KVCOMP.HLP"));

    // The pictures beside the program.
    m_fileCombo->addItem(QStringLiteral("(Нет)"), QString());
    const QDir dir(QCoreApplication::applicationDirPath());
    QStringList files;
    for (const QFileInfo &info : dir.entryInfoList(PictureFilters(), QDir::Files))
        files << info.absoluteFilePath();
    AddFiles(files);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ConnectGuarded(restore, &QPushButton::clicked, this, &TrBackgroundDlg::BtnRestoreClick);
    ConnectGuarded(fileButton, &QPushButton::clicked, this, &TrBackgroundDlg::FileButtonClick);
    ConnectGuarded(colorButton, &QPushButton::clicked, this, &TrBackgroundDlg::ColorButtonClick);
    // QComboBox::activated comes from user choices only. The setCurrentIndex calls elsewhere do
    // not arrive here, which is why those methods refresh the preview themselves.
    ConnectGuarded(m_colorCombo, &QComboBox::activated, this, [this](int index) {
        m_color = m_colorCombo->itemData(index).toInt();
        UpdatePreview();
    });
    ConnectGuarded(m_fileCombo, &QComboBox::activated, this, [this] {
        UpdateViewModeEnabled();
        UpdatePreview();
    });
    ConnectGuarded(m_viewCombo, &QComboBox::activated, this, [this] { UpdatePreview(); });
    // The check waits for editingFinished so that half-typed numbers are not refused: 1200 passes
    // through 1, 12 and 120 on the way.
    for (QSpinBox *spin : {m_left, m_top, m_width, m_height}) {
        ConnectGuarded(spin, &QSpinBox::editingFinished, this, [this, spin] { CheckSpin(spin); });
        // An edited bound no longer means "full screen" or "centred".
        connect(spin, &QSpinBox::valueChanged, this, [this] {
            // m_filling holds this back while SetSetting loads the boxes. A correction made by
            // CheckSpin does pass through here and also resets the placement.
            if (!m_filling && m_position->currentIndex() != 0)
                m_position->setCurrentIndex(0);
        });
    }
    UpdateViewModeEnabled();
}

// Adds each non-empty path once. The duplicate test compares full paths, so files of the same name
// from two folders get a row each.
void TrBackgroundDlg::AddFiles(const QStringList &files)
{
    for (const QString &file : files) {
        if (file.isEmpty() || m_fileCombo->findData(file) >= 0)
            continue;
        // Sorted by name after "(Нет)".
        const QString name = QFileInfo(file).fileName();
        // Row 0 belongs to "(Нет)", so the search for a place begins at 1. With "a.bmp" and
        // "d.bmp" in rows 1 and 2, "c.bmp" passes the first, stops at the second and is inserted
        // at row 2.
        int at = 1;
        while (at < m_fileCombo->count() && m_fileCombo->itemText(at).compare(name, Qt::CaseInsensitive) < 0)
            ++at;
        m_fileCombo->insertItem(at, name, file);
    }
}

QString TrBackgroundDlg::CurrentFile() const
{
    return m_fileCombo->currentData().toString();
}

// Best called before SetSetting: lowering a maximum below the current value changes that value,
// and outside SetSetting such a change resets the placement to "(Нет)".
void TrBackgroundDlg::SetWorkArea(const QSize &work)
{
    m_left->setMaximum(work.width());
    m_width->setMaximum(work.width());
    m_top->setMaximum(work.height());
    m_height->setMaximum(work.height());
}

// A hidden group keeps its values, and Setting still returns them. adjustSize then fits the dialog
// to the groups that remain.
void TrBackgroundDlg::SetPosSizeEnabled(TrPosSizeSet set)
{
    m_posGroup->setVisible(set.testFlag(rpsPosEnabled));
    m_sizeGroup->setVisible(set.testFlag(rpsSizeEnabled));
    adjustSize();
}

void TrBackgroundDlg::SetPaintingEnabled(bool on)
{
    m_colorGroup->setEnabled(on);
    m_pictureGroup->setEnabled(on);
}

void TrBackgroundDlg::SetSizeEnabled(bool on)
{
    m_sizeGroup->setEnabled(on);
}

// Leaves m_restore alone, so the copy to go back to must be given through SetRestoreCopy. This
// also lets BtnRestoreClick pass m_restore itself by reference.
void TrBackgroundDlg::SetSetting(const TrBackgroundStruct &setting)
{
    m_filling = true;
    m_color = setting.Color;
    int colorIndex = m_colorCombo->findData(setting.Color);
    // A colour missing from the list gets its own row, so that the combo can show it.
    if (colorIndex < 0) {
        m_colorCombo->addItem(rColors::ColorToString(setting.Color), setting.Color);
        colorIndex = m_colorCombo->count() - 1;
    }
    m_colorCombo->setCurrentIndex(colorIndex);
    AddFiles({setting.FileName});
    // AddFiles has just listed any non-empty path, even one outside the program's folder, so the
    // lookup finds it.
    const int fileIndex = setting.FileName.isEmpty() ? 0 : m_fileCombo->findData(setting.FileName);
    m_fileCombo->setCurrentIndex(std::max(0, fileIndex));
    // Reverses the + 1 of Setting: mode 3 selects row 2, while 0 gives -1 and is raised to row 0.
    m_viewCombo->setCurrentIndex(std::max(0, int(setting.ViewMode) - 1));
    // A spin box clamps silently: 5000 with a maximum of 1920 becomes 1920. CheckSpin does not run
    // here, because setValue does not emit editingFinished.
    m_left->setValue(setting.Left);
    m_top->setValue(setting.Top);
    m_width->setValue(setting.Width);
    m_height->setValue(setting.Height);
    // Only 0 to 2 have a row; a State of 7, say, is shown as "(Нет)".
    m_position->setCurrentIndex(setting.State <= 2 ? setting.State : 0);
    m_filling = false;
    UpdateViewModeEnabled();
    UpdatePreview();
}

TrBackgroundStruct TrBackgroundDlg::Setting() const
{
    TrBackgroundStruct s;
    s.FileName = CurrentFile();
    s.Color = m_color;
    // The view combo keeps its row while no picture is chosen, so the empty file name has to
    // decide for rvmNone.
    s.ViewMode = s.FileName.isEmpty() ? rvmNone : TrViewMode(m_viewCombo->currentIndex() + 1);
    s.Left = m_left->value();
    s.Top = m_top->value();
    s.Width = m_width->value();
    s.Height = m_height->value();
    s.State = quint8(m_position->currentIndex());
    return s;
}

// Pairs the two boxes of one axis, left with width and top with height, and limits their sum to
// the box's maximum. With a maximum of 1920, left 1000 and width 1200 make 2200: if left was
// edited it returns to 0, if width was edited it is cut to 1920 - 1000 = 920. Both cases end in
// the exception.
void TrBackgroundDlg::CheckSpin(QSpinBox *edit)
{
    QSpinBox *partner = edit == m_left ? m_width : edit == m_width ? m_left : edit == m_top ? m_height : m_top;
    // Read before the correction, because the message quotes the number that was entered.
    const int value = edit->value();
    const int bound = edit->maximum();
    if (value + partner->value() <= bound)
        return;
    const bool origin = edit == m_left || edit == m_top;
    // Setting the origin to 0 is enough, since the partner cannot exceed the same maximum. The box
    // is corrected before the throw, so it already holds a fitting value when the error is
    // handled.
    edit->setValue(origin ? 0 : std::max(0, bound - partner->value()));
    edit->selectAll();
    throw EAnyError(QStringLiteral("Ошибка"), QStringLiteral("Недопустимое значение \"%1\"").arg(value));
}

void TrBackgroundDlg::BtnRestoreClick()
{
    SetSetting(m_restore);
}

// An empty path selects "(Нет)". The updates are called directly because setCurrentIndex does not
// emit activated.
void TrBackgroundDlg::FileChosen(const QString &file)
{
    AddFiles({file});
    m_fileCombo->setCurrentIndex(file.isEmpty() ? 0 : m_fileCombo->findData(file));
    UpdateViewModeEnabled();
    UpdatePreview();
}

// Starts in the folder of the current picture, or in the program's folder when there is none.
// Cancelling yields an empty name and leaves the selection as it was.
void TrBackgroundDlg::FileButtonClick()
{
    const QString current = CurrentFile();
    const QString dir = current.isEmpty() ? QCoreApplication::applicationDirPath() : QFileInfo(current).absolutePath();
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Выбор картинки фона"), dir,
                                                      QStringLiteral("Картинки (%1)").arg(PictureFilters().join(QLatin1Char(' '))));
    if (!file.isEmpty())
        FileChosen(file);
}

void TrBackgroundDlg::ColorButtonClick()
{
    const QColor color = QColorDialog::getColor(rColors::ToQColor(m_color), this);
    if (!color.isValid())
        return;
    // The picker returns plain RGB, so confirming it on a system colour such as clWindow replaces
    // that with the fixed value shown at the time.
    m_color = rColors::FromQColor(color);
    int index = m_colorCombo->findData(m_color);
    if (index < 0) {
        m_colorCombo->addItem(rColors::ColorToString(m_color), m_color);
        index = m_colorCombo->count() - 1;
    }
    m_colorCombo->setCurrentIndex(index);
    UpdatePreview();
}

void TrBackgroundDlg::UpdateViewModeEnabled()
{
    m_viewCombo->setEnabled(!CurrentFile().isEmpty());
}

// Fills with the colour first, so it shows through transparent parts and around a small picture.
// The file is read again on each call; if it cannot be read, or none is chosen, the plain colour
// remains.
void TrBackgroundDlg::UpdatePreview()
{
    const QSize size = m_preview->size();
    QPixmap pixmap(size);
    pixmap.fill(rColors::ToQColor(m_color));
    const QImage picture(CurrentFile());
    if (!picture.isNull()) {
        QPainter p(&pixmap);
        const bool larger = picture.width() > size.width() || picture.height() > size.height();
        const int mode = m_viewCombo->currentIndex() + 1;
        // A picture that exceeds the sample in either direction is fitted to it in every mode,
        // without keeping its proportions: 200 x 50 is drawn as 120 x 88 even when tiling is
        // selected.
        if (mode == rvmStretch || larger) {
            p.drawImage(QRect(QPoint(0, 0), size), picture);
        } else if (mode == rvmTile) {
            // A 40 x 40 picture is drawn at x 0, 40, 80 and y 0, 40, 80, with the last row cut off
            // at 88. A non-null image is at least one pixel each way, so both loops advance.
            for (int y = 0; y < size.height(); y += picture.height())
                for (int x = 0; x < size.width(); x += picture.width())
                    p.drawImage(x, y, picture);
        } else {
            // Centres the picture: 60 x 40 lands at (120 - 60) / 2 = 30 and (88 - 40) / 2 = 24.
            p.drawImage((size.width() - picture.width()) / 2, (size.height() - picture.height()) / 2, picture);
        }
    }
    m_preview->setPixmap(pixmap);
}

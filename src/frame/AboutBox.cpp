#include "frame/AboutBox.h"

#include "frame/VersionInfo.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(VersionInfoValue(QStringLiteral("ProductName")), this);
    title->setObjectName(QStringLiteral("ProductName"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.5);
    title->setFont(font);
    layout->addWidget(title);
    auto *form = new QFormLayout;
    const struct
    {
        const char *name;
        const char *label;
    } rows[] = { { "FileDescription", "Описание:" }, { "FileVersion", "Версия:" },
        { "Comments", "Комментарий:" }, { "CompanyName", "Разработчик:" },
        { "LegalCopyright", "Авторские права:" }, { "HomePage", "Сайт:" } };
    for (const auto &row : rows) {
        auto *value = new QLabel(VersionInfoValue(QString::fromLatin1(row.name)), this);
        value->setObjectName(QString::fromLatin1(row.name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(QString::fromUtf8(row.label), value);
    }
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

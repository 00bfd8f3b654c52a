#include "dict/FormMoveCompany.h"

#include "frame/DialogHelp.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

TFormMoveCompany::TFormMoveCompany(const QList<TCompanyNode> &nodes, const QVariant &compId,
    const QVariant &currentHigher, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormMoveCompany"));
    setWindowTitle(QStringLiteral("Перенести организацию"));
    SetHelpContext(this, 50300);
    auto *layout = new QVBoxLayout(this);
    QString name;
    for (const TCompanyNode &node : nodes)
        if (node.Id == compId)
            name = node.Text;
    auto *label = new QLabel(
        QStringLiteral("Подчинить организацию «%1» организации:").arg(name), this);
    layout->addWidget(label);
    CBHigher = new QComboBox(this);
    CBHigher->setObjectName(QStringLiteral("CBHigher"));
    label->setBuddy(CBHigher);
    CBHigher->addItem(QStringLiteral("(верхний уровень)"), QVariant());

    // Depth-first by the tree, so each branch follows its higher organisation.
    std::function<void(const QVariant &, int)> add = [&](const QVariant &higher, int depth) {
        for (const TCompanyNode &node : nodes) {
            const bool isChild = higher.isNull() ? node.Higher.isNull() : node.Higher == higher;
            if (!isChild || depth > nodes.size())
                continue;
            // The organisation itself and its own branches cannot become its higher one.
            if (node.Id == compId)
                continue;
            CBHigher->addItem(QString(depth * 4, QLatin1Char(' ')) + node.Text, node.Id);
            add(node.Id, depth + 1);
        }
    };
    add(QVariant(), 0);
    const int current = currentHigher.isNull() ? 0 : CBHigher->findData(currentHigher);
    CBHigher->setCurrentIndex(current < 0 ? 0 : current);
    layout->addWidget(CBHigher);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Перенести"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QVariant TFormMoveCompany::ChosenHigher() const
{
    return CBHigher->currentData();
}

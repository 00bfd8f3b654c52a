/*
 * Offers the organisation tree as a flat, indented combo box and hands back the id of the chosen
 * row. The organisation being moved is left out together with everything below it, so the choice
 * cannot close a circle. Nothing is written here: the caller runs the dialog and reads
 * ChosenHigher once it is accepted.
 */
#include "dict/FormMoveCompany.h"

#include "ui_FormMoveCompany.h"

#include "frame/DialogHelp.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include <functional>

TFormMoveCompany::TFormMoveCompany(const QList<TCompanyNode> &nodes, const QVariant &compId,
    const QVariant &currentHigher, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::FormMoveCompany>())
{
    ui->setupUi(this);
    SetHelpContext(this, 50300);
    QString name;
    for (const TCompanyNode &node : nodes)
        if (node.Id == compId)
            name = node.Text;
    // The label's text in the form carries the placeholder for the name; an id not found in nodes
    // leaves the name empty.
    ui->LabelHigher->setText(ui->LabelHigher->text().arg(name));
    CBHigher = ui->CBHigher;
    CBHigher->addItem(QStringLiteral("(верхний уровень)"), QVariant());

    // Depth-first by the tree, so each branch follows its higher organisation.
    std::function<void(const QVariant &, int)> add = [&](const QVariant &higher, int depth) {
        // A tree of n organisations is less than n levels deep, so the depth test never cuts a
        // proper tree and merely bounds the recursion.
        for (const TCompanyNode &node : nodes) {
            const bool isChild = higher.isNull() ? node.Higher.isNull() : node.Higher == higher;
            if (!isChild || depth > nodes.size())
                continue;
            // The organisation itself and its own branches cannot become its higher one.
            if (node.Id == compId)
                continue;
            // Four spaces a level: an organisation at depth 2 is indented by eight.
            CBHigher->addItem(QString(depth * 4, QLatin1Char(' ')) + node.Text, node.Id);
            add(node.Id, depth + 1);
        }
    };
    add(QVariant(), 0);
    // findData gives -1 when the present higher organisation is not among the rows; the top level
    // is then preselected.
    const int current = currentHigher.isNull() ? 0 : CBHigher->findData(currentHigher);
    CBHigher->setCurrentIndex(current < 0 ? 0 : current);
    ui->Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Перенести"));
    ui->Buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
}

TFormMoveCompany::~TFormMoveCompany() = default;

QVariant TFormMoveCompany::ChosenHigher() const
{
    return CBHigher->currentData();
}

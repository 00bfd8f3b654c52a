#pragma once

// A group of radio buttons bound to a field: item i stores Values[i]; the first item whose
// value equals the field's is shown checked. Items can be added and removed at run time (the
// column dialog removes its last carry-over item for a new column), and one can be selected
// by the program without writing (Select) or as the user does (Click, which writes the value and
// runs OnClick). GUI thread only.

#include <QGroupBox>
#include <QStringList>

#include <functional>
#include <memory>

class QButtonGroup;
class QGridLayout;
class QRadioButton;
class TDataSource;
class TField;
class TrFieldLink;

class TDBRadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit TDBRadioGroup(QWidget *parent = nullptr);
    ~TDBRadioGroup() override;

    void SetItems(const QStringList &items, const QStringList &values, int columns = 1);
    int Count() const { return int(m_buttons.size()); }
    QRadioButton *Button(int index) const;
    QString ItemText(int index) const;
    void RemoveItem(int index);

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const;
    void SetDataField(const QString &fieldName);
    TField *Field() const;

    int ItemIndex() const { return m_index; }
    // Shows an item checked without writing the field.
    void Select(int index);
    // Chooses an item as a click does: writes its value and runs OnClick.
    void Click(int index);

    std::function<void()> OnClick;

private:
    void Layout();
    void ShowValue();
    void UserClicked(int index);

    std::unique_ptr<TrFieldLink> m_link;
    QButtonGroup *m_group = nullptr;
    QGridLayout *m_layout = nullptr;
    QList<QRadioButton *> m_buttons;
    QStringList m_values;
    int m_columns = 1;
    int m_index = -1;
    bool m_showing = false;
};

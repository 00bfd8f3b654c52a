#pragma once

// A drop-down list bound to a field that offers fixed items, each storing its own value
// (Items[i] shown, Values[i] stored). A stored value without an item shows nothing; ClearValue
// empties the field (the clear button beside it and Del call it). GUI thread only.

#include <QComboBox>
#include <QStringList>

#include <memory>

class TDataSource;
class TField;
class TrFieldLink;

class TrDBComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TrDBComboBox(QWidget *parent = nullptr);
    ~TrDBComboBox() override;

    void SetItems(const QStringList &items, const QStringList &values);
    const QStringList &Values() const { return m_values; }

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const;
    void SetDataField(const QString &fieldName);
    TField *Field() const;

    // The stored value of the shown item (empty when none is shown).
    QString Value() const;
    void ClearValue();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ShowValue();
    void UserChose(int index);

    std::unique_ptr<TrFieldLink> m_link;
    QStringList m_values;
    bool m_showing = false;
};

#pragma once

// A check box bound to a flag field: ticked when the field holds ValueChecked ("1" by default),
// and writing ValueChecked or ValueUnchecked ("0") when the user toggles it. GUI thread only.

#include <QCheckBox>

#include <memory>

class TDataSource;
class TField;
class TrFieldLink;

class TrDBCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit TrDBCheckBox(QWidget *parent = nullptr);
    ~TrDBCheckBox() override;

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const;
    void SetDataField(const QString &fieldName);
    QString DataField() const;
    TField *Field() const;

    QString ValueChecked = QStringLiteral("1");
    QString ValueUnchecked = QStringLiteral("0");

private:
    void ShowValue();
    void UserToggled(bool checked);

    std::unique_ptr<TrFieldLink> m_link;
    bool m_showing = false;
};

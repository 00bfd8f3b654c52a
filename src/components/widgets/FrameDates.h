#pragma once

// The validity interval of a record: a group " Период действия " with the date editors Date1
// (after "c", on DATE1) and Date2 (after "по", on DATE2). Each dialog binds both to its data
// source. GUI thread only.

#include <QGroupBox>

class TDataSource;
class TrDBDateEdit;

class TFrameDates : public QGroupBox
{
    Q_OBJECT

public:
    explicit TFrameDates(QWidget *parent = nullptr);

    void SetDataSource(TDataSource *source);

    TrDBDateEdit *Date1 = nullptr;
    TrDBDateEdit *Date2 = nullptr;
};

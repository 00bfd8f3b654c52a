#pragma once

// TDBrBitBtn: a dialog button with a glyph from a named resource, bound to a data set
// (DBrButton.h has the shared behaviour).

#include "components/DBrButton.h"

#include <QPushButton>

class TCustomDBrBitBtn : public TrDBButton<QPushButton>
{
    Q_OBJECT
public:
    explicit TCustomDBrBitBtn(QWidget *parent = nullptr);
};

class TDBrBitBtn : public TCustomDBrBitBtn
{
    Q_OBJECT
public:
    using TCustomDBrBitBtn::TCustomDBrBitBtn;
};

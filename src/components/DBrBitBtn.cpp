/*
 * Builds the dialog button; TrDBButton supplies its behaviour and starting state.
 */
#include "components/DBrBitBtn.h"

#include "components/ComponentsLog.h"

TCustomDBrBitBtn::TCustomDBrBitBtn(QWidget *parent)
    : TrDBButton<QPushButton>(parent)
{ }

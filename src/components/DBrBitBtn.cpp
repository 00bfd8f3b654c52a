#include "components/DBrBitBtn.h"

Q_LOGGING_CATEGORY(lcDBButtons, "kv.components.dbbuttons")

TCustomDBrBitBtn::TCustomDBrBitBtn(QWidget *parent) : TrDBButton<QPushButton>(parent)
{
}

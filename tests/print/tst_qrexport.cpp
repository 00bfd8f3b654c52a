#include <QTest>
class T : public QObject { Q_OBJECT private slots: void none() { QSKIP("later"); } };
QTEST_MAIN(T)
#include "tst_qrexport.moc"

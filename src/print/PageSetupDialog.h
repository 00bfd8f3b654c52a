#pragma once

#include "print/QRTypes.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;

// The report engine's page set-up: paper size, orientation, margins (mm), columns and the
// space between them.
class TQRPageSetupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TQRPageSetupDialog(const TQRPageSettings &settings, QWidget *parent = nullptr);
    TQRPageSettings settings() const;

    // Runs the dialog (or the program's hook); true and 'settings' changed on OK.
    static bool execute(TQRPageSettings &settings, QWidget *parent);

private:
    TQRPageSettings m_settings;
    QComboBox *m_paper;
    QRadioButton *m_portrait;
    QRadioButton *m_landscape;
    QDoubleSpinBox *m_top, *m_bottom, *m_left, *m_right, *m_space;
    QSpinBox *m_columns;
};

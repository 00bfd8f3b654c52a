/*
 * Lays out a fixed-size error dialog by hand and switches it between a short form and a long one
 * that also shows the description. Texts come in through SetTexts, which measures the message and
 * keeps the height beyond the designed frame in m_extra. The buttons, the description box and both
 * window heights are derived from that one number, so they move together. ApplyForm does the
 * switching, and whether MError is hidden is the only record of which form is on.
 */
#include "components/rFormErrorMes.h"

#include "components/Guard.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace {
// Pixel positions for a message that fits the designed frame; FitMessage shifts the buttons and
// the description down from here by m_extra.
constexpr int kMemoTop = 164;
constexpr int kMessageTop = 32;
constexpr int kMessageWidth = 280;
constexpr int kMessageHeight = 92;
constexpr int kButtonsTop = 132;
// The message grows the window up to this height; a longer one scrolls.
constexpr int kMessageMaxHeight = 420;

// The pair CR LF has to go first: "a\r\nb" becomes "a\nb", whereas replacing the lone CR first
// would give two line breaks. Any CR left after that stands alone and becomes a line break too.
QString ToDisplay(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}
} // namespace

TrFormErrorMes::TrFormErrorMes(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormErrorMes"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
    setProperty("HelpContext", 10300);
    setProperty("HelpFile", QStringLiteral("KVCOMP.HLP"));

    iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    iconLabel->setGeometry(8, 8, 64, 64);
    iconLabel->setAlignment(Qt::AlignCenter);

    LError = new QLabel(this);
    LError->setObjectName(QStringLiteral("LError"));
    LError->setGeometry(80, 8, 280, 20);
    QFont bold = LError->font();
    bold.setBold(true);
    LError->setFont(bold);

    // A long message grows the window and, beyond a screenful, scrolls: it is never cut off.
    MessageArea = new QScrollArea(this);
    MessageArea->setObjectName(QStringLiteral("MessageArea"));
    MessageArea->setFrameShape(QFrame::NoFrame);
    MessageArea->setWidgetResizable(true);
    MessageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MessageArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MessageArea->setGeometry(80, kMessageTop, kMessageWidth, kMessageHeight);
    LMessage = new QLabel;
    LMessage->setObjectName(QStringLiteral("LMessage"));
    // The label is created without a parent because the scroll area takes ownership of it here.
    MessageArea->setWidget(LMessage);
    LMessage->setAlignment(Qt::AlignCenter);
    LMessage->setWordWrap(true);
    LMessage->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Plain text keeps a message containing markup characters, such as "<b>", from being
    // interpreted as rich text.
    LMessage->setTextFormat(Qt::PlainText);
    LMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);

    ExtButton = new QPushButton(this);
    ExtButton->setObjectName(QStringLiteral("ExtButton"));
    ExtButton->setGeometry(8, kButtonsTop, 110, 25);
    ExtButton->hide();

    BitBtnOk = new QPushButton(QStringLiteral("&OK"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setGeometry(140, kButtonsTop, 100, 25);
    BitBtnOk->setDefault(true);
    BitBtnOk->setProperty("HelpContext", 10301);
    BitBtnOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));

    BitBtnAll = new QPushButton(QStringLiteral("&Подробнее >>"), this);
    BitBtnAll->setObjectName(QStringLiteral("BitBtnAll"));
    BitBtnAll->setGeometry(252, kButtonsTop, 108, 25);
    BitBtnAll->setProperty("HelpContext", 10302);

    MError = new QPlainTextEdit(this);
    MError->setObjectName(QStringLiteral("MError"));
    MError->setGeometry(8, kMemoTop, 352, DesignedHeight - kMemoTop - 8);
    MError->setReadOnly(true);
    MError->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MError->setProperty("HelpContext", 10304);
    MError->hide();

    ConnectGuarded(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    ConnectGuarded(BitBtnAll, &QPushButton::clicked, this, &TrFormErrorMes::BitBtnAllClick);
    ConnectGuarded(ExtButton, &QPushButton::clicked, this, [this] {
        // The button may have been set up without a handler, and calling an empty std::function
        // would throw.
        if (m_extClick)
            m_extClick();
    });

    ApplyForm(false);
}

void TrFormErrorMes::SetStyle(TrEHStyle style, const QPixmap &customPicture)
{
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxCritical;
    switch (style) {
    // A custom picture is shown as given, at its own size, and skips the standard icon below.
    case ehCustom:
        iconLabel->setPixmap(customPicture);
        return;
    case ehInformation:
        icon = QStyle::SP_MessageBoxInformation;
        break;
    case ehWarning:
        icon = QStyle::SP_MessageBoxWarning;
        break;
    case ehQuestion:
        icon = QStyle::SP_MessageBoxQuestion;
        break;
    case ehError:
        icon = QStyle::SP_MessageBoxCritical;
        break;
    }
    // The parameter hides QWidget::style(), hence the explicit this.
    iconLabel->setPixmap(this->style()->standardIcon(icon).pixmap(48, 48));
    iconLabel->setProperty("IconKind", int(icon));
}

// The order matters: FitMessage measures the text already in LMessage, and FormActivate enables
// the details button by the text already in MError.
void TrFormErrorMes::SetTexts(
    const QString &title, const QString &message, const QStringList &description)
{
    LError->setText(ToDisplay(title));
    LMessage->setText(ToDisplay(message));
    MError->setPlainText(ToDisplay(description.join(u'\n')));
    FitMessage();
    FormActivate();
}

// Grows the frame to the wrapped text's height, kept between 92 and 420 pixels. A message needing
// 200 gets m_extra = 108, so the buttons move to 240, the description to 272, and the window is
// 272 high in short form or 347 in long form. One needing 600 stops at 420 and scrolls.
void TrFormErrorMes::FitMessage()
{
    const int needed = LMessage->heightForWidth(kMessageWidth);
    const int height = qBound(kMessageHeight, needed, kMessageMaxHeight);
    m_extra = height - kMessageHeight;
    MessageArea->setGeometry(80, kMessageTop, kMessageWidth, height);
    // Positions are computed from the constants, not from the current ones, so repeated calls with
    // new texts don't add up.
    for (QPushButton *button : { ExtButton, BitBtnOk, BitBtnAll })
        button->move(button->x(), kButtonsTop + m_extra);
    MError->setGeometry(8, kMemoTop + m_extra, 352, DesignedHeight - kMemoTop - 8);
    // Reapplies the form now on, because its window height depends on m_extra.
    ApplyForm(!MError->isHidden());
}

int TrFormErrorMes::DetailedHeight() const
{
    return DesignedHeight + m_extra;
}

void TrFormErrorMes::SetExtButton(
    const QString &caption, bool visible, std::function<void()> onClick)
{
    ExtButton->setText(caption);
    ExtButton->setVisible(visible);
    m_extClick = std::move(onClick);
}

// isHidden() reads the box's own flag; isVisible() would also be false whenever the dialog itself
// is not yet shown.
bool TrFormErrorMes::DetailsShown() const
{
    return !MError->isHidden();
}

int TrFormErrorMes::ShortHeight() const
{
    return kMemoTop + m_extra;
}

void TrFormErrorMes::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
    // Centring comes after FormActivate because it uses the window's final size.
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TrFormErrorMes::FormActivate()
{
    BitBtnAll->setEnabled(!MError->toPlainText().isEmpty());
    if (MError->isHidden())
        ApplyForm(false);
}

void TrFormErrorMes::BitBtnAllClick()
{
    ApplyForm(MError->isHidden());
}

// Sets the box, the window height, the button's caption and its help context together, so the
// button always offers the opposite form.
void TrFormErrorMes::ApplyForm(bool details)
{
    MError->setVisible(details);
    if (details) {
        setFixedSize(DesignedWidth, DetailedHeight());
        BitBtnAll->setText(QStringLiteral("&Кратко <<"));
        BitBtnAll->setProperty("HelpContext", 10303);
    } else {
        setFixedSize(DesignedWidth, ShortHeight());
        BitBtnAll->setText(QStringLiteral("&Подробнее >>"));
        BitBtnAll->setProperty("HelpContext", 10302);
    }
}

/*
 * Builds a splash window of fixed size from a picture resource and texts of the version
 * information, and keeps a single instance in g_logo. ShowLogo() creates it on the first call and
 * only repaints it on later ones, until HideLogo() deletes it. Logo() lends out the same pointer,
 * so its callers must not delete it or keep it past HideLogo().
 */
#include "app/Logo.h"

#include "ui_Logo.h"

#include "components/Resources.h"
#include "components/rLabel.h"
#include "frame/VersionInfo.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace {
TLogo *g_logo = nullptr;

QFont PixelFont(const QString &family, int pixels, bool bold, bool italic = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}
} // namespace

TLogo::TLogo(int depth, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TLogo>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Logo"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(400, 255);

    // Zero or less means the primary screen's depth, or 24 when there is no screen.
    if (depth <= 0)
        depth = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->depth() : 24;
    ui->backgroundImage->setPixmap(TResources::LoadPixmap(LogoPictureName(depth), rkGIF));

    const QColor navy(0, 0, 128);
    ui->titleLabel->SetAutoSize(false);
    ui->titleLabel->setGeometry(136, 88, 253, 137);
    ui->titleLabel->SetAlignment(Qt::AlignHCenter);
    ui->titleLabel->SetLayout(tlCenter);
    ui->titleLabel->SetWordWrap(true);
    ui->titleLabel->SetTransparent(true);
    ui->titleLabel->setFont(PixelFont(QStringLiteral("Liberation Sans"), 32, true));
    ui->titleLabel->SetFontColor(navy);
    ui->titleLabel->SetRaisedTopColor(QColor(0, 0, 255));
    ui->titleLabel->SetCaption(VersionInfoValue(QStringLiteral("FileDescription")));

    ui->versionLabel->SetTransparent(true);
    ui->versionLabel->SetAlignment(Qt::AlignRight);
    ui->versionLabel->setFont(PixelFont(QStringLiteral("Liberation Sans"), 13, true));
    ui->versionLabel->SetCaption(
        QStringLiteral("Версия ") + ShortVersion(VersionInfoValue(QStringLiteral("FileVersion"))));
    // The label must take its final size before the move, which measures from the right and bottom
    // edges: a label of 90 by 16 lands at 302, 233.
    ui->versionLabel->AdjustBounds();
    ui->versionLabel->move(width() - 8 - ui->versionLabel->width(), height() - 6 - ui->versionLabel->height());

    ui->copyrightLabel->SetTransparent(true);
    ui->copyrightLabel->setFont(PixelFont(QStringLiteral("Liberation Sans"), 15, true, true));
    ui->copyrightLabel->SetFontColor(navy);
    ui->copyrightLabel->SetCaption(VersionInfoValue(QStringLiteral("HomePage")));
    ui->copyrightLabel->AdjustBounds();
    ui->copyrightLabel->move(8, height() - 6 - ui->copyrightLabel->height());

    ui->logoImage->setAttribute(Qt::WA_TranslucentBackground);
    ui->logoImage->setVisible(false);

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The available area leaves out panels and taskbars. For an area of 1920 by 1040 at 0, 0
        // the window goes to 959 - 199 = 760 and 519 - 127 = 392.
        move(area.center() - rect().center());
    }
}

// Defined here because the unique_ptr needs the complete Ui::TLogo, which the header only
// declares.
TLogo::~TLogo() = default;

QString TLogo::LogoPictureName(int depth)
{
    // A depth of 8 still takes the 256-colour picture.
    return depth > 8 ? QStringLiteral("MAINLOGO") : QStringLiteral("MAINLOGO256");
}

bool TLogo::GetShowPicture() const
{
    // isVisible() would be false until the splash itself is shown; isHidden() reports the label's
    // own setting before that too.
    return !ui->logoImage->isHidden();
}

void TLogo::SetShowPicture(bool show)
{
    ui->logoImage->setVisible(show);
}

void TLogo::LoadPicture(const QString &bitmapName)
{
    const QPixmap picture = TResources::LoadPixmap(bitmapName, rkBitmap);
    ui->logoImage->setPixmap(picture);
    ui->logoImage->resize(picture.size());
}

QLabel *TLogo::backgroundImage() const
{
    return ui->backgroundImage;
}
QLabel *TLogo::logoImage() const
{
    return ui->logoImage;
}
TrLabel *TLogo::titleLabel() const
{
    return ui->titleLabel;
}
TrLabel *TLogo::versionLabel() const
{
    return ui->versionLabel;
}
TrLabel *TLogo::copyrightLabel() const
{
    return ui->copyrightLabel;
}

void ShowLogo(bool withPicture, const QString &bitmapName)
{
    // With a window already there, both arguments are ignored.
    if (!g_logo) {
        // The unique_ptr frees the window if loading the picture throws, and g_logo then stays
        // null.
        auto logo = std::make_unique<TLogo>();
        logo->SetShowPicture(withPicture);
        if (withPicture)
            logo->LoadPicture(bitmapName.isEmpty() ? QStringLiteral("VESKLOGO") : bitmapName);
        g_logo = logo.release();
        g_logo->show();
    }
    g_logo->repaint();
    // Lets pending paint and window system events through, while clicks and keys wait until
    // start-up is done.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void HideLogo()
{
    delete g_logo;
    // Makes Logo() return null and lets a later ShowLogo() build a new window.
    g_logo = nullptr;
}

TLogo *Logo()
{
    return g_logo;
}

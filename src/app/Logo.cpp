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

    if (depth <= 0)
        depth = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->depth() : 24;
    ui->Image1->setPixmap(TResources::LoadPixmap(LogoPictureName(depth), rkGIF));

    const QColor navy(0, 0, 128);
    ui->RxLabel1->SetAutoSize(false);
    ui->RxLabel1->setGeometry(136, 88, 253, 137);
    ui->RxLabel1->SetAlignment(Qt::AlignHCenter);
    ui->RxLabel1->SetLayout(tlCenter);
    ui->RxLabel1->SetWordWrap(true);
    ui->RxLabel1->SetTransparent(true);
    ui->RxLabel1->setFont(PixelFont(QStringLiteral("Liberation Sans"), 32, true));
    ui->RxLabel1->SetFontColor(navy);
    ui->RxLabel1->SetRaisedTopColor(QColor(0, 0, 255));
    ui->RxLabel1->SetCaption(VersionInfoValue(QStringLiteral("FileDescription")));

    ui->RxLabel2->SetTransparent(true);
    ui->RxLabel2->SetAlignment(Qt::AlignRight);
    ui->RxLabel2->setFont(PixelFont(QStringLiteral("Liberation Sans"), 13, true));
    ui->RxLabel2->SetCaption(
        QStringLiteral("Версия ") + ShortVersion(VersionInfoValue(QStringLiteral("FileVersion"))));
    ui->RxLabel2->AdjustBounds();
    ui->RxLabel2->move(width() - 8 - ui->RxLabel2->width(), height() - 6 - ui->RxLabel2->height());

    ui->rLabel2->SetTransparent(true);
    ui->rLabel2->setFont(PixelFont(QStringLiteral("Liberation Sans"), 15, true, true));
    ui->rLabel2->SetFontColor(navy);
    ui->rLabel2->SetCaption(VersionInfoValue(QStringLiteral("HomePage")));
    ui->rLabel2->AdjustBounds();
    ui->rLabel2->move(8, height() - 6 - ui->rLabel2->height());

    ui->Image2->setAttribute(Qt::WA_TranslucentBackground);
    ui->Image2->setVisible(false);

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

TLogo::~TLogo() = default;

QString TLogo::LogoPictureName(int depth)
{
    return depth > 8 ? QStringLiteral("MAINLOGO") : QStringLiteral("MAINLOGO256");
}

bool TLogo::GetShowPicture() const
{
    return !ui->Image2->isHidden();
}

void TLogo::SetShowPicture(bool show)
{
    ui->Image2->setVisible(show);
}

void TLogo::LoadPicture(const QString &bitmapName)
{
    const QPixmap picture = TResources::LoadPixmap(bitmapName, rkBitmap);
    ui->Image2->setPixmap(picture);
    ui->Image2->resize(picture.size());
}

QLabel *TLogo::Image1() const
{
    return ui->Image1;
}
QLabel *TLogo::Image2() const
{
    return ui->Image2;
}
TrLabel *TLogo::RxLabel1() const
{
    return ui->RxLabel1;
}
TrLabel *TLogo::RxLabel2() const
{
    return ui->RxLabel2;
}
TrLabel *TLogo::rLabel2() const
{
    return ui->rLabel2;
}

void ShowLogo(bool withPicture, const QString &bitmapName)
{
    if (!g_logo) {
        auto logo = std::make_unique<TLogo>();
        logo->SetShowPicture(withPicture);
        if (withPicture)
            logo->LoadPicture(bitmapName.isEmpty() ? QStringLiteral("VESKLOGO") : bitmapName);
        g_logo = logo.release();
        g_logo->show();
    }
    g_logo->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void HideLogo()
{
    delete g_logo;
    g_logo = nullptr;
}

TLogo *Logo()
{
    return g_logo;
}

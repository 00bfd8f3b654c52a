#pragma once

// The splash window shown while the program starts: the logo picture, the program's
// description, its version and home page. Borderless, always on top, centred, 400 by 255.

#include <QWidget>

#include <memory>

class QLabel;
class TrLabel;
namespace Ui {
class TLogo;
}

class TLogo : public QWidget
{
    Q_OBJECT

public:
    // depth: the screen's colour depth in bits per pixel (0: the primary screen's).
    explicit TLogo(int depth = 0, QWidget *parent = nullptr);
    ~TLogo() override;

    bool GetShowPicture() const;
    void SetShowPicture(bool show);
    // Loads a bitmap resource into logoImage and sizes logoImage to it.
    void LoadPicture(const QString &bitmapName);
    // The picture resource backgroundImage shows for a colour depth.
    static QString LogoPictureName(int depth);

    QLabel *backgroundImage() const; // Image1
    QLabel *logoImage() const; // Image2
    TrLabel *titleLabel() const; // RxLabel1
    TrLabel *versionLabel() const; // RxLabel2
    TrLabel *copyrightLabel() const; // rLabel2

private:
    std::unique_ptr<Ui::TLogo> ui;
};

// Shows the splash window (creating it when there is none) and repaints it at once, so that it
// is drawn while start-up work keeps the event loop from running. An empty bitmap name means
// "VESKLOGO".
void ShowLogo(bool withPicture, const QString &bitmapName = QString());
// Frees the splash window when there is one.
void HideLogo();
// The splash window, or null.
TLogo *Logo();

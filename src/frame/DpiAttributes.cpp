#include "frame/DpiAttributes.h"

#include <QGuiApplication>

void SetDpiAttributes()
{
    // The tests run on the offscreen platform: 96 logical dots per inch and a device pixel ratio
    // as the screen gives it. The program uses the same logical resolution, and fractional scale
    // factors are kept as they are, so layouts in millimetres and points come out alike.
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "96");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

#pragma once

#include <QProxyStyle>

namespace gui {

// The style the platform chooses for the program, as it is, but for the picture of a toolbar's
// extension button. Qt's own styles read that picture as a file of unknown kind, and Qt then loads
// every image plugin (a JPEG library and Qt Svg among them) to ask each whether it reads PNG, while the
// main window is made. Here the same pictures are read as the PNG files they are.
class ProgramStyle final : public QProxyStyle {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgramStyle)

public:
    // Over a new instance of the style of that name (the application's: QStyle::name()).
    explicit ProgramStyle(const QString& baseStyle) : QProxyStyle(baseStyle) {}

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    // Read once, for every toolbar: left to right, right to left, and vertical.
    mutable QIcon m_extension[3];
};

} // namespace gui

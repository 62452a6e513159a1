#include <QApplication>
#include <QPalette>
#include <QTest>

#include "ImageLists.h"

using namespace gui;

namespace {

// The colour of the most opaque pixel of the icon drawn at 16 pixels, with its opacity.
QColor strongestPixel(const QIcon& icon, QIcon::Mode mode) {
    const QImage image =
        icon.pixmap(QSize(16, 16), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor strongest(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > strongest.alpha())
                strongest = pixel;
        }
    }
    return strongest;
}

} // namespace

Q_DECLARE_METATYPE(QIcon::Mode)

// The symbolic icons of the toolbars and the calls grid read as what they are: drawn at full strength
// in the text colour when enabled, in the highlighted text's colour on a selected row, and grey only
// when disabled.
class tst_ImageLists final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void drawnInTheTextColour_data();
    void drawnInTheTextColour();
};

void tst_ImageLists::initTestCase() {
    // The offscreen platform looks for no desktop's themes.
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    QVERIFY(!ImageLists::vbalImageList2(1).isNull());
}

void tst_ImageLists::drawnInTheTextColour_data() {
    QTest::addColumn<QIcon>("icon");
    QTest::addColumn<QIcon::Mode>("mode");
    QTest::addColumn<QColor>("colour");
    const QPalette palette = QGuiApplication::palette();
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor selected = palette.color(QPalette::Active, QPalette::HighlightedText);
    const QColor disabled = palette.color(QPalette::Disabled, QPalette::WindowText);
    // The theme draws the read mark at half strength.
    const QIcon markRead = ImageLists::vbalImageList2(1);
    const QIcon readMessage = ImageLists::imgCallType().at(8);
    QTest::newRow("mark read, enabled") << markRead << QIcon::Normal << text;
    QTest::newRow("mark read, disabled") << markRead << QIcon::Disabled << disabled;
    QTest::newRow("mark unread, enabled") << ImageLists::vbalImageList2(0) << QIcon::Normal << text;
    QTest::newRow("read message, selected row") << readMessage << QIcon::Selected << selected;
    QTest::newRow("read message, plain row") << readMessage << QIcon::Normal << text;
    QTest::newRow("recent calls, selected folder")
        << ImageLists::imgTree().at(9) << QIcon::Selected << selected;
}

void tst_ImageLists::drawnInTheTextColour() {
    QFETCH(QIcon, icon);
    QFETCH(QIcon::Mode, mode);
    QFETCH(QColor, colour);
    QVERIFY(colour.alpha() == 255);
    QCOMPARE(strongestPixel(icon, mode), colour);
}

QTEST_MAIN(tst_ImageLists)
#include "tst_ImageLists.moc"

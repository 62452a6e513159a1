#include "frmDater.h"

#include <optional>

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "AppPaths.h"
#include "FolderKey.h"
#include "RegistryRoutines.h"
#include "Twips.h"
#include "frmMain.h"
#include "mdlMain.h"
#include "mdlTrans.h"
#include "ui_frmDater.h"

using namespace Qt::StringLiterals;

namespace gui {

namespace {

// The window's design size, which centres it on a first opening.
constexpr int DesignWidthTwips = 2715;
constexpr int DesignHeightTwips = 2340;
// The diary's caption in the folder tree.
constexpr int DiaryText = 125;

// A stored place in twips; nothing for a value that is no number.
std::optional<int> twips(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<int>(qRound(value)) : std::nullopt;
}

} // namespace

frmDater::frmDater(frmMain& main)
    : QWidget(&main, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::frmDater>()), m_main(main) {
    setObjectName(u"frmDater"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->setupUi(this);
    setWindowTitle(QString());
    // The window shows no caption: the diary's name tells what it is to a screen reader.
    setAccessibleName(mdlTrans::sTrans(DiaryText));
    m_ui->MonthCal1->setAccessibleName(mdlTrans::sTrans(DiaryText));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    connect(m_ui->MonthCal1, &QCalendarWidget::clicked, this, &frmDater::MonthCal1_DateClick);
    // Enter picks the day the keyboard moved to.
    connect(m_ui->MonthCal1, &QCalendarWidget::activated, this, &frmDater::MonthCal1_DateClick);
    Form_Load();
}

frmDater::~frmDater() = default;

void frmDater::Form_Load() {
    RegistryRoutines settings(u"Dater"_s);
    const QString left = settings.GetRegistryValue(u"Left"_s).toString();
    const QString top = settings.GetRegistryValue(u"Top"_s).toString();
    std::optional<int> x = twips(left);
    std::optional<int> y = twips(top);
    if (left.isEmpty() || top.isEmpty()) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize area = screen ? screen->geometry().size() * TwipsPerPixel : QSize();
        x = (area.width() - DesignWidthTwips) / 2;
        y = (area.height() - DesignHeightTwips) / 2;
    }
    if (x && y)
        move(*x / TwipsPerPixel, *y / TwipsPerPixel);
}

void frmDater::MonthCal1_DateClick(QDate day) {
    const QString key = common::dayFolderKey(day);
    if (key == mdlMain::sCurFolderKey)
        return;
    mdlMain::sCurFolderKey = key;
    m_main.CreateCallsList(common::appPath() + key);
}

void frmDater::closeEvent(QCloseEvent* event) {
    RegistryRoutines settings(u"Dater"_s);
    settings.SetRegistryValue(u"Left"_s, QString::number(x() * TwipsPerPixel));
    settings.SetRegistryValue(u"Top"_s, QString::number(y() * TwipsPerPixel));
    QWidget::closeEvent(event);
}

} // namespace gui

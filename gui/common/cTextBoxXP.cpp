/*
 * Binds to one text widget at a time, passes it a cue text and opens a framed tool-tip window
 * beneath it. The box and the balloon are both held through QPointer, because the window that owns
 * them may destroy them first; each use therefore tests for null. Showing starts by hiding, so the
 * object tracks one balloon at most, and a timer, HideBalloonTip or the destructor ends it.
 */
#include "cTextBoxXP.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace gui {

namespace {

// How long a balloon stays when nothing hides it first.
constexpr int BalloonMilliseconds = 10000;

// Any number other than the warning and error icons falls to the information picture, for example
// 7; NoIcon is filtered out by ShowBalloonTip before the call.
QStyle::StandardPixmap pixmapOf(int icon) {
    switch (icon) {
    case cTextBoxXP::WarningIcon:
        return QStyle::SP_MessageBoxWarning;
    case cTextBoxXP::ErrorIcon:
        return QStyle::SP_MessageBoxCritical;
    default:
        return QStyle::SP_MessageBoxInformation;
    }
}

// Plain text format keeps characters such as < literal, and an empty label is hidden so that it
// takes no room in the layout.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setVisible(!text.isEmpty());
    return label;
}

} // namespace

// The balloon's parent is the box's window, not this object, so it has to be deleted here; the
// pointer is null if that window already took it.
cTextBoxXP::~cTextBoxXP() {
    delete m_balloon.data();
}

void cTextBoxXP::setTextBox(QWidget* txtThis) {
    m_box = txtThis;
}

// The three editors share no base class that has setPlaceholderText, hence the casts. With no box
// bound they all give null and the text is only stored.
void cTextBoxXP::setCueBanner(const QString& text) {
    m_cueBanner = text;
    if (auto* line = qobject_cast<QLineEdit*>(m_box.data()))
        line->setPlaceholderText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_box.data()))
        plain->setPlaceholderText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(m_box.data()))
        rich->setPlaceholderText(text);
}

void cTextBoxXP::ShowBalloonTip() {
    HideBalloonTip();
    if (!m_box)
        return;
    // A tool-tip window of the box's own window: it goes when that window goes.
    auto* balloon = new QFrame(m_box->window(), Qt::ToolTip | Qt::FramelessWindowHint);
    balloon->setObjectName(QStringLiteral("balloonTip"));
    balloon->setAttribute(Qt::WA_DeleteOnClose);
    balloon->setFrameShape(QFrame::Box);
    balloon->setAutoFillBackground(true);
    balloon->setBackgroundRole(QPalette::ToolTipBase);
    balloon->setForegroundRole(QPalette::ToolTipText);
    balloon->setMaximumWidth(360);
    auto* row = new QHBoxLayout(balloon);
    if (m_icon != NoIcon) {
        auto* icon = new QLabel(balloon);
        const int size = balloon->style()->pixelMetric(QStyle::PM_SmallIconSize);
        icon->setPixmap(balloon->style()->standardIcon(pixmapOf(m_icon)).pixmap(size, size));
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    auto* texts = new QVBoxLayout;
    QLabel* title = plainLabel(m_title, balloon);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    texts->addWidget(plainLabel(m_text, balloon));
    row->addLayout(texts, 1);
    balloon->setLayoutDirection(m_box->layoutDirection());
    balloon->adjustSize();
    // The balloon is a top-level window placed in screen coordinates, so the box's lower left
    // corner is mapped to the screen.
    balloon->move(m_box->mapToGlobal(QPoint(0, m_box->height())));
    balloon->show();
    // With the balloon as its context the timer dies with it, and so cannot close a balloon shown
    // later.
    QTimer::singleShot(BalloonMilliseconds, balloon, &QWidget::close);
    m_balloon = balloon;
}

void cTextBoxXP::HideBalloonTip() {
    if (m_balloon)
        m_balloon->close();
    // close() only schedules the deletion; clearing the pointer makes balloon() report null at
    // once.
    m_balloon = nullptr;
}

QWidget* cTextBoxXP::balloon() const {
    return m_balloon;
}

} // namespace gui

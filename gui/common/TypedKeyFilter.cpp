/*
 * Filters key presses on the watched boxes before the boxes see them. The rule given to the
 * constructor judges the typed character: an empty answer lets the event through, any other text
 * becomes the balloon's message and the key is swallowed.
 */
#include "TypedKeyFilter.h"

#include <QKeyEvent>
#include <QWidget>

#include "cTextBoxXP.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

namespace gui {

TypedKeyFilter::TypedKeyFilter(cTextBoxXP& balloon, Rule rule, QObject* parent)
    : QObject(parent), m_balloon(balloon), m_rule(std::move(rule)) {}

void TypedKeyFilter::Watch(QWidget* box) {
    box->installEventFilter(this);
}

// Digits of other scripts are refused too.
QString TypedKeyFilter::DigitsOnly(QWidget*, QChar typed) {
    return typed >= u'0' && typed <= u'9' ? QString() : mdlTrans::sTrans(16);
}

bool TypedKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // Keys that type nothing, and control characters (Backspace, Tab, Enter, the Ctrl shortcuts).
    if (text.isEmpty() || text.front().category() == QChar::Other_Control)
        return false;
    // The cast holds because Watch installs the filter on widgets only.
    auto* box = static_cast<QWidget*>(watched);
    const QString refusal = m_rule(box, text.front());
    if (refusal.isEmpty())
        return false;
    m_balloon.setTextBox(box);
    mdlFunctions::ShowBalloonTip(m_balloon, mdlTrans::sTrans(15), refusal);
    return true;
}

} // namespace gui

/*
 * Keeps number boxes within a limit through a validator on the line edit. LimitNumber installs it
 * and answers refused input with a balloon; NumberPastLimit and RefuseNumber deal with text that
 * was set by the program, which the line edit keeps even when the validator rejects it. The limit
 * is stored in the validator alone, and limitMessage reads it back from there.
 */
#include "NumberBox.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QValidator>

#include "cTextBoxXP.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

namespace gui {

namespace {

// The message that names the largest number a box takes.
constexpr int LimitText = 893;

class NumberLimit final : public QValidator {
public:
    NumberLimit(qint64 largest, QObject* parent) : QValidator(parent), m_largest(largest) {}

    // Invalid, unlike Intermediate, makes the line edit refuse the edit at once. Empty text is
    // acceptable, so a box can be cleared.
    State validate(QString& input, int&) const override {
        for (const QChar c : input)
            if (c < u'0' || c > u'9')
                return Invalid;
        // Leading zeros add nothing; more digits than the largest has are past it.
        const QStringView digits = QStringView(input).sliced(leadingZeros(input));
        // toLongLong gives 0 for a number past 64 bits, which would pass as in range; for a limit
        // such as LargestWholeNumber the length test stops it first. With a largest of 500, "0499"
        // passes, "5000" fails here and "501" fails the comparison below.
        if (digits.size() > QString::number(m_largest).size())
            return Invalid;
        return digits.isEmpty() || digits.toLongLong() <= m_largest ? Acceptable : Invalid;
    }

    qint64 largest() const { return m_largest; }

private:
    static qsizetype leadingZeros(const QString& text) {
        qsizetype zeros = 0;
        while (zeros < text.size() && text[zeros] == u'0')
            ++zeros;
        return zeros;
    }

    const qint64 m_largest;
};

QString limitMessage(const QLineEdit* box) {
    const auto* limit = dynamic_cast<const NumberLimit*>(box->validator());
    // A box without a NumberLimit is described by LargestWholeNumber.
    return mdlFunctions::FillPlaceholder(mdlTrans::sTrans(LimitText),
                                         QString::number(limit ? limit->largest() : LargestWholeNumber));
}

} // namespace

// The connection keeps a reference to balloon, so balloon must outlive the box.
void LimitNumber(QLineEdit* box, qint64 largest, cTextBoxXP& balloon) {
    box->setValidator(new NumberLimit(largest, box));
    QObject::connect(box, &QLineEdit::inputRejected, box, [box, &balloon] {
        balloon.setTextBox(box);
        mdlFunctions::ShowBalloonTip(balloon, mdlTrans::sTrans(15), limitMessage(box));
    });
}

QLineEdit* NumberPastLimit(std::initializer_list<QLineEdit*> boxes) {
    for (QLineEdit* box : boxes)
        if (!box->hasAcceptableInput())
            return box;
    return nullptr;
}

void RefuseNumber(QLineEdit* box) {
    // A box on a page of a tab control that is not in front: that page first.
    for (QWidget* page = box; page; page = page->parentWidget()) {
        // QTabWidget keeps its pages in a QStackedWidget, so a page is a widget with those two
        // above it. The walk goes on to the top, which covers nested tab controls too.
        auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
        if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
            tabs->setCurrentWidget(page);
    }
    box->setFocus();
    box->selectAll();
    mdlFunctions::ShowMessage(limitMessage(box), false);
}

} // namespace gui

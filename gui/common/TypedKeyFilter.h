#pragma once

#include <functional>

#include <QObject>
#include <QString>

namespace gui {

class cTextBoxXP;

// Checks each character typed into the text boxes it watches. A character that the rule refuses is
// dropped, and an information balloon titled with language text 15 tells why on that box, through
// the window's text-box object. Backspace and the other control keys always pass, and text that
// enters without a typed key (pasted from the context menu) is not checked.
class TypedKeyFilter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TypedKeyFilter)

public:
    // The balloon's text for a refused character typed into box, "" to let it pass.
    using Rule = std::function<QString(QWidget* box, QChar typed)>;

    TypedKeyFilter(cTextBoxXP& balloon, Rule rule, QObject* parent = nullptr);

    void Watch(QWidget* box);

    // The rule of the number boxes: the digits 0 to 9 pass; anything else gets language text 16.
    static QString DigitsOnly(QWidget* box, QChar typed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    cTextBoxXP& m_balloon;
    const Rule m_rule;
};

} // namespace gui

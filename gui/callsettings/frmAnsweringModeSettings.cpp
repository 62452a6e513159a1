// The Answering Mode dialog's values: reading the three keys into the controls, and OK, which stores
// them all.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "NumberBox.h"
#include "StoredControls.h"
#include "WholeNumber.h"
#include "frmAnsweringMode.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmAnsweringMode.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

namespace {

constexpr QStringView AnsweringMachineKey = u"Answer\\TabAnsweringMachine";
constexpr QStringView CallsRecordKey = u"Answer\\TabCallsRecord";
constexpr QStringView DisconnectModeKey = u"Answer\\TabDisconnectMode";

enum class Kind {
    Check,    // "1" / "0"
    Index,    // the chosen item's index
    ListText, // the chosen item's text, "" when none
    Rings,    // the ring count: a list by text whose stored value OK keeps unless the user picks
    Box,      // the text as typed
    Slider,   // its whole number
    Number,   // N
};

struct Setting {
    QStringView key;
    QStringView name;
    Kind kind;
    QWidget* control;
};

// Every value the dialog stores, in the order OK writes it.
std::vector<Setting> settingsOf(Ui::frmAnsweringMode& ui) {
    return {
        {AnsweringMachineKey, u"chkRunAnsIfNotAnswered", Kind::Check, ui.chkRunAnsIfNotAnswered},
        {AnsweringMachineKey, u"txtNumOfRing", Kind::Rings, ui.txtNumOfRing},
        {AnsweringMachineKey, u"CmbGreetsMessages", Kind::ListText, ui.CmbGreetsMessages},
        {AnsweringMachineKey, u"cmdRecordMessage", Kind::Check, ui.cmdRecordMessage},
        {AnsweringMachineKey, u"cmbAnsweringFormatRec", Kind::Index, ui.cmbAnsweringFormatRec},
        {AnsweringMachineKey, u"chkPreScreen", Kind::Check, ui.chkPreScreen},
        {AnsweringMachineKey, u"chkMaxRec", Kind::Check, ui.chkMaxRec},
        {AnsweringMachineKey, u"txtRecLong", Kind::Box, ui.txtRecLong},
        {CallsRecordKey, u"chkDetectPickUp", Kind::Check, ui.chkDetectPickUp},
        {CallsRecordKey, u"cmbRecWhen", Kind::Index, ui.cmbRecWhen},
        {CallsRecordKey, u"lblNumOfCallToRec", Kind::Number, nullptr},
        {CallsRecordKey, u"chkLegalRecMSG", Kind::Check, ui.chkLegalRecMSG},
        {CallsRecordKey, u"cmbLegalRecMSG", Kind::ListText, ui.cmbLegalRecMSG},
        {CallsRecordKey, u"cmbRecordFormatRec", Kind::Index, ui.cmbRecordFormatRec},
        {CallsRecordKey, u"cmbMaxRecCall", Kind::Box, ui.cmbMaxRecCall},
        {CallsRecordKey, u"chkMaxRecCall", Kind::Check, ui.chkMaxRecCall},
        {CallsRecordKey, u"chkRecPreScreen", Kind::Check, ui.chkRecPreScreen},
        {DisconnectModeKey, u"chkDropIfSilnce", Kind::Check, ui.chkDropIfSilnce},
        {DisconnectModeKey, u"txtSilenceSec", Kind::Box, ui.txtSilenceSec},
        {DisconnectModeKey, u"cSliderSilence", Kind::Slider, ui.cSliderSilence},
        {DisconnectModeKey, u"txtListRecMoreThen", Kind::Box, ui.txtListRecMoreThen},
        {DisconnectModeKey, u"chkListRecMoreThen", Kind::Check, ui.chkListRecMoreThen},
        {DisconnectModeKey, u"chkRecCutTheSilense", Kind::Check, ui.chkRecCutTheSilense},
        {DisconnectModeKey, u"chkDropIfSilnceRec", Kind::Check, ui.chkDropIfSilnceRec},
        {DisconnectModeKey, u"txtSilenceSecRec", Kind::Box, ui.txtSilenceSecRec},
        {DisconnectModeKey, u"cSliderSilenceRec", Kind::Slider, ui.cSliderSilenceRec},
        {DisconnectModeKey, u"chkCutTheSilense", Kind::Check, ui.chkCutTheSilense},
        {DisconnectModeKey, u"chkDropIfDigit", Kind::Check, ui.chkDropIfDigit},
        {DisconnectModeKey, u"txtDropIfDigit", Kind::Box, ui.txtDropIfDigit},
    };
}

// The disconnect rules are read in an order of their own.
constexpr std::array<QStringView, 12> DisconnectReadOrder = {
    u"chkDropIfSilnce",    u"txtSilenceSec",      u"cSliderSilence",   u"chkRecCutTheSilense",
    u"txtListRecMoreThen", u"chkListRecMoreThen", u"chkCutTheSilense", u"chkDropIfSilnceRec",
    u"txtSilenceSecRec",   u"cSliderSilenceRec",  u"chkDropIfDigit",   u"txtDropIfDigit",
};

// A stored value as a whole number: a missing one reads as 0; a text that is no number (an empty
// text among them) gives nothing.
std::optional<qint32> numberOf(const QVariant& stored) {
    if (!stored.isValid())
        return 0;
    return common::wholeNumber(stored.toString());
}

} // namespace

void frmAnsweringMode::LoadAnsweringMode() {
    std::vector<Setting> order = settingsOf(*m_ui);
    // The disconnect group moves into its reading order; the other keys keep OK's.
    const auto disconnect =
        std::find_if(order.begin(), order.end(), [](const Setting& s) { return s.key == DisconnectModeKey; });
    std::vector<Setting> group(disconnect, order.end());
    order.erase(disconnect, order.end());
    for (QStringView name : DisconnectReadOrder)
        order.push_back(
            *std::find_if(group.begin(), group.end(), [name](const Setting& s) { return s.name == name; }));

    for (const Setting& setting : order) {
        m_settings.Subkey = setting.key.toString();
        const QVariant stored = m_settings.GetRegistryValue(setting.name.toString());
        // Each conversion that fails leaves its control as it was and the reading goes on.
        switch (setting.kind) {
        case Kind::Check:
            setCheck(static_cast<QCheckBox*>(setting.control), stored.toString());
            break;
        case Kind::Index: {
            auto* list = static_cast<QComboBox*>(setting.control);
            if (const std::optional<qint32> index = numberOf(stored);
                index && *index >= 0 && *index < list->count())
                list->setCurrentIndex(*index);
            break;
        }
        case Kind::ListText: {
            auto* list = static_cast<QComboBox*>(setting.control);
            if (const int index =
                    list->findText(stored.toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
                index >= 0)
                list->setCurrentIndex(index);
            break;
        }
        case Kind::Rings: {
            // A count the list does not hold shows as none; OK writes it back as it was.
            m_storedRings = stored.toString();
            m_ringsPicked = false;
            m_ui->txtNumOfRing->setCurrentIndex(
                m_ui->txtNumOfRing->findText(m_storedRings, Qt::MatchExactly | Qt::MatchCaseSensitive));
            break;
        }
        case Kind::Box:
            static_cast<QLineEdit*>(setting.control)->setText(stored.toString());
            break;
        case Kind::Slider:
            if (const std::optional<qint32> value = numberOf(stored))
                static_cast<cSlider*>(setting.control)->setValue(*value);
            break;
        case Kind::Number:
            if (const std::optional<qint32> n = numberOf(stored))
                lblNumOfCallToRec = *n;
            break;
        }
    }
    // The rule was read before N: its description now shows the N just read.
    if (m_ui->cmbRecWhen->currentIndex() == 1)
        cmbRecWhen_Click();
}

void frmAnsweringMode::cmbRecWhen_Click() {
    const int rule = m_ui->cmbRecWhen->currentIndex();
    switch (rule) {
    case 0:
        m_ui->lblRecWhenDescription->setText(sTrans(241));
        break;
    case 1:
        m_ui->lblRecWhenDescription->setText(
            mdlFunctions::FillPlaceholder(sTrans(243), QString::number(lblNumOfCallToRec)));
        break;
    case 2:
        m_ui->lblRecWhenDescription->setText(sTrans(245));
        break;
    default:
        return;
    }
    // Only the rule of one call in N opens something on a click: it looks like a link then.
    QFont font = m_ui->lblRecWhenDescription->font();
    font.setUnderline(rule == 1);
    m_ui->lblRecWhenDescription->setFont(font);
    m_ui->lblRecWhenDescription->setCursor(rule == 1 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void frmAnsweringMode::StoreAfterDelete(const QComboBox& list, const QString& deleted) {
    for (const Setting& setting : settingsOf(*m_ui))
        if (setting.control == &list)
            followDeletedChoice(setting.key.toString(), setting.name.toString(), &list, deleted);
}

QString frmAnsweringMode::RingsToStore() const {
    return m_ringsPicked ? m_ui->txtNumOfRing->currentText() : m_storedRings;
}

void frmAnsweringMode::cmdOK_Click() {
    if (QLineEdit* box = NumberPastLimit({m_ui->cmbMaxRecCall, m_ui->txtRecLong, m_ui->txtSilenceSecRec,
                                          m_ui->txtListRecMoreThen, m_ui->txtSilenceSec})) {
        RefuseNumber(box);
        return;
    }
    // Empty boxes get their defaults, in the boxes themselves, so box and stored value agree.
    for (const auto& [box, value] :
         std::initializer_list<std::pair<QLineEdit*, QString>>{{m_ui->cmbMaxRecCall, u"30"_s},
                                                               {m_ui->txtRecLong, u"5"_s},
                                                               {m_ui->txtSilenceSecRec, u"10"_s},
                                                               {m_ui->txtListRecMoreThen, u"10"_s},
                                                               {m_ui->txtDropIfDigit, u"0"_s},
                                                               {m_ui->txtSilenceSec, u"10"_s}}) {
        if (box->text().isEmpty())
            box->setText(value);
    }
    // Every value is stored, enabled or not; one that cannot be written does not stop the others.
    for (const Setting& setting : settingsOf(*m_ui)) {
        QString value;
        switch (setting.kind) {
        case Kind::Check:
            value = checkText(static_cast<QCheckBox*>(setting.control));
            break;
        case Kind::Index:
            value = QString::number(static_cast<QComboBox*>(setting.control)->currentIndex());
            break;
        case Kind::ListText:
            value = static_cast<QComboBox*>(setting.control)->currentText();
            break;
        case Kind::Rings:
            value = RingsToStore();
            break;
        case Kind::Box:
            value = static_cast<QLineEdit*>(setting.control)->text();
            break;
        case Kind::Slider:
            value = QString::number(static_cast<cSlider*>(setting.control)->Value());
            break;
        case Kind::Number:
            value = QString::number(lblNumOfCallToRec);
            break;
        }
        m_settings.Subkey = setting.key.toString();
        m_settings.SetRegistryValue(setting.name.toString(), value);
    }
    emit AnsweringStored();
    Unload(Accepted);
}

} // namespace gui

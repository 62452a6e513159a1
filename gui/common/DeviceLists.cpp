#include "mdlFunctions.h"

#include <QComboBox>
#include <QDir>
#include <QRegion>
#include <QWidget>

#include "AppPaths.h"
#include "SpeechEngine.h"
#include "Tapi.h"
#include "Wave.h"
#include "cTextBoxXP.h"
#include "mdlLog.h"

namespace gui::mdlFunctions {

namespace {

// The journal's number for a name that a list cannot select.
constexpr int ErrNotInList = 383;

// The files matching a Windows-spelled pattern such as "...\Greets\*.wav", by name; the wildcard
// matches without regard to case.
QStringList matchingFiles(const QString& sPattern) {
    const qsizetype slash = sPattern.lastIndexOf(u'\\');
    const QDir folder(common::mapPath(sPattern.left(slash + 1)));
    return folder.entryList({sPattern.mid(slash + 1)}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// Selects the entry of that text (an editable list takes any text); a drop-down list that holds no
// such entry is left with no selection, and that is journalled.
void selectText(QComboBox* combo, const QString& text, const QString& journalLabel) {
    if (combo->isEditable()) {
        combo->setEditText(text);
        return;
    }
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(index);
    if (index < 0)
        mdlLog::WriteSysJournal(journalLabel + QString::number(ErrNotInList) + u" The list holds no \"" +
                                text + u'"');
}

} // namespace

void FillGreetingCombo(QComboBox* combo, const QString& sPattern, const QString& sSelect) {
    combo->clear();
    for (const QString& name : matchingFiles(sPattern))
        combo->addItem(name.chopped(qMin<qsizetype>(4, name.size())));
    if (combo->count() == 0)
        return;
    if (sSelect.isEmpty())
        combo->setCurrentIndex(0);
    else
        selectText(combo, sSelect, QStringLiteral("ErrGreetFilFile "));
}

void FillFileCombo(QComboBox* combo, const QString& sPattern, const QString& sSelect) {
    combo->clear();
    combo->addItems(matchingFiles(sPattern));
    if (!sSelect.isEmpty())
        selectText(combo, sSelect, QStringLiteral("errFilFile "));
    else if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

bool FillModemDevices(EzTapi::Tapi& tapi, QComboBox* combo, bool bOnlyRecommended) {
    const QString remembered = combo->currentText();
    combo->clear();
    for (int index = 0; index < tapi.LineDeviceCount(); ++index) {
        tapi.setLineIndex(index);
        EzTapi::LineDevCaps caps;
        if (tapi.LineGetDevCaps(caps) != EzTapi::Tapi::Success)
            continue;
        if (!bOnlyRecommended || (caps.tapiCapability && caps.secondCapability))
            combo->addItem(caps.deviceName);
    }
    if (combo->count() == 0)
        return false;
    // By name: a device that the filter left out, or that is gone, leaves none selected.
    combo->setCurrentIndex(combo->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive));
    return true;
}

void FillSoundDevices(const EzWave::Wave& wave, QComboBox* combo) {
    combo->clear();
    for (qint32 index = 0; index < wave.DeviceCount(); ++index) {
        EzWave::WaveDeviceCaps caps;
        if (wave.GetDeviceCaps(index, caps) == EzWave::WaveOk && caps.Formats != 0)
            combo->addItem(caps.Name);
    }
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

qint32 FindModemDevice(EzTapi::Tapi& tapi, const QString& sName) {
    for (int index = 0; index < tapi.LineDeviceCount(); ++index) {
        tapi.setLineIndex(index);
        EzTapi::LineDevCaps caps;
        if (tapi.LineGetDevCaps(caps) == EzTapi::Tapi::Success && caps.deviceName == sName)
            return index;
    }
    return -1;
}

qint32 FindSoundDevice(const EzWave::Wave& wave, const QString& sName) {
    qint32 found = 0;
    for (qint32 index = 0; index < wave.DeviceCount(); ++index) {
        if (SoundDeviceName(wave, index) == sName)
            found = index;
    }
    return found;
}

QString SoundDeviceName(const EzWave::Wave& wave, qint32 lIndex) {
    EzWave::WaveDeviceCaps caps;
    return wave.GetDeviceCaps(lIndex, caps) == EzWave::WaveOk ? caps.Name : QString();
}

bool IsSapiInstalled() {
    // Known once espeak-ng has found its data, before it has read its voices: the start-up does not
    // wait for them.
    return speech::SpeechEngine::instance().hasData();
}

QString GetWindowsVersionName() {
    return {};
}

void ShapeFormToControls(QWidget* container) {
    QRegion shape;
    for (const QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        shape += child->geometry();
    if (shape.isEmpty())
        container->clearMask();
    else
        container->setMask(shape);
}

void ShowBalloonTip(cTextBoxXP& textBox, const QString& sTitle, const QString& sText) {
    textBox.setBalloonTipText(sText);
    textBox.setBalloonTipIcon(cTextBoxXP::InformationIcon);
    textBox.setBalloonTipTitle(sTitle);
    textBox.ShowBalloonTip();
}

} // namespace gui::mdlFunctions

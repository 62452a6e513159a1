/*
 * Fills the form with fixed English texts and turns five labels into links. Each address is worked
 * out while the window is built and kept in the handler of its label, so a click only passes it on
 * to browser(). The window holds no other state, and OK closes it through accept().
 */
#include "frmAbout.h"

#include <QUrl>

#include "Browser.h"
#include "ProductAddresses.h"
#include "ProgramIcon.h"
#include "ui_frmAbout.h"

using namespace Qt::StringLiterals;

namespace gui {

frmAbout::frmAbout(const QString& sVersion, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmAbout>()) {
    m_ui->setupUi(this);
    setWindowTitle(u"About"_s);
    setWindowIcon(programIcon());
    // Set before the labels' palettes are copied below, so that those copies start from white and
    // black. Only two roles change, which leaves the desktop's selection colours readable from
    // palette() for the panel.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);

    m_ui->lblTitle->setText(u"Brivane"_s);
    QPalette grey = m_ui->lblTitle->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    m_ui->lblTitle->setPalette(grey);
    // The product's name in large light letters on the desktop's selection colour.
    QPalette panel = m_ui->lblDescription->palette();
    panel.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    panel.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
    m_ui->lblDescription->setPalette(panel);
    m_ui->lblInfo->setText(u"Vellumor"_s);

    m_ui->lblVersion->setText(u"Version:"_s);
    m_ui->lblVersionVal->setText(sVersion);
    SetLink(m_ui->lblProduct, u"Vellumor - Home Page"_s, ProductAddresses::ProductHomePage());
    SetLink(m_ui->lblMailSupport, u"Support By Mail"_s,
            ProductAddresses::SupportMail(u"Support from Vellumor "_s));
    SetLink(m_ui->lblCheckForNewVersion, u"Check For New Version"_s,
            ProductAddresses::NewVersionPage(sVersion));
    SetLink(m_ui->lblCopyright, u"Copyright \u00a9 2026 Brivane. All rights reserved."_s,
            ProductAddresses::MakerHomePage());
    SetLink(m_ui->lblURL, QString::fromUtf16(ProductAddresses::MakerWebAddress),
            ProductAddresses::MakerHomePage());

    m_ui->cmdOK->setText(u"OK"_s);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here because the header only declares Ui::frmAbout, and unique_ptr needs the complete
// type to delete it.
frmAbout::~frmAbout() = default;

// A link that opens the address in the user's browser or mail program; one that cannot be opened
// leaves the window as it is.
void frmAbout::SetLink(QLabel* label, const QString& text, const QUrl& address) {
    label->setTextFormat(Qt::RichText);
    // The "#" is a mere placeholder that makes the text a link; the real address never enters the
    // markup. Escaping keeps characters such as & from being read as markup.
    label->setText(u"<a href=\"#\">"_s + text.toHtmlEscaped() + u"</a>"_s);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Has to follow setTextInteractionFlags, which sets the policy to StrongFocus itself when
    // links are reachable by keyboard.
    label->setFocusPolicy(Qt::TabFocus);
    label->setAccessibleName(text);
    // The address is captured by value, since the reference passed in may be to a temporary that
    // is gone when the user clicks.
    connect(label, &QLabel::linkActivated, this, [address] { browser().openAddress(address); });
}

} // namespace gui

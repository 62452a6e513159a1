#pragma once

#include <memory>

#include <QDialog>

class QLabel;
class QUrl;

namespace Ui {
class frmAbout;
}

namespace gui {

// The About box: the maker, the product, the program's version and the maker's rights notice, with
// links to the maker's and the product's pages and to a mail to support, opened in the user's own
// browser or mail program. Its texts are English whatever the language.
class frmAbout final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAbout)

public:
    // sVersion: the program's version text, shown and told to the new-version page.
    explicit frmAbout(const QString& sVersion, QWidget* parent = nullptr);
    ~frmAbout() override;

private:
    void SetLink(QLabel* label, const QString& text, const QUrl& address);

    std::unique_ptr<Ui::frmAbout> m_ui;
};

} // namespace gui

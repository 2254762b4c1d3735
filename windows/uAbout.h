#pragma once

#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

namespace tessvale {

// The About box. The main window disables itself and shows the box modelessly; however the
// box is closed, it gives the main window back and only hides, ready to be shown again.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // The box is a window of its own, not a child of the main window: a child would be
    // disabled along with it. Whoever creates the box deletes it.
    explicit TAboutBox(QWidget* mainWindow);

    void OKButtonClick();

    QFrame* ViewPanel;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* VersionNumber;
    QLabel* VersionDate;
    QLabel* Author;
    QLabel* Contact;
    QLabel* Copyright;
    QPlainTextEdit* Acknowledgements;
    QPushButton* OKButton;

public slots:
    // Escape and the dialog's own close paths end here.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> mainWindow_;
    bool shownBefore_ = false;
};

}  // namespace tessvale

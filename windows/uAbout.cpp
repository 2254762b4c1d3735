/*
 * Builds the about box as a parentless, fixed-size dialog. A raised panel holds the program
 * picture, plain-text labels and the acknowledgements, with a Close button below the panel. Every
 * way of closing leads to OKButtonClick, which re-enables the main window and hides the box, so
 * one TAboutBox can be shown again and again. showEvent centres the box on its first showing only
 * and keeps it above the main window.
 */
#include "uAbout.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstdint>

#include "HandlerGuard.h"
#include "JpegCodec.h"

namespace tessvale {
namespace {

const char* const acknowledgementsText =
    "Tessvale is built on Qt, the cross-platform application framework of The Qt Company "
    "and the Qt Project.\n"
    "\n"
    "This software is based in part on the work of the Independent JPEG Group: pictures are "
    "read and written with libjpeg.\n"
    "\n"
    "Thanks to the map makers who draw the worlds that Tessvale edits, and to everyone who "
    "tried early versions and told us what went wrong.";

// Labels keep at least their place on the box but grow to fit their text, so that a wider
// system font never cuts a line short.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, const QRect& place) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(name);
    label->setWordWrap(false);
    label->setGeometry(place);
    const QSize hint = label->sizeHint();
    // Worked: a place 102 wide whose text needs 110 gets width 110; a text needing only 90 keeps
    // 102.
    label->resize(std::max(place.width(), hint.width()), std::max(place.height(), hint.height()));
    return label;
}

QPixmap LoadProgramPicture() {
    QFile file(":/about.jpg");
    if (!file.open(QIODevice::ReadOnly)) {
        // An empty pixmap leaves the icon label without a picture instead of failing construction.
        return {};
    }
    const QByteArray bytes = file.readAll();
    return QPixmap::fromImage(DecodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                         static_cast<std::size_t>(bytes.size())));
}

}  // namespace

// No Qt parent: a child would be disabled along with the main window while the box is up, and the
// box could not be used.
TAboutBox::TAboutBox(QWidget* mainWindow) : QDialog(nullptr), mainWindow_(mainWindow) {
    setObjectName("AboutBox");
    setWindowTitle("Tessvale - About");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Minimum and maximum are both 468x408, so resize requests have no effect.
    setFixedSize(468, 408);
    // Closing the box must never end the program; only the main window does that.
    setAttribute(Qt::WA_QuitOnClose, false);

    QFont boxFont = font();
    boxFont.setPointSize(8);
    setFont(boxFont);

    ViewPanel = new QFrame(this);
    ViewPanel->setObjectName("ViewPanel");
    ViewPanel->setGeometry(8, 8, 449, 353);
    ViewPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ViewPanel->setLineWidth(2);
    ViewPanel->setBackgroundRole(QPalette::Window);
    ViewPanel->setAutoFillBackground(true);

    ProgramIcon = new QLabel(ViewPanel);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setGeometry(8, 8, 49, 89);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setToolTip("Open ground and barriers, as Tessvale draws them");
    ProgramIcon->setPixmap(LoadProgramPicture());

    ProductName = AddLabel(ViewPanel, "ProductName", "Tessvale", {64, 8, 74, 16});
    QFont nameFont = boxFont;
    nameFont.setPointSize(10);
    nameFont.setBold(true);
    ProductName->setFont(nameFont);
    // Sized again for the larger bold font, because AddLabel measured the text with the 8-point
    // box font.
    ProductName->resize(std::max(74, ProductName->sizeHint().width()),
                        std::max(16, ProductName->sizeHint().height()));

    VersionNumber = AddLabel(ViewPanel, "VersionNumber", "Version Number: 1.0b", {80, 32, 102, 13});
    VersionDate =
        AddLabel(ViewPanel, "VersionDate", "Version Date: 19 Dec 2005", {80, 48, 129, 13});
    Author = AddLabel(ViewPanel, "Author", "Author: the Tessvale developers", {80, 64, 136, 13});
    Contact = AddLabel(ViewPanel, "Contact", "Contact: the Tessvale project", {80, 80, 148, 13});
    Copyright =
        AddLabel(ViewPanel, "Copyright", QString::fromUtf8("\u00a9 2026 The Tessvale developers"),
                 {8, 328, 154, 13});

    Acknowledgements = new QPlainTextEdit(ViewPanel);
    Acknowledgements->setObjectName("Acknowledgements");
    Acknowledgements->setGeometry(8, 104, 433, 217);
    Acknowledgements->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With no scroll bars, the text has to fit the 433x217 area.
    Acknowledgements->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Acknowledgements->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Acknowledgements->setPlainText(acknowledgementsText);
    QPalette notePalette = Acknowledgements->palette();
    // The base takes the button colour, so the notes look like part of the panel rather than an
    // input field.
    notePalette.setColor(QPalette::Base, notePalette.color(QPalette::Button));
    Acknowledgements->setPalette(notePalette);

    OKButton = new QPushButton("Close", this);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(375, 372, 75, 25);
    OKButton->setAutoDefault(true);
    // As the default button, Return anywhere in the box clicks it.
    OKButton->setDefault(true);
    // Enter closes the box at once, rather than typing into the acknowledgements.
    OKButton->setFocus();

    connect(OKButton, &QPushButton::clicked, this, Guarded([this](bool) { OKButtonClick(); }));
}

void TAboutBox::OKButtonClick() {
    if (mainWindow_) {
        // Re-enabled before hiding, because the main window disabled itself when it showed the
        // box.
        mainWindow_->setEnabled(true);
    }
    hide();
}

void TAboutBox::reject() {
    // Escape reaches reject, so it hides the box and re-enables the main window the same way the
    // button does.
    OKButtonClick();
}

// The title bar's close button and Alt+F4 arrive here; the box is hidden, never destroyed.
void TAboutBox::closeEvent(QCloseEvent* event) {
    // Accepting lets the close go ahead; WA_QuitOnClose being off keeps it from ending the
    // program.
    event->accept();
    OKButtonClick();
}

void TAboutBox::showEvent(QShowEvent* event) {
    if (!shownBefore_) {
        shownBefore_ = true;
        // Centred once; after that the box comes back wherever it was left.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // frameGeometry includes the title bar, so the whole window is centred; move() places
            // that frame's top-left corner.
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    // Kept above the main window, which the window manager would otherwise raise over it.
    if (mainWindow_ && windowHandle() && mainWindow_->window()->windowHandle()) {
        windowHandle()->setTransientParent(mainWindow_->window()->windowHandle());
    }
    QDialog::showEvent(event);
}

}  // namespace tessvale

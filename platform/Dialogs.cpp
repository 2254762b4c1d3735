/*
 * Shows Qt's file, colour and question dialogs modally and turns each outcome into a plain value:
 * an optional file choice, an optional colour, a three-way answer or a yes/no. Opening and saving
 * share one file-dialog routine that differs only in accept mode, and both pass the same icon
 * provider member. The question boxes carry the application title, plain text and a default
 * button.
 */
#include "Dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>

#include "CaptionRoom.h"
#include "TessvaleApplication.h"

namespace tessvale {
namespace {

std::optional<FileChoice> RunFileDialog(QWidget* owner, const FileDialogOptions& options,
                                        QFileDialog::AcceptMode mode,
                                        QAbstractFileIconProvider& iconProvider) {
    QFileDialog dialog(owner, options.title, options.folder);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(options.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The window asks about replacing a file itself: the map's own file needs no question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(options.filters);
    // filterIndex counts from 1, so a value of 2 gives first = 1 and selects the second filter; 0
    // or a value past the list leaves Qt's own choice.
    const int first = options.filterIndex - 1;
    if (first >= 0 && first < options.filters.size()) {
        dialog.selectNameFilter(options.filters[first]);
    }
    dialog.setDefaultSuffix(options.defaultSuffix);
    // A suffix given for the starting filter overrides defaultSuffix; past the end of
    // filterSuffixes, defaultSuffix stays.
    if (first >= 0 && first < options.filterSuffixes.size()) {
        dialog.setDefaultSuffix(options.filterSuffixes[first]);
    }
    if (!options.fileName.isEmpty()) {
        dialog.selectFile(options.fileName);
    }
    if (!options.filterSuffixes.isEmpty()) {
        // Another format: the suffix follows, and so does that of a name ending in one of ours.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, &options](const QString& filter) {
                             // indexOf needs the filter text exactly as given in options.filters;
                             // any other text, or a filter with no suffix of its own, leaves the
                             // name alone.
                             const auto index = options.filters.indexOf(filter);
                             if (index < 0 || index >= options.filterSuffixes.size()) {
                                 return;
                             }
                             const QString& suffix = options.filterSuffixes[index];
                             dialog.setDefaultSuffix(suffix);
                             const QStringList chosen = dialog.selectedFiles();
                             if (chosen.size() == 1) {
                                 const QFileInfo name(chosen.constFirst());
                                 // With suffixes "gat" and "png", a typed "map.gat" becomes
                                 // "map.png" when the second filter is chosen; "map.txt" stays as
                                 // typed, since txt is not one of ours.
                                 if (!name.isDir() && options.filterSuffixes.contains(
                                                          name.suffix(), Qt::CaseInsensitive)) {
                                     // completeBaseName drops only the last suffix, so "a.b.gat"
                                     // becomes "a.b.png".
                                     dialog.selectFile(name.completeBaseName() + '.' + suffix);
                                 }
                             }
                         });
    }
    dialog.setIconProvider(&iconProvider);
    // Cancelling, or accepting with nothing selected, yields no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // A selected filter missing from options.filters gives indexOf -1 and so a filterIndex of 0.
    return FileChoice{dialog.selectedFiles().constFirst(),
                      int(options.filters.indexOf(dialog.selectedNameFilter())) + 1};
}

}  // namespace

std::optional<FileChoice> QtDialogs::openFile(QWidget* owner, const FileDialogOptions& options) {
    return RunFileDialog(owner, options, QFileDialog::AcceptOpen, iconProvider_);
}

std::optional<FileChoice> QtDialogs::saveFile(QWidget* owner, const FileDialogOptions& options) {
    return RunFileDialog(owner, options, QFileDialog::AcceptSave, iconProvider_);
}

std::optional<QColor> QtDialogs::pickColor(QWidget* owner) {
    // The dialog always starts on black; no earlier colour is kept.
    QColorDialog dialog(Qt::black, owner);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.selectedColor();
}

SaveChangesAnswer QtDialogs::askSaveChanges(QWidget* owner, const QString& question) {
    QMessageBox box(QMessageBox::Question, TessvaleApplication::Title(), question,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner);
    box.setTextFormat(Qt::PlainText);  // the map's name, as typed
    box.setDefaultButton(QMessageBox::Save);
    KeepRoomForCaption(box);
    // Any other result, such as closing the box from its title bar, counts as Cancel.
    switch (box.exec()) {
        case QMessageBox::Save:
            return SaveChangesAnswer::Save;
        case QMessageBox::Discard:
            return SaveChangesAnswer::Discard;
        default:
            return SaveChangesAnswer::Cancel;
    }
}

bool QtDialogs::askReplace(QWidget* owner, const QString& question) {
    QMessageBox box(QMessageBox::Question, TessvaleApplication::Title(), question,
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);  // Return keeps the file
    KeepRoomForCaption(box);
    // Only the Yes button replaces; No or closing the box keeps the file.
    return box.exec() == QMessageBox::Yes;
}

void QtDialogs::showMessage(const QString& text) {
    TessvaleApplication::ShowMessage(text);
}

}  // namespace tessvale

#include "Dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

#include "TessvaleApplication.h"

namespace tessvale {
namespace {

std::optional<FileChoice> RunFileDialog(QWidget* owner, const FileDialogOptions& options,
                                        QFileDialog::AcceptMode mode,
                                        QAbstractFileIconProvider& iconProvider) {
    QFileDialog dialog(owner, options.title, options.folder);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(options.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The file chosen is replaced without a second question, as the editor always has.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(options.filters);
    const int first = options.filterIndex - 1;
    if (first >= 0 && first < options.filters.size()) {
        dialog.selectNameFilter(options.filters[first]);
    }
    dialog.setDefaultSuffix(options.defaultSuffix);
    if (!options.filterSuffixes.isEmpty()) {
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, &options](const QString& filter) {
                             const auto index = options.filters.indexOf(filter);
                             if (index >= 0 && index < options.filterSuffixes.size()) {
                                 dialog.setDefaultSuffix(options.filterSuffixes[index]);
                             }
                         });
    }
    dialog.setIconProvider(&iconProvider);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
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
    switch (box.exec()) {
        case QMessageBox::Save:
            return SaveChangesAnswer::Save;
        case QMessageBox::Discard:
            return SaveChangesAnswer::Discard;
        default:
            return SaveChangesAnswer::Cancel;
    }
}

void QtDialogs::showMessage(const QString& text) {
    TessvaleApplication::ShowMessage(text);
}

}  // namespace tessvale

#include "app/window/qt_dialogs.hpp"

#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStringList>

#include "app/window/about_dialog.hpp"
#include "app/window/qt_text.hpp"

namespace kolvaro::app {
namespace {

QStringList name_filters(const std::vector<FileFilter>& filters) {
    QStringList list;
    for (const auto& filter : filters) {
        list << QStringLiteral("%1 (%2)").arg(filter.label, filter.patterns);
    }
    return list;
}

std::optional<std::filesystem::path> run(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return to_path(dialog.selectedFiles().constFirst());
}

}  // namespace

QtDialogs::QtDialogs(QWidget* owner) : owner_(owner) {}

std::optional<std::filesystem::path> QtDialogs::ask_open_path(const QString& title,
                                                              const std::vector<FileFilter>& filters) {
    QFileDialog dialog(owner_, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(name_filters(filters));
    return run(dialog);
}

std::optional<std::filesystem::path> QtDialogs::ask_folder(const QString& title) {
    QFileDialog dialog(owner_, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return run(dialog);
}

std::optional<std::filesystem::path> QtDialogs::ask_save_path(const QString& title, const QString& proposed_name,
                                                              const QString& default_suffix,
                                                              const std::vector<FileFilter>& filters) {
    QFileDialog dialog(owner_, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(name_filters(filters));
    dialog.setDefaultSuffix(default_suffix);
    dialog.selectFile(proposed_name);
    return run(dialog);
}

void QtDialogs::show_error(const QString& title, const QString& text) {
    QMessageBox::critical(owner_, title, text);
}

void QtDialogs::show_warning(const QString& title, const QString& text) {
    QMessageBox::warning(owner_, title, text);
}

void QtDialogs::show_information(const QString& title, const QString& text) {
    QMessageBox::information(owner_, title, text);
}

bool QtDialogs::ask_yes_no(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, owner_);
    // Named here so that the answer reads German even where Qt's own translations are missing.
    QPushButton* const yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

void QtDialogs::show_about(const QString& title, const AboutContent& about) {
    AboutDialog dialog(title, about, owner_);
    dialog.exec();
}

bool QtDialogs::ask_print(QPrinter& printer) {
    QPrintDialog dialog(&printer, owner_);
    dialog.setWindowTitle(QStringLiteral("Rechnung drucken"));
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace kolvaro::app

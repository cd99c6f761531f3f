#pragma once
// The real dialogs: QFileDialog, QMessageBox and the about box, modal to the owner window.

#include <QPointer>
#include <QWidget>

#include "app/window/dialogs.hpp"

namespace kolvaro::app {

class QtDialogs : public Dialogs {
public:
    // `owner` parents every dialog; it may be destroyed before this object.
    explicit QtDialogs(QWidget* owner);

    std::optional<std::filesystem::path> ask_folder(const QString& title) override;
    std::optional<std::filesystem::path> ask_open_path(const QString& title,
                                                       const std::vector<FileFilter>& filters) override;
    std::optional<std::filesystem::path> ask_save_path(const QString& title, const QString& proposed_name,
                                                       const QString& default_suffix,
                                                       const std::vector<FileFilter>& filters) override;
    void show_error(const QString& title, const QString& text) override;
    void show_warning(const QString& title, const QString& text) override;
    void show_information(const QString& title, const QString& text) override;
    bool ask_yes_no(const QString& title, const QString& text) override;
    void show_about(const QString& title, const AboutContent& about) override;
    bool ask_print(QPrinter& printer) override;

private:
    QPointer<QWidget> owner_;
};

}  // namespace kolvaro::app

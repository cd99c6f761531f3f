#pragma once
// Every file dialog and message box of the window goes through this interface, so that tests
// can script the answers and no modal box ever blocks them. Calls come from the UI thread.

#include <filesystem>
#include <optional>
#include <vector>

#include <QString>

class QPrinter;

namespace kolvaro::app {

// What "Über Kolvaro" shows: the program's own text, the notices of the libraries and the licence.
struct AboutContent {
    QString text;
    QString notices;
    QString licence;
};

// One entry of a file dialog's type list, e.g. {"XML-Dateien", "*.xml"}.
struct FileFilter {
    QString label;
    QString patterns;  // space-separated
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The chosen file, or nothing when the user cancelled. The first filter is preselected.
    virtual std::optional<std::filesystem::path> ask_open_path(const QString& title,
                                                               const std::vector<FileFilter>& filters) = 0;
    // A folder, or nothing when the user cancelled; a double that scripts nothing cancels.
    virtual std::optional<std::filesystem::path> ask_folder(const QString& /*title*/) { return std::nullopt; }
    // `default_suffix` (without dot) is appended when the user types a name without one.
    virtual std::optional<std::filesystem::path> ask_save_path(const QString& title, const QString& proposed_name,
                                                               const QString& default_suffix,
                                                               const std::vector<FileFilter>& filters) = 0;
    virtual void show_error(const QString& title, const QString& text) = 0;
    virtual void show_warning(const QString& title, const QString& text) = 0;
    virtual void show_information(const QString& title, const QString& text) = 0;
    virtual bool ask_yes_no(const QString& title, const QString& text) = 0;
    virtual void show_about(const QString& title, const AboutContent& about) = 0;
    // The print dialog for `printer`; true when the user chose to print.
    virtual bool ask_print(QPrinter& printer) = 0;
};

}  // namespace kolvaro::app

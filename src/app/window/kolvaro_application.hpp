#pragma once
// The application object. Qt does not let exceptions cross its event loop, so every event is
// delivered under a handler that passes an escaping exception on instead of ending the process.

#include <exception>
#include <functional>

#include <QApplication>
#include <QTranslator>

namespace kolvaro::app {

class KolvaroApplication : public QApplication {
    Q_OBJECT

public:
    using ExceptionHandler = std::function<void(const std::exception_ptr&)>;

    // Loads Qt's German texts (dialog buttons, the file dialog) when they are installed; the
    // program's own texts are German anyway.
    KolvaroApplication(int& argc, char** argv);

    // The window installs its handler here and removes it, by the same owner, when it goes.
    // Without a handler an escaping exception is only logged. Runs on the UI thread.
    void set_exception_handler(const QObject* owner, ExceptionHandler handler);
    void clear_exception_handler(const QObject* owner);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QTranslator qt_texts_;
    const QObject* handler_owner_ = nullptr;
    ExceptionHandler exception_handler_;
};

}  // namespace kolvaro::app

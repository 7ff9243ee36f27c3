#pragma once

#include <QApplication>
#include <QTranslator>

#include <optional>
#include <string>

// The windowed program: sets up the application and runs the main dialog
// until it ends, which, during a download, is after the engine has saved.
class CPackFetchApp {
public:
    CPackFetchApp(int& argc, char** argv);

    // Runs the dialog, saving into `savePath` when given; returns the exit status.
    int InitInstance(const std::optional<std::string>& savePath);

private:
    QApplication m_application;
    QTranslator m_qtTexts;
};

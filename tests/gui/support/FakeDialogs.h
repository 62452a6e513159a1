#pragma once

#include <QList>
#include <QString>

#include "Dialogs.h"

// Answers the program's message boxes and common dialogs in a test, and keeps what each was asked.
// Installed while it lives.
class FakeDialogs final : public gui::Dialogs {
public:
    struct Message {
        QString title;
        QString prompt;
        bool yesNo = false;
        bool rightToLeft = false;
    };
    struct FileQuestion {
        QString title;
        QString filter;
        QString start; // the start path (open) or the proposed name (save)
        bool confirmOverwrite = false;
    };

    FakeDialogs() { gui::setDialogs(this); }
    ~FakeDialogs() override { gui::setDialogs(nullptr); }
    FakeDialogs(const FakeDialogs&) = delete;
    FakeDialogs& operator=(const FakeDialogs&) = delete;

    // The answers: the button (1 OK, 6 Yes, 7 No), the paths chosen ("" cancels), the colour.
    int answer = 1;
    QString openAnswer;
    QString saveAnswer;
    std::optional<QColor> colorAnswer;

    QList<Message> messages;
    QList<FileQuestion> opened;
    QList<FileQuestion> saved;
    QList<QColor> colorsOffered;

    int message(QWidget*, const QString& title, const QString& prompt, bool yesNo,
                bool rightToLeft) override {
        messages.append({title, prompt, yesNo, rightToLeft});
        return answer;
    }
    QString openFile(QWidget*, const QString& title, const QString& filter, const QString& startPath,
                     bool) override {
        opened.append({title, filter, startPath, false});
        return openAnswer;
    }
    QString saveFile(QWidget*, const QString& title, const QString& filter, const QString& proposedName,
                     bool confirmOverwrite, bool) override {
        saved.append({title, filter, proposedName, confirmOverwrite});
        return saveAnswer;
    }
    std::optional<QColor> chooseColor(QWidget*, QColor initial, bool) override {
        colorsOffered.append(initial);
        return colorAnswer;
    }
};

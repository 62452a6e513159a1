/*
 * Lets calls operations run without a real window and shows afterwards what they asked of it. A
 * call on it appends to a list, overwrites the last state or raises a count, and the test reads
 * those public fields. Beforehand a test can set row, day and onProgress to steer what the
 * operation sees.
 */
#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

#include "CallsWindow.h"

// Keeps what the calls operations did to their window.
class FakeCallsWindow final : public gui::CallsWindow {
public:
    void showProgress(int maximum) override {
        progressVisible = true;
        progressMaximum = maximum;
        // Each showing adds a 0 and clears nothing, so two runs on one window leave two zeros
        // among their values.
        progressValues.append(0);
    }
    void setProgress(int value) override {
        progressValues.append(value);
        // The value is already in the list when the callback runs. The check is needed because
        // calling an empty std::function throws.
        if (onProgress)
            onProgress(value);
    }
    void hideProgress() override { progressVisible = false; }
    void setItemCount(int rows) override { itemCount = rows; }
    void setNoItemsVisible(bool visible) override { noItems = visible; }
    void MakeEditMenuEna(bool bEna) override { editMenu = bEna; }
    int currentRow() const override { return row; }
    void setCurrentRow(int r) override { row = r; }
    void refreshFolderCaption(const QString& folderKey) override { captions.append(folderKey); }
    QDate today() const override { return day; }
    void showSelectedFolderAgain() override { ++shownAgain; }
    void reportNotMoved(int calls) override { notMoved.append(calls); }

    bool progressVisible = false;
    int progressMaximum = -1;
    QList<int> progressValues;
    int itemCount = -1;
    bool noItems = false;
    bool editMenu = true;
    int row = -1;
    QStringList captions;
    QDate day = QDate::currentDate(); // what the program's clock reads
    int shownAgain = 0;
    QList<int> notMoved;
    // Runs at each step of the progress bar: what happens while the calls are handled.
    std::function<void(int)> onProgress;
};

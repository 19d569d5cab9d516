#pragma once

#include <QString>

class QWidget;

// How the controller asks for the file to upload: the toolkit's file dialog
// unless another prompt is installed (the in-process tests answer it).
class UploadFilePrompt {
public:
    virtual ~UploadFilePrompt() = default;
    // The chosen existing file, empty when cancelled.
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filters, QString* selectedFilter) = 0;
};

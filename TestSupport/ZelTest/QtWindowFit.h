#pragma once

#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

namespace ZelTest {

// What a person cannot read or reach in a shown window of the toolkit: a
// control whose text needs more room than it has (its size hint, or the
// text's own width for a label), a control that lies outside its parent, or
// one that lies under a sibling. Each problem names the window and control.
class QtWindowFit {
public:
    // Checks every visible control below the window, as it is laid out now.
    static std::vector<std::string> Problems(const QWidget& top)
    {
        std::vector<std::string> problems;
        Walk(top, Title(top), problems);
        return problems;
    }

    // The window as it is and at its minimum size, each of its tab pages
    // made current in turn; the problems of each, the size named. With
    // ZEL_DOCS_SCREENSHOTS naming a folder and a picture name given, the
    // window as it is goes there as "<picture>.png".
    static std::vector<std::string> AtBothSizes(QWidget& window, const std::string& picture = {})
    {
        std::vector<std::string> problems;
        const auto checkPages = [&](const std::string& suffix) {
            QApplication::processEvents();
            for (const std::string& problem : Problems(window)) {
                problems.push_back(problem + suffix);
            }
            for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
                if (!tabs->isVisible()) {
                    continue;
                }
                const int shown = tabs->currentIndex();
                for (int page = 0; page < tabs->count(); ++page) {
                    if (page == shown) {
                        continue;
                    }
                    tabs->setCurrentIndex(page);
                    QApplication::processEvents();
                    for (const std::string& problem : Problems(*tabs->widget(page))) {
                        problems.push_back(problem + " (tab \"" + tabs->tabText(page).toStdString() + "\")" + suffix);
                    }
                }
                tabs->setCurrentIndex(shown);
            }
        };
        checkPages("");
        KeepPicture(window, picture);
        const QSize opened = window.size();
        const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
        if (least.isValid() && least != opened) {
            window.resize(least);
            checkPages(" (at the minimum size " + std::to_string(window.width()) + " x " +
                       std::to_string(window.height()) + ")");
            window.resize(opened);
            QApplication::processEvents();
        }
        return problems;
    }

    // Runs open, which shows a modal dialog; inside the dialog's own event
    // loop checks it at both sizes and rejects it. The dialog's title goes to
    // title, which stays empty when no dialog opened. With a prefix, its
    // picture is kept as AtBothSizes does, named by the prefix and the title.
    static std::vector<std::string> ModalDialog(const std::function<void()>& open, std::string& title,
                                                const std::string& picturePrefix = {})
    {
        std::vector<std::string> problems;
        title.clear();
        QTimer look;
        look.setSingleShot(true);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                look.start(20);
                return;
            }
            title = Title(*dialog);
            problems = AtBothSizes(*dialog, picturePrefix.empty() ? std::string() : picturePrefix + PictureName(title));
            dialog->reject();
        });
        look.start(0);
        open();
        look.stop();
        return problems;
    }

    // The problems one a line, after their count.
    static std::string Lines(const std::vector<std::string>& problems)
    {
        std::string lines = std::to_string(problems.size()) + " problems:\n";
        for (const std::string& problem : problems) {
            lines += problem + "\n";
        }
        return lines;
    }

    // A title as a file name: lower case, its words joined by '-', without
    // the version numbers an about box names.
    static std::string PictureName(const std::string& title)
    {
        std::string name;
        for (const char c : title) {
            if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
                continue;
            }
            if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
                name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            } else if (!name.empty() && name.back() != '-') {
                name += '-';
            }
        }
        while (!name.empty() && name.back() == '-') {
            name.pop_back();
        }
        return name;
    }

    static void KeepPicture(QWidget& window, const std::string& picture)
    {
        const char* folder = std::getenv("ZEL_DOCS_SCREENSHOTS");
        if (folder == nullptr || *folder == '\0' || picture.empty()) {
            return;
        }
        window.repaint();
        QApplication::processEvents();
        window.grab().save(QString::fromStdString(std::string(folder) + "/" + picture + ".png"), "PNG");
    }

    static std::string Title(const QWidget& window)
    {
        const QString title = window.windowTitle();
        return (title.isEmpty() ? window.objectName() : title).toStdString();
    }

private:
    static std::string NameOf(const QWidget& widget)
    {
        std::string name = widget.objectName().toStdString();
        if (name.empty()) {
            name = widget.metaObject()->className();
        }
        const QString text = TextOf(widget);
        if (!text.isEmpty()) {
            name += " \"" + text.toStdString() + "\"";
        }
        return name;
    }

    static QString TextOf(const QWidget& widget)
    {
        if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
            return label->text();
        }
        if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
            return button->text();
        }
        if (const auto* box = qobject_cast<const QGroupBox*>(&widget)) {
            return box->title();
        }
        return {};
    }

    static std::string SizeText(const QSize& size)
    {
        return std::to_string(size.width()) + " x " + std::to_string(size.height());
    }

    // What the control's text needs, or an empty size when it carries none.
    static QSize Needs(const QWidget& widget)
    {
        if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
            if (label->text().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull()) {
                return {};
            }
            if (label->wordWrap()) {
                // A wrapped label needs its height at the width it has.
                return {0, label->heightForWidth(label->width())};
            }
            return label->minimumSizeHint();
        }
        if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
            // The style's least width of a text button is no need of its
            // text: the text and icon against the room the style leaves them.
            if (button->text().isEmpty()) {
                return {};
            }
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            option.icon = button->icon();
            option.iconSize = button->iconSize();
            const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const QRect text = button->fontMetrics().boundingRect(QRect(), Qt::TextShowMnemonic, button->text());
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            const QSize margins = button->size() - room.size();
            return {text.width() + icon + margins.width(), 0};
        }
        if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
            // Its width: a single line's height is the style's, not the text's.
            return button->text().isEmpty() ? QSize() : QSize(button->sizeHint().width(), 0);
        }
        if (const auto* combo = qobject_cast<const QComboBox*>(&widget)) {
            return combo->currentText().isEmpty() ? QSize() : combo->minimumSizeHint();
        }
        return {};
    }

    static void Walk(const QWidget& parent, const std::string& top, std::vector<std::string>& problems)
    {
        // The contents of a scrolled area or of a view may lie beyond what it shows.
        const bool scrolls = qobject_cast<const QAbstractScrollArea*>(parent.parentWidget()) != nullptr ||
                             qobject_cast<const QAbstractScrollArea*>(&parent) != nullptr;
        std::vector<const QWidget*> shown;
        for (const QObject* object : parent.children()) {
            const auto* child = qobject_cast<const QWidget*>(object);
            if (child == nullptr || child->isWindow() || !child->isVisible() || child->width() <= 0 ||
                child->height() <= 0) {
                continue;
            }
            shown.push_back(child);
        }
        for (const QWidget* child : shown) {
            const QRect place = child->geometry();
            const QSize needs = Needs(*child);
            if (needs.isValid() && (needs.width() > place.width() || needs.height() > place.height())) {
                problems.push_back(top + ": " + NameOf(*child) + " needs " + SizeText(needs) + " and has " +
                                   SizeText(place.size()));
            }
            if (!scrolls && !parent.rect().contains(place)) {
                problems.push_back(top + ": " + NameOf(*child) + " lies outside " + NameOf(parent) + " (" +
                                   std::to_string(place.x()) + ", " + std::to_string(place.y()) + ", " +
                                   SizeText(place.size()) + " in " + SizeText(parent.size()) + ")");
            }
            Walk(*child, top, problems);
        }
        // The pages of a stack lie on each other; only the current is visible.
        if (qobject_cast<const QStackedWidget*>(&parent) != nullptr || scrolls) {
            return;
        }
        for (size_t i = 0; i < shown.size(); ++i) {
            for (size_t j = i + 1; j < shown.size(); ++j) {
                // A splitter's handle lies over the edges of the panes it moves.
                if (qobject_cast<const QSplitterHandle*>(shown[i]) != nullptr ||
                    qobject_cast<const QSplitterHandle*>(shown[j]) != nullptr) {
                    continue;
                }
                if (shown[i]->geometry().intersects(shown[j]->geometry())) {
                    problems.push_back(top + ": " + NameOf(*shown[i]) + " and " + NameOf(*shown[j]) + " overlap");
                }
            }
        }
    }
};

} // namespace ZelTest

#pragma once

#include <algorithm>
#include <cctype>
#include <cxxabi.h>
#include <typeinfo>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

namespace ZelTest {

// What a person cannot read or reach in a shown window of the toolkit: a
// control whose text needs more room than it shows (its text in its font, a
// header section's title with its sort arrow, a combo's longest entry), a
// control that lies outside its parent or under a sibling, the part of a
// scroll area's contents no scroll bar reaches, and a window whose pixels on
// the screen stay one colour. Each problem names the window and control.
class QtWindowFit {
public:
    // Checks every visible control below the window, as it is laid out now.
    // Only those of the controls within one part of it when one is named.
    static std::vector<std::string> Problems(const QWidget& top, const QWidget* within = nullptr)
    {
        std::vector<std::string> problems;
        Walk(top, top, Unbounded(), within, Title(top), problems);
        return problems;
    }

    // The window as the screen shows it, once it has drawn: a window whose
    // picture stays one colour, and an empty input field whose background is
    // not plain (a pattern drawn through the value).
    static std::vector<std::string> PixelProblems(QWidget& window)
    {
        std::vector<std::string> problems;
        const QImage shot = DrawnPicture(window);
        const std::string name = Title(window);
        if (shot.isNull()) {
            problems.push_back(name + ": its picture cannot be read from the screen");
        } else if (const double share = MostCommonShare(shot, shot.rect()); share > kOneColour) {
            problems.push_back(name + ": the window on the screen stays one colour (" +
                               std::to_string(static_cast<int>(share * 1000) / 10.0).substr(0, 4) + "% of " +
                               SizeText(shot.size()) + ")");
        }
        for (QAbstractSpinBox* spin : window.findChildren<QAbstractSpinBox*>()) {
            if (!spin->isVisible() || spin->window() != &window) {
                continue;
            }
            auto* edit = spin->findChild<QLineEdit*>();
            if (edit == nullptr || edit->width() < 8 || edit->height() < 8) {
                continue;
            }
            // Without its value the field's inside shows only its background.
            const QString text = edit->text();
            const bool blocked = edit->blockSignals(true);
            edit->setText(QString());
            const QImage field = spin->grab(edit->geometry()).toImage();
            edit->setText(text);
            edit->blockSignals(blocked);
            const QRect inside = field.rect().adjusted(3, 3, -3, -3);
            if (MostCommonShare(field, inside) < kPlain) {
                problems.push_back(name + ": " + NameOf(*spin) + " draws a pattern through its value (" +
                                   std::to_string(CountColours(field, inside)) + " colours in its empty field)");
            }
        }
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (!shot.isNull() && label->isVisible() && label->window() == &window &&
                label->text().contains(QStringLiteral("<a "))) {
                const QRect place(label->mapTo(&window, QPoint(0, 0)), label->size());
                CheckLinks(*label, shot.copy(place), name, problems);
            }
        }
        for (QProgressBar* bar : window.findChildren<QProgressBar*>()) {
            if (bar->isVisible() && bar->window() == &window) {
                CheckProgressText(*bar, name, problems);
            }
        }
        for (QCheckBox* box : window.findChildren<QCheckBox*>()) {
            if (box->isVisible() && box->window() == &window) {
                CheckTick(*box, name, problems);
            }
        }
        if (!shot.isNull()) {
            CheckGapsBetweenTexts(window, shot, name, problems);
        }
        return problems;
    }

    // The window as it is and at its minimum size, each of its tab pages
    // made current in turn; the problems of each, the size named; then its
    // pixels as it opened. With ZEL_DOCS_SCREENSHOTS naming a folder and a
    // picture name given, the window as the screen shows it goes there as
    // "<picture>.png".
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
                    for (const std::string& problem : Problems(window, tabs->widget(page))) {
                        problems.push_back(problem + " (tab \"" + tabs->tabText(page).toStdString() + "\")" + suffix);
                    }
                }
                tabs->setCurrentIndex(shown);
            }
        };
        checkPages("");
        for (const std::string& problem : PixelProblems(window)) {
            problems.push_back(problem);
        }
        KeepPicture(window, picture);
        const QSize opened = window.size();
        // A size the window declares stands; else its layout's least size.
        const QSize least = window.minimumSize().isEmpty() ? window.minimumSizeHint() : window.minimumSize();
        if (least.isValid() && least != opened) {
            window.resize(least);
            checkPages(" (at the minimum size " + std::to_string(window.width()) + " x " +
                       std::to_string(window.height()) + ")");
            window.resize(opened);
            QApplication::processEvents();
        }
        return problems;
    }

    // Runs open, which shows a dialog, modal in its own event loop or not;
    // checks the dialog at both sizes and closes it. The dialog's title goes
    // to title and its class to kind, both empty when no dialog opened. With
    // a prefix, its picture is kept as AtBothSizes does, named by the prefix
    // and the title.
    static std::vector<std::string> Dialog(const std::function<void()>& open, std::string& title, std::string& kind,
                                           const std::string& picturePrefix = {})
    {
        std::vector<std::string> problems;
        title.clear();
        kind.clear();
        std::set<const QWidget*> before;
        for (const QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()) {
                before.insert(widget);
            }
        }
        const auto opened = [&before]() -> QWidget* {
            if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible()) {
                return modal;
            }
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->isVisible() && qobject_cast<QDialog*>(widget) != nullptr && before.count(widget) == 0) {
                    return widget;
                }
            }
            return nullptr;
        };
        const auto check = [&](QWidget& dialog) {
            title = Title(dialog);
            kind = ClassOf(dialog);
            problems = AtBothSizes(dialog, picturePrefix.empty() ? std::string() : picturePrefix + PictureName(title));
            if (auto* box = qobject_cast<QDialog*>(&dialog)) {
                box->reject();
            } else {
                dialog.close();
            }
        };
        QTimer look;
        look.setSingleShot(true);
        QObject::connect(&look, &QTimer::timeout, [&] {
            QWidget* dialog = opened();
            if (dialog == nullptr) {
                look.start(20);
                return;
            }
            check(*dialog);
        });
        look.start(0);
        open();
        look.stop();
        // A dialog shown without an event loop of its own.
        QElapsedTimer waited;
        waited.start();
        while (kind.empty() && waited.elapsed() < 2000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (QWidget* dialog = opened()) {
                check(*dialog);
            }
        }
        return problems;
    }

    // As Dialog, for callers that need no class.
    static std::vector<std::string> ModalDialog(const std::function<void()>& open, std::string& title,
                                                const std::string& picturePrefix = {})
    {
        std::string kind;
        return Dialog(open, title, kind, picturePrefix);
    }

    // The dialog classes a program's sources build: every class derived from
    // one of the toolkit's dialogs, and the toolkit's message box when the
    // sources make one.
    static std::set<std::string> DialogClasses(const std::filesystem::path& sources)
    {
        static const std::regex derived(R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(?:QDialog|QMessageBox|QProgressDialog|QInputDialog)\b)");
        static const std::regex box(R"(\bQMessageBox(\s+\w+\s*[\(\{;]|::(question|warning|information|critical|about)\s*\())");
        std::set<std::string> classes;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(sources)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) {
                continue;
            }
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), derived); it != std::sregex_iterator(); ++it) {
                classes.insert((*it)[1].str());
            }
            if (std::regex_search(text, box)) {
                classes.insert("QMessageBox");
            }
        }
        return classes;
    }

    // A problem for each of the classes that never opened.
    static std::vector<std::string> Unopened(const std::set<std::string>& classes, const std::set<std::string>& opened)
    {
        std::vector<std::string> problems;
        for (const std::string& name : classes) {
            if (opened.count(name) == 0) {
                problems.push_back(name + ": the program builds this dialog and the test never opened it");
            }
        }
        return problems;
    }

    // Runs each opener in turn and checks the dialog it opens, as Dialog
    // does; then names each dialog class the program's sources build that
    // none of them opened, and each opener that opened nothing.
    using Openers = std::vector<std::pair<std::string, std::function<void()>>>;
    static std::vector<std::string> EveryDialog(const Openers& openers, const std::filesystem::path& sources,
                                                const std::string& picturePrefix)
    {
        std::vector<std::string> problems;
        std::set<std::string> opened;
        for (const auto& [name, open] : openers) {
            std::string title;
            std::string kind;
            for (const std::string& problem : Dialog(open, title, kind, picturePrefix)) {
                problems.push_back(problem);
            }
            if (kind.empty()) {
                problems.push_back(name + " opened no dialog");
            }
            opened.insert(kind);
        }
        for (const std::string& problem : Unopened(DialogClasses(sources), opened)) {
            problems.push_back(problem);
        }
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
        QImage shot = DrawnPicture(window);
        if (shot.isNull()) {
            shot = window.grab().toImage();
        }
        shot.save(QString::fromStdString(std::string(folder) + "/" + picture + ".png"), "PNG");
    }

    static std::string Title(const QWidget& window)
    {
        const QString title = window.windowTitle();
        return (title.isEmpty() ? window.objectName() : title).toStdString();
    }

private:
    // More of one colour than this and a window has drawn nothing.
    static constexpr double kOneColour = 0.995;
    // Less of one colour than this and a plain field shows a pattern.
    static constexpr double kPlain = 0.97;
    // The least contrast of normal text to its background.
    static constexpr double kReadableContrast = 4.5;
    // The least contrast of a drawn mark (a tick) to what it is drawn on.
    static constexpr double kGraphicContrast = 3.0;
    // More empty lines than this between two texts and they fall apart.
    static constexpr int kLinesApart = 3;
    // The least length of a link's underline, in pixels.
    static constexpr int kUnderline = 16;

    // The dialog's own class, also for one without a meta-object of its own.
    static std::string ClassOf(const QWidget& widget)
    {
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(widget).name(), nullptr, nullptr, &status);
        const std::string kind = status == 0 && name != nullptr ? name : widget.metaObject()->className();
        std::free(name);
        return kind;
    }

    static QRect Unbounded() { return {INT_MIN / 4, INT_MIN / 4, INT_MAX / 2, INT_MAX / 2}; }

    // The window's pixels as the screen holds them, read again for up to two
    // seconds while they are still one colour; null when unreadable.
    static QImage DrawnPicture(QWidget& window)
    {
        QImage shot;
        QElapsedTimer waited;
        waited.start();
        do {
            window.repaint();
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QScreen* screen = window.screen();
            if (screen == nullptr || !window.isVisible()) {
                return {};
            }
            shot = screen->grabWindow(window.winId()).toImage();
            if (!shot.isNull() && MostCommonShare(shot, shot.rect()) <= kOneColour) {
                break;
            }
        } while (waited.elapsed() < 2000);
        return shot;
    }

    // The share of the area's pixels that have its commonest colour.
    static double MostCommonShare(const QImage& image, const QRect& area)
    {
        std::unordered_map<QRgb, int> counts;
        int most = 0;
        int all = 0;
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                most = std::max(most, ++counts[image.pixel(x, y) | 0xFF000000u]);
                ++all;
            }
        }
        return all == 0 ? 1.0 : static_cast<double>(most) / all;
    }

    // The relative luminance of a colour, for the contrast of two.
    static double Luminance(QRgb colour)
    {
        const auto channel = [](int value) {
            const double c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
    }

    // Links drawn in a colour that reads on the label's background as drawn.
    static void CheckLinks(const QLabel& label, const QImage& image, const std::string& top,
                           std::vector<std::string>& problems)
    {
        std::unordered_map<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ++counts[image.pixel(x, y) | 0xFF000000u];
            }
        }
        if (counts.empty()) {
            return;
        }
        const QRgb background =
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
                ->first;
        // A link is drawn underlined: its colour is that of the long
        // level runs of one colour other than the background.
        std::unordered_map<QRgb, int> underlines;
        for (int y = 0; y < image.height(); ++y) {
            int run = 0;
            for (int x = 0; x < image.width(); ++x) {
                const QRgb here = image.pixel(x, y) | 0xFF000000u;
                run = x > 0 && here == (image.pixel(x - 1, y) | 0xFF000000u) ? run + 1 : 1;
                if (run == kUnderline && here != background) {
                    ++underlines[here];
                }
            }
        }
        if (underlines.empty()) {
            return;
        }
        const QRgb link = std::max_element(underlines.begin(), underlines.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; })
                              ->first;
        const double lighter = std::max(Luminance(link), Luminance(background));
        const double darker = std::min(Luminance(link), Luminance(background));
        const double contrast = (lighter + 0.05) / (darker + 0.05);
        if (contrast < kReadableContrast) {
            problems.push_back(top + ": " + NameOf(label) + "'s links (" + QColor(link).name().toStdString() +
                               " on " + QColor(background).name().toStdString() + ") have a contrast of " +
                               std::to_string(contrast).substr(0, 4) + " to 1");
        }
    }

    // The contrast of two colours, 1 to 21.
    static double Contrast(QRgb one, QRgb other)
    {
        const double lighter = std::max(Luminance(one), Luminance(other));
        const double darker = std::min(Luminance(one), Luminance(other));
        return (lighter + 0.05) / (darker + 0.05);
    }

    // What a drawing adds to a picture of the same place without it: the
    // highest contrast of a changed pixel to the pixel it covers, 1 when
    // nothing changed. Only the pixels within area count.
    static double AddedContrast(const QImage& with, const QImage& without, const QRect& area)
    {
        double best = 1.0;
        const QRect inside = area.intersected(with.rect()).intersected(without.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QRgb drawn = with.pixel(x, y) | 0xFF000000u;
                const QRgb under = without.pixel(x, y) | 0xFF000000u;
                if (drawn != under) {
                    best = std::max(best, Contrast(drawn, under));
                }
            }
        }
        return best;
    }

    // A progress bar's percentage reads over the filled part and over the
    // empty part alike: the bar is drawn half full with its text and without.
    static void CheckProgressText(QProgressBar& bar, const std::string& top, std::vector<std::string>& problems)
    {
        if (!bar.isTextVisible() || bar.maximum() <= bar.minimum() || bar.width() < 16) {
            return;
        }
        const int value = bar.value();
        const bool blocked = bar.blockSignals(true);
        bar.setValue(bar.minimum() + (bar.maximum() - bar.minimum()) / 2);
        const QImage with = bar.grab().toImage();
        bar.setTextVisible(false);
        const QImage without = bar.grab().toImage();
        bar.setTextVisible(true);
        bar.setValue(value);
        bar.blockSignals(blocked);
        const int half = with.width() / 2;
        const std::pair<const char*, QRect> parts[] = {
            {"filled", QRect(0, 0, half, with.height())},
            {"empty", QRect(half, 0, with.width() - half, with.height())},
        };
        for (const auto& [part, area] : parts) {
            const double contrast = AddedContrast(with, without, area);
            if (contrast < kReadableContrast) {
                problems.push_back(top + ": " + NameOf(bar) + "'s percentage over its " + part +
                                   " part has a contrast of " + std::to_string(contrast).substr(0, 4) + " to 1");
            }
        }
    }

    // A check box's tick stands out of the box it is drawn in: the box is
    // drawn ticked and not.
    static void CheckTick(QCheckBox& box, const std::string& top, std::vector<std::string>& problems)
    {
        // A box whose style sheet draws its indicator from pictures shows
        // them, no tick of the style's.
        for (const QWidget* around = &box; around != nullptr; around = around->parentWidget()) {
            if (around->styleSheet().contains(QStringLiteral("::indicator"))) {
                return;
            }
        }
        if (qApp->styleSheet().contains(QStringLiteral("::indicator"))) {
            return;
        }
        QStyleOptionButton option;
        option.initFrom(&box);
        const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
        if (indicator.width() < 4 || indicator.height() < 4) {
            return;
        }
        const Qt::CheckState state = box.checkState();
        const bool blocked = box.blockSignals(true);
        box.setCheckState(Qt::Checked);
        const QImage ticked = box.grab(indicator).toImage();
        box.setCheckState(Qt::Unchecked);
        const QImage empty = box.grab(indicator).toImage();
        box.setCheckState(state);
        box.blockSignals(blocked);
        const double contrast = AddedContrast(ticked, empty, ticked.rect());
        if (contrast < kGraphicContrast) {
            problems.push_back(top + ": " + NameOf(box) + "'s tick has a contrast of " +
                               std::to_string(contrast).substr(0, 4) + " to 1 to its box");
        }
    }

    // The rows of a picture's area that hold a pixel unlike its commonest
    // colour: the first and the last, or -1 when none does.
    static std::pair<int, int> InkedRows(const QImage& image, const QRect& area)
    {
        std::unordered_map<QRgb, int> counts;
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                ++counts[image.pixel(x, y) | 0xFF000000u];
            }
        }
        if (counts.empty()) {
            return {-1, -1};
        }
        const QRgb background =
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
                ->first;
        int first = -1;
        int last = -1;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QRgb here = image.pixel(x, y) | 0xFF000000u;
                if (Contrast(here, background) > 1.5) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
            }
        }
        return {first, last};
    }

    // Texts one below the other, with nothing between them, read as one
    // block: an empty band between their drawn words taller than a few of
    // their lines breaks it.
    static void CheckGapsBetweenTexts(const QWidget& window, const QImage& shot, const std::string& top,
                                      std::vector<std::string>& problems)
    {
        std::vector<const QLabel*> labels;
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            if (label->isVisible() && label->window() == &window && !label->text().isEmpty() &&
                label->pixmap(Qt::ReturnByValue).isNull()) {
                labels.push_back(label);
            }
        }
        const auto place = [&window](const QWidget& widget) {
            return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
        };
        for (const QLabel* upper : labels) {
            const QRect above = place(*upper);
            // The next text below it in the same column, if nothing else lies between.
            const QLabel* lower = nullptr;
            for (const QLabel* other : labels) {
                const QRect below = place(*other);
                if (other == upper || other->parentWidget() != upper->parentWidget() || below.top() < above.bottom() ||
                    below.right() < above.left() || below.left() > above.right()) {
                    continue;
                }
                if (lower == nullptr || below.top() < place(*lower).top()) {
                    lower = other;
                }
            }
            if (lower == nullptr) {
                continue;
            }
            const QRect below = place(*lower);
            bool between = false;
            for (const QObject* object : upper->parentWidget()->children()) {
                const auto* sibling = qobject_cast<const QWidget*>(object);
                if (sibling == nullptr || sibling == upper || sibling == lower || !sibling->isVisible() ||
                    sibling->isWindow()) {
                    continue;
                }
                const QRect there = place(*sibling);
                between = between || (there.bottom() > above.bottom() && there.top() < below.top() &&
                                       there.right() >= above.left() && there.left() <= above.right());
            }
            const int upperLast = InkedRows(shot, above).second;
            const int lowerFirst = InkedRows(shot, below).first;
            if (between || upperLast < 0 || lowerFirst < 0) {
                continue;
            }
            const int line = upper->fontMetrics().height();
            const int gap = lowerFirst - upperLast - 1;
            if (gap > kLinesApart * line) {
                problems.push_back(top + ": " + std::to_string(gap) + " empty pixels between " + NameOf(*upper) +
                                   " and " + NameOf(*lower) + ", " + std::to_string(gap / line) +
                                   " of their lines");
            }
        }
    }

    static int CountColours(const QImage& image, const QRect& area)
    {
        std::set<QRgb> colours;
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                colours.insert(image.pixel(x, y) | 0xFF000000u);
            }
        }
        return static_cast<int>(colours.size());
    }

    static std::string NameOf(const QWidget& widget)
    {
        std::string name = widget.objectName().toStdString();
        if (name.empty()) {
            name = widget.metaObject()->className();
        }
        QString text = TextOf(widget);
        if (text.size() > 40) {
            text = text.left(37) + QStringLiteral("...");
        }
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
        return {};
    }

    // A combo whose longest entry is wider than the field that shows it.
    static void CheckCombo(const QComboBox& combo, const std::string& top, std::vector<std::string>& problems)
    {
        QStyleOptionComboBox option;
        option.initFrom(&combo);
        option.editable = combo.isEditable();
        option.frame = combo.hasFrame();
        option.iconSize = combo.iconSize();
        const QRect field =
            combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
        int widest = -1;
        QString longest;
        for (int row = 0; row < combo.count(); ++row) {
            const QString text = combo.itemText(row);
            int width = combo.fontMetrics().horizontalAdvance(text);
            if (!combo.itemIcon(row).isNull()) {
                width += combo.iconSize().width() + 4;
            }
            if (width > widest) {
                widest = width;
                longest = text;
            }
        }
        if (widest > field.width()) {
            problems.push_back(top + ": " + NameOf(combo) + "'s entry \"" + longest.toStdString() + "\" needs " +
                               std::to_string(widest) + " px and its field has " + std::to_string(field.width()));
        }
    }

    // The toolkit's own measure of a header section: title, icon, margins
    // and the sort arrow's room when the header shows one.
    struct HeaderNeeds : QHeaderView {
        static QSize Of(const QHeaderView& header, int section)
        {
            return (header.*(&HeaderNeeds::sectionSizeFromContents))(section);
        }
    };

    static void CheckHeader(const QHeaderView& header, const std::string& top, std::vector<std::string>& problems)
    {
        if (header.model() == nullptr) {
            return;
        }
        const bool across = header.orientation() == Qt::Horizontal;
        for (int section = 0; section < header.count(); ++section) {
            const int shown = header.sectionSize(section);
            const QString text = header.model()->headerData(section, header.orientation(), Qt::DisplayRole).toString();
            if (header.isSectionHidden(section) || shown <= 0 || text.isEmpty()) {
                continue;
            }
            const QSize needs = HeaderNeeds::Of(header, section);
            if ((across ? needs.width() : needs.height()) > shown) {
                problems.push_back(top + ": " + NameOf(header) + "'s section \"" + text.toStdString() + "\" needs " +
                                   std::to_string(across ? needs.width() : needs.height()) + " px and has " +
                                   std::to_string(shown));
            }
        }
    }

    // clip: the part of the window, in its own coordinates, that the
    // parent's ancestors show or let a scroll bar bring into view.
    static void Walk(const QWidget& top, const QWidget& parent, const QRect& clip, const QWidget* within,
                     const std::string& name, std::vector<std::string>& all)
    {
        // Problems outside the part asked about are not kept.
        std::vector<std::string> ignored;
        std::vector<std::string>& problems =
            within == nullptr || within == &parent || within->isAncestorOf(&parent) ? all : ignored;
        // The contents of a scrolled area or of a view may lie beyond what
        // it shows, where a scroll bar reaches.
        const auto* area = qobject_cast<const QAbstractScrollArea*>(parent.parentWidget());
        const bool viewport = area != nullptr && area->viewport() == &parent;
        const bool scrolls = area != nullptr || qobject_cast<const QAbstractScrollArea*>(&parent) != nullptr;
        const QRect place(parent.mapTo(&top, QPoint(0, 0)), parent.size());
        const auto reaches = [](const QScrollBar* bar) {
            return bar != nullptr && bar->isVisible() && bar->maximum() > bar->minimum();
        };
        const bool across = viewport && reaches(area->horizontalScrollBar());
        const bool down = viewport && reaches(area->verticalScrollBar());
        // Scrolling brings any part of the contents into the viewport.
        const QRect open = Unbounded();
        const QRect inner(QPoint(across ? open.left() : std::max(clip.left(), place.left()),
                                 down ? open.top() : std::max(clip.top(), place.top())),
                          QPoint(across ? open.right() : std::min(clip.right(), place.right()),
                                 down ? open.bottom() : std::min(clip.bottom(), place.bottom())));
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
            const QRect geometry = child->geometry();
            const QRect onWindow(child->mapTo(&top, QPoint(0, 0)), child->size());
            const QSize visible = onWindow.intersected(inner).size();
            const QSize needs = Needs(*child);
            if (needs.isValid() && (needs.width() > visible.width() || needs.height() > visible.height())) {
                problems.push_back(name + ": " + NameOf(*child) + " needs " + SizeText(needs) + " and shows " +
                                   SizeText(visible));
            }
            if (viewport && !inner.contains(onWindow) && inner.intersects(onWindow)) {
                problems.push_back(name + ": " + NameOf(*child) + " (" + SizeText(child->size()) + ") is cut to " +
                                   SizeText(visible) + " by " + NameOf(*area) + " with no scroll bar to reach the rest");
            }
            if (!scrolls && !parent.rect().contains(geometry)) {
                problems.push_back(name + ": " + NameOf(*child) + " lies outside " + NameOf(parent) + " (" +
                                   std::to_string(geometry.x()) + ", " + std::to_string(geometry.y()) + ", " +
                                   SizeText(geometry.size()) + " in " + SizeText(parent.size()) + ")");
            }
            if (const auto* combo = qobject_cast<const QComboBox*>(child)) {
                CheckCombo(*combo, name, problems);
            }
            if (const auto* header = qobject_cast<const QHeaderView*>(child)) {
                CheckHeader(*header, name, problems);
            }
            Walk(top, *child, inner, within, name, all);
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
                    problems.push_back(name + ": " + NameOf(*shown[i]) + " and " + NameOf(*shown[j]) + " overlap");
                }
            }
        }
    }
};

} // namespace ZelTest

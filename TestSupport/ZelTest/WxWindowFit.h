#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include <wx/anybutton.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/control.h>
#include <wx/grid.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/nonownedwnd.h>
#include <wx/scrolwin.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace ZelTest {

// What a person cannot read or reach in a shown window of the toolkit: a
// control whose text needs more room than it has (its best size), a control
// that lies outside its parent, or one that lies under a sibling. Each
// problem names the window and the control. A window that paints text
// itself, which the toolkit cannot measure, is checked through the places
// it paints its texts at. What is measured is the room the control has on
// the screen: the least the toolkit needs to show a control's whole text
// (which a fixed size the program gives cannot lower), a combo's longest
// entry, a grid's or a list's cells against their columns.
class WxWindowFit {
public:
    // A text a window paints, at its place in the window's client area, and
    // the part of the window it belongs in (a frame it is painted in); none
    // for a text that may lie anywhere in the window.
    struct DrawnText {
        std::string text;
        wxRect place;
        wxRect cell = wxRect();
    };
    // The texts the window paints; none for a window that paints none.
    using DrawnTexts = std::function<std::vector<DrawnText>(const wxWindow&)>;

    // Checks every shown control below the window, as it is laid out now.
    static std::vector<std::string> Problems(wxWindow& top, const DrawnTexts& drawn = {})
    {
        std::vector<std::string> problems;
        Walk(top, Title(top), drawn, problems);
        return problems;
    }

    // What the window's picture on the screen (its client area as read back
    // from the display) shows wrong: the whole window, or a shown control
    // that carries a text, in one colour, as a window that was never drawn
    // or drawn black stays.
    static std::vector<std::string> DrawingProblems(wxWindow& top, const wxImage& picture)
    {
        std::vector<std::string> problems;
        if (!picture.IsOk()) {
            problems.push_back(Title(top) + ": its picture cannot be read from the screen");
            return problems;
        }
        const wxRect all(wxPoint(0, 0), picture.GetSize());
        if (OneColour(picture, all)) {
            problems.push_back(Title(top) + ": the whole window is one colour " + ColourText(picture, all));
            return problems;
        }
        WalkDrawn(top, top, picture, problems);
        return problems;
    }

    // The shown windows below the window that the toolkit lays out narrower
    // than the least width it asks for, where its widgets complain and cut
    // their parts: each with the window it lies in, the room it has and the
    // least it asks. (A field given less than its height only clips.)
    static std::vector<std::string> Squeezed(wxWindow& top)
    {
        std::vector<std::string> squeezed;
        std::function<void(wxWindow&)> walk = [&](wxWindow& parent) {
            for (wxWindow* child : parent.GetChildren()) {
                if (child == nullptr || child->IsTopLevel() || !child->IsShownOnScreen()) {
                    continue;
                }
                GtkWidget* widget = child->GetHandle();
                if (widget != nullptr && gtk_widget_get_mapped(widget)) {
                    int leastWidth = 0;
                    int leastHeight = 0;
                    gtk_widget_get_preferred_width(widget, &leastWidth, nullptr);
                    gtk_widget_get_preferred_height(widget, &leastHeight, nullptr);
                    const int width = gtk_widget_get_allocated_width(widget);
                    const int height = gtk_widget_get_allocated_height(widget);
                    if (width < leastWidth) {
                        std::string in;
                        for (const wxWindow* around = child->GetParent(); around != nullptr && in.empty();
                             around = around->GetParent()) {
                            const wxString made = around->GetClassInfo()->GetClassName();
                            if (made != "wxPanel" && made != "wxWindow") {
                                in = " in " + made.utf8_string();
                            }
                        }
                        squeezed.push_back(NameOf(*child) + " (" + G_OBJECT_TYPE_NAME(widget) + ")" + in + " has " +
                                           SizeText(wxSize(width, height)) + " where the toolkit asks at least " +
                                           SizeText(wxSize(leastWidth, leastHeight)));
                    }
                }
                walk(*child);
            }
        };
        walk(top);
        return squeezed;
    }

    static std::string Title(const wxWindow& window)
    {
        if (const auto* frame = dynamic_cast<const wxTopLevelWindow*>(&window); frame != nullptr) {
            if (!frame->GetTitle().empty()) {
                return frame->GetTitle().utf8_string();
            }
        }
        return window.GetName().utf8_string();
    }

private:
    // A pixel this far from the ground's colour (its channels' differences
    // summed) belongs to a drawn word.
    static constexpr int kInk = 96;

    static bool OneColour(const wxImage& picture, const wxRect& place)
    {
        const unsigned char* data = picture.GetData();
        const int width = picture.GetWidth();
        const unsigned char* first = data + 3 * (static_cast<size_t>(place.y) * width + place.x);
        for (int y = place.y; y < place.GetBottom() + 1; ++y) {
            for (int x = place.x; x < place.GetRight() + 1; ++x) {
                const unsigned char* pixel = data + 3 * (static_cast<size_t>(y) * width + x);
                if (pixel[0] != first[0] || pixel[1] != first[1] || pixel[2] != first[2]) {
                    return false;
                }
            }
        }
        return true;
    }

    static std::string ColourText(const wxImage& picture, const wxRect& place)
    {
        return "(" + std::to_string(picture.GetRed(place.x, place.y)) + ", " +
               std::to_string(picture.GetGreen(place.x, place.y)) + ", " +
               std::to_string(picture.GetBlue(place.x, place.y)) + ")";
    }

    static void WalkDrawn(wxWindow& top, wxWindow& parent, const wxImage& picture, std::vector<std::string>& problems)
    {
        const wxRect all(wxPoint(0, 0), picture.GetSize());
        for (wxWindow* child : parent.GetChildren()) {
            if (child == nullptr || !Checked(*child) || !child->IsShownOnScreen()) {
                continue;
            }
            const wxRect place(top.ScreenToClient(child->GetScreenPosition()), child->GetSize());
            // Only what every window around it shows: a scrolled area hides the rest.
            bool seen = true;
            for (const wxWindow* around = child->GetParent(); around != nullptr && around != &top;
                 around = around->GetParent()) {
                seen = seen && wxRect(top.ScreenToClient(around->GetScreenPosition()), around->GetClientSize()).Contains(place);
            }
            const bool labelled = dynamic_cast<const wxControl*>(child) != nullptr &&
                                  !child->GetLabel().Strip(wxString::both).empty() &&
                                  dynamic_cast<const wxStaticBox*>(child) == nullptr;
            if (labelled && seen && all.Contains(place) && OneColour(picture, place)) {
                problems.push_back(Title(top) + ": " + NameOf(*child) + " shows no text: it is one colour " +
                                   ColourText(picture, place) + " at " + PlaceText(place));
            }
            if (seen && all.Contains(place) && dynamic_cast<const wxHyperlinkCtrl*>(child) != nullptr) {
                CheckLinkApart(top, *child, place, picture, problems);
            }
            WalkDrawn(top, *child, picture, problems);
        }
    }

    // The columns of the place that hold a pixel unlike its first: the
    // first and the last, or -1 when none does.
    static std::pair<int, int> InkedColumns(const wxImage& picture, const wxRect& place)
    {
        const unsigned char* data = picture.GetData();
        const int width = picture.GetWidth();
        const unsigned char* ground = data + 3 * (static_cast<size_t>(place.y) * width + place.x);
        int first = -1;
        int last = -1;
        for (int x = place.x; x < place.GetRight() + 1; ++x) {
            for (int y = place.y; y < place.GetBottom() + 1; ++y) {
                const unsigned char* pixel = data + 3 * (static_cast<size_t>(y) * width + x);
                if (std::abs(pixel[0] - ground[0]) + std::abs(pixel[1] - ground[1]) + std::abs(pixel[2] - ground[2]) >
                    kInk) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
            }
        }
        return {first, last};
    }

    // A link set beside a text reads as a word of its own: between the
    // text's last drawn column and the link's first lies at least a blank.
    static void CheckLinkApart(wxWindow& top, wxWindow& link, const wxRect& place, const wxImage& picture,
                               std::vector<std::string>& problems)
    {
        const wxRect all(wxPoint(0, 0), picture.GetSize());
        for (wxWindow* sibling : link.GetParent()->GetChildren()) {
            if (sibling == &link || !sibling->IsShownOnScreen() || dynamic_cast<const wxStaticText*>(sibling) == nullptr) {
                continue;
            }
            const wxRect before(top.ScreenToClient(sibling->GetScreenPosition()), sibling->GetSize());
            const bool sameRow = before.y < place.GetBottom() && place.y < before.GetBottom();
            if (!sameRow || !all.Contains(before) || before.GetRight() > place.x + 1 ||
                before.GetRight() < place.x - 2 * link.GetTextExtent(" ").x) {
                continue;
            }
            const int textEnd = InkedColumns(picture, before).second;
            const int linkStart = InkedColumns(picture, place).first;
            const int blank = link.GetTextExtent(" ").x;
            if (textEnd >= 0 && linkStart >= 0 && linkStart - textEnd - 1 < blank) {
                problems.push_back(Title(top) + ": " + NameOf(link) + " runs into " + NameOf(*sibling) + ": " +
                                   std::to_string(linkStart - textEnd - 1) + " px between their words, a blank is " +
                                   std::to_string(blank));
            }
        }
    }

    static std::string NameOf(const wxWindow& window)
    {
        std::string name = window.GetName().utf8_string();
        const std::string label = window.GetLabel().utf8_string();
        if (!label.empty() && label != name) {
            name += " \"" + label + "\"";
        }
        return name;
    }

    static std::string SizeText(const wxSize& size)
    {
        return std::to_string(size.x) + " x " + std::to_string(size.y);
    }

    static std::string PlaceText(const wxRect& place)
    {
        return std::to_string(place.x) + ", " + std::to_string(place.y) + ", " + SizeText(place.GetSize());
    }

    static bool Checked(const wxWindow& window)
    {
        return window.IsShown() && !window.IsTopLevel() && window.GetSize().x > 0 && window.GetSize().y > 0;
    }

    // A control that shows text the toolkit lays out, or a window of ours
    // that draws its label itself: its best size is what the text needs.
    static bool CarriesText(const wxWindow& window)
    {
        // A box's title, and lists, which scroll their rows into view.
        if (dynamic_cast<const wxStaticBox*>(&window) != nullptr ||
            dynamic_cast<const wxListCtrl*>(&window) != nullptr) {
            return false;
        }
        if (dynamic_cast<const wxControl*>(&window) != nullptr) {
            return true;
        }
        return window.GetChildren().empty() && !window.GetLabel().empty();
    }

    // What the control's text needs: a typing field its text as it is now
    // (its best size is a default width, not the text's), any other control
    // its best size.
    static wxSize Needs(const wxWindow& window)
    {
        if (const auto* field = dynamic_cast<const wxTextCtrl*>(&window);
            field != nullptr && !field->IsMultiLine()) {
            // The text between the field's frame and padding.
            constexpr int kPadding = 18;
            return wxSize(field->GetTextExtent(field->GetValue()).x + kPadding, 0);
        }
        // A combo shows whichever entry is picked: its longest must fit. The
        // toolkit's least width holds the longest entry and the arrow.
        if (dynamic_cast<const wxComboBox*>(&window) != nullptr) {
            return Larger(window.GetBestSize(), wxSize(ToolkitLeast(window).x, 0));
        }
        // A choice shows its chosen item, not its longest.
        if (const auto* choice = dynamic_cast<const wxChoice*>(&window); choice != nullptr) {
            int longest = 0;
            for (unsigned int i = 0; i < choice->GetCount(); ++i) {
                longest = std::max(longest, window.GetTextExtent(choice->GetString(i)).x);
            }
            const wxSize best = window.GetBestSize();
            return wxSize(best.x - longest + window.GetTextExtent(choice->GetStringSelection()).x, best.y);
        }
        // A label: its text, not the toolkit's request for the size it was given.
        if (const auto* label = dynamic_cast<const wxStaticText*>(&window); label != nullptr) {
            // Blanks around the text may be cut.
            return label->GetTextExtent(label->GetLabel().BeforeFirst('\n').Strip(wxString::both));
        }
        // A spin field given more than its digits and arrows need asks for
        // that size and its frame's margin.
        if (dynamic_cast<const wxSpinCtrl*>(&window) != nullptr ||
            dynamic_cast<const wxSpinCtrlDouble*>(&window) != nullptr) {
            constexpr int kMargin = 4;
            const wxSize best = window.GetBestSize();
            const wxSize has = window.GetSize();
            return wxSize(best.x <= has.x + kMargin ? 0 : best.x, best.y <= has.y + kMargin ? 0 : best.y);
        }
        // A button or a box: the program's fixed size caps its best size, not
        // what the toolkit needs to draw its label whole.
        if (dynamic_cast<const wxAnyButton*>(&window) != nullptr || dynamic_cast<const wxCheckBox*>(&window) != nullptr ||
            dynamic_cast<const wxRadioButton*>(&window) != nullptr) {
            return Larger(window.GetBestSize(), ToolkitLeast(window));
        }
        return window.GetBestSize();
    }

    static wxSize Larger(const wxSize& a, const wxSize& b) { return wxSize(std::max(a.x, b.x), std::max(a.y, b.y)); }

    // The least size the toolkit asks of the control to show its content.
    static wxSize ToolkitLeast(const wxWindow& window)
    {
        GtkWidget* widget = window.GetHandle();
        if (widget == nullptr) {
            return wxSize(0, 0);
        }
        GtkRequisition least{};
        gtk_widget_get_preferred_size(widget, &least, nullptr);
        return wxSize(least.width, least.height);
    }

    // Each text of a grid's shown cells and its column and row labels in the
    // room its column gives it.
    static void CheckGrid(const wxWindow& window, const std::string& top, std::vector<std::string>& problems)
    {
        const auto* grid = dynamic_cast<const wxGrid*>(&window);
        if (grid == nullptr) {
            return;
        }
        // A cell's and a label's own margins.
        constexpr int kMargin = 4;
        auto& cells = const_cast<wxGrid&>(*grid);
        for (int column = 0; column < grid->GetNumberCols(); ++column) {
            const int width = grid->GetColSize(column);
            if (width <= 0) {
                continue;
            }
            const wxString title = cells.GetColLabelValue(column);
            wxCoord x = 0;
            wxCoord y = 0;
            const wxFont labelFont = grid->GetLabelFont();
            window.GetTextExtent(title, &x, &y, nullptr, nullptr, &labelFont);
            if (grid->GetColLabelSize() > 0 && x + kMargin > width) {
                problems.push_back(top + ": " + NameOf(window) + " cuts its column title \"" + title.utf8_string() +
                                   "\": it needs " + std::to_string(x + kMargin) + " pixels and has " +
                                   std::to_string(width));
            }
            for (int row = 0; row < grid->GetNumberRows(); ++row) {
                const wxString text = cells.GetCellValue(row, column);
                if (text.empty()) {
                    continue;
                }
                const wxFont cellFont = cells.GetCellFont(row, column);
                window.GetTextExtent(text, &x, &y, nullptr, nullptr, &cellFont);
                if (x + kMargin > width) {
                    problems.push_back(top + ": " + NameOf(window) + " cuts \"" + text.utf8_string() + "\" in row " +
                                       std::to_string(row + 1) + ": it needs " + std::to_string(x + kMargin) +
                                       " pixels and its column has " + std::to_string(width));
                    break;
                }
            }
        }
    }

    // Each item of a report list in its column.
    static void CheckList(const wxWindow& window, const std::string& top, std::vector<std::string>& problems)
    {
        const auto* list = dynamic_cast<const wxListCtrl*>(&window);
        if (list == nullptr || !list->InReportView()) {
            return;
        }
        // The item's margins inside its column.
        constexpr int kMargin = 8;
        for (int column = 0; column < list->GetColumnCount(); ++column) {
            const int width = list->GetColumnWidth(column);
            for (long item = 0; item < list->GetItemCount(); ++item) {
                const wxString text = list->GetItemText(item, column);
                const int needs = window.GetTextExtent(text).x + kMargin;
                if (!text.empty() && needs > width) {
                    problems.push_back(top + ": " + NameOf(window) + " cuts \"" + text.utf8_string() + "\": it needs " +
                                       std::to_string(needs) + " pixels and its column has " + std::to_string(width));
                    break;
                }
            }
        }
    }

    // A read-only field cannot be scrolled by typing: its whole value, with
    // the entry's own frame and padding as the toolkit measures them, lies
    // within the field.
    static void CheckReadOnlyField(const wxWindow& window, const std::string& top, std::vector<std::string>& problems)
    {
        const auto* field = dynamic_cast<const wxTextCtrl*>(&window);
        if (field == nullptr || field->IsMultiLine() || field->IsEditable() || field->GetValue().empty()) {
            return;
        }
        const int needs = field->GetSizeFromTextSize(field->GetTextExtent(field->GetValue()).x).x;
        const int has = field->GetClientSize().x;
        if (needs > has) {
            problems.push_back(top + ": " + NameOf(window) + " shows only the start of \"" +
                               field->GetValue().utf8_string() + "\": it needs " + std::to_string(needs) +
                               " pixels and has " + std::to_string(has));
        }
    }

    // Each painted text lies inside the window and apart from the others.
    static void CheckDrawn(const wxWindow& window, const std::string& top, const DrawnTexts& drawn,
                           std::vector<std::string>& problems)
    {
        if (!drawn) {
            return;
        }
        const std::vector<DrawnText> texts = drawn(window);
        const wxRect room(wxPoint(0, 0), window.GetClientSize());
        for (size_t i = 0; i < texts.size(); ++i) {
            if (!room.Contains(texts[i].place)) {
                problems.push_back(top + ": " + NameOf(window) + " paints \"" + texts[i].text + "\" at " +
                                   PlaceText(texts[i].place) + ", outside its " + SizeText(room.GetSize()));
            } else if (!texts[i].cell.IsEmpty() && !texts[i].cell.Contains(texts[i].place)) {
                problems.push_back(top + ": " + NameOf(window) + " paints \"" + texts[i].text + "\" at " +
                                   PlaceText(texts[i].place) + ", outside its frame at " + PlaceText(texts[i].cell));
            }
            for (size_t j = i + 1; j < texts.size(); ++j) {
                if (texts[i].place.Intersects(texts[j].place)) {
                    problems.push_back(top + ": " + NameOf(window) + " paints \"" + texts[i].text + "\" and \"" +
                                       texts[j].text + "\" over each other (" + PlaceText(texts[i].place) + " and " +
                                       PlaceText(texts[j].place) + ")");
                }
            }
        }
    }

    static void Walk(wxWindow& parent, const std::string& top, const DrawnTexts& drawn,
                     std::vector<std::string>& problems)
    {
        const wxSize room = parent.GetClientSize();
        // The children of a scrolled area may lie beyond what it shows.
        // A book places its pages itself, over its tabs' margin.
        const bool scrolls = dynamic_cast<wxScrollHelperBase*>(&parent) != nullptr ||
                             dynamic_cast<wxBookCtrlBase*>(&parent) != nullptr;
        std::vector<wxWindow*> shown;
        for (wxWindow* child : parent.GetChildren()) {
            if (child != nullptr && Checked(*child)) {
                shown.push_back(child);
            }
        }
        for (wxWindow* child : shown) {
            const wxRect place(child->GetPosition(), child->GetSize());
            if (CarriesText(*child)) {
                const wxSize best = Needs(*child);
                if (best.x > place.width || best.y > place.height) {
                    problems.push_back(top + ": " + NameOf(*child) + " needs " + SizeText(best) + " and has " +
                                       SizeText(place.GetSize()));
                }
            }
            if (!scrolls && (place.x < 0 || place.y < 0 || place.GetRight() >= room.x || place.GetBottom() >= room.y)) {
                problems.push_back(top + ": " + NameOf(*child) + " lies outside " + NameOf(parent) + " (" +
                                   std::to_string(place.x) + ", " + std::to_string(place.y) + ", " +
                                   SizeText(place.GetSize()) + " in " + SizeText(room) + ")");
            }
            if (const auto* button = dynamic_cast<const wxAnyButton*>(child);
                button != nullptr && button->GetLabel().empty() && !button->GetBitmap().IsOk()) {
                problems.push_back(top + ": " + NameOf(*child) + " is blank: it has neither a label nor a picture");
            }
            CheckReadOnlyField(*child, top, problems);
            CheckGrid(*child, top, problems);
            CheckList(*child, top, problems);
            CheckDrawn(*child, top, drawn, problems);
            Walk(*child, top, drawn, problems);
        }
        for (size_t i = 0; i < shown.size(); ++i) {
            for (size_t j = i + 1; j < shown.size(); ++j) {
                // A box frames the controls beside it: they lie in it by design.
                if (dynamic_cast<wxStaticBox*>(shown[i]) != nullptr || dynamic_cast<wxStaticBox*>(shown[j]) != nullptr) {
                    continue;
                }
                const wxRect a(shown[i]->GetPosition(), shown[i]->GetSize());
                const wxRect b(shown[j]->GetPosition(), shown[j]->GetSize());
                if (a.Intersects(b)) {
                    problems.push_back(top + ": " + NameOf(*shown[i]) + " and " + NameOf(*shown[j]) + " overlap (" +
                                       PlaceText(a) + " and " + PlaceText(b) + " in " + NameOf(parent) + ")");
                }
            }
        }
    }
};

} // namespace ZelTest

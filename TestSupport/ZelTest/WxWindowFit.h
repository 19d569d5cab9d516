#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/choice.h>
#include <wx/control.h>
#include <wx/listctrl.h>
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
// it paints its texts at.
class WxWindowFit {
public:
    // A text a window paints, at its place in the window's client area.
    struct DrawnText {
        std::string text;
        wxRect place;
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
        return window.GetBestSize();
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
            CheckReadOnlyField(*child, top, problems);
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

#pragma once

#include <string>
#include <vector>

#include <wx/control.h>
#include <wx/nonownedwnd.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace ZelTest {

// What a person cannot read or reach in a shown window of the toolkit: a
// control whose text needs more room than it has (its best size), a control
// that lies outside its parent, or one that lies under a sibling. Each
// problem names the window and the control.
class WxWindowFit {
public:
    // Checks every shown control below the window, as it is laid out now.
    static std::vector<std::string> Problems(wxWindow& top)
    {
        std::vector<std::string> problems;
        Walk(top, Title(top), problems);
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

    static bool Checked(const wxWindow& window)
    {
        return window.IsShown() && !window.IsTopLevel() && window.GetSize().x > 0 && window.GetSize().y > 0;
    }

    // A control that shows text the toolkit lays out, or a window of ours
    // that draws its label itself: its best size is what the text needs.
    static bool CarriesText(const wxWindow& window)
    {
        if (dynamic_cast<const wxStaticBox*>(&window) != nullptr) {
            return false;
        }
        if (dynamic_cast<const wxControl*>(&window) != nullptr) {
            return true;
        }
        return window.GetChildren().empty() && !window.GetLabel().empty();
    }

    static void Walk(wxWindow& parent, const std::string& top, std::vector<std::string>& problems)
    {
        const wxSize room = parent.GetClientSize();
        // The children of a scrolled area may lie beyond what it shows.
        const bool scrolls = dynamic_cast<wxScrollHelperBase*>(&parent) != nullptr;
        std::vector<wxWindow*> shown;
        for (wxWindow* child : parent.GetChildren()) {
            if (child != nullptr && Checked(*child)) {
                shown.push_back(child);
            }
        }
        for (wxWindow* child : shown) {
            const wxRect place(child->GetPosition(), child->GetSize());
            if (CarriesText(*child)) {
                const wxSize best = child->GetBestSize();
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
            Walk(*child, top, problems);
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
                    problems.push_back(top + ": " + NameOf(*shown[i]) + " and " + NameOf(*shown[j]) + " overlap");
                }
            }
        }
    }
};

} // namespace ZelTest

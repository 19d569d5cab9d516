/*
 * Checks how displays become a layout and how layouts are compared, first from scripted display
 * lists and then from the X server's own output. A scripted test sets the provider's displays, has
 * the service build a layout from them, and may then set modes by display identifier before
 * generating the mode lists. The remaining tests cover the pieces beneath: identifiers as text,
 * refresh rates from timings, and names and identifiers from EDID data. The last one compares the
 * service's layout with what RandR reports directly.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "GPU/GPUService.h"
#include "GPU/Service/X11/XRandRDisplayProvider.h"
#include "ZelTest/GPU2Mesa.h"
#include "ZelTest/CapturedLog.h"

namespace {

using GPU::ProvidedDisplay;
using GPU::ProvidedDisplayMode;

ProvidedDisplay Display(uint32_t id, int64_t x, int64_t y, int32_t width, int32_t height, std::string name = "Panel")
{
    ProvidedDisplay display;
    display.identifier = id;
    display.x = x;
    display.y = y;
    display.width = width;
    display.height = height;
    display.name = std::move(name);
    display.refreshRate = 60;
    return display;
}

class ScriptedLayoutTest : public GPU2Test::ScriptedDisplaysTest {
protected:
    GPU::GPULayoutPtr Layout(std::vector<ProvidedDisplay> displays)
    {
        // Replaces the whole scripted list, so a later call does not add to the displays of an
        // earlier one.
        provider_->SetDisplays(std::move(displays));
        GPU::GPULayoutPtr layout;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one. Callers may therefore get an empty layout.
        EXPECT_EQ(scripted_->CreateGPULayout(layout), 0);
        return layout;
    }
};

TEST_F(ScriptedLayoutTest, EveryOutputGetsTheExtentOfAllDisplays)
{
    auto layout = Layout({Display(1, 0, 0, 1920, 1080), Display(2, 1920, -200, 2560, 1440)});
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->adapters.size(), 1u);
    const auto& outputs = layout->adapters[0]->outputs;
    ASSERT_EQ(outputs.size(), 2u);
    for (const auto& output : outputs) {
        // The second display runs from -200 to -200 + 1440 = 1240, above and below the first one's
        // 0 to 1080. Both outputs report this common extent, not their own edges.
        EXPECT_EQ(output->desktopExtentBottom, 1240);
        EXPECT_EQ(output->desktopExtentTop, -200);
    }
    EXPECT_EQ(outputs[1]->desktopRight, 1920 + 2560);
    EXPECT_EQ(outputs[1]->desktopBottom, 1240);
    // The capabilities come from the driver through a context on the display.
    EXPECT_GE(layout->GetMaxTextureSize().x, 4096);
    EXPECT_EQ(layout->GetRefCount(), 1);
}

TEST_F(ScriptedLayoutTest, NamesAreCutToTheirFieldsWithTheTerminatingZero)
{
    const std::string longName(80, 'N');
    auto layout = Layout({Display(1, 0, 0, 640, 480, longName)});
    const auto& output = *layout->adapters[0]->outputs[0];
    // Room for the terminating zero comes out of the field: 31 characters and a zero here, 63 and
    // a zero for the longer name below.
    EXPECT_EQ(std::wstring(output.deviceName.data()), std::wstring(31, L'N'));
    EXPECT_EQ(std::wstring(output.displayName.data()), std::wstring(63, L'N'));
}

TEST_F(ScriptedLayoutTest, AnUnreadableDisplayListGivesNoLayout)
{
    ZelTest::CapturedLog log;
    provider_->SetListFails(true);
    GPU::GPULayoutPtr layout;
    EXPECT_EQ(scripted_->CreateGPULayout(layout), -3);
    EXPECT_FALSE(layout);
    EXPECT_NE(log.Text().find("GPULayout: Error: getting active display list!"), std::string::npos);
}

TEST_F(ScriptedLayoutTest, ComparisonsReportTheFirstDifferenceAsTheLogSays)
{
    // The layouts come from one provider whose list changes between calls; those already made keep
    // the displays they were built with.
    auto one = Layout({Display(1, 0, 0, 640, 480)});
    auto two = Layout({Display(1, 0, 0, 640, 480), Display(2, 640, 0, 640, 480)});
    auto moved = Layout({Display(1, 10, 0, 640, 480)});
    auto other = Layout({Display(3, 0, 0, 640, 480)});
    auto same = Layout({Display(1, 0, 0, 640, 480)});
    // Has no adapters at all, which sets the adapter messages apart from the display messages.
    GPU::GPULayout empty(GPU::kApiOpenGL);
    struct Case {
        const GPU::GPULayout* older;
        const GPU::GPULayout* newer;
        bool sameStructure;
        bool exactlySame;
        const char* text;
    };
    // Only identity and number decide the structure. The moved display keeps its identifier, so
    // the structure is the same and nothing is logged, yet the layouts are not exactly the same.
    const Case cases[] = {
        {one.get(), two.get(), false, false, "GPULayout::Display Device Added!"},
        {two.get(), one.get(), false, false, "GPULayout::Display Device Removed!"},
        {one.get(), other.get(), false, false, "GPULayout::Display Device Change Detected!"},
        {&empty, one.get(), false, false, "GPULayout::GPU Adapter Added!"},
        {one.get(), &empty, false, false, "GPULayout::GPU Adapter Removed!"},
        {one.get(), moved.get(), true, false, nullptr},
        {one.get(), same.get(), true, true, nullptr},
    };
    for (const Case& c : cases) {
        ZelTest::CapturedLog log;
        EXPECT_EQ(c.older->HasTheSameNumberOfAdaptersAndOutputs(*c.newer), c.sameStructure);
        EXPECT_EQ(c.older->IsExactlyTheSame(*c.newer), c.exactlySame);
        const std::string text = log.Text();
        if (c.text != nullptr) {
            EXPECT_NE(text.find(c.text), std::string::npos) << c.text;
            // A difference among displays must not be reported as an adapter difference too.
            if (std::string(c.text).find("Display Device") != std::string::npos) {
                EXPECT_EQ(text.find("GPU Adapter"), std::string::npos) << text;
            }
        } else {
            EXPECT_EQ(text.find("GPULayout::"), std::string::npos) << text;
        }
    }
}

TEST_F(ScriptedLayoutTest, ModeListsKeepRatedDuplicatesAndDropUnratedOnesOfAListedSize)
{
    struct Case {
        std::vector<ProvidedDisplayMode> given;
        std::vector<GPU::GPUAdapterOutput_DisplayMode> listed;
    };
    // In the first case the first unrated 1920x1080 is listed because its size is new, the second
    // is dropped, and both at 60 stay, which leaves three. In the second case the size is already
    // listed with a rate, so the unrated one goes. In the third case the 16-bit mode is left out
    // and only the 32-bit one remains.
    const Case cases[] = {
        {{{1920, 1080, 0, 32}, {1920, 1080, 0, 32}, {1920, 1080, 60, 32}, {1920, 1080, 60, 32}},
         {{1920, 1080, 0}, {1920, 1080, 60}, {1920, 1080, 60}}},
        {{{1920, 1080, 60, 32}, {1920, 1080, 0, 32}}, {{1920, 1080, 60}}},
        {{{1280, 720, 60, 16}, {1280, 720, 50, 32}}, {{1280, 720, 50}}},
    };
    for (const Case& c : cases) {
        auto layout = Layout({Display(5, 0, 0, 1920, 1080)});
        provider_->SetModes(5, c.given);
        ASSERT_EQ(scripted_->GenerateAvailableDisplayModes(layout), 0);
        const auto& output = *layout->adapters[0]->outputs[0];
        EXPECT_EQ(output.displayModes, c.listed);
        EXPECT_EQ(output.displayModesGenerated, 1);
    }
}

TEST_F(ScriptedLayoutTest, AMissingModeListEndsTheWholeOperation)
{
    auto layout = Layout({Display(5, 0, 0, 640, 480), Display(6, 640, 0, 640, 480), Display(7, 1280, 0, 640, 480)});
    provider_->SetModes(5, {{640, 480, 60, 32}});
    provider_->SetModes(7, {{640, 480, 60, 32}});
    // Display 6 has no mode list, so the work stops there with -100. Display 5 keeps its finished
    // list, and display 7 is never reached although its modes are available.
    EXPECT_EQ(scripted_->GenerateAvailableDisplayModes(layout), -100);
    const auto& outputs = layout->adapters[0]->outputs;
    EXPECT_EQ(outputs[0]->displayModesGenerated, 1);
    EXPECT_EQ(outputs[1]->displayModesGenerated, 0);
    EXPECT_EQ(outputs[2]->displayModesGenerated, 0);
    EXPECT_EQ(scripted_->GenerateAvailableDisplayModes(nullptr), -3);
}

TEST(DisplayIdentifierTest, TheTextIsTheSignedDecimalInABufferOfTwenty)
{
    GPU::OGLX11DispSet_UniqueIdentifier_GPUAdapterOutput identifier;
    identifier.displayIdentifier = 7;
    std::unique_ptr<char[]> text;
    uint32_t length = 0;
    identifier.SaveToString(text, length);
    EXPECT_STREQ(text.get(), "7");
    // The length reported is that of the buffer, not of the one-character text.
    EXPECT_EQ(length, 20u);
    // As a signed 32-bit number this is 2147483649 - 4294967296 = -2147483647.
    identifier.displayIdentifier = 0x80000001u;
    identifier.SaveToString(text, length);
    EXPECT_STREQ(text.get(), "-2147483647");

    GPU::OGLX11DispSet_UniqueIdentifier_GPUAdapterOutput loaded;
    loaded.displayIdentifier = 3;
    // Text without a number returns 0 and leaves the identifier as it was.
    EXPECT_EQ(loaded.LoadFromString("abc", 3), 0);
    EXPECT_EQ(loaded.displayIdentifier, 3u);
    EXPECT_EQ(loaded.LoadFromString("-2147483647", 11), 1);
    EXPECT_TRUE(loaded.IsTheSame(identifier));
    // The comparison goes by the display identifier; isValid plays no part in it.
    loaded.isValid = true;
    EXPECT_TRUE(loaded.IsTheSame(identifier));
    EXPECT_TRUE(loaded.clone()->IsTheSame(identifier));
}

// Saved identifiers read as "%d" reads them, but a number wider than 32 bits
// is refused instead of overflowing; draft identifiers print unsigned.
TEST(LayoutTest, IdentifierTextsAreReadWithARangeCheck)
{
    struct Case {
        const char* text;
        int read;
        uint32_t identifier;
    };
    // Accepted numbers run from -2147483648 to 4294967295, and negative ones wrap to unsigned: -5
    // becomes 4294967291, or 0xFFFFFFFB. Leading blanks and trailing text are allowed. Refused
    // texts show 11, the value set before loading, because a failed read changes nothing.
    const Case cases[] = {
        {"42", 1, 42},
        {"  7 trailing", 1, 7},
        {"+9", 1, 9},
        {"-5", 1, 0xFFFFFFFBu},
        {"-2147483648", 1, 0x80000000u},
        {"3000000000", 1, 3000000000u},
        {"4294967295", 1, 0xFFFFFFFFu},
        {"4294967296", 0, 11},
        {"-2147483649", 0, 11},
        {"99999999999999999999999", 0, 11},
        {"+", 0, 11},
        {"+-3", 0, 11},
        {"", 0, 11},
        {"x1", 0, 11},
    };
    for (const Case& c : cases) {
        GPU::OGLX11DispSet_UniqueIdentifier_GPUAdapterOutput loaded;
        loaded.displayIdentifier = 11;
        EXPECT_EQ(loaded.LoadFromString(c.text, static_cast<uint32_t>(std::strlen(c.text))), c.read) << c.text;
        EXPECT_EQ(loaded.displayIdentifier, c.identifier) << c.text;
    }
}

TEST(XRandRTest, RefreshRatesComeFromTheTimingsAndZeroTotalsGiveZero)
{
    // 2200 * 1125 = 2475000 pixels a frame, and 148500000 / 2475000 = 60. Zero totals must be
    // caught before this division.
    EXPECT_EQ(GPU::RefreshRateOf(148500000, 2200, 1125), 60u);
    EXPECT_EQ(GPU::RefreshRateOf(74250000, 1980, 750), 50u);
    EXPECT_EQ(GPU::RefreshRateOf(74250000, 0, 0), 0u);
}

TEST(XRandRTest, TheMonitorNameComesFromItsDescriptorAndTheIdentifierIsStable)
{
    std::vector<uint8_t> edid(128, 0);
    // Second descriptor: monitor name.
    const char name[] = "PROJ-9000\n   ";
    // The 18-byte descriptors of an EDID block start at byte 54, so the second is at 72. Its type
    // is in byte 3 and its text starts at byte 5.
    edid[72 + 3] = 0xFC;
    // Copies the 13 bytes a descriptor has for text: nine of the name, the newline that ends it
    // and three blanks of padding. The literal's terminating zero is left out.
    std::copy(name, name + 13, edid.begin() + 72 + 5);
    EXPECT_EQ(GPU::MonitorNameFromEdid(edid), "PROJ-9000");
    EXPECT_EQ(GPU::MonitorNameFromEdid(std::vector<uint8_t>(128, 0)), "");
    // With EDID data the connector does not matter, so a monitor keeps its identifier when plugged
    // in elsewhere. Without it the connector name is what tells displays apart.
    EXPECT_EQ(GPU::DisplayIdentifierOf(edid, "HDMI-1"), GPU::DisplayIdentifierOf(edid, "DP-2"));
    EXPECT_NE(GPU::DisplayIdentifierOf({}, "HDMI-1"), GPU::DisplayIdentifierOf({}, "DP-2"));
    EXPECT_EQ(GPU::DisplayIdentifierOf({}, "HDMI-1"), GPU::DisplayIdentifierOf({}, "HDMI-1"));
}

class XRandRLayoutTest : public GPU2Test::MesaTest {};

TEST_F(XRandRLayoutTest, TheVirtualServersOutputIsOneDisplayWithItsModesAndAStableIdentifier)
{
    GPU::GPULayoutPtr layout;
    ASSERT_EQ(service_.CreateGPULayout(layout), 0);
    ASSERT_EQ(layout->adapters.size(), 1u);
    const auto& outputs = layout->adapters[0]->outputs;
    ASSERT_EQ(outputs.size(), 1u);
    const auto& output = *outputs[0];
    EXPECT_EQ(output.width, 1280);
    EXPECT_EQ(output.height, 800);
    EXPECT_EQ(output.desktopLeft, 0);
    EXPECT_EQ(output.desktopBottom, 800);
    EXPECT_EQ(output.desktopExtentBottom, 800);
    EXPECT_EQ(output.main, 1);
    EXPECT_EQ(output.active, 1);
    EXPECT_EQ(output.bitsPerSample, 8u);
    EXPECT_NE(output.displayName[0], L'\0');

    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(x, DefaultRootWindow(x));
    ASSERT_GT(resources->noutput, 0);
    XRROutputInfo* info = XRRGetOutputInfo(x, resources, resources->outputs[0]);
    // Built with the length RandR gives, and copied before the output info that owns the
    // characters is freed.
    const std::string connector(info->name, static_cast<size_t>(info->nameLen));
    XRRFreeOutputInfo(info);
    XRRFreeScreenResources(resources);
    XCloseDisplay(x);
    const auto* x11 = dynamic_cast<const GPU::OGLX11GPUAdapterOutput*>(&output);
    ASSERT_NE(x11, nullptr);
    // The virtual output's identifier equals the one made from no EDID data and the connector name
    // alone.
    EXPECT_EQ(x11->displayIdentifier, GPU::DisplayIdentifierOf({}, connector));

    ASSERT_EQ(service_.GenerateAvailableDisplayModes(layout), 0);
    EXPECT_EQ(output.displayModesGenerated, 1);
    ASSERT_FALSE(output.displayModes.empty());
    // The rate is borrowed from the first listed mode, so the check needs no fixed rate for the
    // server; it does require 1280x800 to be listed at that same rate.
    EXPECT_NE(std::find(output.displayModes.begin(), output.displayModes.end(),
                        GPU::GPUAdapterOutput_DisplayMode{1280, 800, output.displayModes[0].refreshRate}),
              output.displayModes.end());

    // A second layout of the same server is the same.
    GPU::GPULayoutPtr again;
    ASSERT_EQ(service_.CreateGPULayout(again), 0);
    EXPECT_TRUE(layout->IsExactlyTheSame(*again));
}

} // namespace

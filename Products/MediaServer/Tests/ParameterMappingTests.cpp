/*
 * Checks how a mapping's value text becomes a source of numbers: a constant, a parameter of the
 * layer or a controller channel. A test builds a ParameterMapping from a name and a text, calls
 * Resolve with the fixture's layer, and then compares the source kind and the value read. Where a
 * channel is needed, the fake input has to be open before Resolve runs, and it is declared ahead
 * of the mapping so that it outlives the reads. The last two tests need no Resolve, since they
 * look at the text or at the XML alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <tinyxml.h>

#include "EffectTestSupport.h"
#include "Model/Layer.h"
#include "Model/ParameterMapping.h"
#include "Services/Controllers/Channel.h"
#include "Services/Controllers/ControllerSource.h"

namespace {

// A DMX input whose channels are made on request ("<universe>:<channel>").
class FakeDmxInput : public ControllerSource {
public:
    FakeDmxInput()
        : ControllerSource(L"dmx", L"Art-Net")
    {
        // The object is open for exactly its own lifetime. The destructor's body closes it before
        // channel_ is destroyed.
        SetOpen(true);
    }
    ~FakeDmxInput() override { SetOpen(false); }
    Channel* GetChannel(std::wstring_view rest) override
    {
        // The name arrives without its front part: "dmx:0:1:5" asks for "1:5" and gets the
        // channel, while "dmx:0:9:9" gets null, which leaves the mapping unresolved.
        if (rest != L"1:5") {
            return nullptr;
        }
        return &channel_;
    }
    void Poll(double /*time*/) override {}

    Channel channel_{L"1:5"};
};

class ParameterMappingTest : public ShowModelTest {
protected:
    Layer layer_{true};
};

TEST_F(ParameterMappingTest, ValueTextChoosesTheSource)
{
    FakeDmxInput dmx;
    dmx.channel_.SetValue(false, 0.4f);
    using Kind = ParameterMapping::SourceKind;
    struct ResolveCase {
        const wchar_t* value;
        bool resolves;
        Kind kind;
        float reads;
    };
    // Reads back as 0.248 in the fourth row. The expected numbers fit whole steps of the float
    // 0.002f, which lies slightly above 0.002, so 0.25 holds only 124 of them.
    layer_.GetVariable(Layer::kFxParam2).SetValue(0.25f);
    const ResolveCase cases[] = {
        {L"0.75", true, Kind::Constant, 0.75f},
        {L" 2.5 units", true, Kind::Constant, 2.5f},
        {L"-1", true, Kind::Constant, -1.0f},
        {L"LAYER:FXPARAM2", true, Kind::LayerParameter, 0.248f},
        {L"dmx:0:1:5", true, Kind::ControllerChannel, 0.4f},
        // Case matters: this is asked for as a channel name, which nobody has.
        {L"layer:FXPARAM2", false, Kind::Unresolved, 0.0f},
        {L"LAYER:FXPARAM9", false, Kind::Unresolved, 0.0f},
        {L"LAYER:", false, Kind::Unresolved, 0.0f},
        {L"dmx:0:9:9", false, Kind::Unresolved, 0.0f},
        {L"FXPARAM2", false, Kind::Unresolved, 0.0f},
    };
    for (const ResolveCase& entry : cases) {
        // A fresh mapping for each row, so no source is carried over from the row before. Rows
        // that fail to resolve must also read 0.
        ParameterMapping mapping(L"Amount", entry.value);
        EXPECT_EQ(mapping.Resolve(layer_), entry.resolves) << entry.value;
        EXPECT_EQ(mapping.GetSourceKind(), entry.kind) << entry.value;
        EXPECT_FLOAT_EQ(mapping.GetValue(), entry.reads) << entry.value;
    }
}

TEST_F(ParameterMappingTest, LayerParameterIsCutToWholeStepsOfTwoThousandths)
{
    struct CutCase {
        float value;
        float reads;
    };
    const CutCase cases[] = {
        {1.0f, 0.998f}, {0.5f, 0.498f}, {0.25f, 0.248f}, {0.004f, 0.004f},
        {0.0021f, 0.002f}, {0.0f, 0.0f}, {0.001f, 0.0f},
    };
    // Resolved once only: the rows change the layer's variable afterwards, so each read has to
    // fetch the current value from the layer.
    ParameterMapping mapping(L"Amount", L"LAYER:FXPARAM1");
    ASSERT_TRUE(mapping.Resolve(layer_));
    for (const CutCase& entry : cases) {
        layer_.GetVariable(Layer::kFxParam1).SetValue(entry.value);
        EXPECT_FLOAT_EQ(mapping.GetValue(), entry.reads) << entry.value;
    }
}

TEST_F(ParameterMappingTest, ChannelValueIsReadLive)
{
    FakeDmxInput dmx;
    ParameterMapping mapping(L"Speed", L"dmx:0:1:5");
    ASSERT_TRUE(mapping.Resolve(layer_));
    dmx.channel_.SetValue(false, 0.2f);
    EXPECT_FLOAT_EQ(mapping.GetValue(), 0.2f);
    dmx.channel_.SetValue(false, 1.0f);
    EXPECT_FLOAT_EQ(mapping.GetValue(), 1.0f);
}

TEST_F(ParameterMappingTest, CopyTakesNameAndValueOnlyAndStartsUnresolved)
{
    ParameterMapping mapping(L"Amount", L"0.75");
    ASSERT_TRUE(mapping.Resolve(layer_));
    // The original is resolved first, so that a copy which took over its source would read 0.75
    // here and not 0.
    const ParameterMapping copy(mapping);
    EXPECT_EQ(copy.GetName(), L"Amount");
    EXPECT_EQ(copy.GetValueText(), L"0.75");
    EXPECT_EQ(copy.GetSourceKind(), ParameterMapping::SourceKind::Unresolved);
    EXPECT_EQ(copy.GetValue(), 0.0f);
}

TEST_F(ParameterMappingTest, FxParameterTestIsExactText)
{
    // The index counts from 0 and the text from 1: FXPARAM4 is index 3. A trailing space or a
    // further digit makes it another text.
    struct FxCase {
        const wchar_t* value;
        int index;
        bool isFx;
    };
    const FxCase cases[] = {
        {L"LAYER:FXPARAM1", 0, true},  {L"LAYER:FXPARAM1", 1, false}, {L"LAYER:FXPARAM4", 3, true},
        {L"LAYER:FXPARAM1 ", 0, false}, {L"LAYER:FXPARAM10", 0, false}, {L"0.5", 0, false},
        {L"layer:FXPARAM1", 0, false},
    };
    for (const FxCase& entry : cases) {
        EXPECT_EQ(ParameterMapping(L"Amount", entry.value).IsLayerFxParameter(entry.index), entry.isFx)
            << entry.value << " " << entry.index;
    }
}

TEST_F(ParameterMappingTest, ParseNeedsNameAndValue)
{
    TiXmlDocument document;
    // Three elements in a row: a complete one, one without NAME and one without VALUE. The last
    // two must give null and a log line each.
    document.Parse("<P><PARAMETER NAME=\"Amount\" VALUE=\"LAYER:FXPARAM3\"/><PARAMETER VALUE=\"1\"/>"
                   "<PARAMETER NAME=\"Amount\"/></P>",
                   nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* good = document.RootElement()->FirstChildElement();
    const std::unique_ptr<ParameterMapping> mapping = ParameterMapping::Parse(*good);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->GetName(), L"Amount");
    EXPECT_EQ(mapping->GetValueText(), L"LAYER:FXPARAM3");
    EXPECT_EQ(mapping->GetSourceKind(), ParameterMapping::SourceKind::Unresolved);

    EXPECT_EQ(ParameterMapping::Parse(*good->NextSiblingElement()), nullptr);
    EXPECT_EQ(ParameterMapping::Parse(*good->NextSiblingElement()->NextSiblingElement()), nullptr);
    const std::string log = LogText();
    EXPECT_NE(log.find("Parameter NAME not defined"), std::string::npos);
    EXPECT_NE(log.find("VALUE not defined"), std::string::npos);
}

} // namespace

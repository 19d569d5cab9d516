/*
 * Checks how persistent objects are written to and read from XML, and how identifiers are made and
 * ordered. Small classes derived from the persistent base supply the content; the base adds the
 * element on saving and checks its name on restoring before it asks for the content. Number
 * handling is measured against tinyxml2 itself, by giving both the same values or texts and
 * comparing the outcome. Failing reads must return false, keep the old value and, where a text is
 * expected, log it.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "Model/IDService.h"
#include "Persistency/Persistent.h"
#include "ZelTest/CapturedLog.h"

namespace {

// A persistent object with one int, one optional unsigned, bool, double and float.
class Sample : public Persistent {
public:
    // The name is used both ways: Save gives it to the new element and Restore demands it.
    Sample() : Persistent("SAMPLE") {}
    void saveContent(PersistentWriter& writer) const override { writer.Attribute("i", i); }
    bool restoreContent(const tinyxml2::XMLElement* element) override
    {
        // Set before anything is read, so a refused name can be told apart from an attribute that
        // failed.
        restored = true;
        return restoreAttribute(element, "i", i);
    }
    // A start value that none of the documents contains, so an untouched field is recognisable.
    int i = 7;
    bool restored = false;
};

// The element returned belongs to the document, which has to outlive every use of it.
tinyxml2::XMLElement* Parse(tinyxml2::XMLDocument& document, const char* text)
{
    EXPECT_EQ(document.Parse(text), tinyxml2::XML_SUCCESS);
    return document.RootElement();
}

} // namespace

TEST(Persistent, RestoreRefusesAnotherNameWithoutReading)
{
    ZelTest::CapturedLog log;
    tinyxml2::XMLDocument document;
    Sample sample;
    // The names differ only in case, which is enough to refuse. The content is never asked for, so
    // the 3 in the text does not reach the object.
    EXPECT_FALSE(sample.Restore(Parse(document, "<Sample i=\"3\"/>")));
    EXPECT_FALSE(sample.restored);
    EXPECT_EQ(sample.i, 7);
    EXPECT_NE(log.Text().find("Node name 'SAMPLE' expected but 'Sample' found"), std::string::npos);
}

TEST(Persistent, SaveAppendsTheElementAndRestoreReadsItBack)
{
    tinyxml2::XMLDocument document;
    // The existing child makes the position visible: the saved element has to come after it, not
    // before.
    tinyxml2::XMLElement* root = Parse(document, "<ROOT><FIRST/></ROOT>");
    Sample sample;
    sample.i = -12;
    sample.Save(root);
    ASSERT_STREQ(root->LastChildElement()->Name(), "SAMPLE");
    Sample back;
    EXPECT_TRUE(back.Restore(root->LastChildElement()));
    EXPECT_EQ(back.i, -12);
}

// One reading of an int attribute. Optional excuses only an absent attribute: "abc" fails with the
// same text whether the attribute is optional or not.
struct AttributeCase {
    const char* text;
    bool optional;
    bool result;
    const char* message; // empty: nothing logged
};

class PersistentIntAttribute : public testing::TestWithParam<AttributeCase> {};

TEST_P(PersistentIntAttribute, GivesTheResultAndText)
{
    const AttributeCase& c = GetParam();
    ZelTest::CapturedLog log;
    tinyxml2::XMLDocument document;
    // No text in the table holds 41, so it shows whether the variable was written.
    int value = 41;
    const bool result = Persistent::restoreAttribute("NODE", Parse(document, c.text), "a", value, c.optional);
    EXPECT_EQ(result, c.result);
    const std::string text = log.Text();
    if (*c.message != '\0') {
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    } else {
        // The log need not be empty here; only the message about the node must be absent.
        EXPECT_EQ(text.find("Node name"), std::string::npos) << text;
    }
    // The value must survive both a failure and a permitted absence, such as an optional attribute
    // missing from the element.
    if (!result || std::string(c.text).find("a=") == std::string::npos) {
        EXPECT_EQ(value, 41);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PersistentIntAttribute,
    testing::Values(AttributeCase{"<N a=\"5\"/>", false, true, ""},
                    AttributeCase{"<N/>", false, false, "Node name 'NODE' expected attribute 'a' of type int"},
                    AttributeCase{"<N/>", true, true, ""},
                    AttributeCase{"<N a=\"abc\"/>", true, false,
                                  "Node name 'NODE' expected attribute 'a' of type int, but attribute has wrong type"},
                    AttributeCase{"<N a=\"abc\"/>", false, false,
                                  "Node name 'NODE' expected attribute 'a' of type int, but attribute has wrong type"}));

TEST(Persistent, EveryTypeNamesItselfInItsTexts)
{
    ZelTest::CapturedLog log;
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* element = Parse(document, "<N w=\"x\"/>");
    unsigned u = 0;
    bool b = false;
    double d = 0;
    float f = 0;
    EXPECT_FALSE(Persistent::restoreAttribute("N", element, "m", u));
    EXPECT_FALSE(Persistent::restoreAttribute("N", element, "m", b));
    EXPECT_FALSE(Persistent::restoreAttribute("N", element, "m", d));
    // This attribute exists but holds "x", so the longer text about the wrong type is expected,
    // unlike for the three absent ones above.
    EXPECT_FALSE(Persistent::restoreAttribute("N", element, "w", f));
    const std::string text = log.Text();
    for (const char* expected : {"Node name 'N' expected attribute 'm' of type unsigned",
                                 "Node name 'N' expected attribute 'm' of type bool",
                                 "Node name 'N' expected attribute 'm' of type double",
                                 "Node name 'N' expected attribute 'w' of type float, but attribute has wrong type"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
}

TEST(Persistent, NonFiniteNumbersAreRefusedAsWrongType)
{
    // The scanning functions of the C library accept these words as numbers, so a successful parse
    // is not enough and the result must also be tested for being finite.
    for (const char* number : {"nan", "inf", "-inf", "NaN"}) {
        ZelTest::CapturedLog log;
        tinyxml2::XMLDocument document;
        const std::string text = std::string("<N f=\"") + number + "\"/>";
        float f = 2.0f;
        double d = 2.0;
        EXPECT_FALSE(Persistent::restoreAttribute("N", Parse(document, text.c_str()), "f", f)) << number;
        // Reads the same parsed document again; parsing anew would invalidate nothing needed but
        // is not required either.
        EXPECT_FALSE(Persistent::restoreAttribute("N", document.RootElement(), "f", d)) << number;
        EXPECT_EQ(f, 2.0f);
        EXPECT_NE(log.Text().find("of type float, but attribute has wrong type"), std::string::npos);
    }
}

// An object holding numbers of every written type, one attribute each.
class Numbers : public Persistent {
public:
    Numbers() : Persistent("NUMBERS") {}
    void saveContent(PersistentWriter& writer) const override
    {
        writer.Attribute("i", i);
        writer.Attribute("u", u);
        writer.Attribute("f", f);
        writer.Attribute("d", d);
    }
    // Reads nothing, as this class only serves the writing side.
    bool restoreContent(const tinyxml2::XMLElement*) override { return true; }
    int i = 0;
    unsigned u = 0;
    float f = 0.0f;
    double d = 0.0;
};

// Numbers are written in the XML library's own forms, into a document and
// into its text alike: a saved mapping is the document the library would
// have made of the same values.
TEST(Persistent, NumbersAreWrittenInTheXmlLibrarysOwnForms)
{
    // One value per written type; the four go into one element together.
    struct Case {
        int i;
        unsigned u;
        float f;
        double d;
    };
    // The rows sit at the edges: the limits of int and unsigned, negative zero, whose sign must be
    // kept, the smallest denormals, and the largest float and double. The lowest int is written as
    // a subtraction because 2147483648 alone does not fit an int. Digits matter as well: tinyxml2
    // prints a double with 17 significant digits, so 0.1 becomes 0.10000000000000001, and a float
    // with 8, so 0.1f stays 0.1.
    const Case cases[] = {
        {0, 0u, 0.0f, 0.0},
        {-1, 1u, -0.0f, -0.0},
        {2147483647, 4294967295u, 1.0e-7f, 1.0 / 3.0},
        {-2147483647 - 1, 2147483648u, -3.14159274f, -2.5e10},
        {12, 7u, 3.4028235e38f, 1.0e-300},
        {-12, 100u, 1.0e-45f, 4.9e-324},
        {5, 5u, 0.1f, 0.1},
        {99, 99u, 16777216.0f, 123456789012345678.0},
        {1, 1u, 0.30000001f, 1.7976931348623157e308},
        {2, 2u, 1.0f / 3.0f, -0.000123456789},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.i << " " << c.u << " " << c.f << " " << c.d);
        Numbers numbers;
        numbers.i = c.i;
        numbers.u = c.u;
        numbers.f = c.f;
        numbers.d = c.d;
        // The library's own element of the same values.
        tinyxml2::XMLDocument library;
        tinyxml2::XMLElement* own = library.NewElement("NUMBERS");
        library.InsertEndChild(own);
        // Set in the order in which saveContent writes, since the printed texts are compared whole
        // and a different order would make them differ.
        own->SetAttribute("i", c.i);
        own->SetAttribute("u", c.u);
        own->SetAttribute("f", c.f);
        own->SetAttribute("d", c.d);
        tinyxml2::XMLPrinter expected;
        library.Print(&expected);

        tinyxml2::XMLDocument document;
        tinyxml2::XMLElement* root = Parse(document, "<ROOT/>");
        numbers.Save(root);
        for (const char* name : {"i", "u", "f", "d"}) {
            EXPECT_STREQ(root->FirstChildElement()->Attribute(name), own->Attribute(name)) << name;
        }
        tinyxml2::XMLPrinter written;
        // The second way of saving writes straight into a printer without building a document, and
        // must give the same text.
        numbers.Save(written);
        EXPECT_STREQ(written.CStr(), expected.CStr());
    }
}

// Numbers read as the XML library reads them, digit for digit: the plain
// decimal texts of a saved mapping and every other form it takes.
TEST(Persistent, NumbersReadAsTheXmlLibraryReadsThem)
{
    // The same text can be good for one type and bad for another. "3.5e39" exceeds a float and
    // becomes infinite, so it is refused there, yet it fits a double. "1.5abc" is read as far as
    // it goes, giving 1 for an int and 1.5 for a float.
    const char* const texts[] = {"0", "-0", "5", "-12", "0.1", "3.4028235e38", "1e-45", "1e-50", "3.5e39",
                                 "0.30000001192092896", "123456789012", "2147483647", "2147483648",
                                 "-2147483649", "4294967295", "4294967296", "-1", " 7", "7 ", "+7", "0x1F",
                                 "0x1p3", "1.5abc", "1e", ".5", "5.", "-.5e+2", "", "abc", "--1", "1,5"};
    for (const char* number : texts) {
        SCOPED_TRACE(number);
        ZelTest::CapturedLog log;
        tinyxml2::XMLDocument document;
        const std::string text = std::string("<N a=\"") + number + "\"/>";
        const tinyxml2::XMLElement* element = Parse(document, text.c_str());
        // The first argument does two jobs: its type selects the overload under test, and its
        // value is what both variables start from.
        auto check = [element](auto unread, auto query) {
            auto library = unread;
            // For the integer types the finite test is always true; it matters for float and
            // double, where the library succeeds with an infinity that restoreAttribute must
            // refuse.
            const bool expected = query(element, &library) == tinyxml2::XML_SUCCESS && std::isfinite(double(library));
            auto read = unread;
            EXPECT_EQ(Persistent::restoreAttribute("N", element, "a", read), expected);
            // On refusal the comparison is with the start value and not with the library's
            // variable, which may already hold an infinity.
            EXPECT_EQ(read, expected ? library : unread);
        };
        check(41, [](const tinyxml2::XMLElement* e, int* v) { return e->QueryIntAttribute("a", v); });
        check(41u, [](const tinyxml2::XMLElement* e, unsigned* v) { return e->QueryUnsignedAttribute("a", v); });
        check(4.5f, [](const tinyxml2::XMLElement* e, float* v) { return e->QueryFloatAttribute("a", v); });
        check(4.5, [](const tinyxml2::XMLElement* e, double* v) { return e->QueryDoubleAttribute("a", v); });
    }
}

TEST(Persistent, FromStringReadsTheClipboardDocument)
{
    ZelTest::CapturedLog log;
    Sample sample;
    // No name check on the child.
    EXPECT_TRUE(sample.FromString("<CLIPBOARDDATA><ANY i=\"9\"/></CLIPBOARDDATA>"));
    EXPECT_EQ(sample.i, 9);
    // The root must be the clipboard element, then it must have a child, and the text must be well
    // formed. Each of these three calls breaks one condition.
    EXPECT_FALSE(sample.FromString("<OTHER><SAMPLE i=\"1\"/></OTHER>"));
    EXPECT_FALSE(sample.FromString("<CLIPBOARDDATA></CLIPBOARDDATA>"));
    EXPECT_FALSE(sample.FromString("<CLIPBOARDDATA><broken"));
    const std::string text = log.Text();
    EXPECT_NE(text.find("could not find master node"), std::string::npos);
    EXPECT_NE(text.find("could not find any child elements"), std::string::npos);
    // Still 9 from the one good call, so the 1 inside the refused document was not taken over.
    EXPECT_EQ(sample.i, 9);
}

TEST(IDService, IdentifiersCarryTheTimeAboveRandomBits)
{
    // Dropped here and again at the end, so this test starts with a new service and leaves none
    // behind for others.
    IDService::DestroyInstance();
    const auto before = static_cast<uint32_t>(std::time(nullptr));
    const Qoxuid first = IDService::Instance().GenerateNewID();
    const Qoxuid second = IDService::Instance().GenerateNewID();
    const auto after = static_cast<uint32_t>(std::time(nullptr));
    // The upper half can be foretold only if the clock did not move on to another second in
    // between. It is the low 16 bits of the time: 0x65A1B2C3 would give 0xB2C3.
    if (before == after) {
        EXPECT_EQ(first.value >> 16, (before & 0xFFFFu));
        EXPECT_EQ(first.value >> 16, second.value >> 16);
    }
    IDService::DestroyInstance();
}

TEST(IDService, OrdersAsUnsignedAndMinusOneMeansNone)
{
    // As a signed number 0x80000000 would be negative and sort before 1.
    EXPECT_LT(Qoxuid(1), Qoxuid(0x80000000u));
    EXPECT_FALSE(Qoxuid().IsValid());
    // The default value is all bits set, 4294967295, which is how an absent id is recognised.
    EXPECT_EQ(Qoxuid().value, static_cast<uint32_t>(-1));
}

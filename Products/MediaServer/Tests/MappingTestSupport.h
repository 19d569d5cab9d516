#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <tinyxml2.h>

#include "ModelServicesFixture.h"
#include "ZelTest/TextSearch.h"

// A parsed piece of a control-mappings file, kept alive with its elements.
class XmlSnippet {
public:
    explicit XmlSnippet(std::string_view text)
        : document_(std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE))
    {
        if (document_->Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
            ADD_FAILURE() << "not XML: " << text;
        }
    }

    const tinyxml2::XMLElement& Root() const
    {
        const tinyxml2::XMLElement* root = document_->RootElement();
        if (root == nullptr) {
            throw std::runtime_error("snippet without element");
        }
        return *root;
    }
    const tinyxml2::XMLDocument& Document() const { return *document_; }

private:
    std::unique_ptr<tinyxml2::XMLDocument> document_;
};

// What a writer appends under a "Parent" element, printed compactly.
template <typename WriteInto>
std::string WrittenXml(WriteInto write)
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* parent = document.NewElement("Parent");
    document.InsertEndChild(parent);
    write(document, *parent);
    tinyxml2::XMLPrinter printer(nullptr, true);
    for (const tinyxml2::XMLNode* child = parent->FirstChild(); child != nullptr; child = child->NextSibling()) {
        child->Accept(&printer);
    }
    return printer.CStr();
}

using ZelTest::CountOccurrences;

// The show model's services, with the log read back per step.
class MappingTest : public ModelServicesTest {
protected:
    // What was logged since the previous call, without the log's own
    // start-up lines.
    std::string NewLogLines()
    {
        const std::string all = LogText();
        std::istringstream fresh(all.substr(seen_));
        seen_ = all.size();
        std::string lines;
        for (std::string line; std::getline(fresh, line);) {
            if (line.find("Async log thread started") == std::string::npos) {
                lines += line + "\n";
            }
        }
        return lines;
    }

private:
    std::size_t seen_ = 0;
};

#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <tinyxml.h>

#include "EffectFakes.h"
#include "Log/ZelLog.h"

// Parses snippets of shader-effect files and checks what their parsers log:
// the line's text, the source file that logs it and its level (an error line
// still shows when the log lets only errors through).
class FXParseTest : public EffectsTest {
protected:
    // The first element of the snippet; valid until the next call.
    const TiXmlElement& Element(const std::string& xml)
    {
        document_ = std::make_unique<TiXmlDocument>();
        document_->Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
        EXPECT_FALSE(document_->Error()) << xml;
        const TiXmlElement* element = document_->RootElement();
        EXPECT_NE(element, nullptr) << xml;
        static const TiXmlElement empty("empty");
        return element != nullptr ? *element : empty;
    }

    // The lines logged since the last call.
    std::string TakeLog()
    {
        const std::string all = LogText();
        std::string fresh = all.substr(taken_);
        taken_ = all.size();
        return fresh;
    }

    // Runs the parse twice, at every level and with errors only, and answers
    // whether it succeeded; the expected line (the whole message) must show
    // the first time, from the source file named, and the second time only
    // when it is an error line.
    bool ExpectLine(const std::function<bool()>& parse, const std::string& line, const std::string& source,
                    bool error)
    {
        TakeLog();
        const bool parsed = parse();
        const std::string all = TakeLog();
        EXPECT_TRUE(HasLine(all, source, line)) << "expected [" << source << ":...] " << line << "\nlogged:\n" << all;
        Zel::Singleton<Zel::Log>::instance_->SetLevel(4);
        parse();
        const std::string errors = TakeLog();
        EXPECT_EQ(HasLine(errors, source, line), error) << line << (error ? " is an error line" : " is an info line");
        Zel::Singleton<Zel::Log>::instance_->SetLevel(2);
        return parsed;
    }

    static bool HasLine(const std::string& log, const std::string& source, const std::string& line)
    {
        std::istringstream lines(log);
        for (std::string each; std::getline(lines, each);) {
            const size_t at = each.find("[" + source + ".cpp:");
            if (at == std::string::npos) {
                continue;
            }
            const size_t close = each.find("] ", at);
            if (close != std::string::npos && each.compare(close + 2, std::string::npos, line) == 0) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<TiXmlDocument> document_;
    size_t taken_ = 0;
};

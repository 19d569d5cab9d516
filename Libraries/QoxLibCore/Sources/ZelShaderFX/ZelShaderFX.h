#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/container/static_vector.hpp>
#include <boost/utility/string_ref.hpp>

namespace tinyxml2 {
class XMLElement;
}

// A parsed shader-effect document: named passes, each naming its two shader
// files and its defines. Read only; shader code comes from the archive.
class ZelShaderFXPass {
public:
    static std::unique_ptr<const ZelShaderFXPass> parse(const tinyxml2::XMLElement& element);

    std::string name;
    std::string vertexShader;
    std::string pixelShader;
    std::vector<std::string> defines;
};

class ZelShaderFXPassList {
public:
    static constexpr size_t kMaxPasses = 40;

    static std::unique_ptr<const ZelShaderFXPassList> parse(const tinyxml2::XMLElement& element);

    // The first pass of exactly this name, or none.
    const ZelShaderFXPass* get_pass(boost::string_ref name) const;
    size_t size() const { return passes.size(); }

    boost::container::static_vector<std::unique_ptr<const ZelShaderFXPass>, kMaxPasses> passes;
};

class ZelShaderFXCore {
public:
    bool FXLoad(const tinyxml2::XMLElement& root);
    const ZelShaderFXPassList* GetPassList() const { return passList.get(); }

private:
    std::unique_ptr<const ZelShaderFXPassList> passList;
};

/*
 * Builds a server's settings from the XML file in the preferences folder, laid over built-in
 * defaults. Read starts from a filled-in QuorlSettings and lets each attribute that is present and
 * acceptable replace one value, so the caller gets usable settings whether the file is missing,
 * unreadable or only partly filled in.
 */
#include "Quorl/QuorlSettings.h"

#include <tinyxml2.h>

#include "File/ZelAtomicSave.h"
#include "Log/ZelLog.h"

namespace Quorl {

QuorlSettings QuorlSettings::Read(const std::filesystem::path& preferencesFolder, const std::string& defaultName)
{
    QuorlSettings settings;
    settings.name = defaultName;
    const std::filesystem::path file = preferencesFolder / kFileName;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return settings;
    }
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* root = nullptr;
    // The size is tested first so that an oversized file is not parsed, and the root is fetched
    // only once loading has succeeded.
    if (std::filesystem::file_size(file, error) > kLargestMessage || error ||
        document.LoadFile(file.c_str()) != tinyxml2::XML_SUCCESS ||
        (root = document.RootElement()) == nullptr || std::string(root->Name()) != "QuorlNet") {
        ZEL_LOG_ERROR("Quorl-Net: cannot read \"%s\"", file.c_str());
        Zel::KeepAsBad(file, "not a Quorl-Net settings file");
        return settings;
    }
    if (const char* name = root->Attribute("name")) {
        settings.name = name;
    }
    if (const char* address = root->Attribute("address")) {
        settings.address = address;
    }
    // A port outside 1 to 65535 leaves the default standing: 70000 is ignored, not cut down to
    // 4464.
    const auto port = [&](const char* attribute, uint16_t& value) {
        const unsigned read = root->UnsignedAttribute(attribute, value);
        if (read >= 1 && read <= 65535) {
            value = static_cast<uint16_t>(read);
        }
    };
    port("serverPort", settings.serverPort);
    port("discoveryPort", settings.discoveryPort);
    // Small values are raised to a floor: 5 becomes 10.
    settings.discoveryIntervalMs = std::max(10, root->IntAttribute("discoveryIntervalMs", settings.discoveryIntervalMs));
    settings.peerTimeoutMs = std::max(100, root->IntAttribute("peerTimeoutMs", settings.peerTimeoutMs));
    std::vector<std::string> targets;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("Discover"); element != nullptr;
         element = element->NextSiblingElement("Discover")) {
        if (const char* address = element->Attribute("address")) {
            targets.emplace_back(address);
        }
    }
    // Listed targets replace the default list as a whole, so the broadcast address stays only if
    // the file names it too.
    if (!targets.empty()) {
        settings.discoveryTargets = std::move(targets);
    }
    return settings;
}

} // namespace Quorl

#pragma once

namespace AweSome::ShaderDocuments {

// The effect documents that both shader pools build in: the colour pass
// carries its code inline, the default document names archive files.
extern const char* const kColorPass;
extern const char* const kDefault;

} // namespace AweSome::ShaderDocuments

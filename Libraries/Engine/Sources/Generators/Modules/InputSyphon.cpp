/*
 * Shows the newest frame of another program's channel on the target, blended by its alpha, or the
 * fallback texture until a frame has come. Process drives it: it asks the singleton service for a
 * client while it has none, reads a newer frame through that client, has TakeFrame upload it, then
 * draws one textured quad. The claims live in the service and not in the processor, so they
 * outlast Stop. Start has to succeed first, as Process returns at once without a quad.
 */
#include "Generators/Modules/InputSyphon.h"

#include "Generators/Modules/ModuleSupport.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/TransformationMatrix.h"
#include "System/PixelBuffer.h"

using FrameSharing::ChannelKind;
using FrameSharing::ChannelListing;
using FrameSharing::SharedFrame;
using FrameSharing::SharedFrameClient;
using namespace GeneratorModules;

namespace {

// The media server's own output and the maker's VJ program's.
bool IsOwnOutput(const std::string& name)
{
    return name == "Main Output" || name == "Orvelle output";
}

// This is the name that claims are kept under; connecting still uses the server's own name and
// pid, even where the application name stands in here.
std::string DisplayName(const ChannelListing& server)
{
    return server.application == "Ruzod" || server.name.empty() ? server.application : server.name;
}

// Pixel buffers in the BGRA order the channel carries, alpha last.
constexpr int32_t kBgraBitmap = 3;

} // namespace

std::unique_ptr<InputSyphonClient> GPUInputsService::ConnectClient(int32_t input)
{
    // Inputs count from 1, slots from 0. Input number 0 becomes slot -1: it may take an unclaimed
    // server, but Claim ignores that index, so nothing is recorded for it.
    const int32_t slot = input - 1;
    for (const ChannelListing& server : FrameSharing::ListChannels(ChannelKind::kServer)) {
        const std::string name = DisplayName(server);
        if (IsOwnOutput(name)) {
            continue;
        }
        const int32_t claim = FindClaim(name);
        // For input 2 (slot 1), a claim of 1 or -1 passes, while a claim of 0 means input 1 has
        // the server.
        if (claim != slot && claim != -1) {
            continue;
        }
        auto client = std::make_unique<InputSyphonClient>();
        client->channel = SharedFrameClient::Connect(ChannelKind::kServer, server.name, server.pid);
        if (!client->channel) {
            continue; // gone since it was listed
        }
        // Recorded after the connection succeeds, so a failed one leaves the server free for other
        // inputs.
        if (claim == -1) {
            Claim(name, slot);
        }
        return client;
    }
    return nullptr;
}

// The frame is stored in the client, so the pointer holds until the next read or the client's
// release.
const SharedFrame* GPUInputsService::GetFrame(InputSyphonClient* client)
{
    if (client == nullptr || !client->channel->ReadFrame(client->frame, client->frame.number)) {
        return nullptr;
    }
    return &client->frame;
}

int32_t GPUInputsService::FindClaim(std::string_view name) const
{
    // An unclaimed slot is an empty string, which matches no name except an empty one.
    for (int32_t i = 0; i < kInputs; ++i) {
        if (std::string_view(claims_[i]).substr(0, name.size()) == name) {
            return i;
        }
    }
    return -1;
}

void GPUInputsService::Claim(std::string_view name, int32_t index)
{
    if (index >= 0 && index < kInputs) {
        claims_[index] = name;
    }
}

InputSyphonProcessor::InputSyphonProcessor() = default;
InputSyphonProcessor::~InputSyphonProcessor() = default;

bool InputSyphonProcessor::LoadParameterRessources(const std::wstring& name, const std::wstring& value)
{
    return name == L"texture" && FindTexture(value, fallback_);
}

int32_t InputSyphonProcessor::InputNumber() const
{
    std::wstring target;
    if (!FindRenderTargetNameContaining(L"rt", target) || target.empty()) {
        return 0;
    }
    // The last character alone decides: "rt3" gives '3' - '0' = 3.
    return static_cast<int32_t>(target.back() - L'0');
}

bool InputSyphonProcessor::Start(double /*time*/)
{
    if (fallback_ == nullptr) {
        return false;
    }
    GPUInputsService::ReleaseClient(std::move(client_));
    frameTexture_.reset();
    pixels_.reset();
    mapping_ = GPU_OLD::Mapping::Create(GetRenderer(), 1);
    quad_ = std::make_unique<GPU_OLD::Quad>(GetRenderer(), mapping_.get(), ColourAndNormal(), GPU_OLD::Int2{1, 1},
                                            GPU_OLD::Float2{2.0F, 2.0F});
    quad_->SetColor({1.0F, 1.0F, 1.0F, 1.0F});
    SetTexturedUnit(*mapping_, kTexturedAlpha);
    return true;
}

void InputSyphonProcessor::Stop()
{
    // The quad was built on a bare pointer to the mapping, so it goes first; the frame texture
    // likewise goes before its pixels.
    quad_.reset();
    mapping_.reset();
    frameTexture_.reset();
    pixels_.reset();
    GPUInputsService::ReleaseClient(std::move(client_));
}

void InputSyphonProcessor::TakeFrame(const SharedFrame& frame)
{
    const int32_t largest = GetRenderer()->GetCapabilities().maxTextureSize;
    if (largest > 0 && (frame.width > largest || frame.height > largest)) {
        return; // the previous frame (or the fallback) stays
    }
    // The texture is tested first because pixels_ is null until the first frame has been taken.
    const bool sameSize = frameTexture_ && pixels_->GetWidth() == frame.width && pixels_->GetHeight() == frame.height;
    if (!sameSize) {
        frameTexture_.reset();
        pixels_ = PixelBuffer::CreateEmpty();
    }
    // The frame goes up from the copy the read already made: the bitmap
    // borrows it for the upload alone, as the client's next read reuses it.
    // With no pixels left to borrow, a later upload of the texture does nothing.
    const int32_t row = frame.width * 4;
    pixels_->SetData(frame.width, frame.height, const_cast<uint8_t*>(frame.pixels.data()), kBgraBitmap, row, false);
    if (sameSize) {
        frameTexture_->Upload();
    } else {
        frameTexture_ = GPU_OLD::BitmapTexture2D::CreateFromBitmap(GetRenderer(), pixels_.get(), 0);
    }
    // Width and height stay in the bitmap, where the next frame's size check reads them.
    pixels_->SetData(frame.width, frame.height, nullptr, kBgraBitmap, row, false);
}

void InputSyphonProcessor::Process(GPU_OLD::Texture2D* /*target*/, GPU_OLD::Int2 /*size*/, double /*time*/)
{
    if (quad_ == nullptr) {
        return;
    }
    // Tried again on each call, so a server that starts late is still picked up. Without a client
    // GetFrame returns null and the fallback is drawn.
    if (!client_) {
        client_ = GPUInputsService::Instance()->ConnectClient(InputNumber());
    }
    if (const SharedFrame* frame = GPUInputsService::GetFrame(client_.get())) {
        TakeFrame(*frame);
    }
    GPU_OLD::Renderer* renderer = GetRenderer();
    mapping_->SetTexture(0, frameTexture_ ? frameTexture_.get() : CurrentTexture(fallback_));
    renderer->SetRenderState(GPU_OLD::STATE_DEPTH_TEST, false);
    renderer->SetCullMode(2);
    renderer->SetRenderState(GPU_OLD::STATE_BLEND, true);
    renderer->SetBlendMode({GPU_OLD::BLEND_ADD, GPU_OLD::BLEND_SRC_ALPHA, GPU_OLD::BLEND_ONE_MINUS_SRC_ALPHA});
    // At 90 degrees the view is 2 x tan 45 = 2 units wide and high at distance 1, so the 2 by 2
    // quad, moved to z = -1, just fills it.
    SetPerspective(*renderer, 90.0F, 1.0F);
    renderer->GetModelViewMatrix()->Translate(0.0F, 0.0F, -1.0F);
    renderer->Draw(quad_.get());
}

// Video sources (GVSr / VSrc) and frame streams (RqSt, StFr).
#include <algorithm>
#include <memory>

#include "Application/MSEX/CITPServer.h"
#include "Application/MSEX/CITPServerLog.h"
#include "Application/MSEX/MSEXPicturePackets.h"
#include "Engine/GPU/platform_specific/OGL/TextureToBitmapManager.h"
#include "Model/Preferences.h"
#include "System/DatagramSocket.h"
#include "System/PixelBuffer.h"

namespace {

constexpr int32_t kRgb8 = 0;
constexpr int32_t kJpeg = 1;
constexpr const char* kOutputManager = "output";

} // namespace

std::shared_ptr<TextureToBitmapManager> CITPServer::FollowOutputManager()
{
    TextureToBitmapManagerPool* pool = TextureToBitmapManagerPool::Existing();
    std::shared_ptr<TextureToBitmapManager> current = pool != nullptr ? pool->Find(kOutputManager) : nullptr;
    std::shared_ptr<TextureToBitmapManager> previous = requestedFrom_.lock();
    if (current == previous) {
        return current;
    }
    for (const StreamSubscription& subscription : subscriptions_) {
        if (previous) {
            previous->RemoveRequest({subscription.width, subscription.height});
        }
        if (current) {
            current->AddRequest({subscription.width, subscription.height});
        }
    }
    requestedFrom_ = current;
    return current;
}

void CITPServer::AnswerGVSr(CITPConnection* client)
{
    const std::shared_ptr<const Preferences::Record> preferences = Preferences::Instance()->GetSnapshot();
    MSEX_VSrc answer;
    SourceInformation source;
    source.sourceIdentifier = 0;
    source.sourceName = L"Output";
    source.physicalOutput = 0;
    source.layerNumber = 255;
    source.flags = 0;
    source.width = static_cast<uint16_t>(preferences->width);
    source.height = static_cast<uint16_t>(preferences->height);
    answer.sources.push_back(source);
    SendPacket(client, answer);
}

void CITPServer::AddStreamSubscription(CITPConnection* client, const MSEX_RqSt& request)
{
    request.Dump(true);
    int32_t format = -1;
    if (request.frameFormat == kMSEXFormatRGB8) {
        format = kRgb8;
    } else if (request.frameFormat == kMSEXFormatJPEG) {
        format = kJpeg;
    } else {
        CITP_LOG_INFO("MSEX: stream format %c%c%c%c is not served", CITPCodeChar(request.frameFormat, 0),
                      CITPCodeChar(request.frameFormat, 1), CITPCodeChar(request.frameFormat, 2),
                      CITPCodeChar(request.frameFormat, 3));
        return;
    }
    const MSEXPictureEncoder::Result check =
        MSEXPictureEncoder::CheckSize(request.frameFormat, request.frameWidth, request.frameHeight);
    if (check != MSEXPictureEncoder::Result::kOk) {
        CITP_LOG_ERROR("MSEX: stream of %ux%u %c%c%c%c refused: frames of that size cannot be sent",
                       static_cast<unsigned>(request.frameWidth), static_cast<unsigned>(request.frameHeight),
                       CITPCodeChar(request.frameFormat, 0), CITPCodeChar(request.frameFormat, 1),
                       CITPCodeChar(request.frameFormat, 2), CITPCodeChar(request.frameFormat, 3));
        return;
    }
    const bool byTcp = request.header.IsVersion10();
    // A renewal replaces the console's subscription of the same kind and size.
    for (StreamSubscription& subscription : subscriptions_) {
        if (subscription.client == client && subscription.format == format && subscription.byTcp == byTcp &&
            subscription.width == request.frameWidth && subscription.height == request.frameHeight) {
            subscription.rate = request.fps;
            subscription.remaining = request.timeout;
            return;
        }
    }
    const auto owned = std::count_if(subscriptions_.begin(), subscriptions_.end(),
                                     [client](const StreamSubscription& entry) { return entry.client == client; });
    if (static_cast<size_t>(owned) >= settings_.maxSubscriptionsPerClient) {
        if (!client->subscriptionCapLogged) {
            CITP_LOG_ERROR("MSEX: a console asked for more than %zu streams; further requests are refused",
                           settings_.maxSubscriptionsPerClient);
            client->subscriptionCapLogged = true;
        }
        return;
    }
    StreamSubscription subscription{format, byTcp, request.fps, request.frameWidth, request.frameHeight,
                                    static_cast<double>(request.timeout), 0.0, false, client};
    if (const std::shared_ptr<TextureToBitmapManager> manager = FollowOutputManager()) {
        manager->AddRequest({subscription.width, subscription.height});
    }
    subscriptions_.push_back(subscription);
}

void CITPServer::ForgetSubscriptionSize(const StreamSubscription& subscription)
{
    if (const std::shared_ptr<TextureToBitmapManager> manager = requestedFrom_.lock()) {
        manager->RemoveRequest({subscription.width, subscription.height});
    }
}

void CITPServer::RemoveSubscriptionsOf(const CITPConnection* client)
{
    std::erase_if(subscriptions_, [this, client](const StreamSubscription& subscription) {
        if (subscription.client != client) {
            return false;
        }
        ForgetSubscriptionSize(subscription);
        return true;
    });
}

void CITPServer::SendStreamFrames(double now)
{
    const std::shared_ptr<TextureToBitmapManager> manager = FollowOutputManager();
    if (subscriptions_.empty()) {
        return;
    }
    // Per format, the largest width and the largest height taken apart.
    int32_t widest[2] = {0, 0};
    int32_t highest[2] = {0, 0};
    bool udpWanted = false;
    for (StreamSubscription& subscription : subscriptions_) {
        subscription.due = false;
        if (subscription.rate <= 0 || subscription.remaining < 0.0 ||
            !(now > subscription.lastFrame + 1.0 / subscription.rate)) {
            continue;
        }
        widest[subscription.format] = std::max(widest[subscription.format], subscription.width);
        highest[subscription.format] = std::max(highest[subscription.format], subscription.height);
        subscription.lastFrame = now;
        if (subscription.byTcp) {
            subscription.due = true;
        } else {
            udpWanted = true;
        }
    }

    std::vector<CITPPacketBuffer> frames;
    const std::shared_ptr<const PixelBuffer> bitmap = manager != nullptr ? manager->GetBitmap() : nullptr;
    if (bitmap != nullptr) {
        for (const int32_t format : {kRgb8, kJpeg}) {
            if (widest[format] < 1 || highest[format] < 1) {
                continue;
            }
            const uint32_t code = format == kRgb8 ? kMSEXFormatRGB8 : kMSEXFormatJPEG;
            const MSEXPictureEncoder::Result result =
                encoder_.EncodePixelBuffer(*bitmap, code, widest[format], highest[format]);
            bool& logged = format == kRgb8 ? rgbFrameRefusalLogged_ : jpegFrameRefusalLogged_;
            if (result != MSEXPictureEncoder::Result::kOk) {
                if (!logged && result != MSEXPictureEncoder::Result::kNoPicture) {
                    CITP_LOG_ERROR("MSEX: no %s stream frame of %dx%d: it does not fit in %u bytes",
                                   format == kRgb8 ? "RGB8" : "JPEG", widest[format], highest[format],
                                   MSEXPictureEncoder::kCapacity);
                    logged = true;
                }
                continue;
            }
            logged = false;
            MSEX_StFr frame;
            frame.sourceIdentifier = 0;
            frame.format = code;
            frame.width = static_cast<uint16_t>(widest[format]);
            frame.height = static_cast<uint16_t>(highest[format]);
            frame.Attach(encoder_.GetData(), encoder_.GetSize());
            frames.emplace_back();
            PackForWire(frame, frames.back());
        }
    }

    for (StreamSubscription& subscription : subscriptions_) {
        if (!subscription.due) {
            continue;
        }
        subscription.due = false;
        for (const CITPPacketBuffer& frame : frames) {
            const CITPConnection::SendResult result = WriteBytes(subscription.client, frame);
            if (result == CITPConnection::SendResult::kError || result == CITPConnection::SendResult::kQueueFull) {
                CITP_LOG_ERROR("Failed sending MSEX StFr packet over TCPIP (error %d)",
                               subscription.client->GetLastError());
            }
        }
    }

    if (udpWanted && udp_ != nullptr) {
        const DatagramAddress group{DatagramAddress::kFamilyIpv4, settings_.multicastGroup, settings_.udpPort};
        for (CITPPacketBuffer& frame : frames) {
            // Frames by multicast say MSEX 1.1 (version bytes of the MSEX header).
            CITPPacketBuffer copy;
            copy.WriteBytes(frame.GetData(), frame.GetLength());
            copy.PatchU8(MSEXHeader::kVersionOffset, 1);
            copy.PatchU8(MSEXHeader::kVersionOffset + 1, 1);
            if (!udp_->SendTo(group, copy.GetData(), copy.GetLength())) {
                CITP_LOG_ERROR("Failed sending MSEX StFr packet over UDP");
            }
        }
    }

    const double elapsed = now - lastTick_;
    std::erase_if(subscriptions_, [this, elapsed](StreamSubscription& subscription) {
        subscription.remaining -= elapsed;
        if (subscription.remaining > -2.0 && subscription.client->IsConnected()) {
            return false;
        }
        ForgetSubscriptionSize(subscription);
        return true;
    });
}

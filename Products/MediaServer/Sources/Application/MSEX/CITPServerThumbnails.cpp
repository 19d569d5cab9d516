// Library thumbnails (GELT / ELTh) and element thumbnails (GETh / EThn).
#include <functional>
#include <memory>
#include <type_traits>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "File/ZelFileName.h"
#include "Application/MSEX/CITPServer.h"
#include "Application/MSEX/CITPServerLog.h"
#include "Application/MSEX/MSEXPicturePackets.h"
#include "Effects/Effect.h"
#include "Effects/EffectLibrary.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/VisualSource.h"
#include "Model/FixtureEffectLibrary.h"
#include "Model/FixtureEffectLibraryService.h"
#include "Model/FixtureEffectPreset.h"
#include "Model/MediaLibrary.h"
#include "Pointers/ZelSingleton.h"
#include "System/PixelBuffer.h"
#include "System/WideText.h"

namespace {

// Request library types are compared with these two values; a request with another type matches no
// branch in AnswerGELT or AnswerGETh and ends without an answer or a log line.
constexpr uint8_t kMediaLibraries = 1;
constexpr uint8_t kEffectLibraries = 2;
// Left out when a GELT request asks for the whole set of media folders. A request that names 249
// itself is still looked up like the other numbers.
constexpr int32_t kSubtitlesFolder = 249;

// Echoes the request's type, format and size into the answer. Width or height may still be 0 here;
// TakePictureSize fills them in once the first picture is known.
template <typename Answer>
void CopyRequest(Answer& answer, const MSEXThumbnailRequest& request)
{
    answer.libraryType = request.libraryType;
    answer.format = request.format;
    answer.width = request.width;
    answer.height = request.height;
}

// A request for a size that can never be sent is refused once, whole.
bool IsRefusedSize(const MSEXThumbnailRequest& request)
{
    // With a 0 in the request the real size depends on the picture, so nothing can be judged yet.
    // The result of the later encode, handled in SendThumbnailResult, covers that case.
    if (request.width == 0 || request.height == 0) {
        return false;
    }
    const MSEXPictureEncoder::Result check =
        MSEXPictureEncoder::CheckSize(request.format, request.width, request.height);
    if (check == MSEXPictureEncoder::Result::kSizeTooLarge) {
        CITP_LOG_ERROR("MSEX: thumbnails of %ux%u are above the limit of %dx%d, request refused",
                       static_cast<unsigned>(request.width), static_cast<unsigned>(request.height),
                       MSEXPictureEncoder::kMaxWidth, MSEXPictureEncoder::kMaxHeight);
        return true;
    }
    if (check == MSEXPictureEncoder::Result::kRgbTooLarge) {
        CITP_LOG_ERROR("MSEX: RGB8 thumbnails of %ux%u take more than %u bytes, request refused",
                       static_cast<unsigned>(request.width), static_cast<unsigned>(request.height),
                       MSEXPictureEncoder::kCapacity);
        return true;
    }
    // Other results, an unknown format among them, do not refuse the request here; they are left
    // to the encode of each picture.
    return false;
}

// A width or height of 0 takes the picture's own, for this and the later
// pictures of the request; false when there is still no size.
bool TakePictureSize(CITPPacketWithBitmap& answer, int32_t width, int32_t height)
{
    // The size is written into the answer, which the callers reuse for the whole request, so the
    // first picture fixes it. With a request of 0x0 and a first picture of 640x480, later pictures
    // are also encoded at 640x480. With a request of 0x90, the same picture gives 640x90: each
    // side is filled on its own and the aspect ratio is not considered.
    if (answer.width == 0) {
        answer.width = static_cast<uint16_t>(width);
    }
    if (answer.height == 0) {
        answer.height = static_cast<uint16_t>(height);
    }
    return answer.width != 0 && answer.height != 0;
}

} // namespace

// Last step for both picture kinds: turns the encoder's result into a sent packet or a log line.
// False means that nothing was sent, or that SendPacket itself reported failure.
bool CITPServer::SendThumbnailResult(CITPConnection* client, CITPPacketWithBitmap& answer,
                                     MSEXPictureEncoder::Result result)
{
    switch (result) {
    case MSEXPictureEncoder::Result::kOk:
        // encoder_ is a member shared by the thumbnails of this server, so the picture is attached
        // and sent right after its own encode, before the next one is made.
        answer.Attach(encoder_.GetData(), encoder_.GetSize());
        return SendPacket(client, answer);
    case MSEXPictureEncoder::Result::kUnknownFormat:
        CITP_LOG_INFO("MSEX Error: GetElementThumbnail BitmapFormat unknown: %c%c%c%c", CITPCodeChar(answer.format, 0),
                      CITPCodeChar(answer.format, 1), CITPCodeChar(answer.format, 2), CITPCodeChar(answer.format, 3));
        return false;
    case MSEXPictureEncoder::Result::kSizeTooLarge:
    // A request with both sides given has already been checked by IsRefusedSize, but a size taken
    // from the picture itself is first judged by the encode, so these results still need handling
    // here.
    case MSEXPictureEncoder::Result::kRgbTooLarge:
        CITP_LOG_ERROR("MSEX: a thumbnail of %ux%u cannot be sent", static_cast<unsigned>(answer.width),
                       static_cast<unsigned>(answer.height));
        return false;
    case MSEXPictureEncoder::Result::kJpegTooLarge:
        CITP_LOG_ERROR("MSEX: the JPEG thumbnail of %ux%u does not fit in %u bytes, not sent",
                       static_cast<unsigned>(answer.width), static_cast<unsigned>(answer.height),
                       MSEXPictureEncoder::kCapacity);
        return false;
    // Ends without a log line, unlike the other failures.
    case MSEXPictureEncoder::Result::kNoPicture:
        break;
    }
    return false;
}

bool CITPServer::SendImageThumbnail(CITPConnection* client, CITPPacketWithBitmap& answer, const wxImage& image)
{
    // The order matters: IsOk comes first because the size is read from the image, and
    // TakePictureSize must run before the encode, which uses the answer's width and height rather
    // than the image's.
    if (!image.IsOk() || !TakePictureSize(answer, image.GetWidth(), image.GetHeight())) {
        return false;
    }
    return SendThumbnailResult(client, answer, encoder_.EncodeImage(image, answer.format, answer.width, answer.height));
}

bool CITPServer::SendPixelBufferThumbnail(CITPConnection* client, CITPPacketWithBitmap& answer,
                                          const PixelBuffer& buffer)
{
    if (!TakePictureSize(answer, buffer.GetWidth(), buffer.GetHeight())) {
        return false;
    }
    return SendThumbnailResult(client, answer,
                               encoder_.EncodePixelBuffer(buffer, answer.format, answer.width, answer.height));
}

namespace {

// Bridges wxBitmap icons to the wxImage path. A null or invalid bitmap is skipped quietly, so a
// library, folder or effect without an icon gets no answer while the loop around it goes on. The
// send function is called before this returns, so lambdas that capture locals by reference are
// fine here.
bool SendBitmap(const wxBitmap* bitmap, const std::function<bool(const wxImage&)>& send)
{
    if (bitmap == nullptr || !bitmap->IsOk()) {
        return false;
    }
    return send(bitmap->ConvertToImage());
}

} // namespace

// One body serves both protocol versions. They differ in how a library is named: version 1.0 uses
// a plain number, 1.1 an MSEXLibraryId with a level. The request is turned into a list of numbers,
// and one answer packet goes out for each library that has a usable icon.
template <typename Request>
void CITPServer::AnswerGELT(CITPConnection* client, const Request& request)
{
    request.Dump(true);
    if (IsRefusedSize(request.request)) {
        return;
    }
    constexpr bool kVersion11 = std::is_same_v<Request, MSEX_GELT_1_1>;
    using Answer = std::conditional_t<kVersion11, MSEX_ELTh_1_1, MSEX_ELTh_1_0>;
    // One answer object is reused for the whole request; only the library id and the picture
    // change between sends, and a size once taken from a picture stays.
    Answer answer;
    CopyRequest(answer, request.request);

    // The library numbers asked for; empty with the flag for "all".
    std::vector<int32_t> numbers;
    bool all = false;
    if constexpr (kVersion11) {
        // Taken from the list as received, before ids are filtered by level. A list holding only
        // ids of level 2 therefore leaves numbers empty with all false, and nothing is sent,
        // rather than every library.
        all = request.libraryIds.empty();
        for (const MSEXLibraryId& id : request.libraryIds) {
            if (id.level == 1) {
                numbers.push_back(id.level1);
            }
        }
    } else {
        all = request.libraryNumbers.empty();
        numbers.assign(request.libraryNumbers.begin(), request.libraryNumbers.end());
    }
    // Must run before each send, since send packs whatever id the shared answer holds at that
    // moment.
    auto number = [&](int32_t n) {
        if constexpr (kVersion11) {
            answer.libraryId = MSEXLibraryId::OfNumber(static_cast<uint8_t>(n));
        } else {
            answer.libraryNumber = static_cast<uint8_t>(n);
        }
    };
    auto send = [&](const wxImage& image) { return SendImageThumbnail(client, answer, image); };

    if (request.request.libraryType == kEffectLibraries) {
        const auto libraries = FixtureEffectLibraryService::GetInstance()->GetLibraries();
        if (all) {
            for (int32_t n = 0; n < libraries->GetCount(); ++n) {
                numbers.push_back(n);
            }
        }
        for (const int32_t n : numbers) {
            // A number without an effect library is skipped and the loop goes on, unlike the media
            // branch below, where a missing folder ends the request.
            if (const FixtureEffectLibrary* library = libraries->FindLibrary(n)) {
                number(n);
                SendBitmap(library->GetIcon().get(), send);
            }
        }
    } else if (request.request.libraryType == kMediaLibraries) {
        // The local shared_ptr keeps the media library alive while the raw folder pointers taken
        // from it are in use. It may be empty, which the loop treats as a missing folder.
        const std::shared_ptr<MediaLibrary> library = Zel::Singleton<MediaLibrary>::instance_;
        if (all) {
            // The counter is wider than a byte on purpose of the bound: a uint8_t would wrap from
            // 255 to 0 and the loop would not end.
            for (int32_t n = 0; n <= 255; ++n) {
                if (n != kSubtitlesFolder) {
                    numbers.push_back(n);
                }
            }
        }
        for (const int32_t n : numbers) {
            const MediaLibraryFolder* folder = library != nullptr ? library->GetFolder(n) : nullptr;
            if (folder == nullptr) {
                CITP_LOG_ERROR("MSEX: visual folder %d could not be found", n);
                // Stops the whole request; thumbnails of the folders before this one have already
                // gone out.
                return;
            }
            number(n);
            SendBitmap(folder->GetIcon(), send);
        }
    }
}

// Answers with one packet for each element of a single library that yields a picture. Effect
// libraries use the icon of the effect behind each preset, media folders use the thumbnail of the
// source in each slot.
template <typename Request>
void CITPServer::AnswerGETh(CITPConnection* client, const Request& request)
{
    request.Dump(true);
    constexpr bool kVersion11 = std::is_same_v<Request, MSEX_GETh_1_1>;
    using Answer = std::conditional_t<kVersion11, MSEX_EThn_1_1, MSEX_EThn_1_0>;
    int32_t n = 0;
    if constexpr (kVersion11) {
        // Only first-level libraries exist for this lookup, so an id of another level gets no
        // answer. For level 1, level1 is the library number.
        if (request.libraryId.level != 1) {
            return;
        }
        n = request.libraryId.level1;
    } else {
        n = request.libraryNumber;
    }
    if (IsRefusedSize(request.request)) {
        return;
    }
    Answer answer;
    CopyRequest(answer, request.request);
    if constexpr (kVersion11) {
        answer.libraryId = request.libraryId;
    } else {
        answer.libraryNumber = request.libraryNumber;
    }
    // An empty element list asks for the whole library.
    const bool all = request.elementNumbers.empty();

    if (request.request.libraryType == kEffectLibraries) {
        const auto libraries = FixtureEffectLibraryService::GetInstance()->GetLibraries();
        const FixtureEffectLibrary* library = libraries->FindLibrary(n);
        if (library == nullptr) {
            CITP_LOG_ERROR("MSEX: effect library %d could not be found", n);
            return;
        }
        std::vector<int32_t> elements(request.elementNumbers.begin(), request.elementNumbers.end());
        if (all) {
            for (int32_t e = 0; e < library->GetPresetCount(); ++e) {
                elements.push_back(e);
            }
        }
        for (const int32_t e : elements) {
            // A number without a preset is passed over, so a request may get fewer answers than
            // the numbers it lists.
            const FixtureEffectPreset* preset = library->FindPreset(e);
            if (preset == nullptr) {
                continue;
            }
            // The preset only names its effect; the icon belongs to the effect, which may be
            // absent from EffectLibrary even though the preset exists.
            Effect* effect = EffectLibrary::GetInstance()->FindEffect(preset->GetEffectName());
            if (effect == nullptr) {
                CITP_LOG_INFO("MSEX: effect %ls has not been loaded (maybe because of graphic card)",
                              preset->GetEffectName().c_str());
                continue;
            }
            // The named shared_ptr holds the bitmap until the send below is done, because
            // SendBitmap takes only the raw pointer.
            const std::shared_ptr<wxBitmap> icon = effect->GetIcon(1);
            answer.elementNumber = static_cast<uint8_t>(e);
            SendBitmap(icon.get(), [&](const wxImage& image) { return SendImageThumbnail(client, answer, image); });
        }
    } else if (request.request.libraryType == kMediaLibraries) {
        const std::shared_ptr<MediaLibrary> library = Zel::Singleton<MediaLibrary>::instance_;
        const MediaLibraryFolder* folder = library != nullptr ? library->GetFolder(n) : nullptr;
        if (folder == nullptr) {
            CITP_LOG_ERROR("MSEX: visual folder %d could not be found", n);
            return;
        }
        // Using library without a check is allowed here: a null library gives a null folder, which
        // has already returned above.
        auto sendNoVisual = [&] {
            if (const PixelBuffer* picture = library->GetNoVisualThumbnail()) {
                answer.elementNumber = 0;
                SendPixelBufferThumbnail(client, answer, *picture);
            }
        };
        // Sends the picture of one slot. An empty slot or a missing source service is passed over
        // quietly, a failed thumbnail is logged, and neither stops the slots that follow.
        auto sendSlot = [&](int32_t s) {
            VisualSource* visual = folder->GetFile(s);
            MemoryManagedSourceService* sources = MemoryManagedSourceService::Get();
            if (visual == nullptr || sources == nullptr) {
                return;
            }
            wxImage image;
            if (!sources->GetThumbnail(visual, image)) {
                CITP_LOG_ERROR("Failed to get thumbnail for %s",
                               Zel::FileNameBytes(visual->GetPath().GetPath()).c_str());
                return;
            }
            answer.elementNumber = static_cast<uint8_t>(s);
            SendImageThumbnail(client, answer, image);
        };
        if (all) {
            sendNoVisual();
            // In version 1.0 element 0 stands for the no-visual picture, so its slots start at 1;
            // version 1.1 reads slot 0 as well. The last slot tried is 254.
            for (int32_t s = kVersion11 ? 0 : 1; s <= 254; ++s) {
                sendSlot(s);
            }
        } else {
            for (const uint8_t s : request.elementNumbers) {
                if (s == 0 && !kVersion11) {
                    sendNoVisual();
                } else {
                    sendSlot(s);
                }
            }
        }
    }
}

// The template bodies live in this source file, so other files can link only against the request
// types instantiated here. A new request version needs its own line.
template void CITPServer::AnswerGELT(CITPConnection*, const MSEX_GELT_1_0&);
template void CITPServer::AnswerGELT(CITPConnection*, const MSEX_GELT_1_1&);
template void CITPServer::AnswerGETh(CITPConnection*, const MSEX_GETh_1_0&);
template void CITPServer::AnswerGETh(CITPConnection*, const MSEX_GETh_1_1&);

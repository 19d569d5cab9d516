#include "UI/XevApplication.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <boost/locale/generator.hpp>
#include <boost/locale/localization_backend.hpp>

#include "DebugVariables/ZelDebugVariables.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/ZelResourcesService.h"
#include "Tracing/ZelTracingManager.h"

namespace {

constexpr int kVersionMajor = 5;
constexpr int kVersionMinor = 3;
constexpr int kVersionRevision = 1;
constexpr int32_t kLayerCount = 36;

void InstallGlobalLocale()
{
    boost::locale::localization_backend_manager manager = boost::locale::localization_backend_manager::global();
    manager.select("icu");
    boost::locale::generator generator(manager);
    generator.characters(boost::locale::all_characters);
    generator.categories(boost::locale::convert_facet | boost::locale::collation_facet |
                         boost::locale::codepage_facet);
    try {
        std::locale::global(generator(""));
    } catch (const std::runtime_error&) {
        std::locale::global(generator("C"));
        ZEL_LOG_INFO("Default locale generation failed - installed C locale.");
    }
}

std::string Utf8(const std::wstring& text)
{
    if (const auto& strings = Zel::Singleton<Zel::StringService>::instance_) {
        return strings->Convert(text);
    }
    return {};
}

} // namespace

XevApplication::XevApplication()
{
    Zel::Singleton<Zel::DebugVariables>::Create();
    InstallGlobalLocale();
}

XevApplication::~XevApplication() = default;

XevApplication* XevApplication::GetInstance()
{
    return dynamic_cast<XevApplication*>(ApplicationBase::Get());
}

bool XevApplication::Initialize(int argc, wchar_t** argv)
{
    if (!IsLogFolderWritable()) {
        return false;
    }
    InstallTraceRecorder(argc, argv);

    for (int i = 0; i < argc; ++i) {
        arguments_.emplace_back(argv[i] != nullptr ? argv[i] : L"");
    }

    ZEL_LOG_INFO("version: %ls", GetVersionTitle(true).c_str());

    ZelResourcesService::Create();
    ZelResourcesService::Get()->AddArchive(Path(L"res:resources.dat"));
    return true;
}

void XevApplication::InstallTraceRecorder(int argc, wchar_t** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::wstring_view argument = argv[i] != nullptr ? argv[i] : L"";
        const bool force = argument == L"-trace-force";
        if (argument != L"-trace" && !force) {
            continue;
        }
        try {
            Zel::Singleton<Zel::TracingManager>::Create(Utf8(Path(L"log:").GetPath()));
            Zel::TracingManager& tracing = *Zel::Singleton<Zel::TracingManager>::instance_;
            if (force) {
                tracing.SetRecording(true);
            }
            tracing.SetThreadName("main", 4);
        } catch (const std::system_error& error) {
            ZEL_LOG_ERROR("Could not start the trace recorder: %s", error.what());
        }
        break;
    }
    if (!Zel::Singleton<Zel::TracingManager>::instance_) {
        Zel::Singleton<Zel::TracingManager>::Create();
    }
}

void XevApplication::Shutdown()
{
    // Nothing of its own to stop yet: the boot application releases the trace
    // recorder, the resource archive and the log.
}

wxFrame* XevApplication::GetMainFrame()
{
    return nullptr;
}

void XevApplication::OpenDocument(const wchar_t*)
{
}

void XevApplication::PostFrameCommand()
{
}

void XevApplication::CloseMainFrame()
{
}

const wchar_t* XevApplication::GetCompanyName()
{
    return L"Zelkor";
}

const wchar_t* XevApplication::GetProductName()
{
    return L"Pravion";
}

std::wstring XevApplication::GetVersionTitle(bool withVersion)
{
    std::wstring product = GetProductName();
    if (layerLimit_ == kLayerCount) {
        product += L" Ultor";
    }
    std::wstring title = std::wstring(GetCompanyName()) + L" " + product;
    if (withVersion) {
        title += L" " + std::to_wstring(kVersionMajor) + L"." + std::to_wstring(kVersionMinor) + L"." +
                 std::to_wstring(kVersionRevision);
        if (const wchar_t* suffix = GetVersionSuffix(); suffix != nullptr && *suffix != L'\0') {
            title += L" ";
            title += suffix;
        }
    }
    title.resize(std::min(title.size(), kMaxTitleLength));
    return title;
}

int XevApplication::GetVersionMajor()
{
    return kVersionMajor;
}

int XevApplication::GetVersionMinor()
{
    return kVersionMinor;
}

int XevApplication::GetVersionRevision()
{
    return kVersionRevision;
}

const wchar_t* XevApplication::GetVersionSuffix()
{
    return L"";
}

std::vector<std::wstring> XevApplication::GetRestartArguments()
{
    return arguments_;
}

bool XevApplication::ShouldRestart()
{
    return restartRequested_;
}

ApplicationBase* CreateApplication()
{
    auto application = std::make_shared<XevApplication>();
    ApplicationBase::Install(application);
    return application.get();
}

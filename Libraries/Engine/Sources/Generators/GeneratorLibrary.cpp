/*
 * Keeps the generators that can be used on this machine and passes the engine's GPU set-up and
 * release on to them. The constructor registers the built-in modules, which must be there before
 * Load reads the files, since passes are built from them. Load then offers each readable file to
 * AddGenerator, which decides whether it joins the list.
 */
#include "Generators/GeneratorLibrary.h"

#include <wx/image.h>
#include <wx/imagjpeg.h>

#include "Generators/Modules/BuiltInModules.h"
#include "Service/GPULevelService.h"
#include "System/Dir.h"
#include "System/Path.h"

// The JPEG handler has to be registered before the first Generator is made, because its
// constructor already asks for the thumbnail.
GeneratorLibrary::GeneratorLibrary()
{
    // The thumbnails beside the generator files are JPEG pictures.
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) {
        wxImage::AddHandler(new wxJPEGHandler()); // the toolkit owns its handlers
    }
    AddBuiltInGeneratorModules(*GeneratorModuleLibrary::GetInstance(), *GeneratorCameraModuleLibrary::GetInstance());
}

GeneratorLibrary::~GeneratorLibrary()
{
    // The module libraries may have gone first at exit.
    if (GeneratorModuleLibrary* modules = GeneratorModuleLibrary::Existing()) {
        modules->Uninitialize();
    }
    if (GeneratorCameraModuleLibrary* cameras = GeneratorCameraModuleLibrary::Existing()) {
        cameras->Uninitialize();
    }
    for (const std::unique_ptr<Generator>& generator : generators_) {
        generator->Close();
    }
    generators_.clear();
}

bool GeneratorLibrary::Load()
{
    if (!GeneratorModuleLibrary::GetInstance()->Initialize() || !GeneratorCameraModuleLibrary::GetInstance()->Initialize()) {
        return false;
    }
    Dir folder(Path(L"gen:", true));
    if (folder.Scan(L"*.xml") == 0) {
        return true;
    }
    for (auto it = folder.CreateIterator(); !it->IsDone(); it->Next()) {
        auto generator = std::make_unique<Generator>(*it->Current());
        // A file that fails to load is dropped and the walk goes on, so one bad file does not cost
        // the others.
        if (generator->Load()) {
            AddGenerator(generator);
        }
    }
    return true;
}

// Takes a reference and moves from it only on success, which is what leaves a refused generator
// with the caller. A level equal to the machine's is accepted: 2 on a level 2 machine passes, 3
// does not. With two of the same name, the one added first stays.
bool GeneratorLibrary::AddGenerator(std::unique_ptr<Generator>& generator)
{
    const auto machine = static_cast<int8_t>(GPULevelService::Instance()->GetLevel());
    if (generator->GetRequiredGPULevel() > machine || Find(generator->GetDescriptionName()) != nullptr) {
        return false;
    }
    generators_.push_back(std::move(generator));
    return true;
}

Generator* GeneratorLibrary::Find(std::wstring_view name) const
{
    for (const std::unique_ptr<Generator>& generator : generators_) {
        if (generator->GetDescriptionName() == name) {
            return generator.get();
        }
    }
    return nullptr;
}

bool GeneratorLibrary::CreateResources(const EngineContext& context)
{
    if (!GeneratorModuleLibrary::GetInstance()->CreateResources(context) || !GeneratorCameraModuleLibrary::GetInstance()->CreateResources(context)) {
        return false;
    }
    for (const std::unique_ptr<Generator>& generator : generators_) {
        // The answer is passed over so that one failing generator does not hold up the rest; that
        // one refuses to start.
        generator->CreateResources(context);
    }
    return true;
}

// The modules let go first, so whatever a running pass does when its generator is stopped here has
// to manage without their resources.
void GeneratorLibrary::ReleaseResources()
{
    GeneratorModuleLibrary::GetInstance()->ReleaseResources();
    GeneratorCameraModuleLibrary::GetInstance()->ReleaseResources();
    for (const std::unique_ptr<Generator>& generator : generators_) {
        generator->ReleaseResources();
    }
}

/*
 * Fills the two libraries it is given with newly made modules and cameras, each built with its own
 * name string and handed over as a unique_ptr, so this function keeps no hold on them.
 */
#include "Generators/Modules/BuiltInModules.h"

#include "Generators/Cameras/GeneratorCamera.h"
#include "Generators/GeneratorModule.h"
#include "Generators/Modules/CopierAndVolume.h"
#include "Generators/Modules/EffectModule.h"
#include "Generators/Modules/InputSyphon.h"
#include "Generators/Modules/Particles.h"
#include "Generators/Modules/PlaneAndShape.h"
#include "Generators/Modules/StrobeAndSpectrum.h"

void AddBuiltInGeneratorModules(GeneratorModuleLibrary& modules, GeneratorCameraModuleLibrary& cameras)
{
    modules.Add(std::make_unique<ParticleAudio>(L"ParticleAudio"));
    // The string need not match the class: a Copier is called "Fade" here, a Deformator
    // "Deformation" and, further down, a YRotatingCamera "RotatingCamera".
    modules.Add(std::make_unique<Copier>(L"Fade"));
    modules.Add(std::make_unique<Deformator>(L"Deformation"));
    modules.Add(std::make_unique<ShapeAudio>(L"ShapeAudio"));
    modules.Add(std::make_unique<Spectrum3D>(L"Spectrum3D"));
    modules.Add(std::make_unique<Volume>(L"Volume"));
    modules.Add(std::make_unique<DistortedShape>(L"DistortedShape"));
    modules.Add(std::make_unique<AnimatedPlane>(L"AnimatedPlane"));
    modules.Add(std::make_unique<EffectModule>(L"Effect"));
    modules.Add(std::make_unique<BeatStrob>(L"BeatStrob"));
    modules.Add(std::make_unique<AnimatedParticles>(L"AnimatedParticles"));
    // One class serves these four entries, which differ in nothing but the name passed to the
    // constructor.
    for (const wchar_t* name : {L"InputSyphon1", L"InputSyphon2", L"InputSyphon3", L"InputSyphon4"}) {
        modules.Add(std::make_unique<InputSyphon>(name));
    }
    cameras.Add(std::make_unique<YRotatingCamera>(L"RotatingCamera"));
    cameras.Add(std::make_unique<BeatAnimatedCamera>(L"BeatAnimatedCamera"));
    cameras.Add(std::make_unique<ZoomingCamera>(L"ZoomingCamera"));
}

#include "Effects/ShaderFXLoader/ShaderFXLoader.h"

void ShaderFXLoader::LoadEffects(EffectLibrary*)
{
}

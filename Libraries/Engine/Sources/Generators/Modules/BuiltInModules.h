#pragma once

class GeneratorCameraModuleLibrary;
class GeneratorModuleLibrary;

// Adds one module of every kind, then the camera modules, in their order.
void AddBuiltInGeneratorModules(GeneratorModuleLibrary& modules, GeneratorCameraModuleLibrary& cameras);

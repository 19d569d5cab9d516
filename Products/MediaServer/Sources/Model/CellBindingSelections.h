#pragma once

#include <cstdint>
#include <string_view>

#include "Model/ControlMappingSelection.h"

class ControlMappings;
class PatchMapping;

// The bindings of one control of the simple-mode cells, read as one merged
// selection over a choice of cells and written back into each of them.
// Patch -1 means every patch 0..63, cell -1 every cell 0..127. A cell or a
// patch without a mapping counts as one without bindings. Writing stores only
// the unmixed fields, so what differed from cell to cell stays as it was;
// cell and patch mappings left without a binding are removed, the later ones
// moving up. Targets are narrow UTF-8 texts (a zero-terminated text converts
// to the view). User-interface thread only.

// Pointers into the patch mapping; null when absent.
const ControlMappingEntry* FindCellTargetEntry(const PatchMapping& patch, int32_t cell, std::string_view target);
const ControlMappingEntry* FindCellParameterEntry(const PatchMapping& patch, int32_t cell, int32_t parameterIndex);

// The merge over all 128 cells of one patch.
ControlMappingSelection ReadPatchTargetSelection(const PatchMapping& patch, std::string_view target);
ControlMappingSelection ReadPatchParameterSelection(const PatchMapping& patch, int32_t parameterIndex);

// The merge over the chosen cells; indexes beyond the show read as unbound.
ControlMappingSelection ReadTargetSelection(const ControlMappings& mappings, int32_t patch, int32_t cell,
                                            std::string_view target);
ControlMappingSelection ReadParameterSelection(const ControlMappings& mappings, int32_t patch, int32_t cell,
                                               int32_t parameterIndex);

// Into one cell of one patch. False (logged) when the cell has no mapping
// and the patch holds 128 already.
bool SetCellTargetEntry(PatchMapping& patch, int32_t cell, std::string_view target,
                        const ControlMappingSelection& selection);
bool SetCellParameterEntry(PatchMapping& patch, int32_t cell, int32_t parameterIndex,
                           const ControlMappingSelection& selection);

// Into every chosen cell. A patch outside -1..63, a cell outside -1..127 or
// a parameter outside 0..2 is refused with a log line.
void WriteTargetSelection(ControlMappings& mappings, int32_t patch, int32_t cell, std::string_view target,
                          const ControlMappingSelection& selection);
void WriteParameterSelection(ControlMappings& mappings, int32_t patch, int32_t cell, int32_t parameterIndex,
                             const ControlMappingSelection& selection);

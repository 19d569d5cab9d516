#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSpanElement.h"

namespace QoxIntegrationTest {

// The editor's model of a wall over the two displays the model found: the
// left display's group takes the right one in, enabled, with a soft edge of
// that width on each side of the seam. Null unless there were exactly two
// groups.
inline QoxOutputGroup* MakeBlendedWall(QoxOutputManager& model, unsigned edgeWidth)
{
    model.RegenerateGPULayout(false);
    std::vector<QoxOutputGroup*> groups;
    for (auto it = model.GetOutputGroupIteratorBegin(); it != model.GetOutputGroupIteratorEnd(); ++it) {
        groups.push_back(it->second);
    }
    if (groups.size() != 2) {
        return nullptr;
    }
    std::sort(groups.begin(), groups.end(), [](auto* a, auto* b) { return a->GetName() < b->GetName(); });
    QoxOutputManager::IdList surfaces;
    QoxOutputManager::IdList outputs;
    model.MergeGroups(groups[1]->GetId(), groups[0]->GetId(), surfaces, outputs);
    QoxOutputGroup& group = *groups[0];
    group.SetEnable(true, false);
    // The group's picture left to right as the displays stand.
    ScreenArrangement arrangement = group.GetScreenArrangement();
    if (arrangement.cells.size() != 2) {
        return nullptr;
    }
    if (group.GetOutput(arrangement.cells[0])->GetName() > group.GetOutput(arrangement.cells[1])->GetName()) {
        std::swap(arrangement.cells[0], arrangement.cells[1]);
        group.SetScreenArrangement(arrangement);
    }
    QoxSoftEdgeMatrix matrix;
    group.GetSEMatrix(matrix);
    matrix.softEdgesEnabled = true;
    group.SetSEMatrix(matrix, false);
    group.SetSEWidth(arrangement.cells[0], QoxSpanElement::EdgeRight, edgeWidth);
    group.SetSEWidth(arrangement.cells[1], QoxSpanElement::EdgeLeft, edgeWidth);
    return &group;
}

} // namespace QoxIntegrationTest

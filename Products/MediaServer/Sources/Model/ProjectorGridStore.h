#pragma once

#include <cstdint>

// The projector-grid files that travel with the preferences (geometric
// correction and custom soft edges, kept by the master control). The
// preferences size them to SOFTEDGEX x SOFTEDGEY columns and rows whenever
// they are loaded or saved.
class ProjectorGridStore {
public:
    virtual ~ProjectorGridStore() = default;

    // Reads the files and sizes the settings to the grid.
    virtual void LoadProjectorGrid(int32_t columns, int32_t rows) = 0;
    // Sizes the settings to the grid and writes the files; whether both were written.
    virtual bool SaveProjectorGrid(int32_t columns, int32_t rows) = 0;
};

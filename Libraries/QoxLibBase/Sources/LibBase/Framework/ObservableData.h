#pragma once

// Base of every notification payload. Each observable defines its own nested
// Data classes; observers downcast to the one they expect.
class ObservableData {
public:
    ObservableData() = default;
    ObservableData(const ObservableData&) = default;
    ObservableData& operator=(const ObservableData&) = default;
    virtual ~ObservableData() = default;
};

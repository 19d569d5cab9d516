#pragma once

#include <QGroupBox>
#include <QString>

#include <vector>

#include "Devices/QuorlForceNode.h"

class QComboBox;
class QSpinBox;

// The editor of one output group of a configurable node: the group's pixel
// format, the colour order of its LEDs and the length of each output. Its
// signals carry the user's choices; update() shows a new state silently.
class QuorlForceLEDGroupWidget : public QGroupBox {
    Q_OBJECT
public:
    // groupSize: outputs per group of the node, so that outputs are told by
    // their number in the node.
    QuorlForceLEDGroupWidget(QWidget* parent, unsigned groupIndex, const QuorlForceNodeGroup& group,
                             const std::vector<QuorlForceNodeFormat>& formats, unsigned groupSize = 0);

    void update(const QuorlForceNodeGroup& group);
    unsigned getNumberOfOutputs() const { return static_cast<unsigned>(lengths_.size()); }

    QComboBox* FormatBox() const noexcept { return format_; }
    QComboBox* OrderBox() const noexcept { return order_; }
    QSpinBox* LengthBox(unsigned output) const { return lengths_.at(output); }

signals:
    void notifyGroupProtocolChanged(unsigned int group, unsigned int formatId);
    void notifyGroupLEDComponentOrderChanged(unsigned int group, const std::string& order);
    void notifyOutputLengthChanged(unsigned int group, unsigned int groupOutput, unsigned int output,
                                   unsigned int length);

private:
    unsigned group_;
    unsigned groupSize_;
    QComboBox* format_ = nullptr;
    QComboBox* order_ = nullptr;
    std::vector<QSpinBox*> lengths_;
};

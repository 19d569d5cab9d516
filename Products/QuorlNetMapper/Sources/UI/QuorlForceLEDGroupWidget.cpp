/*
 * Builds a form for one output group and turns edits in it into signals that carry the group's
 * index. The constructor creates the fields, fills them through update() and then connects them.
 * Later calls of update() show a changed group in the same fields with their signals blocked, so a
 * state coming from the node is not sent back to it as if the user had typed it.
 */
#include "UI/QuorlForceLEDGroupWidget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QSignalBlocker>
#include <QSpinBox>

#include "Quorl/QuorlWire.h"

namespace {

QString Translated(const char* text)
{
    return QCoreApplication::translate("QuorlForceLEDGroupWidget", text);
}

} // namespace

// The number of length fields is fixed here by group.outputStates; update() adds and removes none.
// Output numbers count through the whole node: with groupSize 2, output 0 of group 1 is number 1 *
// 2 + 0 and its row reads "Output 3".
QuorlForceLEDGroupWidget::QuorlForceLEDGroupWidget(QWidget* parent, unsigned groupIndex,
                                                   const QuorlForceNodeGroup& group,
                                                   const std::vector<QuorlForceNodeFormat>& formats,
                                                   unsigned groupSize)
    : QGroupBox(parent)
    , group_(groupIndex)
    , groupSize_(groupSize > 0 ? groupSize : static_cast<unsigned>(group.outputStates.size()))
{
    setObjectName(QStringLiteral("quorlForceLEDGroup%1").arg(groupIndex));
    setTitle(Translated("Group %1").arg(groupIndex + 1));
    auto* form = new QFormLayout(this);
    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("groupFormat"));
    for (const QuorlForceNodeFormat& format : formats) {
        format_->addItem(format.text, format.id);
    }
    form->addRow(Translated("Protocol"), format_);
    order_ = new QComboBox(this);
    order_->setObjectName(QStringLiteral("groupComponentOrder"));
    for (const char* order : {"RGB", "RBG", "GRB", "GBR", "BRG", "BGR"}) {
        order_->addItem(QString::fromLatin1(order));
    }
    form->addRow(Translated("LED order"), order_);
    for (size_t output = 0; output < group.outputStates.size(); ++output) {
        auto* length = new QSpinBox(this);
        length->setObjectName(QStringLiteral("outputLength%1").arg(output));
        length->setRange(1, static_cast<int>(Quorl::kLargestOutput));
        form->addRow(Translated("Output %1").arg(groupIndex * groupSize_ + output + 1), length);
        lengths_.push_back(length);
    }
    update(group);

    // activated comes from the user's choice alone, while valueChanged of the spin boxes below
    // also fires on setValue, which is why update() has to block it.
    connect(format_, QOverload<int>::of(&QComboBox::activated), this, [this](int item) {
        emit notifyGroupProtocolChanged(group_, format_->itemData(item).toUInt());
    });
    connect(order_, QOverload<int>::of(&QComboBox::activated), this, [this](int item) {
        emit notifyGroupLEDComponentOrderChanged(group_, order_->itemText(item).toStdString());
    });
    for (size_t output = 0; output < lengths_.size(); ++output) {
        connect(lengths_[output], QOverload<int>::of(&QSpinBox::valueChanged), this, [this, output](int value) {
            const auto place = static_cast<unsigned>(output);
            emit notifyOutputLengthChanged(group_, place, group_ * groupSize_ + place, static_cast<unsigned>(value));
        });
    }
}

void QuorlForceLEDGroupWidget::update(const QuorlForceNodeGroup& group)
{
    {
        const QSignalBlocker blocked(format_);
        // An id that is in none of the formats gives -1, which leaves the box without a selection.
        format_->setCurrentIndex(format_->findData(group.formatId));
    }
    {
        const QSignalBlocker blocked(order_);
        int item = order_->findText(group.ledComponentOrder);
        // An order beyond the six standard ones is appended so that it can be shown, and stays
        // available afterwards.
        if (item < 0 && !group.ledComponentOrder.isEmpty()) {
            order_->addItem(group.ledComponentOrder);
            item = order_->count() - 1;
        }
        order_->setCurrentIndex(item);
    }
    for (size_t output = 0; output < lengths_.size() && output < group.outputStates.size(); ++output) {
        const QSignalBlocker blocked(lengths_[output]);
        lengths_[output]->setValue(static_cast<int>(group.outputStates[output]));
    }
}

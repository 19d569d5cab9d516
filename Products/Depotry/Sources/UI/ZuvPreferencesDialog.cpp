/*
 * Shows the warning level as four check boxes and turns them back into bits when the user
 * confirms. The constructor and accept walk the same table of boxes and bits, so reading and
 * writing cannot disagree. Cancel goes to reject and leaves warningLevel_ as it was passed in.
 */
#include "UI/ZuvPreferencesDialog.h"

#include <QPushButton>

#include <utility>

#include "Model/Application.h"

namespace {

std::pair<QCheckBox*, std::uint32_t> BoxesAndBits(const Ui_PreferencesDialog& ui, int index)
{
    const std::pair<QCheckBox*, std::uint32_t> table[] = {
        {ui.checkBoxWarnDeleteAndOverwrite, Application::WarnDeleteAndOverwrite},
        {ui.checkBoxWarnMove, Application::WarnMove},
        {ui.checkBoxWarnUpload, Application::WarnUpload},
        {ui.checkBoxWarnLarge, Application::WarnLargeOperation},
    };
    return table[index];
}

// Must equal the number of rows in the table above, which is indexed without a range check.
constexpr int kBoxCount = 4;

} // namespace

ZuvPreferencesDialog::ZuvPreferencesDialog(std::uint32_t warningLevel, QWidget* parent)
    : QDialog(parent)
    , warningLevel_(warningLevel)
{
    ui_.setupUi(this);
    for (QPushButton* button : {ui_.buttonBox->button(QDialogButtonBox::Ok), ui_.buttonBox->button(QDialogButtonBox::Cancel)}) {
        button->setMinimumSize(70, 15);
    }
    for (int index = 0; index < kBoxCount; ++index) {
        const auto [box, bit] = BoxesAndBits(ui_, index);
        box->setChecked((warningLevel_ & bit) != 0);
    }
    connect(ui_.buttonBox, SIGNAL(accepted()), this, SLOT(accept()));
    connect(ui_.buttonBox, SIGNAL(rejected()), this, SLOT(reject()));
}

void ZuvPreferencesDialog::accept()
{
    for (int index = 0; index < kBoxCount; ++index) {
        const auto [box, bit] = BoxesAndBits(ui_, index);
        // Changes one bit and keeps the others, including bits that have no box. With a level of 7
        // and a bit of 2, unchecking gives 5.
        warningLevel_ = box->isChecked() ? (warningLevel_ | bit) : (warningLevel_ & ~bit);
    }
    QDialog::accept();
}

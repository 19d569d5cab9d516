/*
 * Keeps the rows of the sources panel in step with the input pool. Clicks only ask the pool to
 * load, select or remove; rows come and go when its notices reach QoxInputSourcePool_Update, apart
 * from the external sources Init finds already there. Init has to run first, since it sets the
 * form and the two title rows by which new rows are placed.
 */
#include "UI/SourcesPanel/QoxSourceListController.h"

#include <QMessageBox>
#include <QSettings>

#include "File/ZelQtFileDialog.h"
#include "File/ZelQtFileName.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/VisualSources/Image/QoxImageSource.h"
#include "UI/QoxPrompts.h"
#include "UI/SourcesPanel/QoxSourceList.h"
#include "UI/SourcesPanel/SourceListItemDelegate.h"
#include "ui_QoxMainWindow.h"

namespace {

constexpr const wchar_t* kBuiltInPictures[] = {L":/data/Test Image.png", L":/data/Test Card 16x9.png",
                                               L":/data/Test Card 16x10.png", L":/data/Test Card 4x3.png",
                                               L":/data/Blank.png"};

} // namespace

QoxSourceListController::QoxSourceListController() = default;

// The form and the pool are still used here, so both must outlive the controller.
QoxSourceListController::~QoxSourceListController()
{
    if (pool_ != nullptr)
        UnregisterCallback(pool_->GetNotifier());
    // A view does not own its delegate, so it is detached before the delete, and only if it is
    // still this one.
    if (form_ != nullptr && form_->sourceList->itemDelegate() == delegate_)
        form_->sourceList->setItemDelegate(nullptr);
    delete delegate_;
}

void QoxSourceListController::Init(Ui_QoxMainWindow* form, QoxOutputManager* manager, QoxInputSourcePool* pool)
{
    form_ = form;
    manager_ = manager;
    pool_ = pool;
    QoxSourceList& list = *form_->sourceList;
    list.setAttribute(Qt::WA_MacShowFocusRect, false);
    delegate_ = new SourceListItemDelegate(*this, list);
    list.setItemDelegate(delegate_);
    list.setMouseTracking(true);
    list.clear();
    images_ = new QoxSourceTitleItem(tr("Images"), &list);
    applications_ = new QoxSourceTitleItem(tr("Applications"), &list);
    // Registered after the titles exist and before the pictures load, so a notice raised by that
    // loading finds its title in place.
    if (pool_ != nullptr)
        RegisterCallback(pool_->GetNotifier(), &QoxSourceListController::QoxInputSourcePool_Update);
    connect(form_->addSourceButton, &QPushButton::clicked, this, &QoxSourceListController::LoadSourceClicked);
    // Unpolish followed by polish makes the style set the button up afresh.
    form_->addSourceButton->style()->unpolish(form_->addSourceButton);
    form_->addSourceButton->style()->polish(form_->addSourceButton);
    connect(&list, &QListWidget::itemDoubleClicked, this, &QoxSourceListController::ItemDoubleClicked);
    if (pool_ == nullptr)
        return;
    for (const wchar_t* picture : kBuiltInPictures)
        pool_->LoadSourceImage(picture);
    // Sources that entered the pool before the callback was registered were not announced here, so
    // the external ones get their rows directly.
    for (const auto& [id, source] : pool_->GetSources()) {
        if (source != nullptr &&
            (source->GetType() == ESOURCE_TYPE_MEDIA_SERVER || source->GetType() == ESOURCE_TYPE_TYPE2))
            InsertExternalSourceItem(static_cast<uint32_t>(id), Zel::QtFromWide(source->GetName()));
    }
}

void QoxSourceListController::ReadSettings(QSettings* settings)
{
    QSettings fallback;
    QSettings& used = settings != nullptr ? *settings : fallback;
    lastFolder_ = used.value(QString::fromLatin1(kAddSourcePathKey), QString()).toString();
}

void QoxSourceListController::WriteSettings(QSettings* settings)
{
    QSettings fallback;
    QSettings& used = settings != nullptr ? *settings : fallback;
    used.setValue(QString::fromLatin1(kAddSourcePathKey), lastFolder_);
}

void QoxSourceListController::LoadSourceClicked()
{
    LoadImageFiles(Zel::ChooseExistingFiles(nullptr, tr("Open Image"), lastFolder_, tr("Image Files (*.png *.bmp)")));
}

void QoxSourceListController::LoadImageFiles(const QStringList& files)
{
    if (files.isEmpty() || pool_ == nullptr)
        return;
    // Keeps the slash: "/pics/a.png" has its last one at 5, so left(6) gives "/pics/". The first
    // file decides, even if it then fails to load.
    lastFolder_ = files.front().left(files.front().lastIndexOf(QLatin1Char('/')) + 1);
    for (const QString& file : files) {
        // Null means the load failed. Each loaded file is selected in turn, so the last success is
        // the last one selected.
        if (QoxSource* source = pool_->LoadSourceImage(Zel::WideFromQt(file))) {
            pool_->SelectSource(source->GetId());
            continue;
        }
        QMessageBox box(QMessageBox::NoIcon, QString(),
                        tr("The file %1 could not be loaded").arg(file.mid(file.lastIndexOf(QLatin1Char('/')) + 1)),
                        QMessageBox::Ok);
        // Blocks until closed, so the remaining files wait and each failure gets its own box.
        box.exec();
    }
}

void QoxSourceListController::ItemDoubleClicked(QListWidgetItem* item)
{
    auto* row = dynamic_cast<QoxSourceItem*>(item);
    if (pool_ != nullptr && row != nullptr)
        pool_->SelectSource(row->GetSourceId());
}

// The row is not deleted here but on the pool's removal notice, so the item must not be used after
// this call.
void QoxSourceListController::CloseImageClicked(bool, QoxSourceItem* item)
{
    if (pool_ != nullptr && item != nullptr)
        pool_->RemoveSource(item->GetSourceId());
}

void QoxSourceListController::InsertImageSourceItem(uint32_t id, const QString& name)
{
    // The list owns the row, which starts at the end and then moves directly below its title,
    // putting the newest first.
    new QoxSourceImageItem(id, name, form_->sourceList);
    MoveItemsDown(form_->sourceList->row(images_) + 1);
}

void QoxSourceListController::InsertExternalSourceItem(uint32_t id, const QString& name)
{
    if (pool_ == nullptr)
        return;
    // The type and the row's text depend on the source itself, so an id the pool does not hold
    // adds no row.
    const auto found = pool_->GetSources().find(id);
    QoxSource* source = found != pool_->GetSources().end() ? found->second : nullptr;
    // Frame-sharing servers stay out of the panel: only the media server's
    // live source and the listed applications get a row.
    if (source == nullptr ||
        (source->GetType() != ESOURCE_TYPE_MEDIA_SERVER && source->GetType() != ESOURCE_TYPE_TYPE2))
        return;
    const QString text = source->GetType() == ESOURCE_TYPE_MEDIA_SERVER ? QString::fromStdString(pool_->GetHostName())
                                                                        : name;
    new QoxSourceExternalApplicationItem(id, text, form_->sourceList);
    MoveItemsDown(form_->sourceList->row(applications_) + 1);
}

QoxSourceItem* QoxSourceListController::GetSourceItem(uint64_t id) const
{
    for (int i = 0; i < form_->sourceList->count(); ++i) {
        auto* row = dynamic_cast<QoxSourceItem*>(form_->sourceList->item(i));
        if (row != nullptr && row->GetKind() != QoxSourceItem::kTitle && row->GetSourceId() == id)
            return row;
    }
    return nullptr;
}

// Moves the last row to the given one, so it must follow directly on an append. With Images at 0,
// Applications at 1 and a new image at 2, the target is 0 + 1 = 1, giving Images, new image,
// Applications. Between takeItem and insertItem the list does not own the item.
void QoxSourceListController::MoveItemsDown(int row)
{
    QListWidget& list = *form_->sourceList;
    QListWidgetItem* last = list.takeItem(list.count() - 1);
    list.insertItem(row, last);
    list.setCurrentRow(list.count() - 2);
}

void QoxSourceListController::QoxInputSourcePool_Update(Observable&, ObservableData* data)
{
    auto* notice = dynamic_cast<SourceManagementNotifier::Data*>(data);
    if (notice == nullptr)
        return;
    const auto id = static_cast<uint32_t>(notice->sourceId);
    switch (notice->kind) {
    case SourceManagementNotifier::kOtherAdded:
    case SourceManagementNotifier::kLiveInputAdded:
        InsertExternalSourceItem(id, Zel::QtFromWide(notice->name));
        break;
    case SourceManagementNotifier::kImageAdded:
        InsertImageSourceItem(id, Zel::QtFromWide(notice->name));
        break;
    case SourceManagementNotifier::kRemoved:
        // Deleting an item also takes it out of its list. A source that never got a row yields
        // null, which delete ignores.
        delete GetSourceItem(notice->sourceId);
        break;
    default:
        break;
    }
}

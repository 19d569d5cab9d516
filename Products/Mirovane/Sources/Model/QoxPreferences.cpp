/*
 * Loads and stores three switches under the same keys in both directions, with a missing key
 * reading as true. The default store is constructed on each call, even when the caller passes its
 * own.
 */
#include "Model/QoxPreferences.h"

#include <QSettings>

void QoxPreferences::ReadSettings(QSettings* settings)
{
    QSettings fallback;
    QSettings& store = settings != nullptr ? *settings : fallback;
    relocateInterface_ = store.value(kRelocateKey, true).toBool();
    fullScreenAtStartup_ = store.value(kLaunchAtStartupKey, true).toBool();
    multisampling_ = store.value(kMultisamplingKey, true).toBool();
}

void QoxPreferences::WriteSettings(QSettings* settings) const
{
    QSettings fallback;
    QSettings& store = settings != nullptr ? *settings : fallback;
    store.setValue(kRelocateKey, relocateInterface_);
    store.setValue(kLaunchAtStartupKey, fullScreenAtStartup_);
    store.setValue(kMultisamplingKey, multisampling_);
}

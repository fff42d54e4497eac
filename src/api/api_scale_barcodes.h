/*
 * Declares the scale barcode calls; saveScaleBarcodeProfile both creates and updates, depending on
 * whether the draft carries an id.
 */
#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include "models/scale_barcode.h"

class ApiClient;

// Scale labels and the profiles that read them.
namespace ApiScaleBarcodes {

QCoro::Task<ScaleBarcodeResolution> resolveScaleBarcode(ApiClient& client, QString barcode);
QCoro::Task<QList<ScaleBarcodeProfile>> getScaleBarcodeProfiles(ApiClient& client);
QCoro::Task<ScaleBarcodeProfile> saveScaleBarcodeProfile(ApiClient& client,
                                                         ScaleBarcodeProfileDraft profile);
// Checks a barcode against one saved profile, named by its id.
QCoro::Task<ScaleBarcodeResolution> testScaleBarcodeProfile(ApiClient& client, qint64 id,
                                                            QString barcode);
// Removes the profile with this id; the task returns nothing.
QCoro::Task<void> deleteScaleBarcodeProfile(ApiClient& client, qint64 id);

}  // namespace ApiScaleBarcodes

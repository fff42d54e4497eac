/*
 * Handles scale labels on the server: resolving a scanned barcode, and listing, saving, testing
 * and deleting the profiles that read them. The answers are parsed into the scale barcode models.
 */
#include "api/api_scale_barcodes.h"

#include "api/api_client.h"
#include "core/json_reader.h"

QCoro::Task<ScaleBarcodeResolution> ApiScaleBarcodes::resolveScaleBarcode(ApiClient& client,
                                                                          QString barcode) {
    // The barcode is sent as given, without trimming.
    Json body = {{"barcode", toStd(barcode)}};
    const auto answer = co_await client.request(
        "POST", QStringLiteral("/api/scale-barcodes/resolve"), RequestOptions().withBody(body));
    co_return ScaleBarcodeResolution::fromJson(*answer);
}

QCoro::Task<QList<ScaleBarcodeProfile>> ApiScaleBarcodes::getScaleBarcodeProfiles(
    ApiClient& client) {
    const auto answer =
        co_await client.request("GET", QStringLiteral("/api/scale-barcode-profiles"));
    co_return JsonReader::readList<ScaleBarcodeProfile>(*answer);
}

QCoro::Task<ScaleBarcodeProfile> ApiScaleBarcodes::saveScaleBarcodeProfile(
    ApiClient& client, ScaleBarcodeProfileDraft profile) {
    // A draft with an id updates that profile with PUT at its own path, and one without is created
    // with POST. For example, id 4 gives PUT /api/scale-barcode-profiles/4.
    const bool update = profile.id.has_value();
    const QString path = update ? QStringLiteral("/api/scale-barcode-profiles/%1").arg(*profile.id)
                                : QStringLiteral("/api/scale-barcode-profiles");
    const auto answer = co_await client.request(update ? "PUT" : "POST", path,
                                                RequestOptions().withBody(profile.toJson()));
    co_return ScaleBarcodeProfile::fromJson(*answer);
}

QCoro::Task<ScaleBarcodeResolution> ApiScaleBarcodes::testScaleBarcodeProfile(ApiClient& client,
                                                                              qint64 id,
                                                                              QString barcode) {
    // Tests a barcode against the profile with this id. The answer is read as the same resolution
    // model that resolveScaleBarcode returns.
    Json body = {{"barcode", toStd(barcode)}};
    const auto answer = co_await client.request(
        "POST", QStringLiteral("/api/scale-barcode-profiles/%1/test").arg(id),
        RequestOptions().withBody(body));
    co_return ScaleBarcodeResolution::fromJson(*answer);
}

QCoro::Task<void> ApiScaleBarcodes::deleteScaleBarcodeProfile(ApiClient& client, qint64 id) {
    // The answer body of the deletion is not read.
    co_await client.request("DELETE", QStringLiteral("/api/scale-barcode-profiles/%1").arg(id),
                            RequestOptions().ignoringBody());
}

#include "api/api_client.h"
#include "core/json_reader.h"

QCoro::Task<ScaleBarcodeResolution> ApiClient::resolveScaleBarcode(QString barcode) {
    Json body = {{"barcode", toStd(barcode)}};
    const auto answer = co_await request("POST", QStringLiteral("/api/scale-barcodes/resolve"),
                                         RequestOptions().withBody(body));
    co_return ScaleBarcodeResolution::fromJson(*answer);
}

QCoro::Task<QList<ScaleBarcodeProfile>> ApiClient::getScaleBarcodeProfiles() {
    const auto answer = co_await request("GET", QStringLiteral("/api/scale-barcode-profiles"));
    co_return JsonReader::readList<ScaleBarcodeProfile>(*answer);
}

QCoro::Task<ScaleBarcodeProfile> ApiClient::saveScaleBarcodeProfile(
    ScaleBarcodeProfileDraft profile) {
    const bool update = profile.id.has_value();
    const QString path = update ? QStringLiteral("/api/scale-barcode-profiles/%1").arg(*profile.id)
                                : QStringLiteral("/api/scale-barcode-profiles");
    const auto answer = co_await request(update ? "PUT" : "POST", path,
                                         RequestOptions().withBody(profile.toJson()));
    co_return ScaleBarcodeProfile::fromJson(*answer);
}

QCoro::Task<ScaleBarcodeResolution> ApiClient::testScaleBarcodeProfile(qint64 id, QString barcode) {
    Json body = {{"barcode", toStd(barcode)}};
    const auto answer =
        co_await request("POST", QStringLiteral("/api/scale-barcode-profiles/%1/test").arg(id),
                         RequestOptions().withBody(body));
    co_return ScaleBarcodeResolution::fromJson(*answer);
}

QCoro::Task<void> ApiClient::deleteScaleBarcodeProfile(qint64 id) {
    co_await request("DELETE", QStringLiteral("/api/scale-barcode-profiles/%1").arg(id),
                     RequestOptions().ignoringBody());
}

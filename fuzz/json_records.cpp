// The JSON record readers behind every answer: the first byte picks a reader, the rest is the
// answer's body as the client decodes it. A reader may refuse an answer only with the shape or
// format failure the controller reports; anything else (a crash, another exception) is a
// finding. The table only grows at its end, so that the corpus keeps its meaning.
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/api_exception.h"
#include "core/api_response_parser.h"
#include "core/json_reader.h"
#include "models/models.h"

namespace {

template <typename T>
std::function<void(const Json&)> record() {
    return [](const Json& value) { (void)T::fromJson(value); };
}

template <typename T>
std::function<void(const Json&)> list() {
    return [](const Json& value) { (void)JsonReader::readList<T>(value); };
}

const std::vector<std::function<void(const Json&)>>& readers() {
    static const std::vector<std::function<void(const Json&)>> table{
        list<Product>(),
        record<ProductSearchPage>(),
        record<Product>(),
        record<UserSession>(),
        list<RegisterInfo>(),
        record<CashSession>(),
        record<PairDeviceResult>(),
        list<SuspendedCartSummary>(),
        record<SuspendedCartDetail>(),
        record<SuspendedCartSummary>(),
        record<SaleResult>(),
        record<SaleDetails>(),
        record<ScaleBarcodeResolution>(),
        list<ScaleBarcodeProfile>(),
        record<ScaleBarcodeProfile>(),
        list<Supplier>(),
        record<Supplier>(),
        record<SupplierStatement>(),
        record<SupplierPayment>(),
        list<PurchaseSummary>(),
        record<PurchaseResult>(),
        list<CashMovement>(),
        record<CashMovement>(),
        record<OperationsStatus>(),
        list<BackupFile>(),
        record<BackupFile>(),
        record<RestoreStarted>(),
        record<ExpiryDashboard>(),
        record<DamageRecord>(),
        list<ManagedRegister>(),
        record<ManagedRegister>(),
        list<ManagedUser>(),
        record<ManagedUser>(),
        list<RegisteredDevice>(),
        record<PairingCode>(),
        record<InventoryAdjustmentPage>(),
        record<InventoryAdjustment>(),
        record<ProductImportParseResponse>(),
        record<ProductImportAnalyzeResponse>(),
        record<ProductImportCommitResponse>(),
        record<SalesPage>(),
        record<SaleReturnResult>(),
        record<PeriodReport>(),
    };
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto& table = readers();
    const auto& reader = table[data[0] % table.size()];
    const QString body =
        QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    try {
        reader(decodeApiJson(body));
    } catch (const JsonFormatException&) {
    } catch (const JsonShapeException&) {
    }
    return 0;
}

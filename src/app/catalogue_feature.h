#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>

#include "api/product_picture.h"
#include "app/change_description.h"
#include "app/refresh_load.h"
#include "models/product.h"
#include "models/product_form.h"
#include "models/scale_barcode.h"

class AppController;
class QTimer;
class StockEventStream;
struct ProductStockStreamEvent;

// What a product save gives back once the server recorded it: the words of its picture step's
// failure (the product stays saved, its picture as it was), none when the picture went or the
// save left it as it was.
struct ProductSaved {
    std::optional<QString> pictureProblem;
};

// The catalogue: the product list and its remembered search, the product pickers' pages and
// pictures, product editing, the scale barcode profiles and scale labels, and the live stock
// stream that keeps the list's quantities current.
class CatalogueFeature {
public:
    explicit CatalogueFeature(AppController& controller) : controller_(controller) {}

    const QList<Product>& products() const { return products_; }
    const QString& productSearch() const { return productSearch_; }
    const QList<ScaleBarcodeProfile>& scaleBarcodeProfiles() const { return profiles_; }

    // The product list: a search remembers its text once its answer is applied and keeps the
    // last error; refresh is the empty search.
    QCoro::Task<void> searchProducts(QString text);
    QCoro::Task<void> refreshProducts();
    // Replaces the product list from one answer. Answers of requests started earlier than the
    // one already applied are dropped, so a slow older search never replaces a newer one.
    QCoro::Task<void> reloadProducts(QString search, bool keepSearchText, bool syncCart);
    // After a change elsewhere moved stock: the empty search's list, leaving the remembered
    // search and the cart lines' records as they are.
    QCoro::Task<void> reloadEveryProduct();
    QCoro::Task<ProductSearchPage> loadProductPickerPage(qint64 page, qint64 pageSize,
                                                         QString search = {},
                                                         bool activeOnly = false,
                                                         bool trackStockOnly = false,
                                                         bool excludeTrackExpiry = false);
    // The product's picture for a view, through the login's client; none without a login or
    // a picture.
    std::optional<ProductPicture> productPicture(const Product& product) const;

    // Product editing. The product list is reloaded after every save, also when the save or
    // its picture step failed. A failure is the save's own, whatever the reload after it met;
    // once the product is saved, its picture step's failure comes back in the answer.
    QCoro::Task<Recorded<ProductSaved>> createProduct(
        ProductDraft draft, std::optional<ProductImagePayload> image = std::nullopt);
    QCoro::Task<Recorded<ProductSaved>> updateProduct(
        Product product, ProductDraft draft,
        std::optional<ProductImagePayload> image = std::nullopt, bool removeImage = false);
    QCoro::Task<QString> generateProductBarcode();
    // A product's create (no `edited`) or update as every page names it; after a lost answer
    // it is looked up on the server by what identifies it, and once found there its picture
    // step, which the lost answer left unsent, goes to it.
    ChangeDescription<ProductDialogResult, ProductSaved> productChange(
        std::optional<Product> edited);

    // Scale labels and profiles.
    QCoro::Task<ScaleBarcodeResolution> resolveScaleBarcode(QString barcode);
    QCoro::Task<void> loadScaleBarcodeProfiles();
    QCoro::Task<Recorded<NoAnswer>> saveScaleBarcodeProfile(ScaleBarcodeProfileDraft profile);
    QCoro::Task<ScaleBarcodeResolution> testScaleBarcodeProfile(qint64 id, QString barcode);
    QCoro::Task<Recorded<NoAnswer>> deleteScaleBarcodeProfile(qint64 id);
    // A profile's create (no `id`) or update, and its deletion, as every page names them and
    // finds them in the list.
    ChangeDescription<ScaleBarcodeProfileDraft, NoAnswer> scaleProfileChange(
        std::optional<qint64> id);
    ChangeDescription<ScaleBarcodeProfile, NoAnswer> scaleProfileDeletion();

    // The background refresh: the remembered search's list (the cart's snapshots follow it)
    // and the profiles.
    RefreshLoad refreshProductList(ApiClientPtr client);
    RefreshLoad refreshScaleBarcodeProfiles(ApiClientPtr client);
    // The login's list, the empty search's, read with the client before it becomes current;
    // once applied it stands for every answer requested before it, and the search is empty.
    RefreshLoad loginProductList(ApiClientPtr client);

    // The live stock stream of the current login: started once it is current, stopped at
    // logout and when the controller goes.
    void startProductStockSync();
    void stopProductStockSync();
    // Tests shorten the pause before the stock stream reconnects (2 s).
    void setStockReconnectDelay(std::chrono::milliseconds delay) { stockReconnectDelay_ = delay; }

    void reset();

private:
    QCoro::Task<Recorded<ProductSaved>> saveProductSteps(std::optional<Product> edited,
                                                         ProductDraft draft,
                                                         std::optional<ProductImagePayload> image,
                                                         bool removeImage);
    // The picture step of a save whose answer was lost, once `found` (what the look-up listed)
    // shows the save: to the edited product, or to the one the create made.
    QCoro::Task<FinishedAfterShown> finishLostSave(std::optional<Product> edited,
                                                   ProductDialogResult result,
                                                   QList<Product> found);
    // Under the busy flag: that picture step, then the list read again to show it.
    QCoro::Task<FinishedAfterShown> pictureStepAfterLostAnswer(
        qint64 productId, bool hasImage, std::optional<ProductImagePayload> image,
        bool removeImage);
    QCoro::Task<QString> generateBarcodeSteps();
    QCoro::Task<void> reloadScaleBarcodeProfiles();
    QCoro::Task<Recorded<NoAnswer>> saveProfileSteps(ScaleBarcodeProfileDraft draft);
    QCoro::Task<Recorded<NoAnswer>> deleteProfileSteps(qint64 profileId);
    // Applies a product list answer unless an answer to a later request was applied already.
    bool applyProductList(quint64 request, QList<Product> products);

    // Each run of the sync has its own generation; its stream, reconnect timer and callbacks
    // do nothing once it has moved on.
    void connectProductStockSync(quint64 generation);
    void scheduleProductStockReconnect(quint64 generation);
    void applyProductStockEvent(const ProductStockStreamEvent& event);
    QCoro::Task<void> reloadProductsForCurrentSearch();

    AppController& controller_;
    QList<Product> products_;
    QString productSearch_;
    QList<ScaleBarcodeProfile> profiles_;
    quint64 productRequestsStarted_ = 0;
    quint64 productAnswerApplied_ = 0;

    QPointer<StockEventStream> stockStream_;
    QPointer<QTimer> stockReconnectTimer_;
    quint64 stockSyncGeneration_ = 0;
    std::chrono::milliseconds stockReconnectDelay_{2000};
};

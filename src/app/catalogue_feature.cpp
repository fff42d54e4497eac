#include "app/catalogue_feature.h"

#include <QTimer>

#include <algorithm>
#include <memory>

#include "api/api_product_editing.h"
#include "api/api_products.h"
#include "api/api_scale_barcodes.h"
#include "api/api_transfers.h"
#include "api/stock_stream.h"
#include "app/app_controller.h"
#include "app/sale_feature.h"
#include "core/json.h"
#include "core/local_failure.h"
#include "core/text.h"
#include "models/session.h"

namespace {

// The product a create whose answer was lost made, as the server now lists it: the same
// barcode (or, without one, the same code) and name, and no picture yet. A product that was
// there before the create has either another name or may have a picture of its own; it is
// never taken for the new one.
std::optional<Product> createdProductIn(const QList<Product>& products, const ProductDraft& draft) {
    const QString barcode = draft.barcode ? trimText(*draft.barcode) : QString();
    for (const Product& product : products) {
        const bool sameKey = barcode.isEmpty()
                                 ? trimText(product.sku) == trimText(draft.sku)
                                 : product.barcode && trimText(*product.barcode) == barcode;
        if (sameKey && trimText(product.name) == trimText(draft.name) && !product.hasImage) {
            return product;
        }
    }
    return std::nullopt;
}

// The words that follow a product save's notice when its picture step failed after the record.
QString pictureStepFailure(bool removal, const std::exception_ptr& failure) {
    return (removal ? QStringLiteral("تعذر حذف صورة المنتج: ")
                    : QStringLiteral("تعذر رفع صورة المنتج: ")) +
           describeFailure(failure, FailureDetail::message);
}

// The picture step of a save on product `productId`: the new picture uploaded, or else, when
// asked, the stored one removed. The words of its failure; none when it went or there was
// nothing to do.
QCoro::Task<std::optional<QString>> sendPictureStep(ApiClient& client, qint64 productId,
                                                    bool hasImage,
                                                    std::optional<ProductImagePayload> image,
                                                    bool removeImage) {
    if (!image && !(removeImage && hasImage)) {
        co_return std::nullopt;
    }
    std::exception_ptr failure;
    try {
        if (image) {
            auto upload =
                ApiTransfers::uploadProductImage(client, image->bytes, image->fileName, productId);
            (void)co_await std::move(upload);
        } else {
            auto removal = ApiProductEditing::deleteProductImage(client, productId);
            co_await std::move(removal);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return std::nullopt;
    }
    co_return pictureStepFailure(!image, failure);
}

// What identifies a product the draft saves, as the server's search finds it: its barcode, or
// its code without one.
QString identifyingText(const ProductDraft& draft) {
    return draft.barcode && !isBlank(*draft.barcode) ? trimText(*draft.barcode)
                                                     : trimText(draft.sku);
}

// A product save as its change reads the server after a lost answer: the products listed under
// what identifies the last draft sent, whatever the remembered search or the 200 of the list
// hold.
struct ProductLookup {
    std::optional<ProductDraft> sent;
    QString key;  // what `found` was looked up by
    std::optional<QList<Product>> found;
};

QCoro::Task<void> lookUpProduct(AppController& controller, std::shared_ptr<ProductLookup> lookup) {
    if (!lookup->sent) {
        co_return;
    }
    const QString key = identifyingText(*lookup->sent);
    const ApiClientPtr client = controller.requireApi();
    QList<Product> found = co_await ApiProducts::getProducts(*client, key);
    lookup->key = key;
    lookup->found = std::move(found);
}

}  // namespace

// The product list and pictures.

QCoro::Task<void> CatalogueFeature::searchProducts(QString text) {
    const QString search = trimText(text);
    auto action = controller_.run<void>(
        [this, search] { return reloadProducts(search, /*keepSearchText=*/false, true); },
        /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<void> CatalogueFeature::refreshProducts() {
    co_await searchProducts(QString());
}

QCoro::Task<void> CatalogueFeature::reloadProducts(QString search, bool keepSearchText,
                                                   bool syncCart) {
    const ApiClientPtr client = controller_.requireApi();
    const quint64 request = ++productRequestsStarted_;
    if (!applyProductList(request, co_await ApiProducts::getProducts(*client, search))) {
        co_return;
    }
    if (!keepSearchText) {
        productSearch_ = search;
    }
    if (syncCart) {
        controller_.sale().synchronizeCartProductSnapshots();
    }
}

QCoro::Task<void> CatalogueFeature::reloadEveryProduct() {
    return reloadProducts(QString(), /*keepSearchText=*/true, /*syncCart=*/false);
}

bool CatalogueFeature::applyProductList(quint64 request, QList<Product> products) {
    if (request < productAnswerApplied_) {
        return false;
    }
    productAnswerApplied_ = request;
    products_ = std::move(products);
    return true;
}

QCoro::Task<ProductSearchPage> CatalogueFeature::loadProductPickerPage(qint64 page, qint64 pageSize,
                                                                       QString search,
                                                                       bool activeOnly,
                                                                       bool trackStockOnly,
                                                                       bool excludeTrackExpiry) {
    const ApiClientPtr client = controller_.requireApi();
    co_return co_await ApiProducts::getProductPickerPage(
        *client, page, pageSize, search, activeOnly, trackStockOnly, excludeTrackExpiry);
}

std::optional<ProductPicture> CatalogueFeature::productPicture(const Product& product) const {
    const ApiClientPtr& api = controller_.api();
    if (!api || !product.hasImage) {
        return std::nullopt;
    }
    return ProductPicture{api, ApiProducts::productImagePath(product)};
}

RefreshLoad CatalogueFeature::refreshProductList(ApiClientPtr client) {
    const quint64 request = ++productRequestsStarted_;
    QList<Product> products = co_await ApiProducts::getProducts(*client, productSearch_);
    co_return RefreshApply([this, request, products = std::move(products)]() mutable {
        applyProductList(request, std::move(products));
        controller_.sale().synchronizeCartProductSnapshots();
    });
}

RefreshLoad CatalogueFeature::loginProductList(ApiClientPtr client) {
    const quint64 request = ++productRequestsStarted_;
    QList<Product> products = co_await ApiProducts::getProducts(*client, QString());
    co_return RefreshApply([this, request, products = std::move(products)]() mutable {
        products_ = std::move(products);
        productAnswerApplied_ = std::max(productAnswerApplied_, request);
        productSearch_.clear();
    });
}

void CatalogueFeature::reset() {
    products_.clear();
    profiles_.clear();
    productSearch_.clear();
}

// Product editing.

QCoro::Task<Recorded<ProductSaved>> CatalogueFeature::createProduct(
    ProductDraft draft, std::optional<ProductImagePayload> image) {
    auto action = controller_.run<Recorded<ProductSaved>>(
        [this, draft, image] { return saveProductSteps(std::nullopt, draft, image, false); });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<ProductSaved>> CatalogueFeature::updateProduct(
    Product product, ProductDraft draft, std::optional<ProductImagePayload> image,
    bool removeImage) {
    auto action =
        controller_.run<Recorded<ProductSaved>>([this, product, draft, image, removeImage] {
            return saveProductSteps(product, draft, image, removeImage);
        });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<ProductSaved>> CatalogueFeature::saveProductSteps(
    std::optional<Product> edited, ProductDraft draft, std::optional<ProductImagePayload> image,
    bool removeImage) {
    const ApiClientPtr client = controller_.requireApi();
    std::exception_ptr failure;
    ProductSaved saved;
    try {
        // Each task is awaited on its own: a conditional over two co_awaits destroys its result
        // twice (the g++ 12 trap, docs/architecture.md).
        qint64 productId = 0;
        if (edited) {
            // The update's answer is read and dropped: the picture is the edited product's.
            auto update = ApiProductEditing::updateProduct(*client, edited->id, draft);
            (void)co_await std::move(update);
            productId = edited->id;
        } else {
            auto creation = ApiProductEditing::createProduct(*client, draft);
            const Product created = co_await std::move(creation);
            productId = created.id;
        }
        // Recorded, then the picture: what that meets is told beside the record, never as a
        // failure of the save, which a second save would then make twice.
        auto picture = sendPictureStep(*client, productId, edited && edited->hasImage, image,
                                       removeImage);
        saved.pictureProblem = co_await std::move(picture);
    } catch (...) {
        failure = std::current_exception();
    }
    // The list shows what the server now holds, also when the picture step failed.
    if (!failure) {
        auto reload = controller_.reloadAfterChange(DesktopRefreshSection::products, [this] {
            return reloadProducts(productSearch_, /*keepSearchText=*/true, /*syncCart=*/true);
        });
        const Reloaded reloaded = co_await std::move(reload);
        co_return Recorded<ProductSaved>{saved, reloaded.failure};
    }
    // The save failed: the list is read again, but the failure told stays the save's own, so
    // that a save in doubt is not taken for refused when the server cannot be reached after it.
    try {
        auto reload = reloadProducts(productSearch_, /*keepSearchText=*/true, /*syncCart=*/true);
        co_await std::move(reload);
    } catch (...) {
        // The list stays as it was; the background refresh reads it again.
    }
    std::rethrow_exception(failure);
}

QCoro::Task<FinishedAfterShown> CatalogueFeature::finishLostSave(std::optional<Product> edited,
                                                                 ProductDialogResult result,
                                                                 QList<Product> found) {
    const bool hasImage = edited && edited->hasImage;
    if (!result.image && !(result.removeImage && hasImage)) {
        co_return FinishedAfterShown{};
    }
    std::optional<qint64> productId;
    if (edited) {
        productId = edited->id;
    } else if (const std::optional<Product> created = createdProductIn(found, result.draft)) {
        productId = created->id;
    }
    if (!productId) {
        // No product listed as this create leaves it, without a picture: nothing waits on it.
        co_return FinishedAfterShown{};
    }
    auto action = controller_.run<FinishedAfterShown>(
        [this, id = *productId, hasImage, image = result.image, remove = result.removeImage] {
            return pictureStepAfterLostAnswer(id, hasImage, image, remove);
        });
    co_return co_await std::move(action);
}

QCoro::Task<FinishedAfterShown> CatalogueFeature::pictureStepAfterLostAnswer(
    qint64 productId, bool hasImage, std::optional<ProductImagePayload> image, bool removeImage) {
    const ApiClientPtr client = controller_.requireApi();
    FinishedAfterShown finished;
    auto picture = sendPictureStep(*client, productId, hasImage, image, removeImage);
    finished.problem = co_await std::move(picture);
    // The list shows the picture as the server now holds it.
    auto reload = controller_.reloadAfterChange(DesktopRefreshSection::products, [this] {
        return reloadProducts(productSearch_, /*keepSearchText=*/true, /*syncCart=*/true);
    });
    const Reloaded reloaded = co_await std::move(reload);
    finished.reloadFailure = reloaded.failure;
    co_return finished;
}

QCoro::Task<QString> CatalogueFeature::generateProductBarcode() {
    auto action = controller_.run<QString>([this] { return generateBarcodeSteps(); },
                                           /*clearLastError=*/false);
    co_return co_await std::move(action);
}

QCoro::Task<QString> CatalogueFeature::generateBarcodeSteps() {
    const Json answer =
        co_await ApiProductEditing::generateProductBarcode(*controller_.requireApi());
    // Any answer that carries no usable code, whatever its shape, is the same failure to the
    // user: no internal barcode was made.
    const Json* value =
        answer.is_object() && answer.contains("barcode") ? &answer.at("barcode") : nullptr;
    const QString barcode =
        value && value->is_string() ? fromStd(value->get<std::string>()) : QString();
    if (isBlank(barcode)) {
        throw ApiException(QStringLiteral("تعذر إنشاء الباركود الداخلي."), std::nullopt,
                           QStringLiteral("invalid_generated_barcode"));
    }
    co_return barcode;
}

ChangeDescription<ProductDialogResult, ProductSaved> CatalogueFeature::productChange(
    std::optional<Product> edited) {
    ChangeDescription<ProductDialogResult, ProductSaved> change;
    const auto lookup = std::make_shared<ProductLookup>();
    change.send = [this, edited, lookup](ProductDialogResult result) {
        lookup->sent = result.draft;
        if (edited) {
            return updateProduct(*edited, result.draft, result.image, result.removeImage);
        }
        return createProduct(result.draft, result.image);
    };
    change.changeName = [editing = edited.has_value()](const ProductDialogResult& result) {
        return (editing ? QStringLiteral("تعديل المنتج ") : QStringLiteral("إنشاء المنتج ")) +
               ChangeNames::quoted(result.draft.name);
    };
    change.recordedText = [name = change.changeName](const ProductDialogResult& result,
                                                     const ProductSaved& saved) {
        const QString done = ChangeNames::done(name(result));
        return saved.pictureProblem ? done + u'\n' + *saved.pictureProblem : done;
    };
    // The save itself reloaded the remembered search's list; what tells whether the server
    // holds the product is the search for what identifies it.
    change.reload = [this, lookup] { return lookUpProduct(controller_, lookup); };
    change.timesShown = [this, edited, lookup](const ProductDialogResult& result) {
        const std::optional<qint64> id = edited ? std::optional(edited->id) : std::nullopt;
        if (lookup->found && lookup->key == identifyingText(result.draft)) {
            return countProductsLike(*lookup->found, result.draft, id);
        }
        // Before anything was looked up for this draft: the list shown, the edited product as
        // it was when the list does not hold it.
        QList<Product> known = products_;
        if (edited && std::none_of(known.cbegin(), known.cend(),
                                   [&](const Product& p) { return p.id == edited->id; })) {
            known.append(*edited);
        }
        return countProductsLike(known, result.draft, id);
    };
    // The look-up shows the save, read just before.
    change.afterShown = [this, edited, lookup](ProductDialogResult result) {
        return finishLostSave(edited, std::move(result), lookup->found.value_or(QList<Product>()));
    };
    return change;
}

// Scale labels and profiles.

QCoro::Task<ScaleBarcodeResolution> CatalogueFeature::resolveScaleBarcode(QString barcode) {
    auto action = controller_.run<ScaleBarcodeResolution>(
        [this, barcode] {
            return ApiScaleBarcodes::resolveScaleBarcode(*controller_.requireApi(), barcode);
        },
        /*clearLastError=*/false);
    co_return co_await std::move(action);
}

QCoro::Task<void> CatalogueFeature::reloadScaleBarcodeProfiles() {
    profiles_ = co_await ApiScaleBarcodes::getScaleBarcodeProfiles(*controller_.requireApi());
}

QCoro::Task<void> CatalogueFeature::loadScaleBarcodeProfiles() {
    auto action = controller_.run<void>([this] { return reloadScaleBarcodeProfiles(); },
                                        /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> CatalogueFeature::saveScaleBarcodeProfile(
    ScaleBarcodeProfileDraft profile) {
    auto action =
        controller_.run<Recorded<NoAnswer>>([this, profile] { return saveProfileSteps(profile); });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> CatalogueFeature::saveProfileSteps(ScaleBarcodeProfileDraft draft) {
    (void)co_await ApiScaleBarcodes::saveScaleBarcodeProfile(*controller_.requireApi(), draft);
    auto reload = controller_.reloadAfterChange(DesktopRefreshSection::scaleBarcodeProfiles,
                                                [this] { return reloadScaleBarcodeProfiles(); });
    const Reloaded reloaded = co_await std::move(reload);
    co_return Recorded<NoAnswer>{NoAnswer{}, reloaded.failure};
}

QCoro::Task<ScaleBarcodeResolution> CatalogueFeature::testScaleBarcodeProfile(qint64 id,
                                                                              QString barcode) {
    auto action = controller_.run<ScaleBarcodeResolution>(
        [this, id, barcode] {
            return ApiScaleBarcodes::testScaleBarcodeProfile(*controller_.requireApi(), id,
                                                             barcode);
        },
        /*clearLastError=*/false);
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> CatalogueFeature::deleteScaleBarcodeProfile(qint64 id) {
    auto action =
        controller_.run<Recorded<NoAnswer>>([this, id] { return deleteProfileSteps(id); });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> CatalogueFeature::deleteProfileSteps(qint64 profileId) {
    co_await ApiScaleBarcodes::deleteScaleBarcodeProfile(*controller_.requireApi(), profileId);
    auto reload = controller_.reloadAfterChange(DesktopRefreshSection::scaleBarcodeProfiles,
                                                [this] { return reloadScaleBarcodeProfiles(); });
    const Reloaded reloaded = co_await std::move(reload);
    co_return Recorded<NoAnswer>{NoAnswer{}, reloaded.failure};
}

ChangeDescription<ScaleBarcodeProfileDraft, NoAnswer> CatalogueFeature::scaleProfileChange(
    std::optional<qint64> id) {
    ChangeDescription<ScaleBarcodeProfileDraft, NoAnswer> change;
    change.send = [this, id](ScaleBarcodeProfileDraft draft) {
        draft.id = id;
        return saveScaleBarcodeProfile(std::move(draft));
    };
    change.changeName = [editing = id.has_value()](const ScaleBarcodeProfileDraft& draft) {
        return (editing ? QStringLiteral("تعديل ملف الباركود ")
                        : QStringLiteral("إنشاء ملف الباركود ")) +
               ChangeNames::quoted(draft.name);
    };
    change.timesShown = [this, id](const ScaleBarcodeProfileDraft& draft) {
        return countProfilesLike(profiles_, draft, id);
    };
    change.reload = [this] { return reloadScaleBarcodeProfiles(); };
    return change;
}

ChangeDescription<ScaleBarcodeProfile, NoAnswer> CatalogueFeature::scaleProfileDeletion() {
    return deletionChange<ScaleBarcodeProfile>(
        [](const ScaleBarcodeProfile& record) {
            return QStringLiteral("ملف الباركود ") + ChangeNames::quoted(record.name);
        },
        [this](ScaleBarcodeProfile record) { return deleteScaleBarcodeProfile(record.id); },
        [this]() -> const QList<ScaleBarcodeProfile>& { return profiles_; },
        [this] { return reloadScaleBarcodeProfiles(); });
}

RefreshLoad CatalogueFeature::refreshScaleBarcodeProfiles(ApiClientPtr client) {
    QList<ScaleBarcodeProfile> profiles =
        co_await ApiScaleBarcodes::getScaleBarcodeProfiles(*client);
    co_return replaceWith(profiles_, std::move(profiles));
}

// The live stock stream.

void CatalogueFeature::startProductStockSync() {
    stopProductStockSync();
    connectProductStockSync(stockSyncGeneration_);
}

void CatalogueFeature::stopProductStockSync() {
    ++stockSyncGeneration_;
    if (QTimer* timer = stockReconnectTimer_) {
        stockReconnectTimer_ = nullptr;
        timer->stop();
        timer->deleteLater();
    }
    if (StockEventStream* stream = stockStream_) {
        stockStream_ = nullptr;
        stream->cancel();
        stream->deleteLater();
    }
}

void CatalogueFeature::connectProductStockSync(quint64 generation) {
    if (generation != stockSyncGeneration_ || !controller_.api() || !controller_.session()) {
        return;
    }
    if (StockEventStream* old = stockStream_) {
        stockStream_ = nullptr;
        old->cancel();
        old->deleteLater();
    }
    // A child of the controller, so that it goes at the latest with it; it holds its client.
    auto* stream = new StockEventStream(controller_.api(), &controller_);
    stockStream_ = stream;
    QObject::connect(stream, &StockEventStream::eventReceived, &controller_,
                     [this, generation](const ProductStockStreamEvent& event) {
                         if (generation != stockSyncGeneration_) {
                             return;
                         }
                         if (event.isReady) {
                             // Not awaited: the stream goes on while the list loads.
                             reloadProductsForCurrentSearch();
                         } else {
                             applyProductStockEvent(event);
                         }
                     });
    QObject::connect(stream, &StockEventStream::ended, &controller_,
                     [this, generation, stream](std::exception_ptr failure) {
                         if (stockStream_ == stream) {
                             stockStream_ = nullptr;
                         }
                         stream->deleteLater();
                         // A session the server no longer knows stays refused: told, and no
                         // connection follows until the next login. Any other end is not
                         // shown: the next connection tries again.
                         if (generation == stockSyncGeneration_ &&
                             AppController::refusesTheSession(failure)) {
                             controller_.sessionRefused();
                             return;
                         }
                         scheduleProductStockReconnect(generation);
                     });
    stream->start();
}

void CatalogueFeature::scheduleProductStockReconnect(quint64 generation) {
    if (generation != stockSyncGeneration_ || !controller_.api() || !controller_.session()) {
        return;
    }
    if (QTimer* pending = stockReconnectTimer_) {
        pending->stop();
        pending->deleteLater();
    }
    auto* timer = new QTimer(&controller_);
    timer->setSingleShot(true);
    stockReconnectTimer_ = timer;
    QObject::connect(timer, &QTimer::timeout, &controller_, [this, generation, timer] {
        if (stockReconnectTimer_ == timer) {
            stockReconnectTimer_ = nullptr;
        }
        timer->deleteLater();
        if (generation == stockSyncGeneration_) {
            connectProductStockSync(generation);
        }
    });
    timer->start(stockReconnectDelay_);
}

void CatalogueFeature::applyProductStockEvent(const ProductStockStreamEvent& event) {
    if (!event.productId || !event.stockQuantity) {
        return;
    }
    const qint64 id = *event.productId;
    const double quantity = *event.stockQuantity;
    bool changed = false;

    QList<Product> products;
    products.reserve(products_.size());
    for (const Product& product : products_) {
        if (product.id == id && product.stockQuantity != quantity) {
            products.push_back(product.copyWith(quantity));
            changed = true;
        } else {
            products.push_back(product);
        }
    }
    if (changed) {
        products_ = std::move(products);
    }
    if (controller_.sale().applyStockQuantity(id, quantity)) {
        changed = true;
    }
    if (changed) {
        controller_.notify();
    }
}

QCoro::Task<void> CatalogueFeature::reloadProductsForCurrentSearch() {
    const ApiClientPtr client = controller_.api();
    if (!client || !controller_.session()) {
        co_return;
    }
    const quint64 request = ++productRequestsStarted_;
    QList<Product> products;
    try {
        products = co_await ApiProducts::getProducts(*client, productSearch_);
    } catch (...) {
        // The list stays as it is until the next event or reload.
        co_return;
    }
    if (client != controller_.api() || !controller_.session()) {
        co_return;
    }
    // An answer to a later search or refresh already shown wins over this one.
    if (applyProductList(request, std::move(products))) {
        controller_.sale().synchronizeCartProductSnapshots();
        controller_.notify();
    }
}

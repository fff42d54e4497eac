#include "app/app_controller.h"

#include "api/api_client.h"
#include "app/change_outcome.h"
#include "core/json.h"
#include "core/text.h"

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

}  // namespace

QCoro::Task<std::optional<Product>> AppController::findCreatedProduct(ApiClientPtr client,
                                                                      ProductDraft draft) {
    const QString key =
        draft.barcode && !isBlank(*draft.barcode) ? trimText(*draft.barcode) : trimText(draft.sku);
    try {
        const QList<Product> found = co_await client->getProducts(key);
        co_return createdProductIn(found, draft);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> AppController::createProduct(ProductDraft draft,
                                               std::optional<ProductImagePayload> image) {
    auto action = run<void>(
        [this, draft, image] { return saveProductSteps(std::nullopt, draft, image, false); });
    co_await std::move(action);
}

QCoro::Task<void> AppController::updateProduct(Product product, ProductDraft draft,
                                               std::optional<ProductImagePayload> image,
                                               bool removeImage) {
    auto action = run<void>([this, product, draft, image, removeImage] {
        return saveProductSteps(product, draft, image, removeImage);
    });
    co_await std::move(action);
}

QCoro::Task<void> AppController::saveProductSteps(std::optional<Product> edited, ProductDraft draft,
                                                  std::optional<ProductImagePayload> image,
                                                  bool removeImage) {
    const ApiClientPtr client = requireApi();
    std::exception_ptr failure;
    bool saved = false;
    try {
        // Each task is awaited on its own: a conditional over two co_awaits destroys its result
        // twice (the g++ 12 trap, docs/architecture.md).
        qint64 productId = 0;
        if (edited) {
            // The update's answer is read and dropped: the picture is the edited product's.
            auto update = client->updateProduct(edited->id, draft);
            (void)co_await std::move(update);
            productId = edited->id;
        } else {
            auto creation = client->createProduct(draft);
            const Product created = co_await std::move(creation);
            productId = created.id;
        }
        saved = true;
        if (image) {
            auto upload = client->uploadProductImage(image->bytes, image->fileName, productId);
            (void)co_await std::move(upload);
        } else if (edited && removeImage && edited->hasImage) {
            auto removal = client->deleteProductImage(edited->id);
            co_await std::move(removal);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A create whose answer was lost may have made the product: the picture still goes to it
    // when the server now lists it. The lost answer is still reported: the user checks the list.
    if (failure && !saved && !edited && image &&
        changeOutcomeOf(failure) == ChangeOutcome::Unknown) {
        auto finding = findCreatedProduct(client, draft);
        if (const std::optional<Product> created = co_await std::move(finding)) {
            try {
                auto upload =
                    client->uploadProductImage(image->bytes, image->fileName, created->id);
                (void)co_await std::move(upload);
            } catch (...) {
                // The create's own failure is the one to report.
            }
        }
    }
    // The list shows what the server now holds, also when the picture step failed.
    if (!failure) {
        auto reload = reloadAfterChange(DesktopRefreshSection::products, [this] {
            return reloadProducts(productSearch_, /*keepSearchText=*/true, /*syncCart=*/true);
        });
        co_await std::move(reload);
        co_return;
    }
    // The save already failed: a failed reload reports instead, as the last thing that happened.
    auto reload = reloadProducts(productSearch_, /*keepSearchText=*/true, /*syncCart=*/true);
    co_await std::move(reload);
    std::rethrow_exception(failure);
}

QCoro::Task<QString> AppController::generateProductBarcode() {
    auto action = run<QString>([this] { return generateBarcodeSteps(); }, /*clearLastError=*/false);
    co_return co_await std::move(action);
}

QCoro::Task<QString> AppController::generateBarcodeSteps() {
    const Json answer = co_await requireApi()->generateProductBarcode();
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

#pragma once

// The store's side of the sale for the sale feature's tests, and the shop they sell in.
#include <QStringList>
#include <memory>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/sale_feature.h"
#include "models/product.h"
#include "models/sale.h"
#include "support/controller_fixture.h"
#include "support/fake_store_server.h"

inline CheckoutPayment cashPayment(double amount = 500) {
    return CheckoutPayment{.payments = {{SalePaymentMethod::cash, amount}},
                           .cashReceived = amount,
                           .discountAmount = 0};
}

inline QString requestIdOf(const RecordedRequest& request) {
    return QString::fromStdString(bodyOf(request).at("clientRequestId").get<std::string>());
}

// The store's side of recording sales: a sale is recorded once per request identifier; a
// repeated identifier is answered with the sale already recorded. The first answers can be
// scripted (a lost answer, a refusal); every answer after the script is a success.
class SaleDesk {
public:
    explicit SaleDesk(FakeStoreServer& server) : state_(std::make_shared<State>()) {
        server.on("POST", "/api/sales", [state = state_](const RecordedRequest& request) {
            const QString id = requestIdOf(request);
            state->received.push_back(id);
            state->bodies.push_back(request.body);
            ScriptedResponse answer;
            if (!state->script.isEmpty()) {
                answer = state->script.takeFirst();
            } else {
                const bool again = state->recorded.contains(id);
                answer = ScriptedResponse::json(200, saleResultJson(41, "S-000041", again));
            }
            // A sale the server refused (4xx) is not recorded; any other answer follows the
            // commit, a server failure's too.
            const bool refused = answer.status >= 400 && answer.status <= 499 &&
                                 answer.behaviour == ScriptedResponse::Behaviour::Normal;
            if (!refused && !state->recorded.contains(id)) {
                state->recorded.push_back(id);
            }
            return answer;
        });
    }

    void script(const ScriptedResponse& answer) { state_->script.push_back(answer); }
    const QStringList& received() const { return state_->received; }
    const QStringList& recorded() const { return state_->recorded; }
    const QList<QByteArray>& bodies() const { return state_->bodies; }

private:
    struct State {
        QList<ScriptedResponse> script;
        QStringList received;  // every clientRequestId, in arrival order
        QStringList recorded;  // distinct identifiers the store recorded a sale for
        QList<QByteArray> bodies;  // every request's body, in arrival order
    };
    std::shared_ptr<State> state_;
};

// Milk (piece, 120) and cheese (weighed, 1800 per kg) in the catalogue.
inline void seedCatalogue(FakeStoreServer& server) {
    server.onJson("GET", "/api/products",
                  fixtures::array({fixtures::product(1, "حليب", 120, 10),
                                   fixtures::product(7, "جبن", 1800, 20, R"("measureMode":1)")}));
}

inline void fillCart(AppController& controller) {
    controller.sale().addToCart(controller.catalogue().products().at(0));
    controller.sale().addMeasuredToCart(controller.catalogue().products().at(1), 0.3335);
}


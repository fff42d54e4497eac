#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <span>

#include "core/json.h"
#include "demo_data.h"
#include "faults.h"
#include "http_server.h"
#include "store.h"

namespace store_server {

struct StoreServerOptions {
    quint16 port = 5088;          // 0: any free port
    bool dropFirstSale = false;   // the first recorded sale's answer is cut off
    bool testEndpoints = false;   // GET /api/_test/sales-count, POST/DELETE /api/_test/faults
    bool requirePairing = false;  // unknown devices are refused at login
    bool verbose = false;         // one line per request on stderr
    QString pairingCode;          // empty: a random six-digit code
    // Operations: where backups are written (empty: a temporary folder of this run) and how
    // long each state of a safe restore lasts.
    QString backupFolder;
    int restoreStepMs = 1500;
    // Faults for the next recorded request of a route, in order (--fault).
    QList<Fault> faults;
    // User name to password; a demo user left out keeps the password the README gives.
    QHash<QString, QString> passwords;

    static constexpr const char* passwordVariablePrefix = "ORVANE_DEMO_PASSWORD_";

    // Reads the command line (without the program name); on a mistake returns nothing and
    // sets `error`.
    static std::optional<StoreServerOptions> parse(const QStringList& arguments, QString* error);
    static QString usage();
    // ORVANE_DEMO_PASSWORD_<USER NAME IN CAPITALS>, for each such variable that is not empty;
    // the demo user names are in lower case.
    static QHash<QString, QString> passwordsFromEnvironment(const QProcessEnvironment& environment);
};

// The stand-in store server: the demo shop in memory (one Store) behind the HTTP routes the
// client uses. Its router checks a request's row, token and role, then calls the row's handler
// in the routes class of its concern; every routes class is given the one store. Everything it
// knows is lost when it stops.
class StoreServer : public QObject {
    Q_OBJECT

public:
    explicit StoreServer(StoreServerOptions options, QObject* parent = nullptr);
    ~StoreServer() override;

    // Listens on 127.0.0.1 at the options' port.
    bool start(QString* error = nullptr);
    quint16 port() const;
    QString baseUrl() const;

    const QString& pairingCode() const { return store_.pairingCode_; }
    // Sales recorded by clients since start; the demo history is not counted.
    int salesCount() const {
        return static_cast<int>(store_.sales_.size()) - store_.demoSaleCount_;
    }
    int demoSaleCount() const { return store_.demoSaleCount_; }
    int openStreamCount() const;
    const DemoData& data() const { return store_.data_; }
    const QList<CashMovementRecord>& cashMovements() const { return store_.cashMovements_; }
    // Requests recorded under a request identifier of their own since start: sales, suspended
    // carts, cash movements, purchases, supplier payments, damages and returns. A repeated
    // identifier adds nothing.
    qsizetype requestIdsRecorded() const {
        return store_.saleByRequestId_.size() + store_.suspendedByRequestId_.size() +
               store_.cashMovementByRequestId_.size() + store_.purchaseByRequestId_.size() +
               store_.paymentByRequestId_.size() + store_.damageByRequestId_.size() +
               store_.returnByRequestId_.size();
    }
    void setStreamKeepAliveInterval(int ms);
    // The folder the backups are written to.
    QString backupFolder() const;

    // Answers one request; the HTTP layer calls it, tests may too.
    HttpResponse handle(const HttpRequest& request);
    // A fault for the next request of its route that is recorded (answered with success).
    void addFault(Fault fault) { faults_.add(std::move(fault)); }
    void clearFaults() { faults_.clear(); }

signals:
    // A pairing used the code up; this is the next one.
    void pairingCodeChanged(const QString& code);

private:
    // The route table (store_server.cpp): method, path pattern, roles and handler per row.
    struct Route;
    struct RouteCall;
    static std::span<const Route> routeTable();
    // The request's row, its token and role checked before anything else of it is read.
    HttpResponse route(const HttpRequest& request);
    // A recorded request's answer as the fault has it; a failing reload is armed for later.
    void playFault(const Fault& fault, const HttpRequest& request, HttpResponse& response);
    // POST {"fault": "METHOD /path=kind"} adds a fault; DELETE clears them all.
    HttpResponse faultRoute(const HttpRequest& request);
    const Session& authenticate(const HttpRequest& request);
    void requireRole(const Route& route, const Session& session) const;

    StoreServerOptions options_;
    Store store_;
    std::unique_ptr<HttpServer> httpServer_;
    FaultPlan faults_;
    // Each concern's routes, all given the one store (store_server.cpp).
    struct Routes;
    std::unique_ptr<Routes> routes_;
};

}  // namespace store_server

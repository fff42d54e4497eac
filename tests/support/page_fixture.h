#pragma once

// A back-office page in a window of its own, over a controller logged in for real against a
// fake store server (for the tests of screens, which link the UI library).

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "support/controller_fixture.h"
#include "support/renders.h"

class PageFixture : public ControllerFixture {
public:
    // Logs in with the given role (1 administrator, 2 manager...) as user 5 on device 9.
    explicit PageFixture(int role, bool cashOpen = true) {
        server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(role));
        logIn(cashOpen);
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(1100, 760);
    }

    // Builds the page in the window and shows it; the page's own first load then starts.
    template <typename Page>
    Page* show() {
        auto* page = new Page(controller, window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            qWarning("the page's window was not exposed");
        }
        return page;
    }

    // No action in flight.
    bool settled(int timeoutMs = 5000) {
        return QTest::qWaitFor([this] { return !controller.busy(); }, timeoutMs);
    }

    // Saves the window (and a dialog over it, when given) under renders/.
    void render(const QString& name, QWidget* dialog = nullptr) {
        // Rows filled just now are not laid out yet, and their titles would be drawn at no
        // width; a row's layout asks its parents' in turn.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        if (dialog) {
            renderOver(window.get(), dialog, name);
        } else {
            window->grab().save(renderPath(name));
        }
    }

    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
};

/*
 * Exposes the scale barcode profile operations on the controller. Resolving and testing a barcode
 * go straight to the API client inside run. Saving or deleting a profile first waits for the
 * server, then reloads the profile list into the shared records through reloadAfterChange.
 */
#include "app/app_controller.h"

#include "api/api_client.h"
#include "app/app_controller_records.h"

QCoro::Task<ScaleBarcodeResolution> AppController::resolveScaleBarcode(QString barcode) {
    // Resolving and testing pass clearLastError as false, while saving and deleting use run's
    // default.
    auto action = run<ScaleBarcodeResolution>(
        [this, barcode] { return requireApi()->resolveScaleBarcode(barcode); },
        /*clearLastError=*/false);
    co_return co_await std::move(action);
}

QCoro::Task<void> AppController::reloadScaleBarcodeProfiles() {
    // Called directly, not through run, so the initial load and the reload after a save or delete
    // share this one step.
    records_->scaleBarcodeProfiles = co_await requireApi()->getScaleBarcodeProfiles();
}

QCoro::Task<void> AppController::loadScaleBarcodeProfiles() {
    auto action =
        run<void>([this] { return reloadScaleBarcodeProfiles(); }, /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<void> AppController::saveScaleBarcodeProfile(ScaleBarcodeProfileDraft profile) {
    auto action = run<void>([this, profile]() -> QCoro::Task<void> {
        // The coroutine takes its inputs as parameters, which are copied into its own frame.
        // Captures of the outer lambda would end with that lambda once it has returned the task.
        return [](AppController* self, ScaleBarcodeProfileDraft draft) -> QCoro::Task<void> {
            (void)co_await self->requireApi()->saveScaleBarcodeProfile(draft);
            auto reload =
                self->reloadAfterChange(DesktopRefreshSection::scaleBarcodeProfiles,
                                        [self] { return self->reloadScaleBarcodeProfiles(); });
            co_await std::move(reload);
        }(this, profile);
    });
    co_await std::move(action);
}

QCoro::Task<ScaleBarcodeResolution> AppController::testScaleBarcodeProfile(qint64 id,
                                                                           QString barcode) {
    auto action = run<ScaleBarcodeResolution>(
        [this, id, barcode] { return requireApi()->testScaleBarcodeProfile(id, barcode); },
        /*clearLastError=*/false);
    co_return co_await std::move(action);
}

QCoro::Task<void> AppController::deleteScaleBarcodeProfile(qint64 id) {
    auto action = run<void>([this, id]() -> QCoro::Task<void> {
        return [](AppController* self, qint64 profileId) -> QCoro::Task<void> {
            co_await self->requireApi()->deleteScaleBarcodeProfile(profileId);
            auto reload =
                self->reloadAfterChange(DesktopRefreshSection::scaleBarcodeProfiles,
                                        [self] { return self->reloadScaleBarcodeProfiles(); });
            co_await std::move(reload);
        }(this, id);
    });
    co_await std::move(action);
}

#pragma once

#include <QList>

#include "platform/label_print_service.h"

// A print flow that keeps every job it is given and ends at once (or fails with `failure`),
// installed for the life of the object in place of the system print dialog.
class FakeLabelPrintService : public LabelPrintService {
public:
    FakeLabelPrintService() : previous_(LabelPrintService::install(this)) {}
    ~FakeLabelPrintService() override { LabelPrintService::install(previous_); }
    FakeLabelPrintService(const FakeLabelPrintService&) = delete;
    FakeLabelPrintService& operator=(const FakeLabelPrintService&) = delete;

    QCoro::Task<void> print(LabelPrintJob job) override {
        jobs.push_back(job);
        if (failure) {
            std::rethrow_exception(failure);
        }
        co_return;
    }

    QList<LabelPrintJob> jobs;
    std::exception_ptr failure;

private:
    LabelPrintService* previous_;
};

/*
 * Holds the installed print service in one file-level pointer; install swaps it and returns the
 * previous one without deleting either.
 */
#include "platform/label_print_service.h"

namespace {
LabelPrintService* installed = nullptr;
}

LabelPages::~LabelPages() = default;

LabelPrintService::~LabelPrintService() = default;

LabelPrintService* LabelPrintService::current() {
    return installed;
}

LabelPrintService* LabelPrintService::install(LabelPrintService* service) {
    LabelPrintService* previous = installed;
    installed = service;
    return previous;
}

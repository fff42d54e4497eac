#pragma once

#include <xlsxwriter.h>

#include <QString>

#include <functional>

#include "http_server.h"

namespace store_server {

// A workbook answer: `fill` writes the sheets; libxlsxwriter writes files only, so the workbook
// goes through a private folder of its own and its bytes are answered. A failure is refused as
// a 500 with `code` and `message`.
HttpResponse workbookResponse(const char* fileName, const std::function<void(lxw_workbook*)>& fill,
                              const char* code, const QString& message);

}  // namespace store_server

/*
 * Checks each header name and value byte by byte before it is sent; an empty list passes.
 */
#include "core/header_list.h"

namespace {

bool isSendableHeaderText(const QByteArray& text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Tab is the only control byte let through; CR, LF, DEL and every byte above 0x7E fail.
        if (u != '\t' && (u < 0x20 || u > 0x7E)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool headersAreSendable(const HeaderList& headers) {
    for (const auto& [name, value] : headers) {
        if (name.isEmpty() || name.contains(':') || name.contains(' ') ||
            !isSendableHeaderText(name) || !isSendableHeaderText(value)) {
            return false;
        }
    }
    return true;
}

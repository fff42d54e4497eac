#pragma once

#include <QString>

#include "api/api_client_ptr.h"

// A product's picture as the screens fetch it (ApiClient::fetchPicture): the login's client and
// the picture's path on its server, which carries the picture's version.
struct ProductPicture {
    ApiClientPtr client;
    QString path;

    // Where the picture is, whichever client asks for it: the server's address and the path.
    QString address() const;
};

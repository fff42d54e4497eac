#pragma once

#include <memory>

class ApiClient;

// A login's client, shared by whoever still awaits one of its answers (api/api_client.h).
using ApiClientPtr = std::shared_ptr<ApiClient>;

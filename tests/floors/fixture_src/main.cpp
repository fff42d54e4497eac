#include "screens/home.h"
#include "platform/settings_store.h"

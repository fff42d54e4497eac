  #  include "screens/home.h"
#include "api/api_client.h"
#include "app/app_controller.moc"
#include "app_controller.moc"

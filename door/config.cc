#include "door/vornix.h"

ConfigRecord Config;

void Read_Config() {}

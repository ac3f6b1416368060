#pragma once

#include "CommunicationLibrary.h"

// Opens connection 1 on the access point with the record that the connection dialog
// makes for station address 2, slot 2, rack 0, as a test, a benchmark or the
// screenshot program needs it before a read.
k4::CallResult OpenTestConnection(k4::CommunicationLibrary &library);
k4::CallResult CloseTestConnection(k4::CommunicationLibrary &library);

/*
 * Opens connection 1 with a record built on the stack and closes it again; both hand the library's
 * result back unchecked, for the caller to test.
 */
#include "TestConnection.h"

#include "ConnectionRecord.h"

k4::CallResult OpenTestConnection(k4::CommunicationLibrary &library)
{
    k4::ConnectionRecord record;
    record.stationAddress[0] = 2;
    record.addressKind = 1;
    record.slotNumber = 2;
    return library.LoadConnection_ex6(1, k4::kAccessPointName, k4::kConnectionRecordLength,
                                      record.data());
}

k4::CallResult CloseTestConnection(k4::CommunicationLibrary &library)
{
    return library.UnloadConnection_ex6(1);
}

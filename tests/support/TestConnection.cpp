#include "TestConnection.h"

#include "ConnectionRecord.h"

CallResult OpenTestConnection(CommunicationLibrary &library)
{
    k4::ConnectionRecord record;
    record.stationAddress[0] = 2;
    record.addressKind = 1;
    record.slotNumber = 2;
    return library.LoadConnection_ex6(1, k4::kAccessPointName, k4::kConnectionRecordLength,
                                      record.data());
}

CallResult CloseTestConnection(CommunicationLibrary &library)
{
    return library.UnloadConnection_ex6(1);
}

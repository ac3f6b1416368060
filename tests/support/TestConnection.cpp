#include "TestConnection.h"

#include "ConnectionRecord.h"

CallResult OpenTestConnection(CommunicationLibrary &library)
{
    ConnectionRecord record;
    record.stationAddress[0] = 2;
    record.addressKind = 1;
    record.slotNumber = 2;
    return library.LoadConnection_ex6(1, kAccessPointName, kConnectionRecordLength, record.data());
}

CallResult CloseTestConnection(CommunicationLibrary &library)
{
    return library.UnloadConnection_ex6(1);
}

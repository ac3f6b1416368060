#include "TestConnection.h"

#include <array>

CallResult OpenTestConnection(CommunicationLibrary &library)
{
    std::array<std::uint8_t, 9> record{2, 0, 0, 0, 0, 0, 1, 2, 0};
    return library.LoadConnection_ex6(1, "K4ONLINE", std::int16_t(record.size()), record.data());
}

CallResult CloseTestConnection(CommunicationLibrary &library)
{
    return library.UnloadConnection_ex6(1);
}

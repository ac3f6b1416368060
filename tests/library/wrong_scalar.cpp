// Never built: the test description_refuses_a_wrong_scalar compiles it with a scalar of the
// type K4_WRONG_TYPE and expects the description's check to refuse it, naming the entry and the
// parameter. A type that the trace, the command line and the host's messages cannot carry
// would otherwise compile and come back changed (an 8-byte value read back in 4).
#include "EntryPoints.h"

namespace k4::detail {

#define K4_WRONG_PARAMETERS (VALUE, int16_t, fine), (RESULT, K4_WRONG_TYPE, wrongScalar)
inline constexpr ParamInfo wrong_entry_params[] = {K4_EACH(K4_INFO, K4_WRONG_PARAMETERS)};
K4_CHECK_ENTRY(wrong_entry, 0, K4_WRONG_PARAMETERS)

} // namespace k4::detail

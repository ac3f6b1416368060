// Never built: the tests description_refuses_a_wrong_parameter_name_* compile it with one of the
// cases below and expect the compiler to refuse it, naming the entry and the parameter. A
// parameter looked up by its name at run time would find nothing and read a default instead.
#include "EntryPoints.h"

#if defined(K4_MISSPELT)
constexpr auto kAmount = k4::Params<k4::Entry::db_read_ex6>::amuont;
#elif defined(K4_NOT_OF_THE_ENTRY)
// A text shared by entries, made for one that lacks the parameter.
template <k4::Entry E> constexpr auto kAmountOf = k4::Params<E>::amount;
constexpr auto kAmount = kAmountOf<k4::Entry::as_zustand_ex6>;
#elif defined(K4_NO_ENTRY_HAS_IT)
constexpr auto kAmount = k4::kParameterName<"amuont">;
#endif

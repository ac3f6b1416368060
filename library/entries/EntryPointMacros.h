// The expansions of EntryPoints.def's parameter tuples that more than one place needs. Every
// tuple is (KIND, type, name) or, for a buffer or record, (KIND, type, name, length, direction);
// the kind and the direction become enumerators of k4::ParamKind and k4::Direction, so that a
// misspelt one is named by the compiler (K4_KIND_VALU is not a member of k4::ParamKind).
// The declarations of the C prototypes (K4_DECLARE) are plain C, so that velmora6.h is too.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
#include <type_traits>

namespace k4 {

enum class ParamKind : uint8_t { Value, InOut, Result, Text, Buffer, Record, Spare };
// Which way the bytes of a buffer or record go; scalars and texts are In.
enum class Direction : uint8_t { In, Out };

// How a parameter of the kind and type is passed: by value, as the address of its variable, as
// its first byte or character.
template <ParamKind K, typename T>
using Passed = std::conditional_t<K == ParamKind::Value, T,
                                  std::conditional_t<K == ParamKind::Text, const T *, T *>>;

// A parameter as one element of k4::Arguments: the address of its value, or the bytes or text
// that it points to.
template <ParamKind K, typename T> void *ArgumentAddress(T &passed)
{
    if constexpr (K == ParamKind::Value)
        return &passed;
    else
        return const_cast<void *>(static_cast<const void *>(passed));
}

} // namespace k4
#endif

#define K4_CAT(a, b) K4_CAT_(a, b)
#define K4_CAT_(a, b) a##b

#define K4_KIND(kind) ::k4::ParamKind::K4_CAT(K4_KIND_, kind)
#define K4_KIND_VALUE Value
#define K4_KIND_INOUT InOut
#define K4_KIND_RESULT Result
#define K4_KIND_TEXT Text
#define K4_KIND_BUFFER Buffer
#define K4_KIND_RECORD Record
#define K4_KIND_SPARE Spare
#define K4_DIRECTION(direction) ::k4::Direction::K4_CAT(K4_DIRECTION_, direction)
#define K4_DIRECTION_IN In
#define K4_DIRECTION_OUT Out

// K4_EACH(m, tuple, ...) applies m to each parenthesised tuple, the results separated by commas.
// Room for 12 parameters; an entry with more counts as 0, for which EntryPoints.h's check names
// the entry.
#define K4_EACH(m, ...) K4_CAT(K4_EACH_, K4_COUNT(__VA_ARGS__))(m, __VA_ARGS__)
// The last 0 only keeps the `...` of K4_COUNT_ from being empty, which C99 does not allow.
#define K4_COUNT(...)                                                                              \
    K4_COUNT_(__VA_ARGS__, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, \
              1, 0)
#define K4_COUNT_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, \
                  _19, _20, _21, _22, _23, _24, n, ...)                                            \
    n
#define K4_EACH_0(m, ...) k4_more_parameters_than_K4_EACH_has_room_for
#define K4_EACH_1(m, a) m a
#define K4_EACH_2(m, a, ...) m a, K4_EACH_1(m, __VA_ARGS__)
#define K4_EACH_3(m, a, ...) m a, K4_EACH_2(m, __VA_ARGS__)
#define K4_EACH_4(m, a, ...) m a, K4_EACH_3(m, __VA_ARGS__)
#define K4_EACH_5(m, a, ...) m a, K4_EACH_4(m, __VA_ARGS__)
#define K4_EACH_6(m, a, ...) m a, K4_EACH_5(m, __VA_ARGS__)
#define K4_EACH_7(m, a, ...) m a, K4_EACH_6(m, __VA_ARGS__)
#define K4_EACH_8(m, a, ...) m a, K4_EACH_7(m, __VA_ARGS__)
#define K4_EACH_9(m, a, ...) m a, K4_EACH_8(m, __VA_ARGS__)
#define K4_EACH_10(m, a, ...) m a, K4_EACH_9(m, __VA_ARGS__)
#define K4_EACH_11(m, a, ...) m a, K4_EACH_10(m, __VA_ARGS__)
#define K4_EACH_12(m, a, ...) m a, K4_EACH_11(m, __VA_ARGS__)

// A parameter as it is declared: `int16_t blockNumber`, `int32_t *amount`, `uint8_t *buffer`,
// `const char *accessPointName`; in C as in C++, as k4::Passed passes it.
#define K4_DECLARE(kind, ...) K4_CAT(K4_DECLARE_, kind)(__VA_ARGS__)
#define K4_DECLARE_VALUE(type, name) type name
#define K4_DECLARE_TEXT(type, name) const type *name
#define K4_DECLARE_INOUT(type, name) type *name
#define K4_DECLARE_RESULT(type, name) type *name
#define K4_DECLARE_BUFFER(type, name, length, direction) type *name
#define K4_DECLARE_RECORD(type, name, length, direction) type *name
#define K4_DECLARE_SPARE(type, name) type *name

// A parameter's type as it is passed, for k4::CallTyped: `int16_t`, `int32_t *`, `const char *`.
#define K4_TYPE(kind, type, name, ...) ::k4::Passed<K4_KIND(kind), type>

// A parameter as it is passed on: its name.
#define K4_NAME(kind, type, name, ...) name

// A parameter as one element of k4::Arguments.
#define K4_ADDRESS(kind, type, name, ...) ::k4::ArgumentAddress<K4_KIND(kind)>(name)

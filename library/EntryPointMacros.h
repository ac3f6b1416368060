// The expansions of EntryPoints.def's parameter tuples that more than one place needs.
#pragma once

#define K4_CAT(a, b) K4_CAT_(a, b)
#define K4_CAT_(a, b) a##b

// K4_EACH(m, tuple, ...) applies m to each parenthesised tuple, the results separated by commas.
#define K4_EACH(m, ...) K4_CAT(K4_EACH_, K4_COUNT(__VA_ARGS__))(m, __VA_ARGS__)
#define K4_COUNT(...) K4_COUNT_(__VA_ARGS__, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define K4_COUNT_(_1, _2, _3, _4, _5, _6, _7, _8, n, ...) n
#define K4_EACH_1(m, a) m a
#define K4_EACH_2(m, a, ...) m a, K4_EACH_1(m, __VA_ARGS__)
#define K4_EACH_3(m, a, ...) m a, K4_EACH_2(m, __VA_ARGS__)
#define K4_EACH_4(m, a, ...) m a, K4_EACH_3(m, __VA_ARGS__)
#define K4_EACH_5(m, a, ...) m a, K4_EACH_4(m, __VA_ARGS__)
#define K4_EACH_6(m, a, ...) m a, K4_EACH_5(m, __VA_ARGS__)
#define K4_EACH_7(m, a, ...) m a, K4_EACH_6(m, __VA_ARGS__)
#define K4_EACH_8(m, a, ...) m a, K4_EACH_7(m, __VA_ARGS__)

// A parameter as it is declared: `int16_t blockNumber`, `int32_t *amount`, `uint8_t *buffer`.
#define K4_DECLARE(kind, ...) K4_CAT(K4_DECLARE_, kind)(__VA_ARGS__)
#define K4_DECLARE_VALUE(type, name) type name
#define K4_DECLARE_INOUT(type, name) type *name
#define K4_DECLARE_RESULT(type, name) type *name
#define K4_DECLARE_TEXT(name) const char *name
#define K4_DECLARE_BUFFER(name, length, direction) uint8_t *name
#define K4_DECLARE_RECORD(name, length, direction) uint8_t *name
#define K4_DECLARE_SPARE(name) int32_t *name

// A parameter as it is passed on: its name.
#define K4_NAME(kind, ...) K4_CAT(K4_NAME_, kind)(__VA_ARGS__)
#define K4_NAME_VALUE(type, name) name
#define K4_NAME_INOUT(type, name) name
#define K4_NAME_RESULT(type, name) name
#define K4_NAME_TEXT(name) name
#define K4_NAME_BUFFER(name, length, direction) name
#define K4_NAME_RECORD(name, length, direction) name
#define K4_NAME_SPARE(name) name

// A parameter as one element of k4::Arguments: the address of its value, or the bytes or text
// that it points to.
#define K4_ADDRESS(kind, ...) K4_CAT(K4_ADDRESS_, kind)(__VA_ARGS__)
#define K4_ADDRESS_VALUE(type, name) &name
#define K4_ADDRESS_INOUT(type, name) name
#define K4_ADDRESS_RESULT(type, name) name
#define K4_ADDRESS_TEXT(name) const_cast<char *>(name)
#define K4_ADDRESS_BUFFER(name, length, direction) name
#define K4_ADDRESS_RECORD(name, length, direction) name
#define K4_ADDRESS_SPARE(name) name

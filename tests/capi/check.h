/* A minimal check for the C tests: failures are counted and printed with
 * their place; the program's exit status says whether any failed. */
#ifndef HARKWAVE_TESTS_CAPI_CHECK_H
#define HARKWAVE_TESTS_CAPI_CHECK_H

#include <stdio.h>

extern int check_failures;

#define CHECK(condition)                                                                \
    do {                                                                                \
        if (!(condition)) {                                                             \
            ++check_failures;                                                           \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
        }                                                                               \
    } while (0)

/* An int status compared with the one expected, both printed on failure. */
#define CHECK_STATUS(call, expected)                                                              \
    do {                                                                                          \
        int check_status_ = (call);                                                               \
        if (check_status_ != (expected)) {                                                        \
            ++check_failures;                                                                     \
            fprintf(stderr, "%s:%d: %s gave %d, expected %d\n", __FILE__, __LINE__, #call, check_status_, \
                    (int)(expected));                                                             \
        }                                                                                         \
    } while (0)

#endif

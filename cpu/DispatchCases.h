// Case lists that expand one 256-way switch per opcode page into calls of that page's handler template.
#pragma once

// QUARVO_CASES_256(CALL) expands to `case n: CALL(n); return;` for n = 0x00 ... 0xFF.
#define QUARVO_CASE_1(CALL, n) \
    case (n):                  \
        CALL(n);               \
        return;
#define QUARVO_CASES_4(CALL, n) \
    QUARVO_CASE_1(CALL, n) QUARVO_CASE_1(CALL, n + 1) QUARVO_CASE_1(CALL, n + 2) QUARVO_CASE_1(CALL, n + 3)
#define QUARVO_CASES_16(CALL, n) \
    QUARVO_CASES_4(CALL, n) QUARVO_CASES_4(CALL, n + 4) QUARVO_CASES_4(CALL, n + 8) QUARVO_CASES_4(CALL, n + 12)
#define QUARVO_CASES_64(CALL, n)                                                   \
    QUARVO_CASES_16(CALL, n) QUARVO_CASES_16(CALL, n + 16) QUARVO_CASES_16(CALL, n + 32) \
        QUARVO_CASES_16(CALL, n + 48)
#define QUARVO_CASES_256(CALL) \
    QUARVO_CASES_64(CALL, 0) QUARVO_CASES_64(CALL, 64) QUARVO_CASES_64(CALL, 128) QUARVO_CASES_64(CALL, 192)
